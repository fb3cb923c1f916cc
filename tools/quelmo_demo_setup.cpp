// quelmo-demo-setup: keeps the registration "Quelmo demo" of the demo server (scripts/run,
// scripts/demo-server) among the user's registered databases. It goes through the
// registration manager, so the file keeps its rules: the password is stored protected, a
// damaged file is kept aside, other entries stay as they are.
//
//   quelmo-demo-setup data-folder  prints the program's data folder
//   quelmo-demo-setup wanted       exits 0 when the file has no registration or has the demo
//                                  one (the demo may start), 1 when it has others only
//   quelmo-demo-setup register     reads the password (first line) and the port (second
//                                  line) on standard input, adds or updates the registration
//
// The password comes on standard input so that it is never on a command line.
#include <QCoreApplication>
#include <cstdint>
#include <exception>
#include <iostream>
#include <string>

#include "app/base/edition_specific.h"
#include "app/shell/registration_connector.h"
#include "db/sql_number_text.h"
#include "foundation/kx_singleton.h"
#include "schema/db_registration.h"
#include "schema/db_registration_manager.h"

namespace quelmo {
namespace {

constexpr char kDemoAlias[] = "Quelmo demo";
constexpr char kDemoDescription[] = "The demo server that scripts/run starts on this computer";
constexpr char kDemoHost[] = "127.0.0.1";
constexpr char kDemoSchemaAndUser[] = "quelmo_demo";

TDBRegistration* FindDemo(TDBRegistrationManager& manager) {
  for (int i = 0; i < manager.GetCount(); ++i)
    if (manager.GetRegistration(i)->GetIDAsString() == kDemoRegistrationID)
      return manager.GetRegistration(i);
  return nullptr;
}

void ReportProblems(TDBRegistrationManager& manager) {
  for (const TRegistrationStoreProblem& problem : manager.TakeProblems())
    std::cerr << "quelmo-demo-setup: " << problem.message << '\n';
}

std::string ReadLine() {
  std::string line;
  std::getline(std::cin, line);
  if (!line.empty() && line.back() == '\r') line.pop_back();
  return line;
}

int Register(TDBRegistrationManager& manager) {
  std::string password = ReadLine();
  const std::string port_text = ReadLine();
  std::int64_t port = 0;
  if (password.empty() || !TryTextToInt64(port_text, port) || port < 1 || port > 65535) {
    std::cerr << "quelmo-demo-setup: expected a password and a port from 1 to 65535 on "
                 "standard input\n";
    return 2;
  }
  TDBRegistration* demo = FindDemo(manager);
  std::unique_ptr<TDBRegistration> created;
  if (!demo) {
    created = manager.CreateRegistration();
    created->SetIDFromString(kDemoRegistrationID);
    demo = created.get();
  }
  demo->SetAlias(kDemoAlias);
  demo->SetDescription(kDemoDescription);
  TDBRegProperties& properties = demo->Properties();
  properties.SetHostName(kDemoHost);
  properties.SetPort(static_cast<int>(port));
  properties.SetDatabase(kDemoSchemaAndUser);
  properties.SetUserName(kDemoSchemaAndUser);
  properties.SetPromptForPassword(false);
  properties.SetPassword(password);
  password.assign(password.size(), '\0');
  if (created)
    manager.Add(std::move(created));
  else
    manager.Update(demo);
  return 0;
}

int Run(const std::string& command) {
  InitDataFolders();
  if (command == "data-folder") {
    std::cout << DataFolderPath().toStdString() << '\n';
    return 0;
  }
  TDBRegistration::SetConnectionType(GetEditionConnectionType());
  TDBRegistrationManager& manager = TDBRegistrationManager::Instance();
  ReportProblems(manager);
  if (command == "wanted") return manager.GetCount() == 0 || FindDemo(manager) ? 0 : 1;
  const int result = Register(manager);
  ReportProblems(manager);
  return result;
}

}  // namespace
}  // namespace quelmo

int main(int argc, char** argv) {
  QCoreApplication application(argc, argv);
  const std::string command = argc == 2 ? argv[1] : "";
  if (command != "data-folder" && command != "wanted" && command != "register") {
    std::cerr << "usage: quelmo-demo-setup data-folder|wanted|register\n";
    return 2;
  }
  int result = 1;
  try {
    result = quelmo::Run(command);
  } catch (const std::exception& error) {
    std::cerr << "quelmo-demo-setup: " << error.what() << '\n';
  }
  quelmo::TkxSingleton::FreeAllInstances();
  return result;
}
