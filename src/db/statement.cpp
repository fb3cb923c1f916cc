#include "db/statement.h"

#include "db/connection.h"
#include "db/listener_errors.h"
#include "db/name_value_list.h"
#include "db/transaction.h"
#include "foundation/file_io.h"

namespace quelmo {

TXNR_Statement::~TXNR_Statement() {
  if (connection_ != nullptr) connection_->UnregisterDestroyedStatement(this);
}

void TXNR_Statement::NotifyDestroying() {
  if (destroyingSent_) return;
  destroyingSent_ = true;
  // Every listener hears it, whatever one of them throws: one not told would keep a pointer to
  // the freed statement.
  SendEvent(sekDestroying, "a statement being destroyed");
}

void TXNR_Statement::DetachFromConnection() {
  connection_ = nullptr;
  // The transaction belongs to the gone connection too; once detached it can no longer tell
  // this statement when it is freed.
  SetTransaction(nullptr);
  ConnectionDetached();
}

void TXNR_Statement::DoChange() {
  if (OnChange) OnChange(*this);
  NotifyListeners(sekChanged);
}

void TXNR_Statement::SetConnection(TXNR_Connection* connection) {
  if (connection == connection_) {
    if (connection_ != nullptr) connection_->RegisterStatement(this);
    return;
  }
  if (connection_ != nullptr) connection_->UnregisterStatement(this);
  connection_ = connection;
  if (connection_ != nullptr) connection_->RegisterStatement(this);
}

void TXNR_Statement::SetSQL(const std::vector<std::string>& lines) {
  // Text given whole through SetSQLText keeps its own line breaks.
  std::string text = wholeText_ != nullptr && SplitLines(*wholeText_) == lines
                         ? std::string(*wholeText_)
                         : JoinLines(lines);
  if (lines == sql_ && text == sqlText_) return;
  sql_ = lines;
  sqlText_ = std::move(text);
  Unprepare();
}

void TXNR_Statement::SetSQLText(std::string_view text) {
  // A line break inside a string literal is data, so the text is kept byte for byte; the
  // lines are only its view for callers that want lines.
  wholeText_ = &text;
  try {
    SetSQL(SplitLines(text));
  } catch (...) {
    wholeText_ = nullptr;
    throw;
  }
  wholeText_ = nullptr;
  // A product's SetSQL that saw the same lines may have stopped before the base.
  if (sqlText_ != text) {
    sqlText_ = std::string(text);
    Unprepare();
  }
}

void TXNR_Statement::Log(std::string_view text) {
  if (logEnabled_ && connection_ != nullptr) connection_->NotifyListeners(cekLog, text);
}

void TXNR_Statement::LogLines(std::string_view prefix, std::string_view text) {
  for (const std::string& line : SplitLines(text)) Log(std::string(prefix) + line);
}

void TXNR_Statement::Execute() {
  NotifyListeners(sekExecute);
  if (TXNR_Transaction* transaction = GetTransaction()) transaction->MarkWorkDone();
}

void TXNR_Statement::SetOption(std::string_view, std::string_view) {}

void TXNR_Statement::NotifyListeners(TXNR_StatementEventKind kind) {
  SendEvent(kind, {});
}

void TXNR_Statement::SendEvent(TXNR_StatementEventKind kind, std::string_view containedAs) {
  if (notificationsSuspended_) return;
  const TXNR_StatementEvent event(kind, this);
  listeners_.Notify([&](IXNR_StatementListener& listener) {
    if (containedAs.empty()) {
      listener.StatementNotify(event);
    } else {
      XNR_NotifyContained(containedAs, [&] { listener.StatementNotify(event); });
    }
  });
}

}  // namespace quelmo
