// TfrmDebugBrowseForRowValues ("Browse For Row Values"): a table's rows to pick one from. The
// rows are read on a copy of the connection of their own, never on the debugging connection,
// by a worker: the window opens at once with a busy notice, and Cancel cuts the copy off (a
// table locked by another session cannot hold the window). Rows are read a page at a time as
// the grid scrolls, inside one read-only transaction of the copy. Where the table has a
// primary key, or a unique key of NOT NULL columns, a page is the rows after the last one read,
// in key order, so a page costs the same anywhere in the table, and pages far from the view are
// let go and read again by key when the view comes back: memory stays bounded however far the
// user scrolls. A table without such a key is read with LIMIT and OFFSET, every page kept.
// Closed while the copy still connects (a server that does not answer holds a connect for its
// timeout), the window goes at once and the worker ends on its own, joined at shutdown.
#pragma once

#include <QAbstractTableModel>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "app/base/quelmo_form.h"
#include "app/debug/browse_row_values_key.h"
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

// The rows read so far, by pages of kBrowsePageRows; the worker hands pages to it on the GUI
// thread. A page that can be read again is let go when far from the view and asked for again
// when a row of it is to be shown.
class TBrowsedRowsModel : public QAbstractTableModel {
  Q_OBJECT

 public:
  using QAbstractTableModel::QAbstractTableModel;

  // Pages this far from the rows in view stay held.
  static constexpr int kPagesKeptAround = 2;

  void SetNames(std::vector<std::string> names);
  // Page `page`: the next one, or one read again.
  void AddPage(int page, std::vector<std::vector<TSqlValue>> rows, bool last);
  void SetPagesReadAgain(bool value) { read_again_ = value; }
  bool PagesReadAgain() const { return read_again_; }
  // The rows in view and the current row (-1: none): pages that can be read again and lie
  // farther away are let go.
  void ShowRows(int first, int last, int current);
  const std::vector<std::string>& Names() const { return names_; }
  bool IsHeld(int row) const;
  int HeldRows() const;
  // No names while the row's page is not held.
  TBrowsedRow Row(int row) const;
  bool AtEnd() const { return at_end_; }

  // Ask the worker for the next page, and for a page again; set by the browser.
  std::function<void()> RequestPage;
  std::function<void(int page)> RequestPageAgain;

  int rowCount(const QModelIndex& parent = {}) const override;
  int columnCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
  bool canFetchMore(const QModelIndex& parent) const override;
  void fetchMore(const QModelIndex& parent) override;

 private:
  struct TPage {
    int count = 0;
    std::vector<std::vector<TSqlValue>> rows;  // empty while let go
    mutable bool asked_again = false;
  };

  std::vector<std::string> names_;
  std::vector<TPage> pages_;
  int row_count_ = 0;
  bool at_end_ = false;
  bool requested_ = false;
  bool read_again_ = false;
};

class TfrmDebugBrowseForRowValues : public TfrmQuelmoForm {
  Q_OBJECT

 public:
  // `connection` is copied (not connected here); `sql` is the statement without a limit, read
  // by LIMIT and OFFSET unless `table` has a key to page by.
  TfrmDebugBrowseForRowValues(QWidget* owner, TXNR_Connection& connection, std::string sql,
                              TBrowsedTable table = {});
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
  // The rows are read by the table's key (known once the first page has come).
  bool PagesByKey() const { return rows_->PagesReadAgain(); }

  void reject() override;
  void accept() override;

  static constexpr int kPageRows = kBrowsePageRows;

 private:
  struct TWork;
  static void Work(std::shared_ptr<TWork> work, std::string sql, TBrowsedTable table,
                   TfrmDebugBrowseForRowValues* window);
  void Stop();
  void Failed(const QString& text);
  // Tells a shortage of memory in a slot or a queued call as Failed does.
  std::function<void(const QString&)> Tell();
  void ShowViewRows();

  TBrowsedRowsModel* rows_;
  QTableView* grid_;
  QLabel* notice_;
  std::shared_ptr<TWork> work_;  // shared with the worker
  std::thread worker_;
};

// Shows the browser modally; true on OK (a double click is OK) with a row chosen.
bool BrowseForRowValues(TfrmDebugBrowseForRowValues& browser);

}  // namespace quelmo
