/*
 * Builds the statement trees of routine fixtures in code, one function per fixture, by calling
 * TTreeBuilder in the order the statements stand in the routine. Nested bodies are passed as
 * callbacks that add their statements to the same builder. FixtureTree picks the function by name
 * and hands other names on to DataFixtureTree. Most trees write markers into a variable such as
 * trail or chosen, so the order of execution can be read from its final text. Variables like
 * which, trail and v are mostly used without a Declare here, so the routine around the tree has to
 * supply them.
 */
#include "fixture_trees.h"

#include <map>

#include "tree_builder.h"

namespace quelmo::test {

namespace {

// SET name = CONCAT(name, 'text;'), the trail the fixtures leave.
std::function<void()> Append(TTreeBuilder& b, const std::string& name, const std::string& text) {
  // The builder is captured by reference, so the function must not outlive it; name and text are
  // copied. Passed on uncalled, the function serves as a body; called at once with (), it adds the
  // SET at that point. The text is not escaped, so a quote in it would end the SQL literal.
  return [&b, name, text] { b.Set(name, "CONCAT(" + name + ", '" + text + "')"); };
}

// Handlers compete by how specific they are, not by their order: an error number beats an
// SQLSTATE, which beats SQLEXCEPTION. This relies on t rejecting the inserted values as
// duplicates, which is error 1062.
void HandlerChoice(TTreeBuilder& b) {
  b.Condition("dup", "1062");
  b.Set("chosen", "''");
  b.If(
      "which = 1",
      [&] {
        b.Block([&] {
          b.Handler("CONTINUE", {"SQLEXCEPTION"}, Append(b, "chosen", "exception;"));
          b.Handler("CONTINUE", {"1062"}, Append(b, "chosen", "1062;"));
          b.Sql("INSERT INTO t VALUES (1)");
          // A missing table is error 1146, so only the SQLEXCEPTION handler fits here.
          b.Sql("INSERT INTO missing_table VALUES (1)");
        });
      },
      {{"which = 2",
        [&] {
          b.Block([&] {
            b.Handler("CONTINUE", {"SQLEXCEPTION"}, Append(b, "chosen", "exception;"));
            // The condition name stands for 1062 and has to rank as that number does, above
            // SQLEXCEPTION.
            b.Handler("CONTINUE", {"dup"}, Append(b, "chosen", "dup;"));
            b.Sql("INSERT INTO t VALUES (1)");
          });
        }}},
      [&] {
        b.Block([&] {
          b.Handler("CONTINUE", {"1146"}, Append(b, "chosen", "1146;"));
          // 23000 is the SQLSTATE of 1062, so this handler wins over the general one, while 1146
          // does not match at all.
          b.Handler("CONTINUE", {"SQLSTATE '23000'"}, Append(b, "chosen", "23000;"));
          b.Handler("CONTINUE", {"SQLEXCEPTION"}, Append(b, "chosen", "exception;"));
          b.Sql("INSERT INTO t VALUES (1)");
          b.Sql("INSERT INTO t VALUES (2)");
        });
      });
}

// An error inside a handler's body is not offered to handlers of the same block, so the 1146
// sibling stays out and the outer handler takes it. Its CONTINUE resumes inside the failing body.
// If the insert into t is a duplicate, the trail is dup;outer;resumed;after;
void HandlerBodyError(TTreeBuilder& b) {
  b.Handler("CONTINUE", {"SQLEXCEPTION"}, Append(b, "trail", "outer;"));
  b.Set("trail", "''");
  b.Block([&] {
    b.Handler("CONTINUE", {"1146"}, Append(b, "trail", "sibling;"));
    b.Handler("CONTINUE", {"1062"}, [&] {
      b.Block([&] {
        Append(b, "trail", "dup;")();
        b.Sql("INSERT INTO missing_table VALUES (1)");
        Append(b, "trail", "resumed;")();
      });
    });
    b.Sql("INSERT INTO t VALUES (1)");
    Append(b, "trail", "after;")();
  });
}

void HandlerInLoop(TTreeBuilder& b) {
  b.Declare("i", "INT", "0");
  // The body reads i when the handler fires, not when it is declared, and CONTINUE returns to the
  // loop each time. The trail becomes h1;h2;h3;
  b.Handler("CONTINUE", {"SQLSTATE '45000'"},
            [&] { b.Set("trail", "CONCAT(trail, 'h', i, ';')"); });
  b.Set("trail", "''");
  b.While("i < 3", [&] {
    b.Set("i", "i + 1");
    b.Signal("SQLSTATE '45000'");
  });
}

void LabelledHandlerBody(TTreeBuilder& b) {
  b.Handler("EXIT", {"SQLEXCEPTION"}, [&] {
    b.Label("hb");
    b.Block([&] {
      Append(b, "trail", "body;")();
      // LEAVE ends only the labelled handler body. The EXIT handler then leaves the routine's
      // block, so neither marker after a jump is reached and the trail is start;body;
      b.Leave("hb");
      Append(b, "trail", "never;")();
    });
  });
  b.Set("trail", "'start;'");
  b.Signal("SQLSTATE '45000'");
  Append(b, "trail", "never2;")();
}

// The letter after each statement separates its warnings from the next one's: a warning; before b;
// belongs to the second insert.
void WarningsActivateHandlers(TTreeBuilder& b) {
  b.Declare("d", "DECIMAL(5,2)");
  b.Handler("CONTINUE", {"SQLWARNING"}, Append(b, "trail", "warning;"));
  b.Set("trail", "''");
  b.Sql("INSERT INTO w VALUES ('abc', 1)");
  Append(b, "trail", "a;")();
  b.Sql("INSERT INTO w VALUES ('x', '7x')");
  Append(b, "trail", "b;")();
  // 1.005 has one decimal more than DECIMAL(5,2) keeps, while the 2.5 below fits exactly.
  b.Set("d", "1.005");
  Append(b, "trail", "c;")();
  b.Set("d", "2.5");
  Append(b, "trail", "d;")();
}

void NotFoundConditions(TTreeBuilder& b) {
  b.Set("trail", "'start;'");
  // The first two branches have no handler in the tree, so whether end; appears shows what an
  // unhandled condition of each class does.
  b.If(
      "which = 1", [&] { b.Signal("SQLSTATE '02000'"); },
      {{"which = 2", [&] { b.Signal("SQLSTATE '01000'"); }}},
      [&] {
        b.Block([&] {
          b.Handler("CONTINUE", {"NOT FOUND"}, Append(b, "trail", "notfound;"));
          b.Handler("CONTINUE", {"SQLSTATE '02000'"}, Append(b, "trail", "02000;"));
          b.Handler("CONTINUE", {"SQLEXCEPTION"}, Append(b, "trail", "exception;"));
          // The exact SQLSTATE beats NOT FOUND here, but 02001 fits only the class, giving
          // 02000;notfound; for the pair. SQLEXCEPTION does not cover class 02.
          b.Signal("SQLSTATE '02000'");
          b.Signal("SQLSTATE '02001'");
        });
      });
  Append(b, "trail", "end;")();
}

// When a condition itself fails, CONTINUE goes on after the whole statement, not into a body or
// back to the condition. So no branch of the IF or CASE runs, and the WHILE body is skipped.
void LoopConditionError(TTreeBuilder& b) {
  b.Declare("i", "INT", "0");
  b.Handler("CONTINUE", {"SQLEXCEPTION"}, Append(b, "trail", "handler;"));
  b.Set("trail", "''");
  b.While("i < 3 AND (SELECT 1 FROM missing_table) IS NULL", [&] { b.Set("i", "i + 1"); });
  Append(b, "trail", "after-while;")();
  // REPEAT runs its body before the condition, so one pass; is left and i is 1 in after-repeat;1;
  b.Repeat(
      [&] {
        b.Set("i", "i + 1");
        Append(b, "trail", "pass;")();
      },
      "(SELECT 1 FROM missing_table)");
  b.Set("trail", "CONCAT(trail, 'after-repeat;', i, ';')");
  b.If("(SELECT 1 FROM missing_table)", Append(b, "trail", "then;"), {},
       Append(b, "trail", "else;"));
  Append(b, "trail", "after-if;")();
  b.Case("(SELECT 1 FROM missing_table)", {{"1", Append(b, "trail", "one;")}},
         Append(b, "trail", "other;"));
  Append(b, "trail", "after-case;")();
}

void ConditionTruth(TTreeBuilder& b) {
  b.Set("trail", "''");
  // Lower-case marks belong to values that count as true, capitals to those that do not. 0.5 holds
  // because it is not rounded to an integer first, '1abc' reads as 1, and 'abc' and '0.0' read as
  // 0.
  const char* const cases[][2] = {{"0.5", "a"}, {"' 2'", "b"},  {"'1abc'", "c"},
                                  {"-1", "d"},  {"'abc'", "E"}, {"'0.0'", "F"}};
  for (const auto& [condition, mark] : cases) b.If(condition, Append(b, "trail", mark));
  // NULL is not true, so the ELSEIF is tried and h is added.
  b.If("NULL", Append(b, "trail", "G"), {{"2", Append(b, "trail", "h")}});
}

void LoopConditionCalls(TTreeBuilder& b) {
  b.Set("@bumps", "0");
  b.Set("passes", "0");
  // The condition must be evaluated once per test, including the last. If bump_calls() adds one to
  // @bumps and returns it, the loop makes 2 passes with 3 calls. The REPEAT then makes 2 passes
  // with 2 calls, leaving passes at 22 and calls at 302.
  b.While("bump_calls() < 3", [&] { b.Set("passes", "passes + 1"); });
  b.Set("calls", "@bumps");
  b.Set("@bumps", "0");
  b.Repeat([&] { b.Set("passes", "passes + 10"); }, "bump_calls() >= 2");
  b.Set("calls", "calls * 100 + @bumps");
}

void SimpleCase(TTreeBuilder& b) {
  b.Set("@evaluated", "0");
  b.Set("trail", "''");
  // The selector is to be evaluated once, and the WHEN values in order only until one matches;
  // @evaluated is there to show the count.
  b.Case("count_value(v)",
         {{"1", [&] { b.Set("trail", "'one'"); }},
          {"count_value(2)", [&] { b.Set("trail", "'two'"); }},
          {"0 OR 1", [&] { b.Set("trail", "'zero-or-one'"); }}},
         [&] { b.Set("trail", "'else'"); });
  b.Set("evaluations", "@evaluated");
  // With v = 7 no WHEN matches and there is no ELSE, which the server answers with its
  // case-not-found error.
  b.If("v = 7", [&] { b.Case("v", {{"5", [&] { b.Set("trail", "'five'"); }}}); });
  // These WHENs are conditions, and the first true one wins: 5 gives only >4. The empty block as
  // ELSE lets v = 1 pass without an error.
  b.Case("", {{"v > 4", Append(b, "trail", ">4")}, {"v > 1", Append(b, "trail", ">1")}},
         [&] { b.Block(nullptr); });
}

void RowCountAndUserVariables(TTreeBuilder& b) {
  b.Declare("x", "INT");
  b.Sql("INSERT INTO r VALUES (1), (2), (3)");
  b.Set("x", "5");
  // The inserts affect 3 and 2 rows, so the two saved counts show what a SET of a local or a user
  // variable does to ROW_COUNT().
  b.Set("after_local", "ROW_COUNT()");
  b.Sql("INSERT INTO r VALUES (4), (5)");
  b.Set("@uv", "x * 2");
  b.Set("after_user", "ROW_COUNT()");
  b.Set("user_value", "@uv");
}

void ReturnType(TTreeBuilder& b) {
  b.Return("v");
}

void SignalItems(TTreeBuilder& b) {
  b.Declare("m", "VARCHAR(50)", "'boom'");
  b.Condition("my_err", "SQLSTATE '45001'");
  b.Set("chosen", "''");
  b.If(
      "which = 1",
      [&] {
        b.Block([&] {
          b.Handler("CONTINUE", {"SQLSTATE '45000'"}, Append(b, "chosen", "45000;"));
          b.Handler("CONTINUE", {"4001"}, Append(b, "chosen", "4001;"));
          // MYSQL_ERRNO gives the signal its own number, so the 4001 handler wins over the one for
          // its SQLSTATE.
          b.Signal("SQLSTATE '45000'", {{"MESSAGE_TEXT", "m"}, {"MYSQL_ERRNO", "4001"}});
        });
      },
      {{"which = 2",
        [&] {
          b.Block([&] {
            b.Handler("CONTINUE", {"SQLEXCEPTION"}, Append(b, "chosen", "exception;"));
            b.Handler("CONTINUE", {"my_err"}, Append(b, "chosen", "my_err;"));
            // Signalled by name or by its SQLSTATE, the condition reaches the same my_err handler,
            // ahead of SQLEXCEPTION.
            b.Signal("my_err");
            b.Signal("SQLSTATE '45001'");
          });
        }},
       {"which = 3",
        [&] {
          b.Signal("SQLSTATE '45000'", {{"MESSAGE_TEXT", "m"}, {"MYSQL_ERRNO", "4001"}});
        }}},
      [&] { b.Signal("my_err"); });
}

void Resignal(TTreeBuilder& b) {
  b.Handler("CONTINUE", {"SQLSTATE '45000'"}, Append(b, "trail", "outer45000;"));
  b.Set("trail", "''");
  b.If(
      "which = 1",
      [&] {
        b.Block([&] {
          b.Handler("CONTINUE", {"1062"}, [&] {
            b.Block([&] {
              Append(b, "trail", "inner;")();
              // The new condition is looked up outside this block, so the outer handler runs and
              // CONTINUE returns here: inner;outer45000;back;after;
              b.Resignal("SQLSTATE '45000'");
              Append(b, "trail", "back;")();
            });
          });
          b.Sql("INSERT INTO t VALUES (1)");
          Append(b, "trail", "after;")();
        });
      },
      {{"which = 2",
        [&] {
          b.Block([&] {
            b.Handler("CONTINUE", {"1062"}, [&] {
              // Only the message changes. The error stays 1062, which the outer 45000 handler does
              // not match, so it leaves the routine.
              b.Resignal("", {{"MESSAGE_TEXT", "'new text'"}});
            });
            b.Sql("INSERT INTO t VALUES (1)");
          });
        }}},
      [&] { b.Resignal(); });
}

void DeclareDefault(TTreeBuilder& b) {
  b.Declare("d", "INT", "p * 2");
  b.Declare("i", "INT", "0");
  b.Set("doubled", "d");
  b.Set("trail", "''");
  b.While("i < 2", [&] {
    b.Block([&] {
      // The default is evaluated on each entry to the block, giving 100;101;
      b.Declare("inner_value", "INT", "i + 100");
      b.Set("trail", "CONCAT(trail, inner_value, ';')");
    });
    b.Set("i", "i + 1");
  });
  b.Block([&] {
    // This d hides the outer one, with another type, until the block ends. With p = 4 the trail
    // ends in inner;8
    b.Declare("d", "VARCHAR(10)", "'inner'");
    b.Set("trail", "CONCAT(trail, d, ';')");
  });
  b.Set("trail", "CONCAT(trail, d)");
}

void DeclareDefaultConditions(TTreeBuilder& b) {
  b.Handler("CONTINUE", {"SQLEXCEPTION"}, Append(b, "trail", "error;"));
  b.Handler("CONTINUE", {"SQLWARNING"}, Append(b, "trail", "warning;"));
  b.Set("trail", "''");
  b.Block([&] {
    // After a failing default, CONTINUE must go on with the next declaration, so s and y still get
    // theirs.
    b.Declare("x", "INT", "(SELECT 1 FROM missing_table)");
    b.Declare("s", "VARCHAR(2)", "'abc'");
    b.Declare("y", "INT", "7");
    // A failing SET leaves the old value, so y stays 7.
    b.Set("y", "(SELECT 1 FROM missing_table)");
    b.Set("trail", "CONCAT(trail, s, ';', y, ';')");
  });
  Append(b, "trail", "end")();
}

void NestedLabels(TTreeBuilder& b) {
  b.Declare("i", "INT", "0");
  b.Declare("j", "INT");
  b.Set("trail", "''");
  b.Label("outer_loop");
  // Traced, the rounds leave 1.1;1.3; for i = 1, nothing for i = 2, and 3.1; for i = 3, where the
  // LEAVE at j = 3 comes before the append. The i > 3 test is only a stop if those jumps go wrong.
  b.Loop([&] {
    b.Set("i", "i + 1");
    b.If("i > 3", [&] { b.Leave("outer_loop"); });
    b.Set("j", "0");
    b.Label("inner_repeat");
    b.Repeat(
        [&] {
          b.Set("j", "j + 1");
          b.If("j = 2", [&] { b.Iterate("inner_repeat"); });
          b.If("i = 2", [&] { b.Iterate("outer_loop"); });
          b.If("i = 3 AND j = 3", [&] { b.Leave("outer_loop"); });
          b.Set("trail", "CONCAT(trail, i, '.', j, ';')");
        },
        "j >= 3");
  });
  b.Label("body_block");
  b.Block([&] {
    Append(b, "trail", "block;")();
    b.Leave("body_block");
    Append(b, "trail", "never;")();
  });
  Append(b, "trail", "end")();
}

void ExitHandlers(TTreeBuilder& b) {
  // The root is not opened through Block, so its label is set directly; the LEAVE for which = 3
  // needs it.
  b.Root().RoutineLabel = "routine_body";
  b.Handler("EXIT", {"SQLSTATE '45002'"}, Append(b, "trail", "outer-exit;"));
  b.Set("trail", "''");
  b.Sql("INSERT INTO t VALUES (1)");
  b.Block([&] {
    // Leaves only this block, so which = 1 gives inner-exit;end; while 45002 finds the outer
    // handler and ends the routine without the last insert.
    b.Handler("EXIT", {"SQLSTATE '45001'"}, Append(b, "trail", "inner-exit;"));
    b.Sql("INSERT INTO t VALUES (2)");
    b.If("which = 1", [&] { b.Signal("SQLSTATE '45001'"); });
    b.If("which = 2", [&] { b.Signal("SQLSTATE '45002'"); });
    b.If("which = 3", [&] { b.Leave("routine_body"); });
    b.If("which = 4", [&] { b.Sql("INSERT INTO t VALUES (1)"); });
    Append(b, "trail", "inner-end;")();
  });
  b.Sql("INSERT INTO t VALUES (3)");
  Append(b, "trail", "end;")();
}

void SessionSettings(TTreeBuilder& b) {
  b.Sql("INSERT INTO s VALUES ('abcdef')");
  // Both parts depend on settings: || joins texts only under PIPES_AS_CONCAT and is a logical OR
  // otherwise, and 'a' = 'A' follows the collation.
  b.Set("r", "CONCAT('a' || 'b', '/', 'a' = 'A')");
}

void StrictAssignments(TTreeBuilder& b) {
  b.Declare("x", "INT", "5");
  b.Handler("CONTINUE", {"SQLWARNING"}, Append(b, "trail", "warning;"));
  b.Handler("CONTINUE", {"SQLEXCEPTION"}, Append(b, "trail", "exception;"));
  b.Set("trail", "''");
  b.If(
      "which = 1", [&] { b.Set("x", "'abc' + 1"); },
      {{"which = 2", [&] { b.Set("x", "1 / 0"); }},
       {"which = 3", [&] { b.If("'1abc'", Append(b, "trail", "then;")); }},
       {"which = 4", [&] { b.While("x < '9x'", [&] { b.Set("x", "x + 1"); }); }}},
      [&] { b.Set("@u", "'abc' + 1"); });
  // x tells whether the assignment took effect: 5 if it was refused, null if 1 / 0 was stored as
  // NULL.
  b.Set("trail", "CONCAT(trail, IFNULL(x, 'null'), ';end')");
}

void EvaluatedTypes(TTreeBuilder& b) {
  // Three values of different types: a binary string, an exact decimal and a double.
  b.Set("a", "UNHEX('41')");
  b.Set("b", "2.5");
  b.Set("c", "2.5e0");
}

}  // namespace

TTreeBuild FixtureTree(const std::string& name) {
  static const std::map<std::string, TTreeBuild> trees = {
      {"condition_truth", ConditionTruth},
      {"declare_default", DeclareDefault},
      {"declare_default_conditions", DeclareDefaultConditions},
      {"evaluated_types", EvaluatedTypes},
      {"exit_handlers", ExitHandlers},
      {"handler_body_error", HandlerBodyError},
      {"handler_choice", HandlerChoice},
      {"handler_in_loop", HandlerInLoop},
      {"labelled_handler_body", LabelledHandlerBody},
      {"loop_condition_calls", LoopConditionCalls},
      {"loop_condition_error", LoopConditionError},
      {"nested_labels", NestedLabels},
      {"not_found_conditions", NotFoundConditions},
      {"resignal", Resignal},
      {"return_type", ReturnType},
      {"row_count_and_user_variables", RowCountAndUserVariables},
      {"session_settings", SessionSettings},
      {"signal_items", SignalItems},
      {"simple_case", SimpleCase},
      {"strict_assignments", StrictAssignments},
      {"warnings_activate_handlers", WarningsActivateHandlers},
  };
  const auto found = trees.find(name);
  // The map is searched first, so a name present in both places would take the tree from here.
  return found == trees.end() ? DataFixtureTree(name) : found->second;
}

}  // namespace quelmo::test
