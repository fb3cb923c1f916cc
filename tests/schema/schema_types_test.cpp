/*
 * Holds the schema helpers to fixed tables: names of object types, bits of type sets, the mapping
 * of connection types, datatype classes, field type conversion and the text of one exception.
 * Object types, connection ids and datatype classes are written as raw numbers and cast to the
 * enum, so renumbering an enumerator can fail a test just as a wrong mapping does. The looping
 * tests add the row's code to the failure text, because EXPECT checks let the loop run on and
 * several rows can fail in one run.
 */
#include "schema/schema_types.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

#include "schema/schema_datatypes.h"
#include "schema/schema_exceptions.h"

namespace quelmo {

namespace {

TEST(ObjectTypeNames, GenericTableRows) {
  struct Row {
    int type;
    const char* singular;
    const char* plural;
  };
  // Spellings count letter by letter. Types 25 and 52 share the singular "Schema", but 25 has an
  // empty plural.
  const Row rows[] = {
      {0, "UNKNOWN", "UNKNOWN"},
      {1, "Alias", "Aliasses"},
      {2, "Table", "Tables"},
      {6, "Index", "Indices"},
      {9, "Procedure", "Procedures"},
      {15, "External Function", "External Functions"},
      {18, "Dependency", "Dependencies"},
      {25, "Schema", ""},
      {31, "Method", "Methods"},
      {51, "Assembly", "Assemblies"},
      {52, "Schema", "Schemas"},
      {53, "Job", "Jobs"},
      {58, "Remote Server", "Remote Servers"},
  };
  for (const Row& row : rows) {
    const auto type = static_cast<TXNR_ObjectType>(row.type);
    EXPECT_EQ(GenericObjectTypeName(type, false), row.singular) << row.type;
    EXPECT_EQ(GenericObjectTypeName(type, true), row.plural) << row.type;
  }
  // 59 lies just past the highest row and must give an empty text, not an error.
  EXPECT_EQ(GenericObjectTypeName(static_cast<TXNR_ObjectType>(59), false), "");
}

TEST(ObjectTypeNames, EveryTypeHasASingularName) {
  // Checks the singular alone, since a type such as 25 has no plural.
  for (int type = 0; type < kObjectTypeCount; ++type) {
    EXPECT_FALSE(GenericObjectTypeName(static_cast<TXNR_ObjectType>(type), false).empty()) << type;
  }
}

TEST(ObjectTypeSets, OneBitPerType) {
  // Two bits are set and a third type, View, is asked for as well, so a check that said yes to any
  // non-empty set would fail.
  const TXNR_ObjectTypes set =
      ObjectTypeBit(TXNR_ObjectType::Table) | ObjectTypeBit(TXNR_ObjectType::RemoteServer);
  EXPECT_TRUE(InObjectTypes(set, TXNR_ObjectType::Table));
  EXPECT_TRUE(InObjectTypes(set, TXNR_ObjectType::RemoteServer));
  EXPECT_FALSE(InObjectTypes(set, TXNR_ObjectType::View));
  // Constraint kinds have a bit set of their own; 8 is 1 shifted left by 3.
  EXPECT_EQ(ConstraintKindBit(TXNR_ConstraintKind::PrimaryKey), 8);
}

TEST(ConnectionTypeToSchemaType, MapsKnownIdsAndRejectsOthers) {
  // Indexed by connection id; -1 marks an id that must throw. Id 0 gives 0, ids 2 to 7 give 1 to
  // 6, and 1, 8 and 9 are refused.
  const int expected[] = {0, -1, 1, 2, 3, 4, 5, 6, -1, -1};
  for (int id = 0; id < 10; ++id) {
    if (expected[id] < 0) {
      EXPECT_THROW(
          {
            try {
              XNR_ConnectionTypeToSchemaType(static_cast<TXNR_ConnectionType>(id));
            } catch (const EXNR& e) {
              EXPECT_STREQ(e.what(),
                           "Unknown connection type in XNR_ConnectionTypeToSchemaType (unit "
                           "uXNR_DBObjects)");
              // Passes the exception on to EXPECT_THROW, which would otherwise report that nothing
              // was thrown.
              throw;
            }
          },
          EXNR)
          << id;
    } else {
      EXPECT_EQ(XNR_ConnectionTypeToSchemaType(static_cast<TXNR_ConnectionType>(id)), expected[id])
          << id;
    }
  }
  EXPECT_EQ(XNR_ConnectionTypeToSchemaType(ctMySQL), kDatasourceKindMySQL);
  // An id far beyond the table must be refused as well, not just the ones next to it.
  EXPECT_THROW(XNR_ConnectionTypeToSchemaType(static_cast<TXNR_ConnectionType>(255)), EXNR);
}

// Every code, including some beyond the table, against the listed members of each class.
TEST(DatatypeClasses, EveryCodeAgainstTheTable) {
  using Test = bool (*)(TXNR_Datatype);
  struct Class {
    const char* name;
    Test test;
    std::set<int> members;
  };
  const std::set<int> text_blob = {56, 57, 58, 59, 60};
  // Some rows are unions of others: string is character plus text blob, integer is signed plus
  // unsigned, fractional is exact plus float, and numeric is integer plus fractional. A code added
  // to a part must go into its unions too.
  const Class classes[] = {
      {"string", IsStringDatatype, {40, 41, 42, 43, 44, 45, 46, 56, 57, 58, 59, 60}},
      {"date/time", IsDateTimeDatatype, {8, 31, 32, 33, 34, 35, 36, 37, 38, 39}},
      {"signed integer", IsSignedIntegerDatatype, {19, 20, 21, 22, 23}},
      {"unsigned integer", IsUnsignedIntegerDatatype, {24, 25, 26, 27}},
      {"exact numeric", IsExactNumericDatatype, {17, 18}},
      {"float", IsFloatDatatype, {28, 29, 30, 61, 62}},
      {"binary", IsBinaryDatatype, {49, 50, 51, 52, 53, 54, 55}},
      {"text blob", IsTextBlobDatatype, text_blob},
      {"character", IsCharacterDatatype, {40, 41, 42, 43, 44, 45, 46}},
      {"integer", IsIntegerDatatype, {19, 20, 21, 22, 23, 24, 25, 26, 27}},
      {"fractional", IsFractionalDatatype, {17, 18, 28, 29, 30, 61, 62}},
      {"numeric",
       IsNumericDatatype,
       {17, 18, 19, 20, 21, 22, 23, 24, 25, 26, 27, 28, 29, 30, 61, 62}},
  };
  for (const Class& c : classes) {
    // 0 to 64 without a gap, then 120 and 255. Codes 47 and 48 are in no class, so every test must
    // refuse them.
    for (int code : {0,  1,  2,  3,  4,  5,  6,  7,  8,  9,  10, 11, 12, 13, 14,  15, 16,
                     17, 18, 19, 20, 21, 22, 23, 24, 25, 26, 27, 28, 29, 30, 31,  32, 33,
                     34, 35, 36, 37, 38, 39, 40, 41, 42, 43, 44, 45, 46, 47, 48,  49, 50,
                     51, 52, 53, 54, 55, 56, 57, 58, 59, 60, 61, 62, 63, 64, 120, 255}) {
      // Checks both ways: 17 must be true for "exact numeric" and false for "string".
      EXPECT_EQ(c.test(static_cast<TXNR_Datatype>(code)), c.members.contains(code))
          << c.name << " " << code;
    }
  }
}

TEST(FieldTypeToDatatype, MapsEveryListedFieldType) {
  struct Row {
    TFieldType field_type;
    int size;
    bool fixed;
    TXNR_Datatype datatype;
  };
  using enum TXNR_Datatype;
  // Size and the fixed flag decide for strings: ftString of size 0 is Text even when fixed, while
  // size 20 is Char when fixed and VarChar when not. ftFixedChar is Char even without the flag.
  // ftAutoInc turns on the size: 4 gives DWord, 8 gives Integer.
  const Row rows[] = {
      {ftString, 0, false, Text},
      {ftString, 0, true, Text},
      {ftString, 20, true, Char},
      {ftString, 20, false, VarChar},
      {ftMemo, 0, false, Text},
      {ftFmtMemo, 10, false, VarChar},
      {ftOraClob, 10, true, Char},
      {ftWideString, 0, false, NText},
      {ftWideString, 5, true, NChar},
      {ftWideMemo, 5, false, NVarChar},
      {ftFixedChar, 0, false, Char},
      {ftFixedWideChar, 0, false, NChar},
      {ftSmallint, 0, false, SmallInt},
      {ftInteger, 0, false, Integer},
      {ftAutoInc, 4, false, DWord},
      {ftAutoInc, 8, false, Integer},
      {ftWord, 0, false, Word},
      {ftLongWord, 0, false, DWord},
      {ftShortint, 0, false, TinyInt},
      {ftByte, 0, false, Byte},
      {ftLargeint, 0, false, BigInt},
      {ftBoolean, 0, false, Boolean},
      {ftFloat, 0, false, DoublePrecision},
      {ftFMTBcd, 0, false, DoublePrecision},
      {ftBCD, 0, false, Float},
      {ftCurrency, 0, false, Money},
      {ftDate, 0, false, Date},
      {ftTime, 0, false, Time},
      {ftDateTime, 0, false, DateTime},
      {ftBytes, 0, false, Binary},
      {ftVarBytes, 0, false, BinaryVarying},
      {ftBlob, 0, false, BinaryVarying},
      {ftParadoxOle, 0, false, BinaryVarying},
      {ftDBaseOle, 0, false, BinaryVarying},
      {ftTypedBinary, 0, false, BinaryVarying},
      {ftOraBlob, 0, false, BinaryVarying},
      {ftGraphic, 0, false, Image},
      {ftGuid, 0, false, Uniqueidentifier},
      {ftUnknown, 0, false, Unknown},
      {ftTimeStamp, 0, false, Unknown},
      {ftExtended, 0, false, Unknown},
      {ftCursor, 0, false, Unknown},
  };
  for (const Row& row : rows) {
    EXPECT_EQ(FieldTypeToDatatype(row.field_type, row.size, row.fixed), row.datatype)
        << static_cast<int>(row.field_type) << " size " << row.size << " fixed " << row.fixed;
  }
}

TEST(ObjectModelExceptions, AttributeCannotBeModifiedMessage) {
  const EAttributeCannotBeModified error("Fire Type", "trg_orders");
  // The attribute comes first and the object second, both in quotes.
  EXPECT_STREQ(error.what(),
               "Cannot modify attribute \"Fire Type\" on non-loading, non-new object "
               "\"trg_orders\".");
  // Callers may catch the whole family.
  EXPECT_NE(dynamic_cast<const EAttributeException*>(&error), nullptr);
  EXPECT_NE(dynamic_cast<const EXNR*>(&error), nullptr);
}

}  // namespace

}  // namespace quelmo
