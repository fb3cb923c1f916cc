// Connecting a registered database off the GUI thread. Connect can block for the whole connect
// timeout (a silent host), so the connection, the session's database and the first loads of the
// routine lists run on a worker thread; the outcome comes back to the GUI thread as a queued
// call, and the window keeps painting meanwhile.
#pragma once

#include <QObject>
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
};

// Where the connected schema's routine lists come from: the session's database, made by the
// schema model registered for the product. With no model registered for it there is no
// database, and so no lists: the registration shows as connected without routines.
std::vector<TRoutineGroup> LoadRoutineGroups(TDBRegistration& registration);

// Replaces the list loading above while set (an empty function puts it back): tests make it
// fail or hand in lists of their own. Called on the connect's worker thread.
using TRoutineGroupLoader = std::function<std::vector<TRoutineGroup>(TDBRegistration&)>;
void SetRoutineGroupLoaderForTesting(TRoutineGroupLoader loader);

// The message of a failed connect: the registration's alias, the client's or server's text
// and, where there is one, the error number.
std::string ConnectFailureMessage(const std::string& alias, const EDatabaseError& error);

// One connect of one registration on its own thread. Nothing else may touch the registration
// until `finished` ran (or Join returned).
class TRegistrationConnector {
 public:
  using TFinished = std::function<void(const TConnectOutcome&)>;

  // Starts at once; `finished` runs on `receiver`'s thread (a queued call, dropped when
  // `receiver` is gone by then). `receiver` must outlive the worker: join before freeing it.
  // `user_name` and `password` are Connect's arguments.
  TRegistrationConnector(TDBRegistration& registration, std::string user_name, std::string password,
                         QObject* receiver, TFinished finished);
  // Joins.
  ~TRegistrationConnector();
  TRegistrationConnector(const TRegistrationConnector&) = delete;
  TRegistrationConnector& operator=(const TRegistrationConnector&) = delete;

  TDBRegistration& Registration() const { return registration_; }
  // Waits until the worker is done; its queued outcome may still be on its way.
  void Join();

 private:
  TDBRegistration& registration_;
  std::thread thread_;
};

}  // namespace quelmo
