// Columns of MySQL tables and views over the private server: what the server defines, read
// back exactly, written back by the column clause, and the parser and validation rules.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "db/cursor.h"
#include "db/db_errors.h"
#include "db/statement.h"
#include "mysql_schema_fixture.h"
#include "schema/mysql/mysql_column.h"
#include "schema/mysql/mysql_relation.h"
#include "schema/mysql/mysql_type_text.h"
#include "schema/mysql/mysql_view.h"
#include "schema/schema_exceptions.h"
#include "support/lost_connection.h"

namespace quelmo {
namespace {

using test::TSchemaOnServer;
using D = TXNR_Datatype;
using K = TMySQLDefaultKind;

// Every kind of column the debugger must read NEW and OLD of exactly. MariaDB answers a
// nullable column without a default as DEFAULT NULL.
constexpr const char* kTypedTable = R"(CREATE TABLE `Typed` (
  id INT(10) UNSIGNED NOT NULL AUTO_INCREMENT PRIMARY KEY,
  big BIGINT UNSIGNED,
  doc JSON,
  flag TINYINT(1) NOT NULL DEFAULT 1,
  amount DECIMAL(8,3) DEFAULT '12.500',
  dbl DOUBLE UNSIGNED,
  flt FLOAT(7,3),
  bits BIT(8) DEFAULT b'101',
  en ENUM('a','b,c','d''e','f\\g',')') DEFAULT 'd''e',
  st SET('x','y') NOT NULL DEFAULT 'x,y',
  changed TIMESTAMP NOT NULL DEFAULT CURRENT_TIMESTAMP ON UPDATE CURRENT_TIMESTAMP,
  dt6 DATETIME(6) DEFAULT CURRENT_TIMESTAMP(6),
  sum3 INT DEFAULT (1 + 2),
  tomorrow DATE DEFAULT (CURDATE() + INTERVAL 1 DAY),
  quoted VARCHAR(20) DEFAULT 'it''s',
  slash VARCHAR(20) DEFAULT 'back\\slash',
  nulltext VARCHAR(20) DEFAULT 'NULL',
  fn VARCHAR(30) DEFAULT 'current_timestamp()',
  explicit_null INT DEFAULT NULL,
  u3 VARCHAR(5) CHARACTER SET utf8mb3 COLLATE utf8mb3_bin,
  uca VARCHAR(5) CHARACTER SET utf8mb4 COLLATE utf8mb4_uca1400_ai_ci,
  lat CHAR(2) CHARACTER SET latin1,
  v INT AS (big * 2) VIRTUAL,
  s INT AS (big * 100) STORED,
  yr YEAR(4),
  pt POINT,
  ip INET6,
  uu UUID
) ENGINE=InnoDB)";

// Expected properties of one column of the typed table. Empty strings stand for "not set", and an
// empty computed also means that the column must not report itself as generated.
struct ColumnCase {
  std::string name;
  D datatype;
  std::string length, scale;
  bool is_unsigned, not_null, in_primary_key, auto_increment;
  K default_kind;
  std::string default_value, character_set, collation;
  std::string computed;
  // Kept apart from the default: the "changed" column has the default current_timestamp() and the
  // update rule as two separate properties.
  bool on_update;
  std::string server_type;
};

class MySQLRelationServerTest : public test::MySQLSchemaTest {
 protected:
  void SetUp() override {
    MySQLSchemaTest::SetUp();
    // A skip or a fatal failure in the base only leaves the base's own SetUp, so it has to be
    // checked here before the server is used.
    if (IsSkipped() || HasFatalFailure()) return;
    // The server-side schemas are built once for the whole suite. The flag is set only after the
    // last statement has succeeded, so a set-up that throws is tried again by the next test.
    if (!created_) {
      auto client = Client();
      test::CreateHostileSchemas(*client);
      client->Query("USE " + Quoted(test::HostileSchema()));
      client->Query(kTypedTable);
      created_ = true;
    }
    // The schema object, unlike the server's schemas, is opened again for each test, so a test
    // starts with lists that no earlier test has loaded or changed.
    hostile_ = Open(test::HostileSchema());
  }
  void TearDown() override {
    // Goes before the base's TearDown, so the schema and its connection are closed while the
    // base's set-up still stands.
    hostile_.reset();
    MySQLSchemaTest::TearDown();
  }
  // Being static, it has no fixture to borrow a client from and connects with one of its own. It
  // does nothing when no test got as far as creating the schemas, and clearing the flag lets a
  // repeated run build them again.
  static void TearDownTestSuite() {
    if (!created_) return;
    auto server = test::FindTestServer();
    mysql::TMySQLClient client;
    client.Connect(test::TestConnectOptions(*server));
    test::DropHostileSchemas(client);
    created_ = false;
  }
  static std::string Quoted(const std::string& name) { return XNR_BackquoteName(name); }

  TMySQLSchema& Schema() { return hostile_->Schema(); }
  // Looks through the tables and then the views with an exact comparison, because "Orders" and
  // "orders" are two different tables here. The pointer belongs to the schema's list. A miss is
  // recorded as a non-fatal failure and gives nullptr, so callers that go on to use the result
  // should assert on it.
  TMySQLRelation* Relation(const std::string& name) {
    Schema().GetTables();
    for (TXNR_InterfaceList* list : {Schema().GetTables(), Schema().GetViews()}) {
      for (int i = 0; i < list->Count(); ++i) {
        if (list->GetItem(i)->GetName() == name) {
          return dynamic_cast<TMySQLRelation*>(list->GetItem(i));
        }
      }
    }
    ADD_FAILURE() << "no relation " << name;
    return nullptr;
  }
  // Asking for the list loads the columns on first use, so a call can reach the server and throw.
  // The returned column is owned by the relation.
  TMySQLColumn* Column(TMySQLRelation* relation, const std::string& name) {
    TXNR_InterfaceList* columns = relation->GetColumns();
    for (int i = 0; i < columns->Count(); ++i) {
      if (columns->GetItem(i)->GetName() == name) {
        return dynamic_cast<TMySQLColumn*>(columns->GetItem(i));
      }
    }
    ADD_FAILURE() << "no column " << name;
    return nullptr;
  }
  // Reads over the schema's own connection, not a separate client, so the query runs under
  // whatever sql_mode the test has set with Run.
  std::vector<std::vector<std::string>> Rows(const std::string& sql) {
    auto cursor = hostile_->Connection().CreateCursor();
    cursor->SetSQLText(sql);
    cursor->Open();
    std::vector<std::vector<std::string>> rows;
    while (!cursor->GetEof()) {
      std::vector<std::string> row;
      for (int i = 0; i < cursor->GetFieldCount(); ++i) {
        // The marker keeps SQL NULL apart from an empty string, which matters when COLUMN_DEFAULT
        // values are compared.
        row.push_back(cursor->FieldIsNull(i) ? "<null>" : cursor->FieldAsString(i));
      }
      rows.push_back(row);
      cursor->Next();
    }
    cursor->Close();
    return rows;
  }
  // Uses the same session as Rows and the schema, so a SET SESSION sent through it applies to the
  // statements that follow.
  void Run(const std::string& sql) {
    auto statement = hostile_->Connection().CreateStatement();
    statement->SetSQLText(sql);
    statement->Execute();
  }

  static inline bool created_ = false;
  std::unique_ptr<TSchemaOnServer> hostile_;
};

TEST_F(MySQLRelationServerTest, EveryColumnKeepsWhatTheServerDefines) {
  // The values are the server's view, not the text of the CREATE statement: INT comes back as
  // int(11), JSON as longtext with utf8mb4_bin, and a nullable column without a default as kind
  // Null. Quoted text defaults are Literal with the quotes removed, so the text 'NULL' is not
  // confused with no value, while numbers, bit values and function calls are Expression. For flt
  // only the scale 3 is split out, and the 7 remains in the server type text. The fraction digits
  // of dt6 likewise appear only there.
  const std::vector<ColumnCase> cases = {
      {"id", D::Integer, "10", "", true, true, true, true, K::None, "", "", "", "", false,
       "int(10) unsigned"},
      {"big", D::BigInt, "20", "", true, false, false, false, K::Null, "", "", "", "", false,
       "bigint(20) unsigned"},
      {"doc", D::LongText, "", "", false, false, false, false, K::Null, "", "utf8mb4",
       "utf8mb4_bin", "", false, "longtext CHARACTER SET utf8mb4 COLLATE utf8mb4_bin"},
      {"flag", D::TinyInt, "1", "", false, true, false, false, K::Expression, "1", "", "", "",
       false, "tinyint(1)"},
      {"amount", D::Decimal, "8", "3", false, false, false, false, K::Expression, "12.500", "", "",
       "", false, "decimal(8,3)"},
      {"dbl", D::DoublePrecision, "", "", true, false, false, false, K::Null, "", "", "", "", false,
       "double unsigned"},
      {"flt", D::Float, "", "3", false, false, false, false, K::Null, "", "", "", "", false,
       "float(7,3)"},
      {"bits", D::Bit, "8", "", false, false, false, false, K::Expression, "b'101'", "", "", "",
       false, "bit(8)"},
      {"st", D::Set, "", "", false, true, false, false, K::Literal, "x,y", "utf8mb4",
       "utf8mb4_general_ci", "", false,
       "set('x','y') CHARACTER SET utf8mb4 COLLATE utf8mb4_general_ci"},
      {"changed", D::Timestamp, "", "", false, true, false, false, K::Expression,
       "current_timestamp()", "", "", "", true, "timestamp"},
      {"dt6", D::DateTime, "", "", false, false, false, false, K::Expression,
       "current_timestamp(6)", "", "", "", false, "datetime(6)"},
      {"sum3", D::Integer, "11", "", false, false, false, false, K::Expression, "(1 + 2)", "", "",
       "", false, "int(11)"},
      {"tomorrow", D::Date, "", "", false, false, false, false, K::Expression,
       "(curdate() + interval 1 day)", "", "", "", false, "date"},
      {"quoted", D::VarChar, "20", "", false, false, false, false, K::Literal, "it's", "utf8mb4",
       "utf8mb4_general_ci", "", false,
       "varchar(20) CHARACTER SET utf8mb4 COLLATE utf8mb4_general_ci"},
      {"slash", D::VarChar, "20", "", false, false, false, false, K::Literal, "back\\slash",
       "utf8mb4", "utf8mb4_general_ci", "", false,
       "varchar(20) CHARACTER SET utf8mb4 COLLATE utf8mb4_general_ci"},
      {"nulltext", D::VarChar, "20", "", false, false, false, false, K::Literal, "NULL", "utf8mb4",
       "utf8mb4_general_ci", "", false,
       "varchar(20) CHARACTER SET utf8mb4 COLLATE utf8mb4_general_ci"},
      {"explicit_null", D::Integer, "11", "", false, false, false, false, K::Null, "", "", "", "",
       false, "int(11)"},
      {"u3", D::NVarChar, "5", "", false, false, false, false, K::Null, "", "utf8mb3",
       "utf8mb3_bin", "", false, "varchar(5) CHARACTER SET utf8mb3 COLLATE utf8mb3_bin"},
      {"uca", D::VarChar, "5", "", false, false, false, false, K::Null, "", "utf8mb4",
       "utf8mb4_uca1400_ai_ci", "", false,
       "varchar(5) CHARACTER SET utf8mb4 COLLATE utf8mb4_uca1400_ai_ci"},
      {"lat", D::Char, "2", "", false, false, false, false, K::Null, "", "latin1",
       "latin1_swedish_ci", "", false, "char(2) CHARACTER SET latin1 COLLATE latin1_swedish_ci"},
      {"v", D::Integer, "11", "", false, false, false, false, K::Null, "", "", "", "`big` * 2",
       false, "int(11)"},
      {"s", D::Integer, "11", "", false, false, false, false, K::Null, "", "", "", "`big` * 100",
       false, "int(11)"},
      {"yr", D::Year, "", "", false, false, false, false, K::Null, "", "", "", "", false,
       "year(4)"},
      {"pt", D::Complex, "", "", false, false, false, false, K::Null, "", "", "", "", false,
       "point"},
      {"ip", D::Complex, "", "", false, false, false, false, K::Null, "", "", "", "", false,
       "inet6"},
      {"uu", D::Complex, "", "", false, false, false, false, K::Null, "", "", "", "", false,
       "uuid"},
  };
  TMySQLRelation* typed = Relation("Typed");
  ASSERT_NE(typed, nullptr);
  // Counts all columns of the table, including those without a row in the list above.
  EXPECT_EQ(typed->GetColumns()->Count(), 28);
  for (const ColumnCase& c : cases) {
    SCOPED_TRACE(c.name);
    TMySQLColumn* column = Column(typed, c.name);
    ASSERT_NE(column, nullptr);
    EXPECT_EQ(column->GetDatatype(), c.datatype);
    EXPECT_EQ(column->GetLength(), c.length);
    EXPECT_EQ(column->GetScale(), c.scale);
    EXPECT_EQ(column->GetUnsigned(), c.is_unsigned);
    EXPECT_FALSE(column->GetZerofill());
    EXPECT_EQ(column->GetNotNull(), c.not_null);
    EXPECT_EQ(column->GetInPrimaryKey(), c.in_primary_key);
    EXPECT_EQ(column->GetAutoIncrement(), c.auto_increment);
    EXPECT_EQ(column->GetDefaultKind(), c.default_kind);
    EXPECT_EQ(column->GetDefaultValue(), c.default_value);
    EXPECT_EQ(column->GetCharacterSet(), c.character_set);
    EXPECT_EQ(column->GetCollation(), c.collation);
    // Derived from the expected expression, so a case cannot contradict itself about being
    // generated.
    EXPECT_EQ(column->IsComputed(), !c.computed.empty());
    EXPECT_EQ(column->GetComputedSource(), c.computed);
    EXPECT_EQ(column->GetOnUpdateCurrentTimestamp(), c.on_update);
    EXPECT_EQ(column->GetServerTypeText(), c.server_type);
    // A column fresh from the server has its own name as the original one and no pending edit.
    EXPECT_EQ(column->GetOriginalName(), c.name);
    EXPECT_TRUE(column->IsClean());
  }
  TMySQLColumn* en = Column(typed, "en");
  ASSERT_NE(en, nullptr);
  // The quoted list is split by SQL rules: the comma in 'b,c' and the ')' are part of their
  // values, 'd''e' becomes d'e, and the doubled backslash in the statement becomes a single one.
  EXPECT_EQ(en->GetValues(), (TXNR_StringList{"a", "b,c", "d'e", "f\\g", ")"}));
  EXPECT_EQ(en->GetDefaultValue(), "d'e");
  EXPECT_EQ(Column(typed, "st")->GetValues(), (TXNR_StringList{"x", "y"}));
}

TEST_F(MySQLRelationServerTest, HostileNamesAnswerTheirOwnColumns) {
  // The names hold characters that break unquoted SQL, plus reserved words and non-ASCII letters.
  // "Orders" and "orders" differ only in case but have different columns, so a lookup that ignored
  // case would return the wrong list or a merged one.
  const std::vector<std::pair<std::string, std::vector<std::string>>> cases = {
      {"t#x", {"id"}},
      {"t@x", {"id"}},
      {"select", {"from", "where"}},
      {"a'b", {"x"}},
      {"a`b", {"x"}},
      {"\xC3\x9Cn\xC3\xAF", {"x", "\xC3\xA4"}},
      {"Orders", {"id"}},
      {"orders", {"id", "note"}},
      {"v_orders", {"id"}},
      {"v'q", {"x y"}},
  };
  for (const auto& [relation, columns] : cases) {
    SCOPED_TRACE(relation);
    TMySQLRelation* found = Relation(relation);
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(TSchemaOnServer::Names(found->GetColumns()), columns);
  }
  EXPECT_EQ(Column(Relation("\xC3\x9Cn\xC3\xAF"), "\xC3\xA4")->GetCharacterSet(), "latin1");
}

TEST_F(MySQLRelationServerTest, TriggersBelongToTheTableOfTheirExactName) {
  // The trigger names tell the two tables apart: trgU belongs to "Orders" and trgL to "orders". A
  // comparison without case would give both triggers to each.
  EXPECT_EQ(TSchemaOnServer::Names(Relation("Orders")->GetTriggers()),
            std::vector<std::string>{"trgU"});
  EXPECT_EQ(TSchemaOnServer::Names(Relation("orders")->GetTriggers()),
            std::vector<std::string>{"trgL"});
}

TEST_F(MySQLRelationServerTest, ViewsHaveNoIndexes) {
  // Asking a view for its indexes is an error by the caller, and it throws instead of answering
  // with an empty list.
  TMySQLRelation* view = Relation("v_orders");
  EXPECT_THROW(view->GetIndices(), EAssertionFailed);
  EXPECT_THROW(view->AddIndex(nullptr), EAssertionFailed);
  EXPECT_THROW(view->RemoveIndex(nullptr), EAssertionFailed);
}

// The column clause written back makes a column the server describes as the original.
TEST_F(MySQLRelationServerTest, DefaultsSurviveTheColumnClause) {
  TMySQLRelation* typed = Relation("Typed");
  // Under NO_BACKSLASH_ESCAPES a backslash in a literal is an ordinary character. The default
  // back\slash must then be written with one backslash, and with two in the default mode.
  for (const std::string mode : {"DEFAULT", "'NO_BACKSLASH_ESCAPES'"}) {
    SCOPED_TRACE(mode);
    // Must come before any literal or clause is built, as their escaping has to fit the mode in
    // which the server will read them.
    Run("SET SESSION sql_mode = " + mode);
    const std::string schema = Schema().Literal(test::HostileSchema());
    std::vector<std::string> clauses;
    std::string names;
    TXNR_InterfaceList* columns = typed->GetColumns();
    for (int i = 0; i < columns->Count(); ++i) {
      auto* column = dynamic_cast<TMySQLColumn*>(columns->GetItem(i));
      // Leaves out id, which has no default, the generated columns v and s, and dt6. The other 24
      // of the 28 columns go into the copy.
      if (column->GetDefaultKind() == K::None || column->IsComputed() ||
          column->GetName() == "dt6") {
        continue;
      }
      std::string clause = column->GetColumnDefinition(0);
      clauses.push_back(clause);
      // Collected in the same loop as the clauses, so the two queries below ask for exactly the
      // columns that were copied.
      names += (names.empty() ? "" : ", ") + Schema().Literal(column->GetName());
    }
    Run("DROP TABLE IF EXISTS `Copy`");
    std::string create = "CREATE TABLE `Copy` (";
    for (std::size_t i = 0; i < clauses.size(); ++i) create += (i ? ", " : "") + clauses[i];
    Run(create + ")");
    // The text stops after "TABLE_NAME = ", so one query serves both tables. EXTRA is included
    // because that is where the server shows an ON UPDATE rule.
    const std::string query =
        "SELECT COLUMN_NAME, COLUMN_DEFAULT, EXTRA FROM information_schema.COLUMNS WHERE "
        "TABLE_SCHEMA = " +
        schema + " AND COLUMN_NAME IN (" + names + ") AND TABLE_NAME = ";
    EXPECT_EQ(Rows(query + "'Copy' ORDER BY COLUMN_NAME"),
              Rows(query + "'Typed' ORDER BY COLUMN_NAME"));
    Run("DROP TABLE `Copy`");
    // The mode belongs to the session, not to the table, so it is put back before anything else
    // uses this connection.
    Run("SET SESSION sql_mode = DEFAULT");
  }
}

// A type text and the parts it must fall into. The flags are the words or properties that go with
// the type, while values is filled only for enum and set.
struct TypeTextCase {
  std::string text;
  D datatype;
  std::string length, scale;
  bool is_unsigned, zerofill, binary;
  TXNR_StringList values;
};

TEST_F(MySQLRelationServerTest, TypeTextsGiveDatatypeLengthScaleValuesAndFlags) {
  // The set case is the hard one: the ')' inside 'a)' must not end the list, the doubled quote
  // becomes a single one, and the value 'unsigned' must not switch on the unsigned flag.
  const std::vector<TypeTextCase> cases = {
      {"double unsigned", D::DoublePrecision, "", "", true, false, false, {}},
      {"int(11) unsigned zerofill", D::Integer, "11", "", true, true, false, {}},
      {"decimal(10,2)", D::Decimal, "10", "2", false, false, false, {}},
      {"varbinary(10)", D::BinaryVarying, "10", "", false, false, true, {}},
      {"enum('a','b')", D::Enum, "", "", false, false, false, {"a", "b"}},
      {"set('a)','b''c','unsigned')",
       D::Set,
       "",
       "",
       false,
       false,
       false,
       {"a)", "b'c", "unsigned"}},
      {"geometry", D::Complex, "", "", false, false, false, {}},
  };
  for (const TypeTextCase& c : cases) {
    SCOPED_TRACE(c.text);
    // A new column for each text, so flags or values from the previous one cannot hide a part that
    // the parser failed to set.
    TMySQLColumn column;
    column.SetRelation(Relation("Typed"));
    column.ParseTypeText(c.text);
    EXPECT_EQ(column.GetDatatype(), c.datatype);
    EXPECT_EQ(column.GetLength(), c.length);
    EXPECT_EQ(column.GetScale(), c.scale);
    EXPECT_EQ(column.GetUnsigned(), c.is_unsigned);
    EXPECT_EQ(column.GetZerofill(), c.zerofill);
    EXPECT_EQ(column.GetBinary(), c.binary);
    EXPECT_EQ(column.GetValues(), c.values);
  }
  // The type name is matched without regard to case. The second check keeps two ideas apart: inet6
  // has the datatype Complex, as geometry does, but it is not spatial.
  EXPECT_TRUE(IsSpatialTypeName("MultiPolygon"));
  EXPECT_FALSE(IsSpatialTypeName("inet6"));
}

// A new column as the table editor makes one.
TMySQLColumn* NewColumn(TMySQLSchema& schema, TXNR_Owned<IXNR_BaseInterface>& holder,
                        TMySQLRelation* relation, const std::string& name) {
  // The holder owns the new column and the returned pointer only borrows it, so the holder must
  // stay alive as long as the pointer is used.
  holder = schema.CreateObject(TXNR_ObjectType::Column);
  auto* column = dynamic_cast<TMySQLColumn*>(holder.get());
  column->SetRelation(relation);
  column->SetName(name);
  return column;
}

TEST_F(MySQLRelationServerTest, EditedColumnsFollowTheSetterRulesAndWriteTheirClause) {
  TXNR_Owned<IXNR_BaseInterface> holder;
  TMySQLColumn* column = NewColumn(Schema(), holder, Relation("Typed"), "c");
  // Auto increment pulls primary key and not null along with it, and leaving the primary key below
  // drops auto increment again.
  column->SetAutoIncrement(true);
  EXPECT_TRUE(column->GetInPrimaryKey());
  EXPECT_TRUE(column->GetNotNull());
  column->SetInPrimaryKey(false);
  EXPECT_FALSE(column->GetAutoIncrement());
  // Enclosing quotes are taken off a default, so 'abc' is stored as abc. A bare pair of quotes is
  // kept as it is, because stripping it would leave an empty string, which means no default.
  column->SetDefaultValue("'abc'");
  EXPECT_EQ(column->GetDefaultValue(), "abc");
  column->SetDefaultValue("''");
  EXPECT_EQ(column->GetDefaultValue(), "''");
  // The collation is set before the character set on purpose: utf8mb3_general_ci fits utf8mb3 and
  // stays, but the change to latin1 must clear it.
  column->SetCollation("utf8mb3_general_ci");
  column->SetCharacterSet("utf8mb3");
  EXPECT_EQ(column->GetCollation(), "utf8mb3_general_ci");
  column->SetCharacterSet("latin1");
  EXPECT_EQ(column->GetCollation(), "");
  EXPECT_THROW(column->SetObjectTypeName("t"), EAttributeCannotBeModified);

  column->ParseTypeText("decimal(10,2)");
  EXPECT_EQ(column->GetDatatypeText(), "Decimal(10, 2)");
  // Removes the '' default left from above, so that the timestamp has no default of its own and
  // its clause falls back to CURRENT_TIMESTAMP.
  column->SetDefaultValue("");
  column->ParseTypeText("timestamp");
  EXPECT_NE(column->GetColumnDefinition(0).find("NOT NULL DEFAULT CURRENT_TIMESTAMP"),
            std::string::npos);
  column->ParseTypeText("varchar(3)");
  column->SetCharacterSet("latin1");
  column->SetCollation("latin1_bin");
  EXPECT_NE(column->GetColumnDefinition(0).find("CHARACTER SET `latin1` COLLATE `latin1_bin`"),
            std::string::npos);
  // One search covers both parts, since the collation name latin1_bin contains latin1 too.
  EXPECT_EQ(column->GetColumnDefinition(kDDLNoCharacterSet).find("latin1"), std::string::npos);
  // An edited text default that reads like SQL is still a value.
  column->ParseTypeText("varchar(20)");
  column->SetDefaultValue("it's NULL\\");
  Run("CREATE TABLE `Edited` (" + column->GetColumnDefinition(0) + ")");
  EXPECT_EQ(Rows("SELECT COLUMN_DEFAULT FROM information_schema.COLUMNS WHERE TABLE_SCHEMA = " +
                 Schema().Literal(test::HostileSchema()) + " AND TABLE_NAME = 'Edited'"),
            (std::vector<std::vector<std::string>>{{"'it''s NULL\\\\'"}}));
  Run("DROP TABLE `Edited`");
}

// The suffix continues the text Column "col and so begins with the closing quote of the name. The
// severity is not looked at when the suffix is empty.
struct ValidationCase {
  std::string type_text;
  std::string suffix;  // "" when the column is valid
  TXNR_ValidationSeverity severity;
};

TEST_F(MySQLRelationServerTest, ValidationNamesWhatIsMissingOrWrong) {
  // A length that is not a number, as in varchar(x), gives the same message as a missing one.
  // BINARY without a length is only a warning because the server assumes 1, while VARBINARY has no
  // such default and is an error. BIT is tried one above its limit of 64.
  const std::vector<ValidationCase> cases = {
      {"int(11)", "", 0},
      {"nosuchtype", "\" has no datatype specified.", 2},
      {"varchar", "\" has no (valid) length specified.", 2},
      {"varchar(x)", "\" has no (valid) length specified.", 2},
      {"enum", "\" of type SET/ENUM has no \"possible values\" entered.", 2},
      {"bit(65)", "\" of type BIT cannot have a longer length than 64.", 2},
      {"varbinary", "\" of type VARBINARY has no length specified.", 2},
      {"binary", "\" of type BINARY has no length specified, it will default to a length of 1.", 1},
      {"set('a','b','a')", "\" has duplicate \"possible values\" for datatype SET/ENUM.", 1},
  };
  for (const ValidationCase& c : cases) {
    SCOPED_TRACE(c.type_text);
    TXNR_Owned<IXNR_BaseInterface> holder;
    TMySQLColumn* column = NewColumn(Schema(), holder, Relation("Typed"), "col");
    column->ParseTypeText(c.type_text);
    const TXNR_ValidationMessages& messages = column->Validate();
    if (c.suffix.empty()) {
      EXPECT_TRUE(messages.empty());
    } else {
      // Compares the complete list, so a second message about the same fault would fail the case
      // as well.
      EXPECT_EQ(messages, (TXNR_ValidationMessages{{"Column \"col" + c.suffix, c.severity}}));
    }
  }
}

TEST_F(MySQLRelationServerTest, ALostConnectionFailsTheLoadAndKeepsNoList) {
  // Looked up while the connection is alive, so the table list is already loaded and only the
  // column load meets the broken connection.
  TMySQLRelation* typed = Relation("Typed");
  // The id has to be asked for on the schema's own connection, as that is the session to be
  // killed. KILL is then sent from a separate client.
  auto id_cursor = hostile_->Connection().CreateCursor();
  id_cursor->SetSQLText("SELECT CONNECTION_ID()");
  id_cursor->Open();
  const std::string id = id_cursor->FieldAsString(0);
  id_cursor->Close();
  Client()->Query("KILL " + id);
  try {
    // The column load is the first statement after the kill, so the loss must surface here as a
    // database error with one of the lost-connection numbers.
    typed->GetColumns();
    ADD_FAILURE() << "a load on a killed connection succeeded";
  } catch (const EDatabaseError& error) {
    EXPECT_TRUE(test::IsLostConnectionNumber(error.ErrorNumber()))
        << error.ErrorNumber() << " " << error.what();
  }
  // After reconnecting, the same relation object has to load all 28 columns. Had the failed load
  // left an empty or partial list behind, that list would be returned instead.
  hostile_->Connection().Disconnect();
  hostile_->Connection().Connect();
  EXPECT_EQ(typed->GetColumns()->Count(), 28);
}

TEST_F(MySQLRelationServerTest, ADroppedTableIsReportedAndKeepsNoList) {
  Client()->Query("CREATE TABLE " + Quoted(test::HostileSchema()) + ".`gone` (x INT)");
  // Looked up between CREATE and DROP: the schema's list is read while the table exists, which
  // leaves a relation object whose table is gone on the server.
  TMySQLRelation* gone = Relation("gone");
  Client()->Query("DROP TABLE " + Quoted(test::HostileSchema()) + ".`gone`");
  // Asserted only after the DROP, so the table is removed from the shared schema even when the
  // lookup failed.
  ASSERT_NE(gone, nullptr);
  // The second attempt is the real check: a list stored by the failed first load would now be
  // returned without an error.
  for (int attempt = 0; attempt < 2; ++attempt) {
    try {
      gone->GetColumns();
      ADD_FAILURE() << "the columns of a dropped table loaded";
    } catch (const EXNR& error) {
      EXPECT_STREQ(error.what(), "Table \"gone\" not found.");
    }
  }
}

// The first table read also takes its key from the schema's primary-key list, read once for
// every table.
TEST_F(MySQLRelationServerTest, TheTriggerTablesColumnsCostOneStatement) {
  TMySQLRelation* child = Relation("Child");
  EXPECT_FALSE(dynamic_cast<IMySQLTable*>(child)->IsStructureLoaded());
  // Taken after the lookup, so the statements that load the table list are not counted.
  const long before = hostile_->Questions();
  EXPECT_EQ(child->GetColumns()->Count(), 11);
  // A repeated request must be answered from the loaded list and add nothing to the count.
  child->GetColumns();
  // One statement for the columns of this table and one for the schema's primary-key list.
  EXPECT_EQ(hostile_->Questions() - before, 2);
  EXPECT_TRUE(dynamic_cast<IMySQLTable*>(child)->IsStructureLoaded());
  // The key list is loaded by now, so another table costs only its own column statement. Looking
  // up "Parent" adds none, because the table list is loaded too.
  const long second = hostile_->Questions();
  Relation("Parent")->GetColumns();
  EXPECT_EQ(hostile_->Questions() - second, 1);
}

// What a schema's list listener hears: the kind and the item's name.
class TListRecorder : public IXNR_ListListener {
 public:
  void ListChanged(const IXNR_ListEvent& event) override {
    // Stores a copy of the name and not the item, so the record remains readable after the column
    // is removed and freed. An event without an item is recorded with an empty name.
    events.emplace_back(event.GetKind(), event.GetItem() ? event.GetItem()->GetName() : "");
  }
  std::vector<std::pair<TXNR_ListEventKind, std::string>> events;
};

TEST_F(MySQLRelationServerTest, TheSchemaHearsColumnChangesUntilTheRelationMovesOrGoes) {
  using E = TXNR_ListEventKind;
  auto upper = Open(test::UpperCaseSchema());
  TListRecorder hostile_heard;
  TListRecorder upper_heard;
  // The schemas are given plain pointers to these local recorders, so both are taken off again at
  // the end of the test, before the recorders are destroyed.
  Schema().AddListListener(&hostile_heard);
  upper->Schema().AddListListener(&upper_heard);
  // Creates a column and hands it from the holder to the relation. The column is always made by
  // the hostile schema, even when the relation belongs to the other one, so what is heard depends
  // on the relation's schema alone.
  const auto add_column = [this](TMySQLRelation* relation, const std::string& name) {
    TXNR_Owned<IXNR_BaseInterface> holder;
    NewColumn(Schema(), holder, relation, name);
    relation->AddColumn(XNR_OwnedAs<IXNR_Column>(holder));
  };

  TMySQLRelation* orders = Relation("Orders");
  // Loads the list before the first change. The expected events begin with "extra", so loading the
  // columns is not reported as additions.
  orders->GetColumns();
  add_column(orders, "extra");
  orders->RemoveColumn(Column(orders, "extra"));
  // A clone reports to the same schema as its original and finds the same triggers, although it is
  // not in the schema's table list.
  TXNR_Owned<IXNR_BaseInterface> copy_holder = orders->Clone();
  auto* copy = dynamic_cast<TMySQLRelation*>(copy_holder.get());
  add_column(copy, "in_copy");
  EXPECT_EQ(TSchemaOnServer::Names(copy->GetTriggers()), std::vector<std::string>{"trgU"});
  EXPECT_EQ(hostile_heard.events,
            (std::vector<std::pair<E, std::string>>{
                {E::Added, "extra"}, {E::Removed, "extra"}, {E::Added, "in_copy"}}));

  // Moved to another schema: that schema hears its columns, and its triggers are that schema's.
  copy->SetSchema(&upper->Schema());
  add_column(copy, "moved");
  // Triggers are looked up again in the new schema, where none belongs to this table, so trgU must
  // not linger from before the move.
  EXPECT_TRUE(copy->GetTriggers()->Count() == 0);
  EXPECT_EQ(upper_heard.events, (std::vector<std::pair<E, std::string>>{{E::Added, "moved"}}));
  // Still the three events from before the move: the old schema no longer hears this relation.
  EXPECT_EQ(hostile_heard.events.size(), 3u);

  // Freed: the schema is taken off the column list first, and stops telling the relation.
  copy_holder.reset();
  // Freeing the relation also frees its columns, and none of that may reach the listener as a
  // removal.
  EXPECT_EQ(upper_heard.events.size(), 1u);
  // A table of the other schema's own shows that its listener still works after the moved copy has
  // gone.
  TMySQLRelation* tab =
      dynamic_cast<TMySQLRelation*>(upper->Schema().GetTables()->FindByName("Tab", false));
  ASSERT_NE(tab, nullptr);
  tab->GetColumns();
  add_column(tab, "after");
  EXPECT_EQ(upper_heard.events.back(), std::make_pair(E::Added, std::string("after")));
  upper->Schema().RemoveListListener(&upper_heard);
  Schema().RemoveListListener(&hostile_heard);
}

// Generated columns written back by their clause are generated as before: the same expression,
// the same storage. The expression as the server prints it escapes with backslashes, which a
// session under NO_BACKSLASH_ESCAPES would read as themselves.
TEST_F(MySQLRelationServerTest, GeneratedColumnsSurviveADropAndRecreate) {
  // Removes a table that an interrupted run may have left on the server.
  Run("DROP TABLE IF EXISTS `Gen`");
  Run(R"(CREATE TABLE `Gen` (
    a INT,
    b VARCHAR(10) CHARACTER SET latin1,
    v INT AS (a * 10) VIRTUAL,
    s BIGINT UNSIGNED AS (a * 100) STORED,
    p VARCHAR(20) CHARACTER SET latin1 COLLATE latin1_bin AS (CONCAT('x''\\y"', b)) PERSISTENT,
    d DATETIME AS (FROM_UNIXTIME(a)) VIRTUAL,
    w VARCHAR(20) GENERATED ALWAYS AS (CONCAT('a\\b\'c', a)) VIRTUAL,
    e VARCHAR(20) DEFAULT (CONCAT('it''s', '\\'))))");
  // Written for the session's current sql_mode.
  const auto query = [this] {
    return "SELECT COLUMN_NAME, COLUMN_DEFAULT, EXTRA, GENERATION_EXPRESSION, COLUMN_TYPE, "
           "COLLATION_NAME FROM information_schema.COLUMNS WHERE TABLE_SCHEMA = " +
           Schema().Literal(test::HostileSchema()) +
           " AND TABLE_NAME = 'Gen' ORDER BY ORDINAL_POSITION";
  };
  // Read before the table is first dropped. Both passes are compared with this one result, so
  // small changes cannot add up from one pass to the next.
  const auto original = Rows(query());
  TMySQLRelation* gen = Relation("Gen");
  ASSERT_NE(gen, nullptr);
  using S = TMySQLGeneratedStorage;
  // PERSISTENT is another word for STORED, so p is expected as Stored.
  const std::vector<std::pair<std::string, S>> storage = {
      {"v", S::Virtual}, {"s", S::Stored}, {"p", S::Stored}, {"d", S::Virtual}, {"w", S::Virtual}};
  for (const auto& [name, kind] : storage) {
    SCOPED_TRACE(name);
    EXPECT_TRUE(Column(gen, name)->IsComputed());
    EXPECT_EQ(Column(gen, name)->GetComputedStorage(), kind);
  }
  // An expression in parentheses after DEFAULT is still a default and does not make the column a
  // generated one.
  EXPECT_FALSE(Column(gen, "e")->IsComputed());
  for (const std::string mode : {"DEFAULT", "'NO_BACKSLASH_ESCAPES'"}) {
    SCOPED_TRACE(mode);
    Run("SET SESSION sql_mode = " + mode);
    std::string create = "CREATE TABLE `Gen` (";
    // The columns were loaded in the default mode and are not read again after the table is
    // dropped, so the second pass writes the same loaded expressions for a session in which a
    // backslash means itself.
    TXNR_InterfaceList* columns = gen->GetColumns();
    for (int i = 0; i < columns->Count(); ++i) {
      create +=
          (i ? ", " : "") + Supports<IXNR_Column>(columns->GetItem(i))->GetColumnDefinition(0);
    }
    // Dropped only after the complete statement is built, since the table is created again under
    // the same name.
    Run("DROP TABLE `Gen`");
    Run(create + ")");
    EXPECT_EQ(Rows(query()), original) << create;
    Run("SET SESSION sql_mode = DEFAULT");
  }
  Run("DROP TABLE `Gen`");
}

}  // namespace
}  // namespace quelmo
