// TSqlResultModel: the SQL editor's result grid, read straight from the rows its dataset
// buffered, by row number: nothing is copied and painting never moves the dataset.
//
// The model reads the dataset on the GUI thread, so the editor detaches it (SetDataset(nullptr))
// before the worker touches the dataset again, and attaches it after the worker is done.
#pragma once

#include <QAbstractTableModel>
#include <vector>

#include "db/dataset.h"

namespace quelmo {

class TSqlResultModel : public QAbstractTableModel {
  Q_OBJECT

 public:
  using QAbstractTableModel::QAbstractTableModel;

  // Shows the dataset's visible display fields and buffered rows; none without a dataset.
  void SetDataset(TXNR_Dataset* dataset);
  TXNR_Dataset* Dataset() const { return dataset_; }

  int rowCount(const QModelIndex& parent = {}) const override;
  int columnCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

 private:
  TXNR_Dataset* dataset_ = nullptr;
  std::vector<TXNR_DisplayField> fields_;
  int rows_ = 0;
};

}  // namespace quelmo
