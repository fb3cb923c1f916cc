// One connect as the main window makes it, as a whole process to time beside the `mariadb`
// client: connects to the private test server (QUELMO_TEST_MYSQL_*) with the database named on
// the command line, lists its procedures, functions and triggers, prints their counts and ends.

#include <cstdlib>
#include <iostream>
#include <memory>
#include <string>

#include "db/connection.h"
#include "db/connectivity_factory.h"
#include "db/mysql/mysql_connectivity.h"
#include "db/name_value_list.h"
#include "schema/database_session.h"
#include "schema/mysql/mysql_schema.h"

int main(int argc, char** argv) {
  using namespace quelmo;
  const char* host = std::getenv("QUELMO_TEST_MYSQL_HOST");
  if (argc != 2 || host == nullptr) {
    std::cerr << "usage: connect_and_list DATABASE (with QUELMO_TEST_MYSQL_* set)\n";
    return 2;
  }
  XNR_RegisterMySQLConnectivity();
  RegisterMySQLSchemaType();
  {
    auto connection = XNR_CreateConnection(ctMySQL);
    connection->SetServer(host);
    connection->SetUserName(std::getenv("QUELMO_TEST_MYSQL_USER"));
    connection->SetPassword(std::getenv("QUELMO_TEST_MYSQL_PASSWORD"));
    connection->SetDatabase(argv[1]);
    connection->Params().SetValue("PORT", std::getenv("QUELMO_TEST_MYSQL_PORT"));
    connection->Connect();
    auto session = TXNR_DatabaseSession::Create(connection.get());
    std::shared_ptr<IXNR_Database> database = session->GetDatabase();
    IXNR_Schema* schema = database->GetDefaultSchema();
    std::cout << schema->GetProcedures()->Count() << " procedures, "
              << schema->GetFunctions()->Count() << " functions, " << schema->GetTriggers()->Count()
              << " triggers\n";
    database.reset();
    session.reset();
  }
  XNR_FreeConnectivityFactory();
  return 0;
}
