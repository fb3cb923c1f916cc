// Test support: the query parameters frame over a dataset prepared on the private server, run
// the way the SQL editor runs it (prepare, check and bind; apply, store and run).
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>

#include "app/editor/param_values_cache.h"
#include "app/sql/query_params_frame.h"
#include "app/sql/query_params_model.h"
#include "db/dataset.h"
#include "mysql_test_support.h"

namespace quelmo::app_test {

class QueryParamsFrameTest : public test::MySQLConnectivityTest {
 protected:
  void SetUp() override {
    MySQLConnectivityTest::SetUp();
    if (HasFatalFailure()) return;
    frame_ = std::make_unique<TfrmEditQueryParamsFrame>(nullptr, &history_);
    Model().Now = [] { return TSqlDateTime{{2026, 3, 4}, 5, 6, 7}; };
  }
  void TearDown() override {
    frame_.reset();
    dataset_.reset();
    MySQLConnectivityTest::TearDown();
  }

  TQueryParamsModel& Model() { return *frame_->Model(); }

  // Prepares the text and hands it to the frame, as the editor does after every prepare.
  void Prepare(const std::string& sql) {
    dataset_ = connection_->CreateDataset();
    dataset_->SetSQLText(sql);
    dataset_->Prepare();
    frame_->CheckHistory(*dataset_);
    frame_->BindStatement(dataset_.get());
  }

  int RowOf(const std::string& name) {
    for (int row = 0; row < Model().rowCount(); ++row) {
      if (Model().Row(row).Name == name) return row;
    }
    ADD_FAILURE() << "no row " << name;
    return 0;
  }

  // What a user does in the grid: picks the type, then types the value or ticks NULL.
  void Enter(const std::string& name, TParamDataType type, std::optional<std::string> value) {
    const int row = RowOf(name);
    const auto cell = [&](int column) { return Model().index(row, column); };
    Model().setData(cell(TQueryParamsModel::kTypeColumn),
                    QString::fromUtf8(ParamDataTypeName(type).data()), Qt::EditRole);
    if (!value) {
      Model().setData(cell(TQueryParamsModel::kNullColumn), Qt::Checked, Qt::CheckStateRole);
    } else if (type == pdtBoolean) {
      Model().setData(cell(TQueryParamsModel::kValueColumn),
                      *value == "true" ? Qt::Checked : Qt::Unchecked, Qt::CheckStateRole);
    } else {
      Model().setData(cell(TQueryParamsModel::kValueColumn), QString::fromStdString(*value),
                      Qt::EditRole);
    }
  }

  // A run of the prepared statement: the values applied and stored, then the statement run.
  void Run() {
    frame_->ApplyParamValues();
    frame_->StoreValues();
    if (dataset_->GetStatementKind() == skSelect) {
      dataset_->Open();
    } else {
      dataset_->Execute();
    }
  }

  std::string Field(int index) { return dataset_->FieldGetText(index, true); }

  TParamValuesCache history_;
  std::unique_ptr<TfrmEditQueryParamsFrame> frame_;
  std::unique_ptr<TXNR_Dataset> dataset_;
};

}  // namespace quelmo::app_test
