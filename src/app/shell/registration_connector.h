// Connecting a registered database off the GUI thread. Connect can block for the whole connect
// timeout (a silent host), so the connection, the session's database and the first loads of the
// routine lists run on a worker thread; the outcome comes back to the GUI thread as a queued
// call, and the window keeps painting meanwhile.
#pragma once

#include <QObject>
#include <atomic>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "schema/schema_types.h"

namespace quelmo {

class EDatabaseError;
class TDBRegistration;
class TXNR_InterfaceList;

// One list of routines or triggers of the connected schema, loaded on the worker.
struct TRoutineGroup {
  TXNR_InterfaceList* list = nullptr;  // owned by the schema
  std::string caption;                 // the schema's plural name of the object type
};

struct TConnectOutcome {
  bool connected = false;
  std::string error;  // the failure's message (names no password)
  std::vector<TRoutineGroup> groups;
  std::string note;  // why a connected registration has no groups, when there is a reason
};

// Shown under a registration that names no database: the schema model lists the routines of
// the connection's database, and without one there is nothing to list.
inline constexpr char kNoDatabaseSelectedNote[] =
    "(No database selected: name one in the registration's properties to list its routines)";

// Where the connected schema's routine lists come from: the session's database, made by the
// schema model registered for the product. With no model registered for it there is no
// database, and so no lists: the registration shows as connected without routines. A
// connection without a database gets no lists either, and `note` says why.
std::vector<TRoutineGroup> LoadRoutineGroups(TDBRegistration& registration, std::string* note);

// Replaces the list loading above while set (an empty function puts it back): tests make it
// fail or hand in lists of their own. Called on the connect's worker thread.
using TRoutineGroupLoader = std::function<std::vector<TRoutineGroup>(TDBRegistration&)>;
void SetRoutineGroupLoaderForTesting(TRoutineGroupLoader loader);

// The registration of the demo server that scripts/run starts (quelmo-demo-setup keeps it).
inline constexpr char kDemoRegistrationID[] = "{6D3F2A91-5C4E-4B7A-9E18-2F0C7B5D8A43}";

// The message of a failed connect: the registration's alias, the server's host and port, the
// client's or server's text and, where there is one, the error number. A demo server that
// does not answer is said to be not running, with how to start it.
std::string ConnectFailureMessage(const TDBRegistration& registration, const EDatabaseError& error);

// One connect of one registration on its own thread. Nothing else may touch the registration
// until `finished` ran (or Join returned).
class TRegistrationConnector {
 public:
  using TFinished = std::function<void(const TConnectOutcome&)>;
  using TConnected = std::function<void()>;

  // Starts at once; `connected` (when given) runs once the connection is made and the lists
  // start loading, `finished` at the end. Both run on `receiver`'s thread (queued calls,
  // dropped when `receiver` is gone by then). `receiver` must outlive the worker: join before
  // freeing it. `user_name` and `password` are Connect's arguments.
  TRegistrationConnector(TDBRegistration& registration, std::string user_name, std::string password,
                         QObject* receiver, TFinished finished, TConnected connected = {});
  // Cuts the connect off and joins (AbortAndJoin).
  ~TRegistrationConnector();
  TRegistrationConnector(const TRegistrationConnector&) = delete;
  TRegistrationConnector& operator=(const TRegistrationConnector&) = delete;

  TDBRegistration& Registration() const { return registration_; }
  // Waits until the worker is done; its queued outcome may still be on its way.
  void Join();
  // Cuts the connect's link to the server (the registration's AbortConnect) until the worker is
  // done, then joins: whatever the worker waits for fails as on a lost connection, so a server
  // that stopped answering cannot hold the caller. The registration is left disconnected.
  void AbortAndJoin();

 private:
  TDBRegistration& registration_;
  std::atomic<bool> done_{false};
  std::thread thread_;
};

}  // namespace quelmo
