#pragma once

// The thin bases of every MySQL schema object. They add to the generic objects the checks that
// validation makes on the name of an object not yet created on the server (reserved words,
// case of table names, names that will be delimited) and, for objects that read their own
// details, a metadata cursor of their own.

#include <memory>

#include "schema/base_object.h"
#include "schema/database_object.h"
#include "schema/schema_object.h"

namespace quelmo {

class TXNR_Cursor;

// A sub-object that lives inside another object (columns, routine parameters). Every new one
// gets the name checks; there is no case rule.
class TMySQLObject : public TXNR_BaseObject {
 public:
  const TXNR_ValidationMessages& Validate() override;
};

// A MySQL schema object. New objects other than constraints get the name checks, and a new
// table or view the case rule: lower-cased when the server stores table names in lower case
// (the schema's feature 6), otherwise warned about.
class TMySQLSchemaObject : public TXNR_SchemaObject {
 public:
  const TXNR_ValidationMessages& Validate() override;
};

// A schema object that reads its own details from the server.
class TMySQLDBObject : public TMySQLSchemaObject {
 public:
  TMySQLDBObject();
  ~TMySQLDBObject() override;

  // The object's own cursor on its schema's connection, created on first use and the same
  // afterwards while the schema keeps that connection. It runs on the schema's passive
  // metadata transaction: a metadata read never starts, commits or rolls back a server
  // transaction, so the debugging transaction on the same connection is left as it is. The
  // object must be in a schema with a connection (assertion).
  TXNR_Cursor& GetMetadataCursor();

 private:
  std::unique_ptr<TXNR_Cursor> metadata_cursor_;
};

// The cursor `held` keeps for an object of the schema: made on first use on the schema's
// connection (again when the schema has another one) and set on its passive metadata
// transaction each time. The schema must have a connection (assertion).
TXNR_Cursor& HeldMetadataCursor(IXNR_Schema* schema, std::unique_ptr<TXNR_Cursor>& held);

// A database-level object (the events). Every new one gets the name checks; there is no case
// rule.
class TMySQLDatabaseObject : public TXNR_DatabaseObject {
 public:
  const TXNR_ValidationMessages& Validate() override;
};

}  // namespace quelmo
