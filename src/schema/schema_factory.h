#pragma once

#include <array>
#include <functional>
#include <memory>

#include "schema/schema_interface_support.h"
#include "schema/schema_types.h"

namespace quelmo {

class IXNR_Database;
class IXNR_Schema;

// Maps a datasource kind to the functions that create a schema object and a database object
// of that product. Products register at start-up (main() and test set-up call their
// registration functions); callers never name a product class.
class TXNR_SchemaFactory {
 public:
  using TSchemaCreator = std::function<TXNR_Owned<IXNR_Schema>()>;
  using TDatabaseCreator = std::function<std::shared_ptr<IXNR_Database>()>;

  // The process-wide factory.
  static TXNR_SchemaFactory& Instance();

  // Stores both creators for the kind (replacing earlier ones); returns the kind. A kind
  // outside 0..10 fails an assertion.
  TXNR_DatasourceKind Register(TXNR_DatasourceKind kind, TSchemaCreator schema_creator,
                               TDatabaseCreator database_creator);
  // Empties the kind's slots again.
  void Unregister(TXNR_DatasourceKind kind);

  // Call the kind's creator; a kind that no product registered fails an assertion.
  TXNR_Owned<IXNR_Schema> CreateSchema(TXNR_DatasourceKind kind) const;
  std::shared_ptr<IXNR_Database> CreateDatabase(TXNR_DatasourceKind kind) const;
  // Whether a product registered a database creator for the kind.
  bool HasDatabase(TXNR_DatasourceKind kind) const;

 private:
  std::array<TSchemaCreator, kDatasourceKindCount> schema_creators_;
  std::array<TDatabaseCreator, kDatasourceKindCount> database_creators_;
};

// The module-level routines over the one factory.
TXNR_DatasourceKind RegisterSchemaType(TXNR_DatasourceKind kind,
                                       TXNR_SchemaFactory::TSchemaCreator schema_creator,
                                       TXNR_SchemaFactory::TDatabaseCreator database_creator);
TXNR_Owned<IXNR_Schema> CreateSchemaForKind(TXNR_DatasourceKind kind);
std::shared_ptr<IXNR_Database> CreateDatabaseForKind(TXNR_DatasourceKind kind);

}  // namespace quelmo
