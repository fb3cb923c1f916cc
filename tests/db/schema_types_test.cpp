/*
 * Pins the numeric codes and texts of the schema model: object type names, type bits, the mapping
 * from connection type ids, datatype classes and exception messages. Most tests run a table of raw
 * numbers through a cast to the enum, so renumbering an enum member fails here even if the code
 * still compiles. Codes outside the tables are tried as well, to fix what unknown input gives.
 */
#include "db/schema_types.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

#include "db/schema_datatypes.h"
#include "db/schema_exceptions.h"

namespace {

TEST(ObjectTypeNames, GenericTableRows) {
  struct Row {
    int type;
    const char* singular;
    const char* plural;
  };
  // The spellings are compared exactly, "Aliasses" included. Codes 25 and 52 share the singular
  // "Schema", but 25 has an empty plural, so a name does not identify its code.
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
  // A code without a name gives an empty text rather than an exception.
  EXPECT_EQ(GenericObjectTypeName(static_cast<TXNR_ObjectType>(59), false), "");
}

TEST(ObjectTypeNames, EveryTypeHasASingularName) {
  // The bound comes from kObjectTypeCount, so raising the count without naming the new type fails
  // here.
  for (int type = 0; type < kObjectTypeCount; ++type) {
    EXPECT_FALSE(GenericObjectTypeName(static_cast<TXNR_ObjectType>(type), false).empty()) << type;
  }
}

TEST(ObjectTypeSets, OneBitPerType) {
  const TXNR_ObjectTypes set =
      ObjectTypeBit(TXNR_ObjectType::Table) | ObjectTypeBit(TXNR_ObjectType::RemoteServer);
  EXPECT_TRUE(InObjectTypes(set, TXNR_ObjectType::Table));
  EXPECT_TRUE(InObjectTypes(set, TXNR_ObjectType::RemoteServer));
  EXPECT_FALSE(InObjectTypes(set, TXNR_ObjectType::View));
  // Pins the number itself and not just membership: 8 is the single bit 1 << 3.
  EXPECT_EQ(ConstraintKindBit(TXNR_ConstraintKind::PrimaryKey), 8);
}

TEST(ConnectionTypeToSchemaType, MapsKnownIdsAndRejectsOthers) {
  // The index is the connection type id and -1 marks an id that must throw. Id 0 maps to 0, id 1
  // is refused, and ids 2 to 7 map to one less than themselves, so 7 gives 6.
  const int expected[] = {0, -1, 1, 2, 3, 4, 5, 6, -1, -1};
  for (int id = 0; id < 10; ++id) {
    if (expected[id] < 0) {
      EXPECT_THROW(
          {
            try {
              XNR_ConnectionTypeToSchemaType(static_cast<std::uint8_t>(id));
            } catch (const EXNR& e) {
              EXPECT_STREQ(e.what(),
                           "Unknown connection type in XNR_ConnectionTypeToSchemaType (unit "
                           "uXNR_DBObjects)");
              // The inner catch is there to compare the message. Without the rethrow the outer
              // EXPECT_THROW would see no exception and fail.
              throw;
            }
          },
          EXNR)
          << id;
    } else {
      EXPECT_EQ(XNR_ConnectionTypeToSchemaType(static_cast<std::uint8_t>(id)), expected[id]) << id;
    }
  }
  EXPECT_EQ(XNR_ConnectionTypeToSchemaType(7), kDatasourceKindMySQL);
  // 255 is the highest value a std::uint8_t id can have.
  EXPECT_THROW(XNR_ConnectionTypeToSchemaType(255), EXNR);
}

// Every code, including some beyond the table, against the listed members of each class.
TEST(DatatypeClasses, EveryCodeAgainstTheTable) {
  using Test = bool (*)(TXNR_Datatype);
  // A predicate with the full set of codes it must accept; it must refuse the other codes tried
  // below.
  struct Class {
    const char* name;
    Test test;
    std::set<int> members;
  };
  const std::set<int> text_blob = {56, 57, 58, 59, 60};
  // The classes overlap by design: string is character plus text blob, integer is signed plus
  // unsigned, fractional is exact numeric plus float, and numeric is integer plus fractional. A
  // code added to a narrow class must be added to the wider ones too. Codes 61 and 62 are floats
  // away from the 28 to 30 run, so a single range check would miss them.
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
    for (int code : {0,  1,  2,  3,  4,  5,  6,  7,  8,  9,  10, 11, 12, 13, 14,  15, 16,
                     17, 18, 19, 20, 21, 22, 23, 24, 25, 26, 27, 28, 29, 30, 31,  32, 33,
                     34, 35, 36, 37, 38, 39, 40, 41, 42, 43, 44, 45, 46, 47, 48,  49, 50,
                     51, 52, 53, 54, 55, 56, 57, 58, 59, 60, 61, 62, 63, 64, 120, 255}) {
      // Comparing for equality catches both a member that is refused and a stranger that is
      // accepted.
      EXPECT_EQ(c.test(static_cast<TXNR_Datatype>(code)), c.members.contains(code))
          << c.name << " " << code;
    }
  }
}

TEST(ObjectModelExceptions, AttributeCannotBeModifiedMessage) {
  const EAttributeCannotBeModified error("Fire Type", "trg_orders");
  EXPECT_STREQ(error.what(),
               "Cannot modify attribute \"Fire Type\" on non-loading, non-new object "
               "\"trg_orders\".");
  // Callers may catch the whole family.
  EXPECT_NE(dynamic_cast<const EAttributeException*>(&error), nullptr);
  EXPECT_NE(dynamic_cast<const EXNR*>(&error), nullptr);
}

TEST(ObjectModelExceptions, AssertionsThrowInsteadOfAborting) {
  EXPECT_NO_THROW(XNR_Assert(true));
  try {
    XNR_Assert(false);
    // Reached when XNR_Assert returns normally; FAIL records the failure and leaves the test.
    FAIL() << "no exception";
  } catch (const EAssertionFailed& e) {
    EXPECT_STREQ(e.what(), "Assertion failure");
  }
}

}  // namespace
