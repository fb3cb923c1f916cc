// TfrmDebugBrowseForRowValues ("Browse For Row Values"): a table's rows to pick one from. The
// rows are read on a copy of the connection of their own, never on the debugging connection,
// by a worker: the window opens at once with a busy notice, and Cancel cuts the copy off (a
// table locked by another session cannot hold the window). Rows are read a page at a time as
// the grid scrolls, inside one read-only transaction of the copy, so memory stays bounded.
// Closed while the copy still connects (a server that does not answer holds a connect for its
// timeout), the window goes at once and the worker ends on its own, joined at shutdown.
#pragma once

#include <QAbstractTableModel>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "app/base/quelmo_form.h"
#include "db/sql_value.h"

class QLabel;
class QTableView;

namespace quelmo {

class TXNR_Connection;

// A row picked: its column names and values.
struct TBrowsedRow {
  std::vector<std::string> Names;
  std::vector<TSqlValue> Values;
};

// The rows read so far; the worker hands pages to it on the GUI thread.
class TBrowsedRowsModel : public QAbstractTableModel {
  Q_OBJECT

 public:
  using QAbstractTableModel::QAbstractTableModel;

  void SetNames(std::vector<std::string> names);
  void AddPage(std::vector<std::vector<TSqlValue>> rows, bool last);
  const std::vector<std::string>& Names() const { return names_; }
  TBrowsedRow Row(int row) const { return {names_, rows_.at(row)}; }
  bool AtEnd() const { return at_end_; }

  // Asks the worker for the next page; set by the browser.
  std::function<void()> RequestPage;

  int rowCount(const QModelIndex& parent = {}) const override;
  int columnCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
  bool canFetchMore(const QModelIndex& parent) const override;
  void fetchMore(const QModelIndex& parent) override;

 private:
  std::vector<std::string> names_;
  std::vector<std::vector<TSqlValue>> rows_;
  bool at_end_ = false;
  bool requested_ = false;
};

class TfrmDebugBrowseForRowValues : public TfrmQuelmoForm {
  Q_OBJECT

 public:
  // `connection` is copied (not connected here); `sql` is the statement without a limit.
  TfrmDebugBrowseForRowValues(QWidget* owner, TXNR_Connection& connection, std::string sql);
  // Cuts the copy off if it still works and waits for the worker.
  ~TfrmDebugBrowseForRowValues() override;

  // The row under the cursor after OK.
  TBrowsedRow SelectedRow() const;
  TBrowsedRowsModel& Rows() const { return *rows_; }
  QTableView* Grid() const { return grid_; }
  // The copy's session id once connected (0 before); for the process list.
  unsigned long CopyConnectionId() const;
  // The busy notice or the error; empty once rows have come.
  QString Notice() const;

  void reject() override;
  void accept() override;

  static constexpr int kPageRows = 500;

 private:
  struct TWork;
  static void Work(std::shared_ptr<TWork> work, std::string sql,
                   TfrmDebugBrowseForRowValues* window);
  void Stop();
  void Failed(const QString& text);

  TBrowsedRowsModel* rows_;
  QTableView* grid_;
  QLabel* notice_;
  std::shared_ptr<TWork> work_;  // shared with the worker
  std::thread worker_;
};

// Shows the browser modally; true on OK (a double click is OK) with a row chosen.
bool BrowseForRowValues(TfrmDebugBrowseForRowValues& browser);

}  // namespace quelmo
