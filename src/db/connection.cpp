/*
 * Carries out what database connections have in common: keeping track of attached statements,
 * procedures and transactions, sending events, and running one-off SQL. Events sent here pass
 * through SendEvent, which tells the hook or the listeners first and the owner last. The attached
 * objects are plain pointers in three lists, and the destructor detaches whatever is left in them.
 * Cancelling, cutting off and writing literals raise EDatabaseError until a product overrides
 * them. Only the background gate is guarded by a mutex; the three lists are not, so calls that
 * change them must not overlap.
 */
#include "db/connection.h"

#include <algorithm>
#include <functional>
#include <memory>

#include "db/connectivity_factory.h"
#include "db/cursor.h"
#include "db/dataset.h"
#include "db/db_errors.h"
#include "db/listener_errors.h"
#include "db/statement.h"
#include "db/stored_procedure.h"
#include "db/transaction.h"
#include "foundation/file_io.h"

namespace quelmo {

namespace {

// Appends unless present; answers whether it was appended.
template <class T>
bool AddOnce(std::vector<T*>& items, T* item) {
  if (std::find(items.begin(), items.end(), item) != items.end()) return false;
  items.push_back(item);
  return true;
}

// Users of a transaction that goes let go of it. A snapshot: a product's SetTransaction may
// attach or detach others.
template <class T>
void ReleaseTransaction(std::vector<T*> users, TXNR_Transaction* transaction) {
  for (T* user : users) {
    if (user->GetTransaction() == transaction) user->SetTransaction(nullptr);
  }
}

}  // namespace

TXNR_Connection::~TXNR_Connection() {
  NotifyDestroying();
  if (owner_ != nullptr) {
    TXNR_ConnectionOwner* owner = owner_;
    // Cleared before the call, so code reached from ForgetConnection already finds a connection
    // without an owner.
    owner_ = nullptr;
    XNR_NotifyContained("a connection being destroyed", [&] { owner->ForgetConnection(*this); });
  }
  // Whatever is still attached is detached, not freed: its creator frees it.
  DetachStatements();
  // A copy, because SetConnection(nullptr) may lead back to RemoveTransaction, which erases from
  // transactions_ and would invalidate a loop over it.
  const std::vector<TXNR_Transaction*> transactions = transactions_;
  for (TXNR_Transaction* transaction : transactions) transaction->SetConnection(nullptr);
  transactions_.clear();
  listeners_.Clear();
}

void TXNR_Connection::NotifyDestroying() {
  if (destroyingSent_) return;
  // Set before sending: a listener that gets back here, or the base destructor after a product's
  // own call, sends nothing more.
  destroyingSent_ = true;
  SendEvent(cekDestroying, {}, nullptr, "a connection being destroyed");
}

void TXNR_Connection::DetachStatements() {
  // Each list is emptied first: detaching may call back into the connection.
  const auto detach_all = [](auto& attached) {
    const auto items = std::move(attached);
    attached.clear();
    for (auto* item : items) item->DetachFromConnection();
  };
  detach_all(statements_);
  detach_all(procedures_);
}

void TXNR_Connection::DoAfterConnect() {
  // Comes first so that the hook and the listeners can read the new ServerInfo. If it throws,
  // neither of them is told.
  RefreshServerInfo();
  if (OnAfterConnect) OnAfterConnect(*this);
  NotifyListeners(cekAfterConnect);
}

void TXNR_Connection::DoAfterDisconnect() {
  if (OnAfterDisconnect) OnAfterDisconnect(*this);
  NotifyListeners(cekAfterDisconnect);
}

void TXNR_Connection::DoBeforeConnect() {
  if (OnBeforeConnect) OnBeforeConnect(*this);
}

void TXNR_Connection::NotifyListeners(TXNR_ConnectionEventKind kind, std::string_view text,
                                      TXNR_Statement* data) {
  SendEvent(kind, text, data, {});
}

void TXNR_Connection::SendEvent(TXNR_ConnectionEventKind kind, std::string_view text,
                                TXNR_Statement* data, std::string_view containedAs) {
  // The event holds its own copy of the text and the owner as it was before any listener ran.
  const TXNR_ConnectionEvent event(this, owner_, kind, text, data);
  // With a name in containedAs each receiver is wrapped separately, so one that throws does not
  // keep the next from hearing the event. Without a name the exception goes on to the caller. A
  // hook counts as one receiver.
  const auto tell = [&](const std::function<void()>& call) {
    if (containedAs.empty()) {
      call();
    } else {
      XNR_NotifyContained(containedAs, call);
    }
  };
  // Taken before the first call, since afterwards `this` may be gone and no member could be read
  // to find that out.
  const std::weak_ptr<const void> alive = listeners_.Watch();
  if (OnNotifyListeners) {
    tell([&] { OnNotifyListeners(*this, listeners_.Items(), event); });
  } else {
    listeners_.Notify([&](IXNR_ConnectionListener& listener) {
      tell([&] { listener.ConnectionNotify(event); });
    });
  }
  // A listener may have freed the connection.
  if (alive.expired()) return;
  // Reads owner_ again instead of using the event's, so an owner that a listener has just removed
  // is not called.
  if (owner_ != nullptr) tell([&] { owner_->ConnectionNotification(*this, kind, data, text); });
}

void TXNR_Connection::Log(std::string_view text) {
  NotifyListeners(cekLog, text);
}

void TXNR_Connection::LogLines(std::string_view prefix, std::string_view text) {
  // Sends one cekLog event per line: prefix "> " with the lines "a" and "b" gives "> a", then ">
  // b".
  for (const std::string& line : SplitLines(text)) Log(std::string(prefix) + line);
}

void TXNR_Connection::SetOwner(TXNR_ConnectionOwner* owner) {
  owner_ = owner;
}

bool TXNR_Connection::SupportsStatementKind(TXNR_StatementKind) const {
  return false;
}

std::unique_ptr<TXNR_Cursor> TXNR_Connection::CreateCursorWithOptions(const TNameValueList& options,
                                                                      std::string_view) {
  std::unique_ptr<TXNR_Cursor> cursor = CreateCursor();
  for (std::size_t i = 0; i < options.Count(); ++i) {
    cursor->SetOption(options.Name(i), options.Value(i));
  }
  return cursor;
}

std::string TXNR_Connection::GetErrorInfo(const std::exception&, std::string_view) const {
  return {};
}

std::string TXNR_Connection::ValueLiteral(const TSqlValue&) const {
  throw EDatabaseError("This connection cannot write values into SQL.");
}

void TXNR_Connection::CancelRunningStatement() {
  throw EDatabaseError("This connection cannot cancel a running statement.");
}

void TXNR_Connection::CancelStatement(std::uint64_t) {
  throw EDatabaseError("This connection cannot cancel a running statement.");
}

bool TXNR_Connection::TakeBackgroundTurn(const std::function<void()>& turn) {
  TBackgroundTurnGate gate;
  {
    const std::lock_guard lock(gate_mutex_);
    // Copied under the lock and called outside it, so a long turn does not block
    // SetBackgroundTurnGate. The copy may therefore still be called after the gate has been
    // replaced.
    gate = gate_;
  }
  if (!gate) {
    turn();
    return true;
  }
  return gate(turn);
}

void TXNR_Connection::SetBackgroundTurnGate(TBackgroundTurnGate gate) {
  const std::lock_guard lock(gate_mutex_);
  gate_ = std::move(gate);
}

void TXNR_Connection::AbortConnection() {
  throw EDatabaseError("This connection cannot be cut off while in use.");
}

void TXNR_Connection::RunWithinLimit(std::chrono::milliseconds, const std::function<void()>& call) {
  call();
}

void TXNR_Connection::ExecuteImmediate(std::string_view sql, bool ownTransaction) {
  std::unique_ptr<TXNR_Statement> statement = CreateStatement();
  // Created in both cases, but attached and started only with ownTransaction; otherwise the
  // statement keeps whatever transaction CreateStatement left it with.
  std::unique_ptr<TXNR_Transaction> transaction = CreateTransaction();
  try {
    if (ownTransaction) {
      statement->SetTransaction(transaction.get());
      transaction->Start();
    }
    statement->SetSQLText(sql);
    statement->Execute();
    // Inside the try, so a failing commit is rolled back and reported just like a failing
    // statement.
    if (ownTransaction) transaction->Commit(false);
  } catch (...) {
    if (ownTransaction) {
      // The statement's error is the one to report; a failing rollback must not replace it.
      try {
        transaction->Rollback();
      } catch (...) {
      }
    }
    // The inner handler has ended by now, so this rethrows the first exception, not one from the
    // rollback.
    throw;
  }
}

std::unique_ptr<TXNR_Statement> TXNR_Connection::CreateStatement() {
  return XNR_CreateStatement(*this);
}

std::unique_ptr<TXNR_Cursor> TXNR_Connection::CreateCursor() {
  return XNR_CreateCursor(*this);
}

std::unique_ptr<TXNR_Dataset> TXNR_Connection::CreateDataset() {
  return XNR_CreateDataset(*this);
}

std::unique_ptr<TXNR_Transaction> TXNR_Connection::CreateTransaction() {
  return XNR_CreateTransaction(*this, false);
}

void TXNR_Connection::RegisterStatement(TXNR_Statement* statement) {
  if (AddOnce(statements_, statement)) NotifyListeners(cekStatementRegistered, {}, statement);
}

void TXNR_Connection::UnregisterStatement(TXNR_Statement* statement) {
  // Erased before the event goes out, so a listener that reads Statements() no longer finds it.
  std::erase(statements_, statement);
  NotifyListeners(cekStatementRemoved, {}, statement);
}

void TXNR_Connection::UnregisterDestroyedStatement(TXNR_Statement* statement) noexcept {
  std::erase(statements_, statement);
  // Calls SendEvent directly, not the virtual NotifyListeners, because only SendEvent can contain
  // exceptions; one escaping this noexcept method would end the program.
  SendEvent(cekStatementRemoved, {}, statement, "a statement being removed");
}

void TXNR_Connection::AddTransaction(TXNR_Transaction* transaction) {
  AddOnce(transactions_, transaction);
}

void TXNR_Connection::RemoveTransaction(TXNR_Transaction* transaction) {
  // Leaves the list first, then each statement or procedure still using this transaction is given
  // none. Those using another one are left alone.
  std::erase(transactions_, transaction);
  ReleaseTransaction(statements_, transaction);
  ReleaseTransaction(procedures_, transaction);
}

void TXNR_Connection::AddProcedure(TXNR_StoredProcedure* procedure) {
  // Adding the same procedure twice has no effect. Unlike statements, procedures come and go
  // without an event.
  AddOnce(procedures_, procedure);
}

void TXNR_Connection::RemoveProcedure(TXNR_StoredProcedure* procedure) {
  std::erase(procedures_, procedure);
}

}  // namespace quelmo
