/*
 * Declares the abstract contracts through which the rest of the program reads and edits tables,
 * views, columns, indexes and constraints. A relation owns its columns, while indexes and
 * constraints refer to those columns and to their relation by plain pointer and by name. The
 * signatures show the difference: a TXNR_Owned parameter passes ownership, a raw pointer does not.
 * Code usually holds a general interface and asks for a narrower one with Supports.
 */
#pragma once

// Tables and views with their columns, indexes and constraints.

#include <cstdint>
#include <string>
#include <string_view>

#include "schema/schema_datatypes.h"
#include "schema/schema_interfaces.h"
#include "schema/schema_types.h"

namespace quelmo {

// Names are enough here because the interfaces refer to each other through pointers. Code that
// uses a trigger or a user-defined type must include the header that defines it.
class IXNR_Column;
class IXNR_Constraint;
class IXNR_Index;
class IXNR_PrimaryKeyConstraint;
class IXNR_Trigger;
class IXNR_Type;

// Code that needs just columns, triggers or indices can take this type and so serve tables and
// both kinds of view.
class IXNR_Relation : public virtual IXNR_SchemaObject {
 public:
  // Supports works by dynamic_cast and does not read this text.
  static constexpr std::string_view IID = "{7D80A229-3761-430C-A1A2-B8E0061EACF9}";

  virtual bool IsSystemRelation() = 0;
  virtual void SetSystemRelation(bool value) = 0;
  // The relation owns its columns; the triggers and indices are the schema's.
  virtual TXNR_InterfaceList* GetColumns() = 0;
  virtual TXNR_InterfaceList* GetTriggers() = 0;
  virtual TXNR_InterfaceList* GetIndices() = 0;
  // Takes a column into the relation.
  virtual void AddColumn(TXNR_Owned<IXNR_Column> column) = 0;
  // Nothing is returned, so ownership does not come back to the caller; do not use the pointer
  // after the call.
  virtual void RemoveColumn(IXNR_Column* column) = 0;
  // Takes a plain pointer, unlike AddColumn: the trigger stays with its owner and must live as
  // long as it is linked here.
  virtual void AddTrigger(IXNR_Trigger* trigger) = 0;
  virtual void RemoveTrigger(IXNR_Trigger* trigger) = 0;
  virtual void AddIndex(IXNR_Index* index) = 0;
  virtual void RemoveIndex(IXNR_Index* index) = 0;
  // Positions must be set on the columns before this call if they are to count in the order.
  virtual void SortColumnsByPosition() = 0;
};

// Adds to a relation what views do not have here: constraints, foreign keys and a primary key.
class IXNR_Table : public virtual IXNR_Relation {
 public:
  static constexpr std::string_view IID = "{8D2BA408-654C-43F0-BB98-70C5839D5F2B}";

  virtual int GetTableType() = 0;
  virtual void SetTableType(int table_type) = 0;
  virtual bool GetReservedTableFlag() = 0;
  virtual void SetReservedTableFlag(bool value) = 0;
  virtual TXNR_InterfaceList* GetConstraints() = 0;
  virtual int GetReservedCount1() = 0;
  virtual int GetReservedCount2() = 0;
  virtual TXNR_InterfaceList* GetForeignKeys() = 0;
  // A SQL table may have no primary key, so test the pointer before using it.
  virtual IXNR_PrimaryKeyConstraint* GetPrimaryKey() = 0;
  virtual std::string GetReservedTableText() = 0;
  virtual void SetReservedTableText(const std::string& text) = 0;
  virtual bool GetReservedTableFlag2() = 0;
  // Accepts each constraint kind declared below, since all of them derive from IXNR_Constraint.
  // Ownership does not pass with the pointer.
  virtual void AddConstraint(IXNR_Constraint* constraint) = 0;
  virtual void RemoveConstraint(IXNR_Constraint* constraint) = 0;
};

class IXNR_BaseView : public virtual IXNR_Relation {
 public:
  static constexpr std::string_view IID = "{E38E95B5-15B6-4AA9-B672-21747A6D237F}";

  // The view's SELECT text, line by line.
  virtual TXNR_StringList GetSQL() = 0;
  // GetSQL returns by value, so edited text must be passed back here to reach the view.
  virtual void SetSQL(const TXNR_StringList& sql) = 0;
};

// Adds no operation of its own; it exists as a type to ask for with Supports.
class IXNR_View : public virtual IXNR_BaseView {
 public:
  static constexpr std::string_view IID = "{02F18076-A078-4E3A-8A2E-A991C52D9966}";
};

// Derives from IXNR_Relation and not from IXNR_BaseView, so code that looks for IXNR_BaseView to
// read the SQL cannot count on finding it here.
class IXNR_MaterializedView : public virtual IXNR_Relation {
 public:
  static constexpr std::string_view IID = "{D36B81E8-4047-47C2-BE8A-BB89B7B7825D}";
};

// Not an IXNR_SchemaObject: a column has no full name, scoped name or Validate through this
// interface, and is reached through its relation.
class IXNR_Column : public virtual IXNR_BaseInterface {
 public:
  static constexpr std::string_view IID = "{F1334DC6-495B-4282-8388-9C149ECE6CCB}";

  virtual IXNR_Relation* GetRelation() = 0;
  // A back link by plain pointer. Handing the column over to a relation is the work of
  // IXNR_Relation::AddColumn.
  virtual void SetRelation(IXNR_Relation* relation) = 0;
  // A user-defined type of the column. Named apart from IXNR_BaseInterface::GetObjectType,
  // which gives the column's own object type.
  virtual IXNR_Type* GetColumnObjectType() = 0;
  virtual void SetColumnObjectType(IXNR_Type* type) = 0;
  // Not to be confused with GetDatatypeName: this one goes with the user-defined type object, the
  // other is the free text of a Complex datatype.
  virtual std::string GetObjectTypeName() = 0;
  virtual void SetObjectTypeName(const std::string& name) = 0;
  virtual IXNR_BaseInterface* GetReservedColumnLink() = 0;
  virtual void SetReservedColumnLink(IXNR_BaseInterface* link) = 0;
  virtual std::string GetReservedColumnText1() = 0;
  virtual void SetReservedColumnText1(const std::string& text) = 0;
  virtual std::string GetReservedColumnText2() = 0;
  virtual void SetReservedColumnText2(const std::string& text) = 0;
  // A datatype other than Complex.
  virtual bool IsSimpleDatatype() = 0;
  virtual bool GetReservedColumnFlag() = 0;
  // The column's DDL fragment.
  virtual std::string GetColumnDefinition(TXNR_DDLOptions options) = 0;
  virtual std::string GetChangeDefinition() = 0;
  // The type with its length, or precision and scale.
  virtual std::string GetDatatypeText() = 0;
  // Decides which other attributes matter: the values for Set and Enum, the datatype name for
  // Complex, and length or precision and scale where the type has them.
  virtual TXNR_Datatype GetDatatype() = 0;
  virtual void SetDatatype(TXNR_Datatype datatype) = 0;
  // The free type text of a Complex datatype.
  virtual std::string GetDatatypeName() = 0;
  virtual void SetDatatypeName(const std::string& name) = 0;
  virtual bool GetNotNull() = 0;
  virtual void SetNotNull(bool value) = 0;
  // Length, scale and precision are text, so code that calculates with them must parse them and
  // allow for an empty string.
  virtual std::string GetLength() = 0;
  virtual void SetLength(const std::string& length) = 0;
  virtual std::string GetScale() = 0;
  virtual void SetScale(const std::string& scale) = 0;
  virtual std::string GetPrecision() = 0;
  virtual void SetPrecision(const std::string& precision) = 0;
  virtual std::string GetDefaultValue() = 0;
  virtual void SetDefaultValue(const std::string& value) = 0;
  // Has no setter; SetDefaultValue is the way to write a default.
  virtual std::string GetDefaultSource() = 0;
  virtual bool GetInPrimaryKey() = 0;
  // This flag is separate from the column list of IXNR_PrimaryKeyConstraint, so code that changes
  // a key has to consider both.
  virtual void SetInPrimaryKey(bool value) = 0;
  virtual std::string GetComputedSource() = 0;
  virtual void SetComputedSource(const std::string& source) = 0;
  // Has no setter; the computed state is written as text through SetComputedSource.
  virtual bool IsComputed() = 0;
  virtual bool GetAutoIncrement() = 0;
  virtual void SetAutoIncrement(bool value) = 0;
  // The possible values of SET and ENUM.
  virtual TXNR_StringList GetValues() = 0;
  virtual void SetValues(const TXNR_StringList& values) = 0;
  // The ordinal position in the relation.
  virtual std::int16_t GetPosition() = 0;
  // Holds at most 32767. A larger int is narrowed at the call: 40000 would arrive as -25536.
  virtual void SetPosition(std::int16_t position) = 0;
};

class IXNR_Index : public virtual IXNR_SchemaObject {
 public:
  static constexpr std::string_view IID = "{8CE07E21-A26E-4B3F-8156-D8574AF60D04}";

  virtual bool GetReservedIndexFlag1() = 0;
  virtual void SetReservedIndexFlag1(bool value) = 0;
  virtual bool GetReservedIndexFlag2() = 0;
  virtual void SetReservedIndexFlag2(bool value) = 0;
  // One half of the key FindIndexInList compares, the other being the full name. An index with an
  // empty relation name fails the assertion there.
  virtual std::string GetRelationName() = 0;
  virtual void SetRelationName(const std::string& name) = 0;
  virtual IXNR_Relation* GetRelation() = 0;
  virtual void SetRelation(IXNR_Relation* relation) = 0;
  virtual bool GetUnique() = 0;
  virtual void SetUnique(bool value) = 0;
  // Views the relation's columns.
  virtual TXNR_InterfaceList* GetColumns() = 0;
  virtual TXNR_StringList GetColumnNames() = 0;
  virtual void SetColumnNames(const TXNR_StringList& names) = 0;
  // The column names joined with ", ".
  virtual std::string GetColumnNamesText() = 0;
  virtual std::uint8_t GetSortOrder() = 0;
  virtual void SetSortOrder(std::uint8_t sort_order) = 0;
  virtual bool GetFulltext() = 0;
  virtual void SetFulltext(bool value) = 0;
  // A code per column beside the index-wide GetSortOrder. It is addressed by number, so reordering
  // the columns can change which one a number means.
  virtual std::uint8_t GetColumnSortOrder(int index) = 0;
  virtual void SetColumnSortOrder(int index, std::uint8_t sort_order) = 0;
  virtual std::string GetExpression() = 0;
  virtual void SetExpression(const std::string& expression) = 0;
  virtual bool GetClustered() = 0;
  virtual void SetClustered(bool value) = 0;
  virtual bool GetReservedIndexFlag3() = 0;
  // Same name as the relation's AddColumn but without a transfer of ownership: the relation keeps
  // the column, and RemoveColumn undoes just the link.
  virtual void AddColumn(IXNR_Column* column) = 0;
  virtual void RemoveColumn(IXNR_Column* column) = 0;
};

class IXNR_Constraint : public virtual IXNR_SchemaObject {
 public:
  static constexpr std::string_view IID = "{F6E95C23-9C6A-43C1-B72E-6C0EAF2D9C12}";

  virtual IXNR_Relation* GetRelation() = 0;
  virtual void SetRelation(IXNR_Relation* relation) = 0;
  // FindConstraintInList matches on this name and the full name, so it must be set before that
  // lookup.
  virtual std::string GetRelationName() = 0;
  virtual void SetRelationName(const std::string& name) = 0;
  // Has no setter: the kind is chosen at creation, where
  // IXNR_SchemaObjectFactory::CreateConstraint takes the same enum.
  virtual TXNR_ConstraintKind GetConstraintKind() = 0;
};

class IXNR_CheckConstraint : public virtual IXNR_Constraint {
 public:
  static constexpr std::string_view IID = "{33E98ECF-F7E8-44E8-83C0-436623B54700}";
};

class IXNR_UniqueConstraint : public virtual IXNR_Constraint {
 public:
  static constexpr std::string_view IID = "{D851E794-9101-4099-9388-DE57478BE999}";

  // The index is referred to by name, not by pointer, so a caller that needs the object has to
  // look it up.
  virtual std::string GetIndexName() = 0;
  virtual void SetIndexName(const std::string& name) = 0;
  virtual std::int64_t GetReservedInt64() = 0;
  virtual void SetReservedInt64(std::int64_t value) = 0;
  // Views the relation's columns.
  virtual TXNR_InterfaceList* GetColumns() = 0;
  virtual TXNR_StringList GetColumnNames() = 0;
  virtual void SetColumnNames(const TXNR_StringList& names) = 0;
  virtual void AddColumn(IXNR_Column* column) = 0;
  virtual void RemoveColumn(IXNR_Column* column) = 0;
};

// Being a unique constraint as well, a primary key also answers Supports<IXNR_UniqueConstraint>.
// Code that tells the two apart must ask for the primary key first.
class IXNR_PrimaryKeyConstraint : public virtual IXNR_UniqueConstraint {
 public:
  static constexpr std::string_view IID = "{DF2418A7-485F-4AE5-8B40-B3EE048F35C8}";
};

// Holds two column lists, the table's own and the referenced one, and names its target by text, so
// the target can be described without its object.
class IXNR_ForeignKeyConstraint : public virtual IXNR_Constraint {
 public:
  static constexpr std::string_view IID = "{E770A7C9-D1C2-4316-A948-AB7100A402D4}";

  virtual std::string GetIndexName() = 0;
  virtual void SetIndexName(const std::string& name) = 0;
  virtual TXNR_StringList GetColumnNames() = 0;
  virtual void SetColumnNames(const TXNR_StringList& names) = 0;
  virtual TXNR_StringList GetReferencedColumnNames() = 0;
  // SQL pairs the two lists by position: columns {a, b} with referenced columns {x, y} tie a to x
  // and b to y. Both lists therefore need the same length and a matching order.
  virtual void SetReferencedColumnNames(const TXNR_StringList& names) = 0;
  virtual TXNR_InterfaceList* GetReferencedColumns() = 0;
  virtual TXNR_InterfaceList* GetColumns() = 0;
  virtual std::string GetReferencedRelationSchemaName() = 0;
  virtual void SetReferencedRelationSchemaName(const std::string& name) = 0;
  virtual std::string GetReferencedRelationName() = 0;
  virtual void SetReferencedRelationName(const std::string& name) = 0;
  // Has no setter; the target is written through its schema name and relation name.
  virtual std::string GetReferencedRelationUniqueName() = 0;
  virtual std::string GetReferencedConstraintName() = 0;
  virtual void SetReferencedConstraintName(const std::string& name) = 0;
  virtual TXNR_ReferentialRule GetUpdateRule() = 0;
  virtual void SetUpdateRule(TXNR_ReferentialRule rule) = 0;
  virtual TXNR_ReferentialRule GetDeleteRule() = 0;
  virtual void SetDeleteRule(TXNR_ReferentialRule rule) = 0;
  // Concerns the table's own columns. Referenced columns have no such call, so after adding one
  // here, extend the other list through SetReferencedColumnNames to keep the pairs complete.
  virtual void AddColumn(IXNR_Column* column) = 0;
  virtual void RemoveColumn(IXNR_Column* column) = 0;
};

}  // namespace quelmo
