// TValueRowsView: the table of a TValueRowsModel with a value editor fitting each row's
// datatype. Every editor commits each key typed, so NULL clears at the first key and nothing
// is lost when OK is pressed with the editor still open. A key typed on a value cell starts
// its edit; Enter ends an edit (and goes no further).
#pragma once

#include <QTableView>

namespace quelmo {

class TValueRowsModel;

class TValueRowsView : public QTableView {
  Q_OBJECT

 public:
  TValueRowsView(TValueRowsModel* model, QWidget* parent = nullptr);

  TValueRowsModel* Rows() const { return rows_; }
  // Ends an open in-place edit keeping its text.
  void PostEditor();

 private:
  TValueRowsModel* rows_;
};

// The editor's placeholder and input rule for a datatype code: date and time types take text
// in ISO form (the server takes more than any date widget holds: '0000-00-00', '-838:59:59',
// microseconds), YEAR and integers take digits, other numbers a decimal.
struct TValueEditorRule {
  QString Placeholder;
  QString Pattern;  // empty: any text
  bool RightAligned = false;
};
TValueEditorRule ValueEditorRule(int datatype);

}  // namespace quelmo
