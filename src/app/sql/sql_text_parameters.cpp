/*
 * Shows a prepared statement's input parameters in a grid and writes the entered values back to
 * it. BindStatement rebuilds the rows and remembers the statement, ApplyParamValues reads the rows
 * into that same statement, and Clear forgets it. The statement is not owned, so it has to live
 * until Clear or the next BindStatement.
 */
#include "app/sql/sql_text_parameters.h"

#include <QHeaderView>
#include <QTableWidget>
#include <QVBoxLayout>

#include "db/dataset.h"
#include "db/sql_value.h"

namespace quelmo {

namespace {

constexpr int kNameColumn = 0;
constexpr int kValueColumn = 1;
constexpr int kNullColumn = 2;

// A parameter of unknown direction counts as input, so it still gets a row.
bool IsInput(TParamType direction) {
  return direction == ptUnknown || direction == ptInput || direction == ptInputOutput;
}

}  // namespace

TSqlTextParameters::TSqlTextParameters() : widget_(std::make_unique<QWidget>()) {
  grid_ = new QTableWidget(0, 3, widget_.get());
  grid_->setHorizontalHeaderLabels({QStringLiteral("Parameter Name"),
                                    QStringLiteral("Parameter Value"), QStringLiteral("NULL")});
  // Stretching is left to the value column alone; otherwise the NULL column, being last, could
  // take the spare width.
  grid_->horizontalHeader()->setStretchLastSection(false);
  grid_->horizontalHeader()->setSectionResizeMode(kValueColumn, QHeaderView::Stretch);
  auto* layout = new QVBoxLayout(widget_.get());
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(grid_);
}

// Defined here because the header only forward-declares QWidget, and unique_ptr needs the full
// type to delete it.
TSqlTextParameters::~TSqlTextParameters() = default;

QWidget* TSqlTextParameters::Widget() {
  return widget_.get();
}

void TSqlTextParameters::BindStatement(TXNR_Dataset& statement) {
  statement_ = &statement;
  // Values typed for the previous statement are dropped with their rows.
  grid_->setRowCount(0);
  for (int i = 0; i < statement.GetParamCount(); ++i) {
    if (!IsInput(statement.GetParamDirection(i))) continue;
    const int row = grid_->rowCount();
    grid_->insertRow(row);
    std::string name = statement.GetParamName(i);
    if (name.empty()) name = std::to_string(i + 1);
    auto* name_item = new QTableWidgetItem(QString::fromStdString(name));
    name_item->setFlags(Qt::ItemIsEnabled);
    // Rows and parameter indexes differ once an output parameter is skipped: with an output at 0
    // and a nameless input at 1, row 0 is named "2" and stores index 1.
    name_item->setData(Qt::UserRole, i);
    grid_->setItem(row, kNameColumn, name_item);
    grid_->setItem(row, kValueColumn, new QTableWidgetItem());
    auto* null_item = new QTableWidgetItem();
    null_item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable);
    null_item->setCheckState(Qt::Unchecked);
    grid_->setItem(row, kNullColumn, null_item);
  }
}

void TSqlTextParameters::ApplyParamValues() {
  if (statement_ == nullptr) return;
  // A value being typed counts: moving the current cell commits it.
  const QModelIndex current = grid_->currentIndex();
  grid_->setCurrentIndex({});
  grid_->setCurrentIndex(current);
  for (int row = 0; row < grid_->rowCount(); ++row) {
    const int index = grid_->item(row, kNameColumn)->data(Qt::UserRole).toInt();
    // A checked NULL box wins over whatever text is in the value cell.
    const bool is_null = grid_->item(row, kNullColumn)->checkState() == Qt::Checked;
    const QByteArray text = grid_->item(row, kValueColumn)->text().toUtf8();
    statement_->SetParamValue(
        index, is_null ? TSqlValue::Null() : TSqlValue::FromText(text.toStdString()));
  }
}

void TSqlTextParameters::Clear() {
  statement_ = nullptr;
  grid_->setRowCount(0);
}

}  // namespace quelmo
