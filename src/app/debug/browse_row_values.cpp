#include "app/debug/browse_row_values.h"

#include <QBrush>
#include <QDialogButtonBox>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>
#include <atomic>
#include <condition_variable>
#include <mutex>

#include "app/base/gui_call_queue.h"
#include "app/debug/value_rows_model.h"
#include "app/dialogs/database_probe.h"
#include "db/connection.h"
#include "db/connectivity_factory.h"
#include "db/cursor.h"
#include "db/mysql/mysql_connection.h"
#include "db/mysql/mysql_statement_cancel.h"
#include "db/statement.h"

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

void TBrowsedRowsModel::AddPage(std::vector<std::vector<TSqlValue>> rows, bool last) {
  requested_ = false;
  at_end_ = last;
  if (rows.empty()) return;
  const int first = rowCount();
  beginInsertRows({}, first, first + static_cast<int>(rows.size()) - 1);
  for (auto& row : rows) rows_.push_back(std::move(row));
  endInsertRows();
}

int TBrowsedRowsModel::rowCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : static_cast<int>(rows_.size());
}

int TBrowsedRowsModel::columnCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : static_cast<int>(names_.size());
}

QVariant TBrowsedRowsModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid()) return {};
  const TSqlValue& value = rows_[index.row()][index.column()];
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
                                                         std::string sql)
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
  connect(grid_, &QTableView::doubleClicked, this, [buttons] {
    buttons->button(QDialogButtonBox::Ok)->click();
  });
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
  worker_ = std::thread(&TfrmDebugBrowseForRowValues::Work, work_, std::move(sql), this);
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

void TfrmDebugBrowseForRowValues::Work(std::shared_ptr<TWork> work, std::string sql,
                                       TfrmDebugBrowseForRowValues* window) {
  // Runs on the window's thread while the window is there (its queue goes with it); dropped
  // once the window has stopped the work.
  auto post = [&work](std::function<void()> call) {
    const std::lock_guard lock(work->mutex);
    if (work->calls) work->calls->Post(std::move(call));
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
    for (int page = 0;; ++page) {
      {
        std::unique_lock lock(work->mutex);
        work->wake.wait(lock, [&] { return work->stopping || work->pages_wanted > page; });
        if (work->stopping) return;
      }
      cursor->SetSQLText(sql + " LIMIT " + std::to_string(kPageRows + 1) + " OFFSET " +
                         std::to_string(static_cast<long long>(page) * kPageRows));
      cursor->Open();
      std::vector<std::string> names;
      for (int i = 0; i < cursor->GetFieldCount(); ++i) names.push_back(cursor->GetFieldName(i));
      std::vector<std::vector<TSqlValue>> rows;
      for (; !cursor->GetEof() && static_cast<int>(rows.size()) < kPageRows; cursor->Next()) {
        std::vector<TSqlValue> row;
        for (int i = 0; i < cursor->GetFieldCount(); ++i) row.push_back(cursor->FieldAsVariant(i));
        rows.push_back(std::move(row));
      }
      const bool last = cursor->GetEof();
      cursor->Close();
      auto page_rows = std::make_shared<std::vector<std::vector<TSqlValue>>>(std::move(rows));
      post([window, page, names = std::move(names), page_rows, last]() mutable {
        if (page == 0) {
          window->rows_->SetNames(std::move(names));
          window->notice_->hide();
        }
        window->rows_->AddPage(std::move(*page_rows), last);
        if (page == 0) window->grid_->resizeColumnsToContents();
      });
      if (last) return;
    }
  } catch (const std::exception& error) {
    post([window, text = QString::fromStdString(error.what())] { window->Failed(text); });
  }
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
  // OK needs a row.
  if (!grid_->currentIndex().isValid()) return;
  Stop();
  TfrmQuelmoForm::accept();
}

void TfrmDebugBrowseForRowValues::reject() {
  Stop();
  TfrmQuelmoForm::reject();
}

bool BrowseForRowValues(TfrmDebugBrowseForRowValues& browser) {
  return browser.exec() == QDialog::Accepted;
}

}  // namespace quelmo
