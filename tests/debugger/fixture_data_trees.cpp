// Trees of the fixtures on data statements and cursors, as the routine parser would build them.
#include <map>

#include "fixture_trees.h"
#include "tree_builder.h"

namespace quelmo::test {

namespace {

// Builds statement trees by hand, one function for each fixture name that DataFixtureTree knows.
// The order of builder calls is the order of statements, and the lambdas given to If, Block, Loop
// or Handler fill in the nested bodies. Several routines branch on `which` to hold many scenarios
// in one tree, and record what they saw in `trail`. Names used but not declared here, such as
// those two or the `n` of Transactions, have to come from the routine the tree is built for.
void SelectInto(TTreeBuilder& b) {
  // Starts at 7 so that a SELECT INTO without a row can be told from one that stores NULL.
  b.Declare("n", "INT", "7");
  b.Declare("s", "VARCHAR(3)", "'old'");
  b.Declare("small", "SMALLINT");
  b.Declare("handled", "INT", "0");
  b.Set("trail", "''");
  b.If(
      "which = 1",
      [&] {
        // No row is only a warning without a handler: the routine goes on, n keeps its 7 and trail
        // becomes 'n=7'.
        b.SelectInto("SELECT id FROM si WHERE id = 99", {"n"});
        b.Set("trail", "CONCAT('n=', IFNULL(n, 'null'))");
      },
      {{"which = 2",
        [&] {
          b.Block([&] {
            // The same query with a handler in place: n is still 7, but handled becomes 1.
            b.Handler("CONTINUE", {"NOT FOUND"}, [&] { b.Set("handled", "1"); });
            b.SelectInto("SELECT id FROM si WHERE id = 99", {"n"});
            b.Set("trail", "CONCAT('n=', IFNULL(n, 'null'), ' handled=', handled)");
          });
        }},
       {"which = 3",
        [&] {
          b.Block([&] {
            // 1172 is the server's error for a SELECT INTO that returns more than one row.
            b.Handler("CONTINUE", {"1172"}, [&] { b.Set("handled", "1"); });
            b.SelectInto("SELECT id FROM si ORDER BY id", {"n"});
            b.Set("trail", "CONCAT('n=', IFNULL(n, 'null'), ' handled=', handled)");
          });
        }},
       {"which = 4", [&] { b.SelectInto("SELECT id, name FROM si WHERE id = 1", {"n"}); }},
       {"which = 5",
        [&] {
          b.Block([&] {
            // 1406 is "data too long", raised in strict mode when the name does not fit the three
            // characters of s.
            b.Handler("CONTINUE", {"1406"}, [&] { b.Set("handled", "1"); });
            b.SelectInto("SELECT name FROM si WHERE id = 1", {"s"});
            b.Set("trail", "CONCAT('s=', IFNULL(s, 'null'), ' handled=', handled)");
          });
          // Repeated after the block has ended, where its handler no longer applies: the same
          // error now leaves the routine.
          b.SelectInto("SELECT name FROM si WHERE id = 1", {"s"});
        }},
       {"which = 6",
        [&] {
          b.SelectInto("SELECT amount, code FROM si WHERE id = 1", {"n", "small"});
          b.Set("trail", "CONCAT(n, ',', small, ',', ROW_COUNT(), ',', CAST('12' AS BINARY) + 0)");
        }}},
      [&] {
        b.SelectInto("SELECT id, name FROM si WHERE id = 2", {"@si_user", "s"});
        b.Set("trail", "CONCAT(@si_user, ',', s)");
      });
}

void Cursors(TTreeBuilder& b) {
  b.Declare("done", "INT", "0");
  b.Declare("v", "INT");
  b.Declare("w", "VARCHAR(10)");
  // The query reads `done` when the cursor is opened, while it is still 0. Setting it to 1 in the
  // handler later does not change the rows.
  b.Cursor("c", "SELECT id, name FROM cl WHERE id > done ORDER BY id");
  b.Set("trail", "''");
  b.If(
      "which = 1",
      [&] {
        b.Block([&] {
          b.Handler("CONTINUE", {"NOT FOUND"}, [&] { b.Set("done", "1"); });
          b.Open("c");
          // Changes the table between OPEN and the first FETCH, so trail shows whether the cursor
          // still delivers row 2 and whether it picks up row 4.
          b.Sql("DELETE FROM cl WHERE id = 2");
          b.Sql("INSERT INTO cl VALUES (4, 'd')");
          b.Label("read_loop");
          b.Loop([&] {
            b.Fetch("c", {"v", "w"});
            // Has to stand between FETCH and SET: the failed fetch leaves v and w as they were,
            // and the last row would be appended twice.
            b.If("done = 1", [&] { b.Leave("read_loop"); });
            b.Set("trail", "CONCAT(trail, v, w, ';')");
          });
          b.Close("c");
        });
      },
      {{"which = 2",
        [&] {
          b.Open("c");
          b.Set("trail", "'opened'");
          // Opening an open cursor is an error; trail already says 'opened', which shows how far
          // the run came.
          b.Open("c");
        }},
       {"which = 3", [&] { b.Close("c"); }},
       {"which = 4",
        [&] {
          b.Open("c");
          b.Close("c");
          // The cursor exists but is closed again, so the fetch fails.
          b.Fetch("c", {"v", "w"});
        }},
       {"which = 5",
        [&] {
          b.Open("c");
          // One target for two selected columns, which the server refuses.
          b.Fetch("c", {"v"});
        }},
       {"which = 6",
        [&] {
          b.Open("c");
          // Has neither a LEAVE nor a handler: the loop ends when a fetch finds no more rows and
          // that error leaves the routine.
          b.Loop([&] {
            b.Fetch("c", {"v", "w"});
            b.Set("trail", "CONCAT(trail, v, ';')");
          });
        }}},
      [&] {
        b.While("done < 3", [&] {
          b.Block([&] {
            // Declared inside the loop's block and not closed: the end of the block closes it, so
            // the next pass can open it again. The passes have done = 0, 1 and 2 and look for ids
            // 1, 2 and 3.
            b.Cursor("d", "SELECT id FROM cl WHERE id = done + 1");
            b.Open("d");
            b.Fetch("d", {"v"});
            b.Set("trail", "CONCAT(trail, v, ';')");
          });
          b.Set("done", "done + 1");
        });
      });
}

void RowCountKinds(TTreeBuilder& b) {
  b.Declare("v", "INT");
  b.Cursor("c", "SELECT id FROM rk");
  b.Sql("INSERT INTO rk VALUES (1), (2)");
  // Read directly after the statement it belongs to, since the next one replaces the count. Two
  // inserted rows give 'insert 2'.
  b.Set("trail", "CONCAT('insert ', ROW_COUNT())");
  b.Sql("UPDATE rk SET id = id + 10 WHERE id = 2");
  b.Set("trail", "CONCAT(trail, ';update ', ROW_COUNT())");
  b.Sql("SELECT id, id AS id FROM rk ORDER BY id");
  b.Set("trail", "CONCAT(trail, ';select ', ROW_COUNT())");
  b.SelectInto("SELECT id FROM rk WHERE id = 1", {"v"});
  b.Set("trail", "CONCAT(trail, ';into ', ROW_COUNT())");
  // Leaves a count of 3 behind, so the next reading shows whether OPEN changes it.
  b.Sql("INSERT INTO rk VALUES (3), (4), (5)");
  b.Open("c");
  b.Set("trail", "CONCAT(trail, ';open ', ROW_COUNT())");
  b.Fetch("c", {"v"});
  b.Set("trail", "CONCAT(trail, ';fetch ', ROW_COUNT())");
  b.Sql("DELETE FROM rk WHERE id = 1");
  b.Close("c");
  b.Set("trail", "CONCAT(trail, ';close ', ROW_COUNT())");
  b.Sql("SELECT v AS last_fetched, ROW_COUNT() AS after_delete");
}

void Transactions(TTreeBuilder& b) {
  // Removes the rows of an earlier run, so that the final count depends on this one.
  b.Sql("DELETE FROM tx");
  b.Sql("INSERT INTO tx VALUES (1)");
  b.If(
      "which = 1",
      [&] {
        b.Transaction("START TRANSACTION");
        b.Sql("INSERT INTO tx VALUES (2)");
        b.Transaction("COMMIT");
        b.Sql("INSERT INTO tx VALUES (3)");
        // Row 3 comes after the COMMIT, so its fate depends on autocommit: when on, it is already
        // committed and n is 3; when off, it is undone and n is 2.
        b.Transaction("ROLLBACK");
      },
      {{"which = 2",
        [&] {
          b.Transaction("START TRANSACTION");
          b.Sql("INSERT INTO tx VALUES (2)");
          // START TRANSACTION has committed row 1, so this undoes row 2 alone.
          b.Transaction("ROLLBACK");
          b.Sql("INSERT INTO tx VALUES (3)");
          b.Transaction("ROLLBACK");
        }}},
      [&] { b.Transaction("ROLLBACK"); });
  b.SelectInto("SELECT COUNT(*) FROM tx", {"n"});
}

void GetDiagnostics(TTreeBuilder& b) {
  b.Declare("n", "INT");
  b.Declare("rc", "INT");
  b.Declare("msg", "VARCHAR(200)");
  b.Declare("errno", "INT");
  b.Declare("state", "CHAR(5)");
  b.Handler("CONTINUE", {"SQLEXCEPTION"}, [&] {
    b.Block([&] {
      // GET DIAGNOSTICS leaves the diagnostics as they are, so the condition read next belongs to
      // the same error.
      b.GetDiagnostics(0, {{"n", "NUMBER"}});
      b.GetDiagnostics(
          1, {{"msg", "MESSAGE_TEXT"}, {"errno", "MYSQL_ERRNO"}, {"state", "RETURNED_SQLSTATE"}});
      b.Set("trail", "CONCAT(trail, 'n=', n, ' ', errno, ' ', state, ' ', msg, ';')");
    });
  });
  // The handler appends to trail, and CONCAT with NULL would stay NULL.
  b.Set("trail", "''");
  b.If(
      "which = 1", [&] { b.Sql("INSERT INTO gd VALUES (1)"); },
      {{"which = 2",
        [&] {
          b.Sql("UPDATE gd SET id = id + 10 WHERE id > 1");
          b.GetDiagnostics(0, {{"rc", "ROW_COUNT"}, {"@gd_n", "NUMBER"}});
          b.Set("trail", "CONCAT('rc=', rc, ' n=', @gd_n)");
          // The cast gives a warning and not an exception, so the handler stays out and the
          // condition is read directly below.
          b.SelectInto("SELECT CAST('1x' AS SIGNED)", {"n"});
          b.GetDiagnostics(1, {{"errno", "MYSQL_ERRNO"}, {"msg", "MESSAGE_TEXT"}});
          b.Set("trail", "CONCAT(trail, ';', errno, ' ', msg)");
        }}},
      [&] {
        // A known text first, so that trail shows whether asking for a second condition changed
        // msg.
        b.Set("msg", "'kept'");
        b.GetDiagnostics(2, {{"msg", "MESSAGE_TEXT"}});
        b.Set("trail", "msg");
      });
}

void CallProcedure(TTreeBuilder& b) {
  using enum TDebugVariableKind;
  b.Declare("x", "INT", "3");
  b.Declare("o", "VARCHAR(10)");
  b.Declare("short", "VARCHAR(3)");
  b.Declare("io", "INT", "3");
  b.Set("trail", "''");
  b.If(
      "which = 1",
      [&] {
        b.Sql("INSERT INTO cpt VALUES (1), (2)");
        // The IN argument may be an expression, here 3 + 4 = 7; OUT and INOUT need something that
        // can be assigned.
        b.Call("cp_callee", {"x + 4", "o", "io"}, {In, Out, InOut});
        b.Set("trail", "CONCAT(o, ',', io, ',', ROW_COUNT())");
      },
      {{"which = 2",
        [&] {
          // `short` holds three characters, so a longer OUT value has to be fitted or refused on
          // the way back.
          b.Call("cp_callee", {"x", "short", "io"}, {In, Out, InOut});
        }},
       {"which = 3",
        [&] {
          // The INOUT user variable needs its value before the call; the OUT one does not.
          b.Set("@cp_io", "5");
          b.Call("cp_callee", {"7", "@cp_out", "@cp_io"}, {In, Out, InOut});
          b.Set("trail", "CONCAT(@cp_out, ',', @cp_io)");
        }},
       {"which = 4",
        [&] {
          // A literal in the INOUT place cannot receive a value.
          b.Call("cp_callee", {"1", "o", "5"}, {In, Out, InOut});
        }},
       {"which = 5",
        [&] {
          // Two arguments for three parameters.
          b.Call("cp_callee", {"1", "o"}, {In, Out, InOut});
        }}},
      [&] { b.Call("cp_missing", {"1"}, {}); });
}

void FunctionWithoutReturn(TTreeBuilder& b) {
  b.Declare("v", "INT", "5");
  b.Handler("CONTINUE", {"SQLEXCEPTION"}, [&] { b.Set("v", "0"); });
  b.If("which = 1", [&] { b.Return("v * 2"); });
  // With which = 1 the function has returned 5 * 2 = 10. Otherwise it runs past this line to its
  // end without a RETURN, which the server treats as an error.
  b.Set("v", "v + 1");
}

void FoundRows(TTreeBuilder& b) {
  b.Declare("v", "INT");
  b.Sql("SELECT id FROM fr");
  // v has no default and is NULL, so the branch is taken; the condition is evaluated between the
  // SELECT and FOUND_ROWS() and must not disturb the count.
  b.If("v IS NULL", [&] { b.Set("after_select", "FOUND_ROWS()"); });
  b.SelectInto("SELECT id FROM fr WHERE id > 3 LIMIT 1", {"v"});
  b.Set("after_into", "FOUND_ROWS()");
}

void FailingFunction(TTreeBuilder& b) {
  // Written before the SIGNAL, so a failing call has a change whose fate can be checked; row 2 is
  // then not reached.
  b.Sql("INSERT INTO ff VALUES (1)");
  b.If("which = 1", [&] { b.Signal("SQLSTATE '45000'", {{"MESSAGE_TEXT", "'failed'"}}); });
  b.Sql("INSERT INTO ff VALUES (2)");
  b.Return("which");
}

}  // namespace

TTreeBuild DataFixtureTree(const std::string& name) {
  static const std::map<std::string, TTreeBuild> trees = {
      {"call_procedure", CallProcedure},
      {"cursors", Cursors},
      {"failing_function", FailingFunction},
      {"found_rows", FoundRows},
      {"function_without_return", FunctionWithoutReturn},
      {"get_diagnostics", GetDiagnostics},
      {"row_count_kinds", RowCountKinds},
      {"select_into", SelectInto},
      {"transactions", Transactions},
  };
  // An unknown name gives an empty TTreeBuild, which the caller has to test before calling it.
  const auto found = trees.find(name);
  return found == trees.end() ? TTreeBuild() : found->second;
}

}  // namespace quelmo::test
