#include "app/shell/registration_connector.h"

#include <chrono>
#include <exception>

#include "app/base/gui_call_queue.h"
#include "db/connection.h"
#include "db/db_errors.h"
#include "schema/db_registration.h"
#include "schema/schema_container_interfaces.h"
#include "schema/schema_factory.h"

namespace quelmo {

namespace {

TRoutineGroupLoader g_routine_group_loader;

}  // namespace

void SetRoutineGroupLoaderForTesting(TRoutineGroupLoader loader) {
  g_routine_group_loader = std::move(loader);
}

std::vector<TRoutineGroup> LoadRoutineGroups(TDBRegistration& registration, std::string* note) {
  if (g_routine_group_loader) return g_routine_group_loader(registration);
  const std::shared_ptr<IXNR_DatabaseSession> session = registration.GetSession();
  TXNR_Connection* connection = session ? session->GetConnection() : nullptr;
  if (!connection || !TXNR_SchemaFactory::Instance().HasDatabase(
                         XNR_ConnectionTypeToSchemaType(connection->GetConnectionType())))
    return {};
  // The schema is the connection's database: without one its lists would name no schema.
  if (connection->GetDatabase().empty()) {
    if (note) *note = kNoDatabaseSelectedNote;
    return {};
  }
  const std::shared_ptr<IXNR_Database> database = session->GetDatabase();
  IXNR_Schema* schema = database ? database->GetDefaultSchema() : nullptr;
  if (!schema) return {};
  std::vector<TRoutineGroup> groups;
  auto add = [&](TXNR_InterfaceList* list, TXNR_ObjectType type) {
    if (list) groups.push_back({list, schema->GetObjectTypeName(type, true)});
  };
  add(schema->GetProcedures(), TXNR_ObjectType::Procedure);
  IXNR_SchemaOptions* options = schema->GetSchemaOptions();
  if (options && options->SupportsObjectType(TXNR_ObjectType::Function))
    add(schema->GetFunctions(), TXNR_ObjectType::Function);
  add(schema->GetTriggers(), TXNR_ObjectType::Trigger);
  return groups;
}

std::string ConnectFailureMessage(const TDBRegistration& registration,
                                  const EDatabaseError& error) {
  const std::string message = PlainErrorText(error);
  const TDBRegProperties& properties = registration.Properties();
  const std::string host =
      properties.GetHostName().empty() ? "localhost" : properties.GetHostName();
  const std::int64_t port = properties.GetPort() > 0 ? properties.GetPort() : kDefaultMySQLPort;
  std::string result = "Cannot connect to \"" + registration.GetAlias() + "\" on " + host +
                       ", port " + std::to_string(port) + ": " + message;
  if (error.ErrorNumber() != 0) result += " (error " + std::to_string(error.ErrorNumber()) + ")";
  // 2002 and 2003: nothing answers on that host and port.
  const bool unanswered = error.ErrorNumber() == 2002 || error.ErrorNumber() == 2003;
  if (unanswered && registration.GetIDAsString() == kDemoRegistrationID)
    result += "\n\nThe demo server is not running: scripts/run starts it (without --no-demo).";
  return result;
}

TRegistrationConnector::TRegistrationConnector(TDBRegistration& registration, std::string user_name,
                                               std::string password, QObject* receiver,
                                               TFinished finished, TConnected connected)
    : registration_(registration) {
  // The worker's calls reach the receiver's thread through a queue the receiver owns (a
  // hand-over thread checkers see); it goes after the outcome, or with the receiver.
  auto* calls = new TGuiCallQueue(receiver);
  thread_ =
      std::thread([this, user_name = std::move(user_name), password = std::move(password), calls,
                   finished = std::move(finished), connected = std::move(connected)]() mutable {
        TConnectOutcome outcome;
        try {
          registration_.Connect(user_name, password);
          password.assign(password.size(), '\0');
          if (connected) calls->Post(connected);
          try {
            outcome.groups = LoadRoutineGroups(registration_, &outcome.note);
          } catch (...) {
            // Connected without lists would show a database with nothing in it: undo the connect
            // and let the user see why.
            outcome.groups.clear();
            try {
              registration_.Disconnect();
            } catch (...) {
            }
            throw;
          }
        } catch (const EDatabaseError& error) {
          outcome.error = ConnectFailureMessage(registration_, error);
        } catch (const std::exception& error) {
          outcome.error = ConnectFailureMessage(registration_, EDatabaseError(error.what()));
        } catch (...) {
          outcome.error =
              ConnectFailureMessage(registration_, EDatabaseError("The reason is unknown."));
        }
        outcome.connected = registration_.IsConnected();
        password.assign(password.size(), '\0');
        // Posted, never waited for: the receiver's thread may be the one joining this worker.
        calls->Post([calls, finished = std::move(finished), outcome] {
          calls->deleteLater();
          finished(outcome);
        });
        done_ = true;
      });
}

TRegistrationConnector::~TRegistrationConnector() {
  AbortAndJoin();
}

void TRegistrationConnector::Join() {
  if (thread_.joinable()) thread_.join();
}

void TRegistrationConnector::AbortAndJoin() {
  // Again and again: a cut can come before the connection exists, and the lists' loading that
  // follows the connect reads on.
  while (thread_.joinable() && !done_) {
    try {
      registration_.AbortConnect();
    } catch (const std::exception&) {
      // A connection that cannot be cut off is waited for.
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  Join();
}

}  // namespace quelmo
