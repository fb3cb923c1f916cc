/*
 * Presents a dataset's buffered rows to a Qt table view. SetDataset takes the visible fields and
 * the row count once, and the other methods answer from these, asking the dataset only for cell
 * texts. Rows the dataset gains later therefore appear only after another SetDataset.
 */
#include "app/sql/sql_result_model.h"

#include <limits>

#include "db/db_types.h"

namespace quelmo {

namespace {

QString Text(const std::string& text) {
  return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

}  // namespace

void TSqlResultModel::SetDataset(TXNR_Dataset* dataset) {
  // The reset brackets the whole change, so views drop their old indexes and never see new fields
  // with an old row count.
  beginResetModel();
  dataset_ = dataset;
  fields_.clear();
  rows_ = 0;
  if (dataset_ != nullptr && dataset_->GetActive()) {
    for (TXNR_DisplayField& field : dataset_->GetDisplayFields()) {
      if (field.Visible) fields_.push_back(std::move(field));
    }
    const std::size_t count = dataset_->GetRecordCount();
    // Qt counts rows in int, so a larger record count is cut to the largest int instead of
    // wrapping.
    rows_ = static_cast<int>(std::min<std::size_t>(count, std::numeric_limits<int>::max()));
  }
  endResetModel();
}

// A valid parent means a cell, and cells of a flat table have no children.
int TSqlResultModel::rowCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : rows_;
}

int TSqlResultModel::columnCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : static_cast<int>(fields_.size());
}

QVariant TSqlResultModel::data(const QModelIndex& index, int role) const {
  if (dataset_ == nullptr || !index.isValid() || index.row() >= rows_ ||
      index.column() >= static_cast<int>(fields_.size())) {
    return {};
  }
  if (role != Qt::DisplayRole && role != Qt::ToolTipRole) return {};
  const TXNR_DisplayField& field = fields_[index.column()];
  const std::string text =
      dataset_->RecordDisplayText(static_cast<std::size_t>(index.row()), field);
  // A text BLOB that is NULL shows nothing, as does the indicator of a NULL binary value.
  if (text == XNR_NullText && (field.IsIndicator || XNR_IsTextBlobFieldType(field.DataType))) {
    return QString();
  }
  return Text(text);
}

QVariant TSqlResultModel::headerData(int section, Qt::Orientation orientation, int role) const {
  if (role != Qt::DisplayRole) return {};
  // Rows are numbered from 1, so section 0 shows 1.
  if (orientation == Qt::Vertical) return section + 1;
  if (section < 0 || section >= static_cast<int>(fields_.size())) return {};
  return Text(fields_[section].DisplayLabel);
}

}  // namespace quelmo
