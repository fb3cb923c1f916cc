// TSqlEditorBackend: where the SQL editor's statements run. The window is one; what differs
// between its uses lives behind this interface:
//   TSqlEditorCopyBackend    a copy of a connection with a transaction of its own, its own
//                            worker (the plain editor; with row picking, the trigger dialog's);
//   TSqlEditorSessionBackend the debugging connection inside the debugging transaction, its work
//                            run by the debug session one job at a time with the debugger's.
// Every server use runs on a worker; the window hears of it through the completions, on the
// GUI thread.
#pragma once

#include <QString>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>

#include "db/connection_worker.h"

class QObject;

namespace quelmo {

class TDebugSession;
class TXNR_Connection;
class TXNR_Dataset;
class TXNR_Transaction;

enum class TSqlEditorMode { Plain = 0, RowPicking = 1, Session = 2 };

// What the window hears from its backend, on the GUI thread.
struct TSqlEditorHooks {
  // The connect has ended (its error; null when connected).
  std::function<void(std::exception_ptr error)> Connected;
  // The server's max_allowed_packet, once known.
  std::function<void(std::uint64_t packet)> PacketKnown;
  // What the window may run or commit may have changed.
  std::function<void()> StateChanged;
};

class TSqlEditorBackend {
 public:
  virtual ~TSqlEditorBackend() = default;

  virtual TSqlEditorMode Mode() const = 0;
  TXNR_Connection& Connection() const { return *connection_; }
  TXNR_Transaction* Transaction() const { return transaction_; }
  // A row the user picks is offered when the window closes.
  virtual bool PicksRows() const { return false; }

  // Connects where needed and tells the window through `hooks`; `context` is the window, which
  // the hooks go with. True when the connection is ready at once; else Connected follows.
  virtual bool Open(QObject& context, TSqlEditorHooks hooks) = 0;
  // The connection takes a statement now (a command of the debugger may hold it).
  virtual bool CanRun() const = 0;
  // A debugging run is under way: statements that would end its transaction are refused.
  virtual bool RunUnderWay() const { return false; }
  // Commit and Rollback are offered (the window's own transaction tells for a copy).
  virtual bool CanCommit() const = 0;
  // Commit and Rollback may be asked now (without being offered: a copy's may always).
  virtual bool MayEndTransaction() const = 0;
  // Runs `work` on the worker, then `done` on the GUI thread with what it raised and whether it
  // ended a debugging run's transaction. 0 when it cannot run now.
  virtual TJobId PostJob(std::function<void()> work,
                         std::function<void(std::exception_ptr error, bool ended)> done) = 0;
  // The window's Interrupt: the job named never runs while queued; while it runs, `interrupt`
  // runs on the worker's second thread. What the interrupt raised goes to `failed`.
  virtual void Interrupt(TJobId job, std::function<void()> interrupt,
                         std::function<void(std::exception_ptr error)> failed) = 0;
  // A statement's job has ended; `transaction_open` whether the transaction is open now.
  virtual void StatementEnded(bool transaction_open) { (void)transaction_open; }
  // A statement ended the debugging transaction with no run under way: the session tells it.
  virtual void TellTransactionEnded(bool committed) { (void)committed; }
  // Commit or Roll Back: the work a job of the window's does, or none when the backend ended
  // the transaction itself.
  virtual std::function<void()> EndTransaction(bool commit) = 0;
  // The window goes: the job still running is interrupted, the dataset (on this connection) is
  // freed where the connection is used, and a copy's transaction and connection end, at most 5
  // seconds, then the link is cut off. With `live` the window stays live meanwhile; without
  // (the window is being destroyed) the wait blocks.
  virtual void ShutDown(std::unique_ptr<TXNR_Dataset> dataset, TJobId running, bool live) = 0;

 protected:
  TXNR_Connection* connection_ = nullptr;
  TXNR_Transaction* transaction_ = nullptr;
};

// The plain or row-picking editor's copy of a connection.
std::unique_ptr<TSqlEditorBackend> MakeSqlEditorCopyBackend(TXNR_Connection& original,
                                                            bool picks_rows);
// The main window's editor on the debug session's connection.
std::unique_ptr<TSqlEditorBackend> MakeSqlEditorSessionBackend(TDebugSession& session);

}  // namespace quelmo
