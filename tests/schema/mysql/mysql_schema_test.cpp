// The MySQL schema without a server: version gates, datatype names, display names, quoting,
// the object factory and the readers of server texts.

#include "schema/mysql/mysql_schema.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "foundation/shipped_keywords.h"
#include "schema/datatype_names.h"
#include "schema/mysql/mysql_database.h"
#include "schema/mysql/mysql_foreign_key.h"
#include "schema/mysql/mysql_type_text.h"
#include "schema/mysql/mysql_udf.h"
#include "schema/mysql/mysql_unique_constraint.h"
#include "schema/schema_exceptions.h"

namespace quelmo {
namespace {

using D = TXNR_Datatype;
using T = TXNR_ObjectType;

// A schema of a MySQL database whose server reports the given version.
struct TVersionedSchema {
  explicit TVersionedSchema(const std::string& version) {
    // The version is reduced to its level and back to that level's text, so patch numbers and
    // suffixes do not reach the database object. "4.1.22", for example, arrives as "4.1".
    database->SetServerVersion(std::string(ServerVersionText(ServerVersionLevel(version))));
    schema->SetDatabase(database);
  }
  // Detaches the database while both objects are still whole, before the members are destroyed.
  ~TVersionedSchema() { schema->SetDatabase({}); }

  // Members are destroyed in reverse order of declaration, so the schema goes before this
  // reference to the database is released.
  std::shared_ptr<TMySQLDatabase> database = std::make_shared<TMySQLDatabase>();
  TXNR_Owned<TMySQLSchema> schema = XNR_MakeOwned<TMySQLSchema>();
};

TEST(MySQLServerVersionTest, VersionTextsGiveTheirLevels) {
  using V = TMySQLServerVersion;
  // A version gets the highest level that it reaches: 5.2.1 stays at V51 because V55 is the next
  // one up. V6 is the top level and takes in everything from 5.7 on. The major number has to be
  // read whole, since the first digit of "10.11" alone would put MariaDB below 4.0.
  const struct {
    const char* text;
    V level;
  } cases[] = {
      {"4.0.27", V::V4},
      {"4.1.22", V::V41},
      {"5.0.96", V::V5},
      {"5.1.73", V::V51},
      {"5.2.1", V::V51},
      {"5.5.62", V::V55},
      {"5.6.51", V::V56},
      {"5.7.44", V::V6},
      {"8.0.36", V::V6},
      {"6.0.11", V::V6},
      {"10.11.19-MariaDB-0+deb12u1", V::V6},
  };
  for (const auto& c : cases) EXPECT_EQ(ServerVersionLevel(c.text), c.level) << c.text;
  EXPECT_EQ(ServerVersionText(V::V41), "4.1");
  EXPECT_EQ(TMySQLDatabase().GetServerVersionLevel(), V::V6);  // before any session
}

TEST(MySQLSchemaOptionsTest, FeatureGatesFollowTheServerLevel) {
  // Each row differs from the one before it in the gates that open between the two versions:
  // character sets at 4.1, routines and Bit at 5.0, signal at 5.5 and diagnostics at the top
  // level. No gate closes again at a higher level.
  const struct {
    const char* version;
    bool character_sets;  // feature 1
    bool routines;        // object type 9
    bool signal;          // feature 13
    bool diagnostics;     // feature 14
    bool bit;             // datatype Bit
  } cases[] = {
      {"4.0.27", false, false, false, false, false},
      {"4.1.22", true, false, false, false, false},
      {"5.0.96", true, true, false, false, true},
      {"5.5.62", true, true, true, false, true},
      {"10.11.19-MariaDB", true, true, true, true, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.version);
    // There is no connection, so the answers can come only from the version level set here.
    TVersionedSchema versioned(c.version);
    IXNR_SchemaOptions* options = versioned.schema->GetSchemaOptions();
    EXPECT_EQ(options->SupportsFeature(1), c.character_sets);
    EXPECT_EQ(options->SupportsObjectType(T::Procedure), c.routines);
    EXPECT_EQ(options->SupportsFeature(13), c.signal);
    EXPECT_EQ(options->SupportsFeature(14), c.diagnostics);
    EXPECT_EQ(options->SupportsDatatype(D::Bit), c.bit);
    EXPECT_TRUE(options->SupportsObjectType(T::Table));
    EXPECT_FALSE(options->SupportsFeature(6));  // not connected: no lower-case names
  }
}

TEST(MySQLSchemaOptionsTest, DatatypeNamesOfTheServerAndTheirSynonyms) {
  TVersionedSchema versioned("10.11.19-MariaDB");
  IXNR_Schema* schema = versioned.schema.get();
  // Names match in any case. Types without a datatype of their own, such as inet6, uuid and point,
  // give Complex, while a name that is no type at all gives Unknown. Both json and long map to
  // text types.
  const struct {
    const char* name;
    D datatype;
  } cases[] = {
      {"int", D::Integer},
      {"INT", D::Integer},
      {"double", D::DoublePrecision},
      {"real", D::DoublePrecision},
      {"VarBinary", D::BinaryVarying},
      {"bool", D::TinyInt},
      {"boolean", D::TinyInt},
      {"int1", D::TinyInt},
      {"int2", D::SmallInt},
      {"int3", D::MediumInt},
      {"middleint", D::MediumInt},
      {"int4", D::Integer},
      {"int8", D::BigInt},
      {"dec", D::Decimal},
      {"fixed", D::Decimal},
      {"float4", D::Float},
      {"float8", D::DoublePrecision},
      {"character", D::Char},
      {"long", D::MediumText},
      {"json", D::LongText},
      {"inet4", D::Complex},
      {"inet6", D::Complex},
      {"uuid", D::Complex},
      {"point", D::Complex},
      {"GeometryCollection", D::Complex},
      {"varchar", D::VarChar},
      {"bigint", D::BigInt},
      {"no such type", D::Unknown},
  };
  for (const auto& c : cases) EXPECT_EQ(StringToDatatype(c.name, schema), c.datatype) << c.name;
  // Pins the number behind TinyInt, so that inserting or reordering enumerators ahead of it fails
  // here.
  EXPECT_EQ(static_cast<int>(StringToDatatype("bool", schema)), 19);

  const TXNR_StringList names = schema->GetSchemaOptions()->GetDatatypeNames(0);
  EXPECT_TRUE(std::is_sorted(names.begin(), names.end()));
  // This search compares exact spelling, unlike StringToDatatype above, so the names must be
  // written just as the list shows them. Boolean is listed although it resolves to TinyInt.
  for (const char* name : {"Double", "VarBinary", "Enum", "Point", "Bit", "Boolean"}) {
    EXPECT_NE(std::find(names.begin(), names.end(), name), names.end()) << name;
  }
  // The argument 8 leaves out Enum, which the list for 0 contains.
  const TXNR_StringList without_lists = schema->GetSchemaOptions()->GetDatatypeNames(8);
  EXPECT_EQ(std::find(without_lists.begin(), without_lists.end(), "Enum"), without_lists.end());
}

TEST(MySQLSchemaTest, ObjectTypesHaveTheirMySQLNames) {
  TMySQLSchema schema;
  // No database is attached, so the names do not depend on a server version. A type without a
  // MySQL name, such as Alias, gives an empty text and no exception.
  const struct {
    T type;
    bool plural;
    const char* name;
  } cases[] = {
      {T::Procedure, false, "Stored Procedure"},
      {T::Job, true, "Events"},
      {T::Attribute, false, "Variable"},
      {T::Alias, false, ""},
      {T::Table, true, "Tables"},
      {T::ExternalFunction, false, "User Definable Function"},
      {T::Method, true, "Methods"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(schema.GetObjectTypeName(c.type, c.plural), c.name) << static_cast<int>(c.type);
  }
}

TEST(MySQLSchemaTest, QuotesOnlyNamesThatAreNotPlainAndNeverPrefixesTheOwner) {
  // The word select consists of plain characters and is quoted only because it is a keyword, so
  // the keyword lists have to be in place before the schema is asked.
  test::ShippedKeywordFolder shipped;
  TMySQLSchema schema;
  EXPECT_EQ(schema.QuoteIdentifier("select", "owner", false), "`select`");
  EXPECT_EQ(schema.QuoteIdentifier("my table", "owner", false), "`my table`");
  // The name stays bare even with an owner given and the last argument true.
  EXPECT_EQ(schema.QuoteIdentifier("orders", "owner", true), "orders");
  // A backquote inside a name is doubled and the whole is then enclosed, so a`b becomes `a``b`.
  EXPECT_EQ(schema.QuoteIdentifier("a`b", "", false), "`a``b`");
}

TEST(MySQLSchemaTest, TheFactoryMakesTheMySQLClassesAndRefusesOthers) {
  TMySQLSchema schema;
  for (T type :
       {T::Table, T::View, T::Index, T::Trigger, T::Procedure, T::Function, T::ExternalFunction}) {
    // The caller owns the object, yet it already points back to the schema, so the schema must
    // outlive it.
    TXNR_Owned<IXNR_BaseInterface> object = schema.CreateSchemaObject(type);
    EXPECT_EQ(object->GetObjectType(), type);
    EXPECT_TRUE(object->IsNew());
    EXPECT_EQ(object->GetSchema(), &schema);
  }
  // Columns are made by CreateObject, while the types in the loop above go through
  // CreateSchemaObject.
  EXPECT_EQ(schema.CreateObject(T::Column)->GetObjectType(), T::Column);
  EXPECT_NE(dynamic_cast<TMySQLPrimaryKeyConstraint*>(
                schema.CreateConstraint(TXNR_ConstraintKind::PrimaryKey).get()),
            nullptr);
  // EXPECT_THROW would check only the type of the exception. The catch block compares its text
  // too, and ADD_FAILURE reports the case where nothing is thrown.
  try {
    schema.CreateSchemaObject(T::Sequence);
    ADD_FAILURE() << "made a sequence";
  } catch (const EXNR& error) {
    EXPECT_STREQ(error.what(),
                 "TMySQLSchema.CreateSchemaObject not implemented for this object type.");
  }
  EXPECT_THROW(schema.CreateObject(T::Parameter), EXNR);
  try {
    schema.CreateConstraint(TXNR_ConstraintKind::Check);
    ADD_FAILURE() << "made a check constraint";
  } catch (const EXNR& error) {
    EXPECT_STREQ(error.what(), "Not supported for MySQL datasources.");
  }
}

TEST(MySQLTypeTextTest, TypeTextsGiveDatatypeLengthAndScale) {
  TVersionedSchema versioned("10.11.19-MariaDB");
  // The character set decides between plain and national types: utf8 and utf8mb3 turn varchar and
  // char into NVarChar and NChar, while utf8mb4 and latin1 do not. Length and scale are texts,
  // empty when the type has none. The precision of datetime(6) arrives as the length, and the
  // quoted comma in the enum's values must not be taken for a separator of length and scale.
  const struct {
    const char* text;
    const char* character_set;
    D datatype;
    const char* length;
    const char* scale;
  } cases[] = {
      {"varchar(20)", "utf8mb4", D::VarChar, "20", ""},
      {"varchar(20)", "utf8", D::NVarChar, "20", ""},
      {"char(3)", "utf8mb3", D::NChar, "3", ""},
      {"varchar(20)", "latin1", D::VarChar, "20", ""},
      {"decimal(10,2)", "", D::Decimal, "10", "2"},
      {"int(10) unsigned", "", D::Integer, "10", ""},
      {"enum('a,b','c')", "utf8mb4", D::Enum, "", ""},
      {"inet6", "", D::Complex, "", ""},
      {"datetime(6)", "", D::DateTime, "6", ""},
      {"longtext", "utf8mb4", D::LongText, "", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.text) + " " + c.character_set);
    const TMySQLTypeText parsed =
        ParseMySQLTypeText(c.text, c.character_set, versioned.schema.get());
    EXPECT_EQ(parsed.datatype, c.datatype);
    EXPECT_EQ(parsed.length, c.length);
    EXPECT_EQ(parsed.scale, c.scale);
  }
}

TEST(MySQLSchemaTest, ServerTextsReadAsTheirCodes) {
  EXPECT_EQ(ParseRowFormat("Dynamic"), 1);
  EXPECT_EQ(ParseRowFormat("FIXED"), 2);
  // A row format other than the two above falls back to 0 without an error.
  EXPECT_EQ(ParseRowFormat("Compact"), 0);
  EXPECT_EQ(ParseReferentialRule("CASCADE"), TXNR_ReferentialRule::Cascade);
  EXPECT_EQ(ParseReferentialRule("SET NULL"), TXNR_ReferentialRule::SetNull);
  // RESTRICT and NO ACTION share one code, so the original wording cannot be told from the parsed
  // rule.
  EXPECT_EQ(ParseReferentialRule("RESTRICT"), TXNR_ReferentialRule::NoAction);
  EXPECT_EQ(ParseReferentialRule("NO ACTION"), TXNR_ReferentialRule::NoAction);
  EXPECT_EQ(ParseTriggerTiming("after"), kTriggerAfter);
  EXPECT_EQ(ParseTriggerEvent("Delete"), kTriggerDelete);
  // Unlike row formats, unknown trigger timings and events throw, so a trigger is not given a
  // wrong timing or event unnoticed.
  EXPECT_THROW(ParseTriggerTiming("INSTEAD OF"), EXNR);
  EXPECT_THROW(ParseTriggerEvent("TRUNCATE"), EXNR);
  EXPECT_EQ(UDFReturnTypeToDatatype(0), D::CString);
  EXPECT_EQ(UDFReturnTypeToDatatype(1), D::DoublePrecision);
  EXPECT_EQ(UDFReturnTypeToDatatype(2), D::Integer);
  // An unlisted return type gives Unknown, just as an unlisted kind gives 0 below; neither throws.
  EXPECT_EQ(UDFReturnTypeToDatatype(4), D::Unknown);
  EXPECT_EQ(ParseUDFKind("AGGREGATE"), 2);
  EXPECT_EQ(ParseUDFKind("function"), 1);
  EXPECT_EQ(ParseUDFKind("window"), 0);
}

}  // namespace
}  // namespace quelmo
