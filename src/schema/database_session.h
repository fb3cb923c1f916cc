// The session of a connected registration: its connection (not owned), its database object
// (made on first use through the schema factory) and its schema list.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "schema/interface_list.h"
#include "schema/schema_container_interfaces.h"

namespace quelmo {

class TXNR_DatabaseSession : public virtual IXNR_DatabaseSession,
                             public std::enable_shared_from_this<TXNR_DatabaseSession> {
 public:
  // Sessions are shared: the database holds a weak link back.
  static std::shared_ptr<TXNR_DatabaseSession> Create(TXNR_Connection* connection);
  ~TXNR_DatabaseSession() override;

  TXNR_Connection* GetConnection() override { return connection_; }
  // nullptr when the registration disconnects, so holders see "not connected".
  void SetConnection(TXNR_Connection* connection) override { connection_ = connection; }
  // The database of the connection's product. It is kept only once it took the session, so a
  // failure is tried again on the next call.
  std::shared_ptr<IXNR_Database> GetDatabase() override;
  TXNR_InterfaceList* GetSchemas() override;
  bool HasMultipleSchemas() override;
  // Tells each schema it is removed and unloads it, then unloads the database (when one was
  // made) and drops it.
  void ReleaseSchemas() override;

  virtual void SessionHook(std::int32_t number, const std::string& text);
  // Fills the schema list; the schemas of this class are reached through the database.
  virtual void LoadSchemas();

 protected:
  explicit TXNR_DatabaseSession(TXNR_Connection* connection) : connection_(connection) {}
  TXNR_InterfaceList* SchemaList() { return schemas_.get(); }

 private:
  TXNR_Connection* connection_;
  std::unique_ptr<TXNR_InterfaceList> schemas_;
  std::shared_ptr<IXNR_Database> database_;
};

}  // namespace quelmo
