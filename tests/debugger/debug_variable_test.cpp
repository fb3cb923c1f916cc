/*
 * Checks how a routine's variables are found by name, what a copy of one carries over and how the
 * text of a declared type is taken apart. MySQLDeclaredType answers a TDebugDatatype, the base
 * part of a variable, so assigning it through a cast to that base sets the type and leaves name,
 * kind and value alone. No server is needed.
 */
#include "debugger/debug_variable.h"

#include <gtest/gtest.h>

#include "debugger/mysql/mysql_declared_type.h"

namespace quelmo {
namespace {

// The list owns its variables and keeps the order of the names, so the tests can refer to a
// variable by its index.
TDebugVariableList Variables(std::initializer_list<const char*> names) {
  TDebugVariableList list;
  for (const char* name : names) {
    list.push_back(NewDebugVariable());
    list.back()->Name = name;
  }
  return list;
}

// An unquoted search ignores case and surrounding blanks, beyond ASCII too, so äpfel finds ÄPFEL;
// it also finds a name declared in quotes. A quoted search is exact: "Total" finds Total and
// "total" finds nothing.
TEST(DebugVariableTest, FindDebugVariableMatchesNamesAsTheRoutineWritesThem) {
  const TDebugVariableList list = Variables({"Total", "\"Quoted\"", "ÄPFEL", "exact"});
  const struct {
    const char* searched;
    int found;  // index, -1 for none
  } cases[] = {
      {"total", 0},      {"  TOTAL ", 0},    {"\"Total\"", 0}, {"\"total\"", -1}, {"quoted", 1},
      {"\"Quoted\"", 1}, {"\"quoted\"", -1}, {"äpfel", 2},     {"missing", -1},
  };
  for (const auto& c : cases) {
    // Read before the search, because a successful search raises the count by one.
    const int before = c.found < 0 ? 0 : list[c.found]->UseCount;
    TDebugVariable* variable = FindDebugVariable(c.searched, list);
    EXPECT_EQ(variable, c.found < 0 ? nullptr : list[c.found].get()) << c.searched;
    if (variable) {
      EXPECT_EQ(variable->UseCount, before + 1) << c.searched;
    }
  }
  // This name was never searched for. A search that passes over a variable must not count as a use
  // of it.
  EXPECT_EQ(list[3]->UseCount, 0);
}

// The value is copied here, unlike in a clone of a whole procedure, whose parameters come out
// NULL. The use count starts again at 0, since it belongs to the analysis of the original.
TEST(DebugVariableTest, CloneKeepsTheDeclaredTypeAndKindButNotTheAnalysis) {
  auto source = NewDebugVariable();
  static_cast<TDebugDatatype&>(*source) = MySQLDeclaredType("VARCHAR(3) CHARACTER SET latin1");
  source->Name = "v";
  source->Kind = TDebugVariableKind::InOut;
  source->Value = TSqlValue::FromText("abc");
  source->UseCount = 4;
  source->IsRowVariable = true;
  source->Position = 2;
  const auto clone = CloneDebugVariable(*source);
  EXPECT_EQ(clone->Name, "v");
  EXPECT_EQ(clone->Position, 2);
  EXPECT_EQ(clone->Kind, TDebugVariableKind::InOut);
  EXPECT_EQ(clone->Value, source->Value);
  EXPECT_EQ(clone->Length, 3);
  EXPECT_EQ(clone->CharacterSet, "latin1");
  EXPECT_EQ(clone->UseCount, 0);
  EXPECT_TRUE(clone->IsRowVariable) << "a trigger's OLD and NEW stay its row in a frame's copy";
}

// Digits in parentheses end up in different fields. DECIMAL(5,2) sets length and scale, a bare
// decimal gets the defaults 10 and 0, DATETIME(6) sets the fraction digits, and the 11 of INT(11),
// a display width, is not kept. The LONG forms get the length 16777215, which is 2^24 - 1, the
// limit of the medium types. LONG BINARY with a character set turns into that set's _bin
// collation.
TEST(DebugVariableTest, DeclaredTypesKeepWhatStoresNeed) {
  const struct {
    const char* text;
    TXNR_Datatype datatype;
    int length;
    int scale;
    bool is_unsigned;
    int fraction;
    const char* charset;
    const char* collation;
    std::size_t members;
  } cases[] = {
      {"DECIMAL(5,2) UNSIGNED", TXNR_Datatype::Decimal, 5, 2, true, 0, "", "", 0},
      {"decimal", TXNR_Datatype::Decimal, 10, 0, false, 0, "", "", 0},
      {"INT(11)", TXNR_Datatype::Integer, 0, 0, false, 0, "", "", 0},
      {"TINYINT UNSIGNED", TXNR_Datatype::TinyInt, 0, 0, true, 0, "", "", 0},
      {"VARCHAR(3) CHARSET latin1 COLLATE latin1_bin", TXNR_Datatype::VarChar, 3, 0, false, 0,
       "latin1", "latin1_bin", 0},
      {"CHAR CHARACTER SET utf8mb4", TXNR_Datatype::Char, 1, 0, false, 0, "utf8mb4", "", 0},
      {"DATETIME(6)", TXNR_Datatype::DateTime, 0, 0, false, 6, "", "", 0},
      {"ENUM('a','b''c')", TXNR_Datatype::Enum, 0, 0, false, 0, "", "", 2},
      {"DOUBLE PRECISION", TXNR_Datatype::DoublePrecision, 0, 0, false, 0, "", "", 0},
      {"BOOLEAN", TXNR_Datatype::Boolean, 1, 0, false, 0, "", "", 0},
      // The forms of LONG; the spatial types and INET4 the server keeps itself.
      {"long", TXNR_Datatype::MediumText, 16777215, 0, false, 0, "", "", 0},
      {"LONG VARCHAR CHARACTER SET latin1", TXNR_Datatype::MediumText, 16777215, 0, false, 0,
       "latin1", "", 0},
      {"Long Char Varying", TXNR_Datatype::MediumText, 16777215, 0, false, 0, "", "", 0},
      {"LONG BINARY CHARSET utf8mb4", TXNR_Datatype::MediumText, 16777215, 0, false, 0, "utf8mb4",
       "utf8mb4_bin", 0},
      {"LONG VARBINARY", TXNR_Datatype::MediumBLOB, 16777215, 0, false, 0, "", "", 0},
      {"long byte", TXNR_Datatype::MediumBLOB, 16777215, 0, false, 0, "", "", 0},
      {"INET4", TXNR_Datatype::Inet, 0, 0, false, 0, "", "", 0},
      {"geometry", TXNR_Datatype::Complex, 0, 0, false, 0, "", "", 0},
      {"MultiLineString", TXNR_Datatype::Complex, 0, 0, false, 0, "", "", 0},
      {"GEOMETRYCOLLECTION", TXNR_Datatype::Complex, 0, 0, false, 0, "", "", 0},
  };
  for (const auto& c : cases) {
    const TDebugDatatype type = MySQLDeclaredType(c.text);
    EXPECT_EQ(type.DataType, c.datatype) << c.text;
    EXPECT_EQ(type.Length, c.length) << c.text;
    EXPECT_EQ(type.Scale, c.scale) << c.text;
    EXPECT_EQ(type.Unsigned, c.is_unsigned) << c.text;
    EXPECT_EQ(type.FractionDigits, c.fraction) << c.text;
    EXPECT_EQ(type.CharacterSet, c.charset) << c.text;
    EXPECT_EQ(type.Collation, c.collation) << c.text;
    // Counts the members of an ENUM: the doubled quote in 'b''c' stays inside its member, so that
    // list has two.
    EXPECT_EQ(type.Members.size(), c.members) << c.text;
    // The text is kept exactly as written, including its case, next to the parts read from it.
    EXPECT_EQ(type.TypeText, c.text);
  }
}

}  // namespace
}  // namespace quelmo
