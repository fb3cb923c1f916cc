#include "app/debug/browse_row_values.h"

#include <QBrush>
#include <QDialogButtonBox>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QPushButton>
#include <QScrollBar>
#include <QTableView>
#include <QVBoxLayout>
#include <atomic>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <optional>
#include <stdexcept>

#include "app/base/gui_call_queue.h"
#include "app/base/memory_shortage.h"
#include "app/debug/debug_error_text.h"
#include "app/debug/value_rows_model.h"
#include "app/dialogs/database_probe.h"
#include "db/connection.h"
#include "db/connectivity_factory.h"
#include "db/cursor.h"
#include "db/mysql/mysql_connection.h"
#include "db/mysql/mysql_statement_cancel.h"
#include "db/statement.h"
#include "foundation/ascii_text.h"

namespace quelmo {
namespace {

QString ShownCell(const TSqlValue& value) {
  if (value.IsNull()) return QStringLiteral("<null>");
  return ShownValueText(value.ToText());
}

}  // namespace

struct TfrmDebugBrowseForRowValues::TWork {
  std::unique_ptr<TXNR_Connection> copy;
  std::mutex mutex;
  std::condition_variable wake;
  int pages_wanted = 1;
  std::deque<int> pages_again;  // pages let go, to read again by key
  bool stopping = false;
  bool connected = false;          // the copy's Connect returned
  TGuiCallQueue* calls = nullptr;  // the window's; null once the window stopped the work
  std::atomic<unsigned long> copy_id{0};
};

void TBrowsedRowsModel::SetNames(std::vector<std::string> names) {
  beginResetModel();
  names_ = std::move(names);
  endResetModel();
}

void TBrowsedRowsModel::AddPage(int page, std::vector<std::vector<TSqlValue>> rows, bool last) {
  if (page < static_cast<int>(pages_.size())) {
    TPage& again = pages_[page];
    if (static_cast<int>(rows.size()) != again.count) return;  // not the page it was
    again.rows = std::move(rows);
    again.asked_again = false;
    const int first = page * kBrowsePageRows;
    emit dataChanged(index(first, 0), index(first + again.count - 1, columnCount() - 1));
    return;
  }
  requested_ = false;
  at_end_ = last;
  if (rows.empty()) return;
  const int first = rowCount();
  beginInsertRows({}, first, first + static_cast<int>(rows.size()) - 1);
  row_count_ += static_cast<int>(rows.size());
  pages_.push_back({static_cast<int>(rows.size()), std::move(rows)});
  endInsertRows();
}

void TBrowsedRowsModel::ShowRows(int first, int last, int current) {
  if (!read_again_) return;
  const int low = first / kBrowsePageRows - kPagesKeptAround;
  const int high = last / kBrowsePageRows + kPagesKeptAround;
  for (int page = 0; page < static_cast<int>(pages_.size()); ++page) {
    if ((page >= low && page <= high) || (current >= 0 && page == current / kBrowsePageRows))
      continue;
    std::vector<std::vector<TSqlValue>>().swap(pages_[page].rows);
    pages_[page].asked_again = false;
  }
}

bool TBrowsedRowsModel::IsHeld(int row) const {
  return row >= 0 && row < row_count_ && !pages_[row / kBrowsePageRows].rows.empty();
}

int TBrowsedRowsModel::HeldRows() const {
  int held = 0;
  for (const TPage& page : pages_) held += static_cast<int>(page.rows.size());
  return held;
}

TBrowsedRow TBrowsedRowsModel::Row(int row) const {
  if (!IsHeld(row)) return {};
  return {names_, pages_[row / kBrowsePageRows].rows[row % kBrowsePageRows]};
}

int TBrowsedRowsModel::rowCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : row_count_;
}

int TBrowsedRowsModel::columnCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : static_cast<int>(names_.size());
}

QVariant TBrowsedRowsModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid()) return {};
  const TPage& page = pages_[index.row() / kBrowsePageRows];
  if (page.rows.empty()) {
    // Let go: read again, shown once it is back.
    if (!page.asked_again && RequestPageAgain) {
      page.asked_again = true;
      RequestPageAgain(index.row() / kBrowsePageRows);
    }
    return {};
  }
  const TSqlValue& value = page.rows[index.row() % kBrowsePageRows][index.column()];
  if (role == Qt::DisplayRole) return ShownCell(value);
  if (role == Qt::ForegroundRole && value.IsNull()) return QBrush(Qt::gray);
  return {};
}

QVariant TBrowsedRowsModel::headerData(int section, Qt::Orientation orientation, int role) const {
  if (role != Qt::DisplayRole) return {};
  if (orientation == Qt::Vertical) return section + 1;
  return QString::fromStdString(names_.at(section));
}

bool TBrowsedRowsModel::canFetchMore(const QModelIndex& parent) const {
  return !parent.isValid() && !at_end_ && !requested_ && !names_.empty();
}

void TBrowsedRowsModel::fetchMore(const QModelIndex& parent) {
  if (!canFetchMore(parent) || !RequestPage) return;
  requested_ = true;
  RequestPage();
}

TfrmDebugBrowseForRowValues::TfrmDebugBrowseForRowValues(QWidget* owner,
                                                         TXNR_Connection& connection,
                                                         std::string sql, TBrowsedTable table)
    : TfrmQuelmoForm(owner),
      rows_(new TBrowsedRowsModel(this)),
      grid_(new QTableView(this)),
      notice_(new QLabel(QStringLiteral("Reading the rows..."), this)),
      work_(std::make_shared<TWork>()) {
  work_->copy = XNR_CloneConnection(connection, false);
  work_->calls = new TGuiCallQueue(this);
  setObjectName(QStringLiteral("frmDebugBrowseForRowValues"));
  setWindowTitle(QStringLiteral("Browse For Row Values"));
  setWindowFlags(Qt::Dialog | Qt::WindowSystemMenuHint | Qt::WindowMaximizeButtonHint |
                 Qt::WindowCloseButtonHint);
  // The copy reports to no one: its events would reach the registration from the worker.
  work_->copy->SetOwner(nullptr);
  grid_->setObjectName(QStringLiteral("grdRows"));
  grid_->setModel(rows_);
  grid_->setSelectionBehavior(QAbstractItemView::SelectRows);
  grid_->setSelectionMode(QAbstractItemView::SingleSelection);
  grid_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  grid_->horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
  notice_->setObjectName(QStringLiteral("lblNotice"));
  notice_->setWordWrap(true);
  notice_->setTextInteractionFlags(Qt::TextSelectableByMouse);
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  connect(grid_, &QTableView::doubleClicked, this,
          [buttons] { buttons->button(QDialogButtonBox::Ok)->click(); });
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(notice_);
  layout->addWidget(grid_, 1);
  layout->addWidget(buttons);
  resize(693, 445);
  rows_->RequestPage = [work = work_] {
    {
      const std::lock_guard lock(work->mutex);
      ++work->pages_wanted;
    }
    work->wake.notify_all();
  };
  rows_->RequestPageAgain = [work = work_](int page) {
    {
      const std::lock_guard lock(work->mutex);
      work->pages_again.push_back(page);
    }
    work->wake.notify_all();
  };
  const auto show_rows =
      WithinMemory(QStringLiteral("show the rows"), Tell(), [this] { ShowViewRows(); });
  connect(grid_->verticalScrollBar(), &QScrollBar::valueChanged, this, show_rows);
  connect(rows_, &QAbstractItemModel::rowsInserted, this, show_rows);
  // The current row's page is kept; once the current row moves on, that page may go.
  connect(grid_->selectionModel(), &QItemSelectionModel::currentChanged, this, show_rows);
  worker_ = std::thread(&TfrmDebugBrowseForRowValues::Work, work_, std::move(sql), std::move(table),
                        this);
}

TfrmDebugBrowseForRowValues::~TfrmDebugBrowseForRowValues() {
  Stop();
}

void TfrmDebugBrowseForRowValues::Stop() {
  bool connected = false;
  {
    const std::lock_guard lock(work_->mutex);
    if (work_->stopping && !worker_.joinable()) return;
    work_->stopping = true;
    work_->calls = nullptr;  // nothing more reaches the window
    connected = work_->connected;
  }
  work_->wake.notify_all();
  if (!connected) {
    // Still connecting: nothing can cut a connect short. The worker ends when it returns and
    // frees the copy; the window does not wait for it.
    if (worker_.joinable()) KeepWorkerUntilShutdown(std::move(worker_));
    return;
  }
  // A statement still waiting (for a lock another session holds) is killed, so the server
  // session ends now rather than when the lock is let go; the cut link ends the rest.
  try {
    if (auto* mysql_copy = dynamic_cast<TXNR_MySQLConnection*>(work_->copy.get()))
      mysql::CancelRunningStatement(mysql_copy->Client());
  } catch (const std::exception&) {
    // The link is cut below anyway.
  }
  try {
    work_->copy->AbortConnection();
  } catch (const std::exception&) {
    // A product that cannot cut its link: the worker ends with its statement.
  }
  if (worker_.joinable()) worker_.join();
}

namespace {

struct TReadPage {
  std::vector<std::string> names;
  std::vector<std::vector<TSqlValue>> rows;
  bool last = false;  // no row after these
};

// Up to `rows` rows of the statement; it may give one more, which tells that more follow.
TReadPage ReadPage(TXNR_Cursor& cursor, const std::string& sql, int rows) {
  TReadPage page;
  cursor.SetSQLText(sql);
  cursor.Open();
  for (int i = 0; i < cursor.GetFieldCount(); ++i) page.names.push_back(cursor.GetFieldName(i));
  for (; !cursor.GetEof() && static_cast<int>(page.rows.size()) < rows; cursor.Next()) {
    std::vector<TSqlValue> row;
    for (int i = 0; i < cursor.GetFieldCount(); ++i) row.push_back(cursor.FieldAsVariant(i));
    page.rows.push_back(std::move(row));
  }
  page.last = cursor.GetEof();
  cursor.Close();
  return page;
}

// The key's values in a row, as the connection writes them into SQL.
std::vector<std::string> KeyLiterals(const TXNR_Connection& connection,
                                     const std::vector<TSqlValue>& row,
                                     const std::vector<int>& fields) {
  std::vector<std::string> literals;
  for (const int field : fields) literals.push_back(connection.ValueLiteral(row[field]));
  return literals;
}

// Where the key's columns stand in the rows.
std::vector<int> KeyFields(const std::vector<std::string>& names, const TBrowseKey& key) {
  std::vector<int> fields;
  for (const std::string& column : key.Names) {
    for (std::size_t i = 0; i < names.size(); ++i) {
      if (SameTextAscii(names[i], column)) {
        fields.push_back(static_cast<int>(i));
        break;
      }
    }
  }
  return fields;
}

}  // namespace

void TfrmDebugBrowseForRowValues::Work(std::shared_ptr<TWork> work, std::string sql,
                                       TBrowsedTable table, TfrmDebugBrowseForRowValues* window) {
  // Runs on the window's thread while the window is there (its queue goes with it); dropped
  // once the window has stopped the work.
  auto post = [&work, window](std::function<void()> call) {
    const std::lock_guard lock(work->mutex);
    if (work->calls) {
      work->calls->Post(WithinMemory(
          QStringLiteral("show the rows"), [window](const QString& text) { window->Failed(text); },
          std::move(call)));
    }
  };
  TXNR_Connection& copy = *work->copy;
  try {
    copy.Connect();
    {
      const std::lock_guard lock(work->mutex);
      work->connected = true;
      if (work->stopping) return;
    }
    std::unique_ptr<TXNR_Statement> begin = XNR_CreateStatement(copy);
    // One snapshot for every page, and nothing this browse could write.
    begin->SetSQLText("START TRANSACTION WITH CONSISTENT SNAPSHOT, READ ONLY");
    begin->Execute();
    std::unique_ptr<TXNR_Cursor> cursor = XNR_CreateCursor(copy);
    cursor->SetSQLText("SELECT CONNECTION_ID()");
    cursor->Open();
    work->copy_id = static_cast<unsigned long>(cursor->FieldAsInt64(0));
    cursor->Close();
    std::optional<TBrowseKey> key;
    try {
      key = FindBrowseKey(copy, table);
    } catch (const std::exception&) {
      // Read as given, by LIMIT and OFFSET.
    }
    std::vector<int> key_fields;
    std::vector<std::vector<std::string>> first_keys;  // of each page read
    std::vector<std::string> last_key;                 // of the last page read
    bool at_end = false;
    for (int page = 0;;) {
      int again = -1;
      {
        std::unique_lock lock(work->mutex);
        work->wake.wait(lock, [&] {
          return work->stopping || !work->pages_again.empty() ||
                 (!at_end && work->pages_wanted > page);
        });
        if (work->stopping) return;
        if (!work->pages_again.empty()) {
          again = work->pages_again.front();
          work->pages_again.pop_front();
        }
      }
      if (again >= 0) {
        // The snapshot gives the page as it was: its rows from its first key on.
        if (again >= static_cast<int>(first_keys.size())) continue;
        auto rows = std::make_shared<std::vector<std::vector<TSqlValue>>>(
            ReadPage(*cursor, KeyedPageSQL(*key, first_keys[again], true, kPageRows), kPageRows)
                .rows);
        post([window, again, rows] { window->rows_->AddPage(again, std::move(*rows), false); });
        continue;
      }
      TReadPage read = ReadPage(*cursor,
                                key ? KeyedPageSQL(*key, last_key, false, kPageRows + 1)
                                    : sql + " LIMIT " + std::to_string(kPageRows + 1) + " OFFSET " +
                                          std::to_string(static_cast<long long>(page) * kPageRows),
                                kPageRows);
      if (key && page == 0) {
        key_fields = KeyFields(read.names, *key);
        if (key_fields.size() != key->Names.size())
          throw std::runtime_error("The key's columns are not in the rows.");
      }
      if (key && !read.rows.empty()) {
        first_keys.push_back(KeyLiterals(copy, read.rows.front(), key_fields));
        last_key = KeyLiterals(copy, read.rows.back(), key_fields);
      }
      at_end = read.last;
      auto page_rows = std::make_shared<std::vector<std::vector<TSqlValue>>>(std::move(read.rows));
      post([window, page, names = std::move(read.names), page_rows, last = read.last,
            by_key = key.has_value()]() mutable {
        if (page == 0) {
          window->rows_->SetNames(std::move(names));
          window->rows_->SetPagesReadAgain(by_key);
          window->notice_->hide();
        }
        window->rows_->AddPage(page, std::move(*page_rows), last);
        if (page == 0) window->grid_->resizeColumnsToContents();
      });
      // Without a key no page is read again: the work is done.
      if (at_end && !key) return;
      ++page;
    }
  } catch (const std::bad_alloc&) {
    // What the page held has been let go with the unwinding.
    post([window] { window->Failed(NotEnoughMemoryText(QStringLiteral("hold the rows"))); });
  } catch (const std::exception& error) {
    post([window, text = ErrorText(error)] { window->Failed(text); });
  }
}

void TfrmDebugBrowseForRowValues::ShowViewRows() {
  const int first = grid_->rowAt(0);
  if (first < 0) return;
  int last = grid_->rowAt(grid_->viewport()->height() - 1);
  if (last < 0) last = rows_->rowCount() - 1;
  rows_->ShowRows(first, last, grid_->currentIndex().row());
}

void TfrmDebugBrowseForRowValues::Failed(const QString& text) {
  notice_->setText(QStringLiteral("The rows could not be read: %1").arg(text));
  notice_->show();
}

unsigned long TfrmDebugBrowseForRowValues::CopyConnectionId() const {
  return work_->copy_id.load();
}

QString TfrmDebugBrowseForRowValues::Notice() const {
  return notice_->isHidden() ? QString() : notice_->text();
}

TBrowsedRow TfrmDebugBrowseForRowValues::SelectedRow() const {
  const QModelIndex current = grid_->currentIndex();
  if (!current.isValid()) return {};
  return rows_->Row(current.row());
}

void TfrmDebugBrowseForRowValues::accept() {
  // OK needs a row whose values are here (the current row's page is kept; one just taken may
  // still be coming).
  if (!grid_->currentIndex().isValid() || !rows_->IsHeld(grid_->currentIndex().row())) return;
  Stop();
  TfrmQuelmoForm::accept();
}

std::function<void(const QString&)> TfrmDebugBrowseForRowValues::Tell() {
  return [this](const QString& text) { Failed(text); };
}

void TfrmDebugBrowseForRowValues::reject() {
  Stop();
  TfrmQuelmoForm::reject();
}

bool BrowseForRowValues(TfrmDebugBrowseForRowValues& browser) {
  return browser.exec() == QDialog::Accepted;
}

}  // namespace quelmo
