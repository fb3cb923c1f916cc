// TValueRowsView: the table of a TValueRowsModel with a value editor fitting each row's
// datatype. Every editor commits each key typed, so NULL clears at the first key and nothing
// is lost when OK is pressed with the editor still open. A key typed on a value cell starts
// its edit, and one typed elsewhere in a row goes to that row's value; Enter ends an edit (and
// goes no further). Tab and Backtab go from value to value, an edit open or not, and leave the
// table past its last (first) row. What is typed and cannot be taken (a character the type
// refuses, text on a check box) is told beside the cell.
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
  // Tells the user, beside `cell`, why what was typed there was not taken.
  void TellNotTaken(const QModelIndex& cell, const QString& why);

 protected:
  QModelIndex moveCursor(CursorAction action, Qt::KeyboardModifiers modifiers) override;
  bool focusNextPrevChild(bool next) override;
  void closeEditor(QWidget* editor, QAbstractItemDelegate::EndEditHint hint) override;
  void keyPressEvent(QKeyEvent* event) override;

 private:
  // The value cell after (before) the current cell in reading order; invalid past the end.
  QModelIndex NextValueCell(bool next) const;

  TValueRowsModel* rows_;
};

// The editor's placeholder and input rule for a datatype code: date and time types take text
// in ISO form (the server takes more than any date widget holds: '0000-00-00', '-838:59:59',
// microseconds), YEAR and integers take digits, other numbers a decimal.
struct TValueEditorRule {
  QString Placeholder;
  QString Pattern;  // empty: any text
  bool RightAligned = false;
  QString Takes = QString();  // what the pattern lets through, in words
};
TValueEditorRule ValueEditorRule(int datatype);

}  // namespace quelmo
