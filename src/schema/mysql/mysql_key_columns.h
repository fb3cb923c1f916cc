#pragma once

// What indexes and keys share: finding their columns in the table, quoting names without a
// table link, and the one DROP and one CREATE that their DDL holds.

#include <string>

#include "schema/ddl_source.h"
#include "schema/interface_list.h"
#include "schema/schema_relation_interfaces.h"

namespace quelmo {

// The column names joined with ", ".
std::string JoinColumnNames(const TXNR_StringList& names);
// The column a key names: the one loaded under that name (a column renamed since keeps its
// place in the key), else the one of that present name; nullptr when the table has none.
IXNR_Column* FindKeyColumn(TXNR_InterfaceList* columns, const std::string& name);
// The key's name stands for the column: its present name, or the name it was loaded under.
bool NamesColumn(const std::string& name, IXNR_Column* column);
// The name as the schema quotes it; backquoted without a schema.
std::string QuoteInSchema(IXNR_Schema* schema, const std::string& name);

// The engine the server runs a table on: its own, else the database's default.
std::string EffectiveEngine(IXNR_Relation* table, IXNR_Schema* schema);

struct TDropAndCreate {
  std::string drop, create;
  std::string drop_caption, create_caption, recreate_caption;
};

// At most one DROP: asked for, for a deleted object, or before a re-create; then the CREATE,
// asked for or re-creating, never for a deleted object. The server refuses a second DROP.
void AddDropAndCreate(TXNR_DDLSource& source, TXNR_DDLOptions options, bool deleted, bool recreate,
                      const TDropAndCreate& ddl);

}  // namespace quelmo
