/*
 * Resolves the names an index or key holds to columns of its table, and builds the text and
 * statements their DDL needs. The functions keep no state: they work on the interfaces passed in,
 * ask by dynamic_cast for the MySQL side, and fall back to the generic answer where it is absent.
 */
#include "schema/mysql/mysql_key_columns.h"

#include "foundation/ascii_text.h"
#include "schema/base_object.h"
#include "schema/mysql/mysql_interfaces.h"
#include "schema/schema_container_interfaces.h"

namespace quelmo {

std::string JoinColumnNames(const TXNR_StringList& names) {
  std::string text;
  for (const std::string& name : names) {
    if (!text.empty()) text += ", ";
    text += name;
  }
  return text;
}

IXNR_Column* FindKeyColumn(TXNR_InterfaceList* columns, const std::string& name) {
  if (columns == nullptr) return nullptr;
  // Loaded names are searched through the whole list before present names. With a loaded as "a"
  // but renamed "b", and a new column "a" added, the key's "a" still finds the renamed one.
  for (int i = 0; i < columns->Count(); ++i) {
    auto* column = dynamic_cast<IMySQLColumn*>(columns->GetItem(i));
    if (column != nullptr && !column->IsNew() && column->GetOriginalName() == name) {
      return column;
    }
  }
  return Supports<IXNR_Column>(columns->FindByName(name, false));
}

bool NamesColumn(const std::string& name, IXNR_Column* column) {
  auto* mysql = dynamic_cast<IMySQLColumn*>(column);
  return name == column->GetName() ||
         (mysql != nullptr && !mysql->IsNew() && name == mysql->GetOriginalName());
}

std::string QuoteInSchema(IXNR_Schema* schema, const std::string& name) {
  return schema != nullptr ? schema->QuoteIdentifier(name, {}, false) : XNR_BackquoteName(name);
}

std::string EffectiveEngine(IXNR_Relation* table, IXNR_Schema* schema) {
  std::string engine;
  if (auto* mysql_table = dynamic_cast<IMySQLTable*>(table)) engine = mysql_table->GetEngine();
  // An engine of blanks counts as none. Without a schema or a default engine, that blank text is
  // returned.
  if (!TrimBlanks(engine).empty() || schema == nullptr) return engine;
  auto* database = dynamic_cast<IMySQLDatabase*>(schema->GetDatabase().get());
  const TMySQLStorageEngine* fallback =
      database != nullptr ? database->GetDefaultStorageEngine() : nullptr;
  return fallback != nullptr ? fallback->Name : engine;
}

void AddDropAndCreate(TXNR_DDLSource& source, TXNR_DDLOptions options, bool deleted, bool recreate,
                      const TDropAndCreate& ddl) {
  // Deletion cancels a re-create, leaving the DROP alone.
  recreate = recreate && !deleted;
  if ((options & kDDLDropFirst) != 0 || deleted || recreate) {
    source.AddDDL(ddl.drop, ddl.drop_caption);
  }
  if (recreate) {
    source.AddDDL(ddl.create, ddl.recreate_caption);
  } else if ((options & kDDLCreate) != 0 && !deleted) {
    source.AddDDL(ddl.create, ddl.create_caption);
  }
}

}  // namespace quelmo
