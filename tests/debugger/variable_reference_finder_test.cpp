// Where a name is one of the routine's variables, by its place in the grammar: the parser marking
// a statement it keeps for the server and the expression writer reading the same text must
// give the same answer, and the one the server gives.
#include "debugger/mysql/variable_reference_finder.h"

#include <gtest/gtest.h>

#include <memory>

#include "debugger/data_statements.h"
#include "debugger/mysql/mysql_debug_procedure.h"
#include "debugger/mysql/mysql_declared_type.h"
#include "debugger/mysql/mysql_expression_writer.h"
#include "debugger/mysql/parser/routine_parser.h"

namespace quelmo::test {
namespace {

// The text with each reference in brackets; a plain-number place shows "#" inside them.
std::string Marked(std::string text, const std::vector<TVariableReference>& references) {
  for (auto reference = references.rbegin(); reference != references.rend(); ++reference) {
    text.insert(reference->End, "]");
    const bool plain = reference->Form == TReferenceForm::PlainNumber;
    text.insert(reference->Begin, plain ? "[#" : "[");
  }
  return text;
}

struct TFinderCase {
  const char* Statement;
  const char* Expected;  // the statement with the variables' references marked
};

TEST(VariableReferenceFinder, ParserAndWriterAgreeOnEveryPlace) {
  const TFinderCase cases[] = {
      // Aliases without AS: after a column, a literal, CASE ... END, a call, a subquery's item.
      {"SELECT a v FROM t", "SELECT a v FROM t"},
      {"SELECT v FROM t", "SELECT [v] FROM t"},
      {"SELECT v total, 1 v, CASE WHEN v THEN 1 END total FROM t",
       "SELECT [v] total, 1 v, CASE WHEN [v] THEN 1 END total FROM t"},
      {"SELECT COUNT(*) total, (SELECT a + 1 total FROM t) v FROM t",
       "SELECT COUNT(*) total, (SELECT a + 1 total FROM t) v FROM t"},
      {"SELECT a AND v, a LIKE v, a MOD v, NOT v FROM t",
       "SELECT a AND [v], a LIKE [v], a MOD [v], NOT [v] FROM t"},
      // Units, types and keywords named like a variable.
      {"SELECT DATE_ADD(d, INTERVAL v DAY), d + INTERVAL 1 day FROM t",
       "SELECT DATE_ADD(d, INTERVAL [v] DAY), d + INTERVAL 1 day FROM t"},
      {"SELECT EXTRACT(day FROM v), TIMESTAMPDIFF(day, v, v), GET_FORMAT(date, 'EUR') FROM t",
       "SELECT EXTRACT(day FROM [v]), TIMESTAMPDIFF(day, [v], [v]), GET_FORMAT(date, 'EUR') "
       "FROM t"},
      {"SELECT CONVERT(v, signed), CONVERT(v USING utf8), CAST(v AS CHAR CHARACTER SET utf8)",
       "SELECT CONVERT([v], signed), CONVERT([v] USING utf8), CAST([v] AS CHAR CHARACTER SET "
       "utf8)"},
      {"SELECT v IS UNKNOWN, v IS NOT unknown", "SELECT [v] IS UNKNOWN, [v] IS NOT unknown"},
      // Names the statement defines: CTEs and their columns, windows, sequences, JSON columns.
      {"WITH v AS (SELECT 1 AS x) SELECT x FROM v", "WITH v AS (SELECT 1 AS x) SELECT x FROM v"},
      {"WITH w (v) AS (SELECT v) SELECT * FROM w", "WITH w (v) AS (SELECT [v]) SELECT * FROM w"},
      {"SELECT SUM(a) OVER w FROM t WINDOW w AS (ORDER BY v)",
       "SELECT SUM(a) OVER w FROM t WINDOW w AS (ORDER BY [v])"},
      {"SELECT NEXTVAL(w), NEXT VALUE FOR w, v", "SELECT NEXTVAL(w), NEXT VALUE FOR w, [v]"},
      {"SELECT * FROM JSON_TABLE(v, '$[*]' COLUMNS (w INT PATH '$.a')) AS j",
       "SELECT * FROM JSON_TABLE([v], '$[*]' COLUMNS (w INT PATH '$.a')) AS j"},
      // ON DUPLICATE KEY UPDATE: the target and VALUES(col) are columns.
      {"INSERT INTO t VALUES (1, v) ON DUPLICATE KEY UPDATE v = VALUES(v) + v",
       "INSERT INTO t VALUES (1, [v]) ON DUPLICATE KEY UPDATE v = VALUES(v) + [v]"},
      // A parenthesis after WHERE, ON, HAVING opens an expression, not a call.
      {"SELECT a FROM t JOIN u ON (u.a = v) WHERE (k = name) HAVING (a > v)",
       "SELECT a FROM t JOIN u ON (u.a = [v]) WHERE (k = [name]) HAVING (a > [v])"},
      // Places that take a plain number.
      {"SELECT a FROM t LIMIT v, v", "SELECT a FROM t LIMIT [#v], [#v]"},
      {"SELECT a FROM t LIMIT v OFFSET v", "SELECT a FROM t LIMIT [#v] OFFSET [#v]"},
      {"SELECT a FROM t LIMIT ROWS EXAMINED v", "SELECT a FROM t LIMIT ROWS EXAMINED [#v]"},
      // XPath reads $name as the variable; $@name is a user variable.
      {"SELECT ExtractValue(v, '/a/b[$v]/c[$name]'), UpdateXML(v, '/a[$@v]', '$v')",
       "SELECT ExtractValue([v], '/a/b[[$v]]/c[[$name]]'), UpdateXML([v], '/a[$@v]', '$v')"},
      // Qualified names, function names, typed literals, aliases after AS.
      {"SELECT t.v, v(1), DATE '2020-01-01', a AS v, `v` FROM t",
       "SELECT t.v, v(1), DATE '2020-01-01', a AS v, [`v`] FROM t"},
  };
  for (const TFinderCase& c : cases) {
    TDebugProcedureMySQL root;
    for (const char* name : {"v", "name"}) {
      TDebugVariable& variable = root.AddVariable();
      static_cast<TDebugDatatype&>(variable) = MySQLDeclaredType("INT");
      variable.Name = name;
      variable.Kind = TDebugVariableKind::In;
    }
    const TRoutineParse parse = FbDebug_ParseExecutionTree(root, c.Statement);
    EXPECT_EQ(parse.ErrorCount(), 0) << c.Statement;
    ASSERT_EQ(root.GetStatements().size(), 1U) << c.Statement;
    const TInterpretedDebugStatement* statement = root.GetStatements().front();
    ASSERT_EQ(statement->Text, c.Statement);
    const auto found = parse.References.find(statement);
    EXPECT_EQ(Marked(c.Statement, found == parse.References.end() ? std::vector<TVariableReference>()
                                                                  : found->second),
              c.Expected)
        << "parser";
    EXPECT_EQ(Marked(c.Statement, FindVariableReferences(root, c.Statement)), c.Expected)
        << "writer";
  }
}

}  // namespace
}  // namespace quelmo::test
