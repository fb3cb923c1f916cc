/*
 * Checks the translation between datatype codes and their names in both directions.
 * DatatypeToString and StringToDatatype take an optional schema: its product options are asked
 * first, and without a schema, or with one that has no options, the generic names answer. A loop
 * covers the codes below kDatatypeCount, and tables cover the names a MySQL server reports.
 */
#include "schema/datatype_names.h"

#include <gtest/gtest.h>

#include "search_test_product.h"

namespace quelmo::test {
namespace {

// Codes that no generic name leads back to.
bool HasNoGenericName(int code) {
  // These codes still have names, but reading such a name back gives Unknown. The loop below
  // relies on this list, so it must change together with the name table.
  for (int c : {0, 7, 9, 10, 11, 13, 34, 36, 37, 38, 47, 48}) {
    if (c == code) return true;
  }
  return false;
}

// Takes every code to both of its spellings and back. Display name and capitals have to lead to
// the same code, since reading ignores case.
TEST(DatatypeNamesTest, EveryCodeToItsTwoNamesAndBack) {
  for (int code = 0; code < kDatatypeCount; ++code) {
    const auto datatype = static_cast<TXNR_Datatype>(code);
    const std::string display = DatatypeToString(datatype, nullptr, false);
    const std::string capitals = DatatypeToString(datatype, nullptr, true);
    ASSERT_FALSE(display.empty()) << code;
    // This code is left out because its capitals are not simply the display name in upper case.
    // TimeWithTimeZone below shows how far the two can differ: the capitals also lose the blanks.
    if (code != 38) {
      std::string upper = display;
      // The cast to unsigned char is needed because std::toupper is undefined for negative values,
      // which a plain char may hold.
      for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
      EXPECT_EQ(capitals, upper) << code;
    }
    const auto expected = HasNoGenericName(code) ? TXNR_Datatype::Unknown : datatype;
    EXPECT_EQ(StringToDatatype(capitals, nullptr), expected) << capitals;
    EXPECT_EQ(StringToDatatype(display, nullptr), expected) << display;
  }
  EXPECT_EQ(DatatypeToString(TXNR_Datatype::TimeWithTimeZone, nullptr, false),
            "Time With Time Zone");
  EXPECT_EQ(DatatypeToString(TXNR_Datatype::TimeWithTimeZone, nullptr, true), "TIMEWITHTIMEZONE");
  EXPECT_EQ(DatatypeToString(TXNR_Datatype::SQLVariant, nullptr, false), "SQL_Variant");
  EXPECT_EQ(DatatypeToString(TXNR_Datatype::Complex, nullptr, false), "COMPLEX");
  EXPECT_EQ(DatatypeToString(TXNR_Datatype::UnsignedBigInt, nullptr, false), "Unsigned Bigint");
  // 63 lies past the last named code and gives an empty text, not an error.
  EXPECT_EQ(DatatypeToString(static_cast<TXNR_Datatype>(63), nullptr, true), "");
}

TEST(DatatypeNamesTest, ProductNamesComeFirstWhateverTheCapitalsFlag) {
  TProductSchema schema;
  // The product's own name wins and keeps its spelling although capitals are asked for. Without
  // the schema the same call gives "DOUBLE PRECISION".
  EXPECT_EQ(DatatypeToString(TXNR_Datatype::DoublePrecision, &schema, true), "Double");
  EXPECT_EQ(DatatypeToString(TXNR_Datatype::DoublePrecision, nullptr, true), "DOUBLE PRECISION");
  EXPECT_EQ(DatatypeToString(TXNR_Datatype::BinaryVarying, &schema, false), "VarBinary");
  EXPECT_EQ(DatatypeToString(TXNR_Datatype::Integer, &schema, true), "INTEGER");
  // A schema without options answers like no schema.
  TProductSchema bare(false);
  EXPECT_EQ(DatatypeToString(TXNR_Datatype::DoublePrecision, &bare, false), "Double Precision");
}

// The product can add names, such as "int" for Integer, and can also take generic ones away, such
// as "money". Names with "unsigned" are not recognised either way.
TEST(DatatypeNamesTest, NamesMySQLReports) {
  struct Case {
    const char* name;
    TXNR_Datatype generic;       // no schema
    TXNR_Datatype with_product;  // the product's options answer first
  };
  using D = TXNR_Datatype;
  const Case cases[] = {
      {"int", D::Unknown, D::Integer},
      {"int unsigned", D::Unknown, D::Unknown},
      {"varchar", D::VarChar, D::VarChar},
      {"decimal", D::Decimal, D::Decimal},
      {"datetime", D::DateTime, D::DateTime},
      {"tinyint", D::TinyInt, D::TinyInt},
      {"bigint unsigned", D::Unknown, D::Unknown},
      {"enum", D::Enum, D::Enum},
      {"set", D::Set, D::Set},
      {"json", D::Unknown, D::Unknown},
      {"bool", D::Unknown, D::Unknown},
      {"boolean", D::Boolean, D::Boolean},
      {"double", D::Unknown, D::DoublePrecision},
      {"REAL", D::Unknown, D::DoublePrecision},
      {"point", D::Unknown, D::Complex},
      // Generic names the product does not support give Unknown with the product.
      {"money", D::Money, D::Unknown},
      {"nvarchar", D::NVarChar, D::NVarChar},
      {"uniqueidentifier", D::Uniqueidentifier, D::Unknown},
      {"", D::Unknown, D::Unknown},
      // Only ASCII letters change case: a dotless i or a long s is no I or S.
      {"\xC4\xB1nteger", D::Unknown, D::Unknown},
      {"\xC4\xB1nt", D::Unknown, D::Unknown},
      {"\xC5\xBF"
       "et",
       D::Unknown, D::Unknown},
  };
  TProductSchema schema;
  TProductSchema bare(false);
  for (const auto& c : cases) {
    EXPECT_EQ(StringToDatatype(c.name, nullptr), c.generic) << c.name;
    // A schema without options must give the same answer as no schema for every name in the table.
    EXPECT_EQ(StringToDatatype(c.name, &bare), c.generic) << c.name;
    EXPECT_EQ(StringToDatatype(c.name, &schema), c.with_product) << c.name;
  }
}

}  // namespace
}  // namespace quelmo::test
