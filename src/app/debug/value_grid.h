// TValueGrid: the table of the input dialogs: one row per parameter or column with its name
// and datatype (read-only), a value text and a NULL box. A row starts as NULL; typing a value
// clears the box at the first key.
#pragma once

#include <QTableWidget>
#include <string>
#include <vector>

namespace quelmo {

// What a row holds.
struct TValueRow {
  std::string Name;
  std::string Value;
  bool IsNull = true;
};

class TValueGrid : public QTableWidget {
  Q_OBJECT

 public:
  // `name_caption` and `value_caption` head the first and third columns.
  TValueGrid(const QString& name_caption, const QString& value_caption, QWidget* parent = nullptr);

  void AddRow(const std::string& name, const std::string& datatype);
  TValueRow Row(int row) const;
  void SetRow(int row, const std::string& value, bool is_null);
  // Row index of that name, -1 when none.
  int FindRow(const std::string& name) const;
  void ClearRows() { setRowCount(0); }

  static constexpr int kValueColumn = 2;
  static constexpr int kNullColumn = 3;

 private:
  void ValueEdited(QTableWidgetItem* item);
};

}  // namespace quelmo
