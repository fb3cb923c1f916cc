// Routines, triggers, user-defined functions and events being edited: validation, copies (a
// clone is edited without touching its source, and assigning it back brings the edit over) and
// the DDL lists each option gives.

#include "schema/mysql/mysql_routine.h"

#include <gtest/gtest.h>

#include <functional>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

#include "foundation/assertion.h"
#include "schema/mysql/mysql_event.h"
#include "schema/mysql/mysql_schema.h"
#include "schema/mysql/mysql_trigger.h"
#include "schema/mysql/mysql_udf.h"
#include "schema/schema_exceptions.h"

namespace quelmo {
namespace {

// Keeps only the messages of severity 2, in the order validation gave them, so that messages of
// other severities do not disturb the comparisons.
std::vector<std::string> Errors(const TXNR_ValidationMessages& messages) {
  std::vector<std::string> texts;
  for (const auto& message : messages) {
    if (message.severity == 2) texts.push_back(message.text);
  }
  return texts;
}

// Fills the parameter completely before handing it over. The move gives ownership to the routine,
// so callers fetch the pointer back from the routine when they need it. Length is a text, which
// lets a test pass an invalid one such as "1x".
void AddParameter(TMySQLRoutine& routine, const char* name, TXNR_ParameterMode mode,
                  TXNR_Datatype datatype, const char* length) {
  auto parameter = routine.CreateParameter(mode);
  parameter->SetName(name);
  parameter->SetDatatype(datatype);
  parameter->SetLength(length);
  routine.AddParameter(std::move(parameter));
}

TEST(MySQLRoutineTest, ValidationNamesTheBodyAndEachBadParameter) {
  TMySQLStoredProcedure procedure;
  procedure.MarkNew();
  procedure.SetName("p");
  // Two lines holding nothing but blanks count as no source.
  procedure.SetSource({"  ", ""});
  AddParameter(procedure, "ok", TXNR_ParameterMode::In, TXNR_Datatype::VarChar, "10");
  AddParameter(procedure, "untyped", TXNR_ParameterMode::Out, TXNR_Datatype::Unknown, "");
  AddParameter(procedure, "nolength", TXNR_ParameterMode::In, TXNR_Datatype::Char, "");
  AddParameter(procedure, "badlength", TXNR_ParameterMode::InOut, TXNR_Datatype::VarChar, "1x");
  AddParameter(procedure, "number", TXNR_ParameterMode::In, TXNR_Datatype::Integer, "");
  // The body's message comes first, then the parameters in list order. VarChar and Char need a
  // numeric length, so an empty one and "1x" are both refused, while Integer passes without any.
  EXPECT_EQ(Errors(procedure.Validate()),
            (std::vector<std::string>{"Procedure has no source code.",
                                      "Parameter \"untyped\" has no datatype specified.",
                                      "Parameter \"nolength\" has no (valid) length specified.",
                                      "Parameter \"badlength\" has no (valid) length specified."}));

  TMySQLStoredFunction function;
  function.MarkNew();
  function.SetName("f");
  function.SetSource({"RETURN 1"});
  // A result with an unknown datatype is reported twice, once as a parameter and once as the
  // function's missing result type.
  AddParameter(function, "RETURN_VALUE", TXNR_ParameterMode::Result, TXNR_Datatype::Unknown, "");
  EXPECT_EQ(Errors(function.Validate()),
            (std::vector<std::string>{"Parameter \"RETURN_VALUE\" has no datatype specified.",
                                      "Function has no result datatype."}));
}

// Clones an object and returns the copy under its concrete type, so that tests can call methods
// the base interface does not have. The caller owns the copy.
template <class T>
std::unique_ptr<T, TXNR_ObjectDeleter> CloneOf(T& object) {
  TXNR_Owned<IXNR_BaseInterface> copy = object.Clone();
  auto* typed = dynamic_cast<T*>(copy.get());
  EXPECT_NE(typed, nullptr);
  // Gives up the first owner's claim without destroying the object, since the returned pointer
  // takes it over; two owners would free it twice.
  copy.release();
  return std::unique_ptr<T, TXNR_ObjectDeleter>(typed);
}

// Keeps the order of the list, because a drop has to come before the statement that creates the
// object again.
std::vector<std::string> Captions(const TDDLList& list) {
  std::vector<std::string> captions;
  for (const TDDLItem& item : list.Items()) captions.push_back(item.caption);
  return captions;
}

TEST(MySQLRoutineTest, ARoutineCloneOwnsItsParametersAndAssignBringsThemBack) {
  TMySQLStoredProcedure procedure;
  procedure.MarkNew();
  procedure.SetName("p");
  procedure.SetSource({"SELECT x;"});
  procedure.SetDeterministic(true);
  procedure.SetSQLSecurity(TXNR_SQLSecurity::Invoker);
  procedure.SetRunSettings({"ANSI_QUOTES", "utf8mb4", "utf8mb4_bin", "latin1_swedish_ci"});
  AddParameter(procedure, "x", TXNR_ParameterMode::In, TXNR_Datatype::Integer, "");
  AddParameter(procedure, "y", TXNR_ParameterMode::Out, TXNR_Datatype::VarChar, "10");

  auto clone = CloneOf(procedure);
  EXPECT_TRUE(clone->IsClone());
  EXPECT_EQ(clone->GetSourceText(), "SELECT x;");
  EXPECT_TRUE(clone->GetDeterministic());
  EXPECT_EQ(clone->GetSQLSecurity(), TXNR_SQLSecurity::Invoker);
  EXPECT_EQ(clone->GetSqlMode(), "ANSI_QUOTES");
  ASSERT_EQ(clone->GetParameterCount(), 2);
  for (int i = 0; i < 2; ++i) {
    // Equal names on different objects show a deep copy. Each copied parameter must also point to
    // the clone as its routine, or an edit to it would mark the source modified.
    EXPECT_NE(clone->GetParameter(i), procedure.GetParameter(i));
    EXPECT_EQ(clone->GetParameter(i)->GetName(), procedure.GetParameter(i)->GetName());
    EXPECT_EQ(clone->GetParameter(i)->GetRoutine(), clone.get());
  }
  EXPECT_EQ(clone->GetParameter(1)->GetLength(), "10");
  EXPECT_EQ(clone->GetParameter(1)->GetMode(), TXNR_ParameterMode::Out);

  // Changes the clone in three ways: a parameter's value, the list itself and the body. The source
  // is then checked for each of them.
  clone->GetParameter(1)->SetLength("20");
  clone->RemoveParameter(clone->GetParameter(0));
  clone->SetSource({"SELECT 2;"});
  EXPECT_EQ(procedure.GetParameterCount(), 2);
  EXPECT_EQ(procedure.GetParameter(1)->GetLength(), "10");
  EXPECT_EQ(procedure.GetSourceText(), "SELECT x;");

  // Taken before the assignment, which drops x from the live list because the clone no longer has
  // it. The same pointer is then looked up among the removed parameters.
  IXNR_RoutineParameter* held = procedure.GetParameter(0);
  procedure.Assign(clone.get());
  EXPECT_EQ(procedure.GetSourceText(), "SELECT 2;");
  ASSERT_EQ(procedure.GetParameterCount(), 1);
  EXPECT_EQ(procedure.GetParameter(0)->GetLength(), "20");
  // The assigned parameter must belong to this procedure and not to the clone it was copied from.
  EXPECT_EQ(procedure.GetParameter(0)->GetRoutine(), &procedure);
  // A parameter someone still holds stays alive among the removed ones.
  EXPECT_GE(procedure.RemovedParameters().IndexOf(held), 0);
  EXPECT_EQ(held->GetName(), "x");
}

// MySQL routines are written in SQL, whatever a caller sets.
TEST(MySQLRoutineTest, AProcedureAnswersItsLanguage) {
  TMySQLStoredProcedure procedure;
  procedure.MarkNew();
  IMySQLStoredProcedure& mysql = procedure;
  mysql.SetLanguage("JAVASCRIPT");
  EXPECT_EQ(mysql.GetLanguage(), "SQL");
  EXPECT_FALSE(procedure.IsModified());
}

TEST(MySQLRoutineTest, AFunctionCloneKeepsItsResult) {
  TMySQLStoredFunction function;
  function.MarkNew();
  function.SetName("f");
  function.SetSource({"RETURN a"});
  AddParameter(function, "a", TXNR_ParameterMode::In, TXNR_Datatype::Integer, "");
  // A function has a result parameter before one is added. Adding another with mode Result
  // replaces it, and the earlier one moves to the removed parameters instead of joining the
  // arguments.
  IXNR_RoutineParameter* first_result = function.GetReturnParameter();
  ASSERT_NE(first_result, nullptr);
  AddParameter(function, "RETURN_VALUE", TXNR_ParameterMode::Result, TXNR_Datatype::BigInt, "");
  EXPECT_NE(function.GetReturnParameter(), first_result);
  EXPECT_GE(function.RemovedParameters().IndexOf(first_result), 0);

  auto clone = CloneOf(function);
  ASSERT_NE(clone->GetReturnParameter(), nullptr);
  EXPECT_NE(clone->GetReturnParameter(), function.GetReturnParameter());
  EXPECT_EQ(clone->GetReturnParameter()->GetDatatype(), TXNR_Datatype::BigInt);
  // Only "a" is counted; the result is reached through GetReturnParameter or by searching with
  // mode Result.
  EXPECT_EQ(clone->GetParameterCount(), 1);
  EXPECT_EQ(clone->FindParameter("RETURN_VALUE", TXNR_ParameterMode::Result),
            clone->GetReturnParameter());
  EXPECT_EQ(clone->FindParameter("a", TXNR_ParameterMode::In), clone->GetParameter(0));
  // Moving a parameter that does not exist is a caller's error and raises an assertion instead of
  // being ignored.
  EXPECT_THROW(clone->MoveParameter("nothing", kMoveParameterUp), EAssertionFailed);
}

TEST(MySQLRoutineTest, ProcedureParametersAreFoundByDirection) {
  TMySQLStoredProcedure procedure;
  procedure.MarkNew();
  AddParameter(procedure, "o", TXNR_ParameterMode::Out, TXNR_Datatype::Integer, "");
  AddParameter(procedure, "io", TXNR_ParameterMode::InOut, TXNR_Datatype::Integer, "");
  AddParameter(procedure, "i", TXNR_ParameterMode::In, TXNR_Datatype::Integer, "");
  // An InOut parameter is found when In or Out is asked for, and asking for InOut also finds a
  // plain In or Out one. In and Out do not stand for each other: "o" is not found as In, nor "i"
  // as Out. Names are compared with case, so "I" finds nothing.
  const struct {
    const char* name;
    TXNR_ParameterMode mode;
    const char* found;
  } cases[] = {
      {"io", TXNR_ParameterMode::In, "io"},    {"io", TXNR_ParameterMode::Out, "io"},
      {"o", TXNR_ParameterMode::InOut, "o"},   {"o", TXNR_ParameterMode::In, nullptr},
      {"i", TXNR_ParameterMode::Out, nullptr}, {"i", TXNR_ParameterMode::InOut, "i"},
      {"I", TXNR_ParameterMode::In, nullptr},
  };
  for (const auto& c : cases) {
    IXNR_RoutineParameter* found = procedure.FindParameter(c.name, c.mode);
    // A missing parameter is turned into a text, so that a null result can be compared and printed
    // like a name.
    EXPECT_EQ(found == nullptr ? "<none>" : found->GetName(),
              c.found == nullptr ? "<none>" : c.found)
        << c.name << " " << static_cast<int>(c.mode);
  }
  // Moving up swaps with the neighbour before it: o, io, i becomes o, i, io. The inputs follow the
  // same order, so the first of them changes from io to i.
  procedure.MoveParameter(procedure.GetParameter(2), kMoveParameterUp);
  EXPECT_EQ(procedure.GetParameter(1)->GetName(), "i");
  EXPECT_EQ(procedure.GetInputParameter(0)->GetName(), "i");
}

TEST(MySQLRoutineTest, TriggerUDFAndEventClonesAreIndependent) {
  TMySQLTrigger trigger;
  trigger.MarkNew();
  trigger.SetName("t");
  trigger.SetRelationName("orders");
  trigger.SetTiming(kTriggerAfter);
  trigger.SetEvent(kTriggerDelete);
  trigger.SetActionOrder(2);
  trigger.SetSource("SET @a = OLD.x");
  auto trigger_clone = CloneOf(trigger);
  EXPECT_EQ(trigger_clone->GetRelationName(), "orders");
  // The description is put together from the timing and the event, so it shows that both were
  // copied.
  EXPECT_EQ(trigger_clone->GetDescription(), "After Delete");
  EXPECT_EQ(trigger_clone->GetActionOrder(), 2);
  trigger_clone->SetSource("SET @b = 1");
  trigger_clone->SetTiming(kTriggerBefore);
  EXPECT_EQ(trigger.GetSource(), "SET @a = OLD.x");
  EXPECT_EQ(trigger.GetTiming(), kTriggerAfter);
  trigger.Assign(trigger_clone.get());
  EXPECT_EQ(trigger.GetSource(), "SET @b = 1");
  // Only the clone's timing was changed, so the assignment brings over Before while Delete stays
  // as it was.
  EXPECT_EQ(trigger.GetDescription(), "Before Delete");

  TMySQLUDF udf;
  udf.MarkNew();
  udf.SetName("myavg");
  udf.SetLibrary("my.so");
  udf.SetKind(2);
  udf.SetReturnType(TXNR_Datatype::DoublePrecision);
  auto udf_clone = CloneOf(udf);
  // The display text spells DoublePrecision as REAL.
  EXPECT_EQ(udf_clone->GetDisplayText(true), "myavg REAL");
  udf_clone->SetLibrary("other.so");
  EXPECT_EQ(udf.GetLibrary(), "my.so");
  udf.Assign(udf_clone.get());
  EXPECT_EQ(udf.GetLibrary(), "other.so");
  // The kind was not edited in the clone, so it must survive the trip there and back.
  EXPECT_EQ(udf.GetKind(), 2);

  TMySQLEvent event;
  event.MarkNew();
  event.SetName("e");
  event.SetEventType(TMySQLEventType::Recurring);
  event.SetIntervalValue("5");
  event.SetIntervalUnit(TMySQLIntervalUnit::Day);
  event.SetStarts(TextToDateTime("2009-05-31 00:00:00"));
  event.SetDisabledOnSlave(true);
  event.SetEnabled(false);
  event.SetComment("c");
  event.SetDefinition("SELECT 1");
  auto event_clone = CloneOf(event);
  // With no end set, the text stops after the start. Once the clone's end has been assigned back,
  // the same text gains " to 2010-01-01 00:00:00".
  EXPECT_EQ(event_clone->GetDescription(), "every 5 Day from 2009-05-31 00:00:00");
  EXPECT_EQ(event_clone->GetDefinition(), "SELECT 1");
  EXPECT_TRUE(event_clone->GetDisabledOnSlave());
  event_clone->SetDefinition("SELECT 2");
  event_clone->SetEnds(TextToDateTime("2010-01-01 00:00:00"));
  EXPECT_EQ(event.GetDefinition(), "SELECT 1");
  // The end is an optional value, and the source must still have none after the clone was given
  // one.
  EXPECT_FALSE(event.GetEnds().has_value());
  event.Assign(event_clone.get());
  EXPECT_EQ(event.GetDefinition(), "SELECT 2");
  EXPECT_EQ(event.GetDescription(), "every 5 Day from 2009-05-31 00:00:00 to 2010-01-01 00:00:00");
}

TEST(MySQLRoutineTest, EventValidationNamesWhatIsMissing) {
  // A recurring event needs an interval and a unit, each with its own message, and a one-time
  // event needs a date instead. A blank interval or definition counts as missing, and the messages
  // follow a fixed order that the comparison relies on.
  const struct {
    TMySQLEventType type;
    const char* interval;
    TMySQLIntervalUnit unit;
    bool at;
    const char* definition;
    std::vector<std::string> errors;
  } cases[] = {
      {TMySQLEventType::Recurring,
       " ",
       TMySQLIntervalUnit::None,
       false,
       " ",
       {"No interval period set.", "No interval unit set.", "There's nothing to execute."}},
      {TMySQLEventType::Recurring, "5", TMySQLIntervalUnit::Week, false, "DO 1", {}},
      {TMySQLEventType::OneTime,
       "",
       TMySQLIntervalUnit::None,
       false,
       "DO 1",
       {"No execution date/time set."}},
      {TMySQLEventType::OneTime, "", TMySQLIntervalUnit::None, true, "DO 1", {}},
  };
  for (const auto& c : cases) {
    TMySQLEvent event;
    event.MarkNew();
    event.SetName("e");
    event.SetEventType(c.type);
    event.SetIntervalValue(c.interval);
    event.SetIntervalUnit(c.unit);
    // When the flag is false the execution time is left unset, which is the state the third case
    // reports.
    if (c.at) event.SetExecuteAt(TextToDateTime("2035-01-01 00:00:00"));
    event.SetDefinition(c.definition);
    EXPECT_EQ(Errors(event.Validate()), c.errors) << c.interval;
  }
}

// The text the tree shows after a routine's name: inputs, then what comes back.
TEST(MySQLRoutineTest, TheHeaderListsInputsThenWhatComesBack) {
  TMySQLSchema schema;  // the MySQL type names
  TMySQLStoredProcedure none, both, outputs;
  TMySQLStoredFunction function, no_arguments;
  // The list's type is spelled out because the addresses are of different classes, and the loop
  // could not deduce a common pointer type from the braces.
  for (TMySQLRoutine* routine : std::initializer_list<TMySQLRoutine*>{
           &none, &both, &outputs, &function, &no_arguments}) {
    routine->SetSchema(&schema);
    routine->MarkNew();
    // Names are one character long on purpose: the check without the name cuts exactly one
    // character from the expected header.
    routine->SetName(routine->GetObjectType() == TXNR_ObjectType::Function ? "f" : "p");
  }
  AddParameter(both, "a", TXNR_ParameterMode::In, TXNR_Datatype::Integer, "");
  AddParameter(both, "b", TXNR_ParameterMode::Out, TXNR_Datatype::VarChar, "20");
  // An InOut parameter is listed twice in the header, among the inputs and again among what is
  // returned.
  AddParameter(both, "c", TXNR_ParameterMode::InOut, TXNR_Datatype::Text, "");
  AddParameter(outputs, "b", TXNR_ParameterMode::Out, TXNR_Datatype::VarChar, "20");
  AddParameter(function, "x", TXNR_ParameterMode::In, TXNR_Datatype::Integer, "");
  AddParameter(function, "y", TXNR_ParameterMode::In, TXNR_Datatype::Text, "");
  // The result's own name does not appear in the header, only its type: "returns VarChar(10)".
  AddParameter(function, "RETURN_VALUE", TXNR_ParameterMode::Result, TXNR_Datatype::VarChar, "10");
  AddParameter(no_arguments, "RETURN_VALUE", TXNR_ParameterMode::Result, TXNR_Datatype::Integer,
               "");
  const struct {
    IXNR_BaseInterface* routine;
    const char* header;  // with the name; without it the same text after the name
  } cases[] = {
      {&none, "p"},
      {&both, "p (a Integer, c Text) returns (b VarChar(20), c Text)"},
      {&outputs, "p returns (b VarChar(20))"},
      {&function, "f (x Integer, y Text) returns VarChar(10)"},
      {&no_arguments, "f returns Integer"},
  };
  for (const auto& c : cases) {
    // The table holds pointers to a common base, so the concrete class is found by a cast before
    // its GetHeader is called.
    const auto header = [&](bool with_name) {
      if (auto* procedure = dynamic_cast<TMySQLStoredProcedure*>(c.routine))
        return procedure->GetHeader(with_name);
      return dynamic_cast<TMySQLStoredFunction*>(c.routine)->GetHeader(with_name);
    };
    EXPECT_EQ(header(true), c.header);
    // Without the name the separating blank remains: "f returns Integer" becomes " returns
    // Integer", and a procedure without parameters gives an empty text.
    EXPECT_EQ(header(false), std::string(c.header).substr(1));
  }
}

// Setters store a changed value and mark the routine modified (a parameter marks its routine
// too); the same value, or the same text trimmed, leaves it clean.
TEST(MySQLRoutineTest, EditsOfARoutineAndItsParametersMarkItModified) {
  TMySQLStoredProcedure procedure;
  // Values set between BeginLoad and EndLoad count as what the server holds: they leave the
  // routine clean, and the comment keeps its outer blanks, which a later edit would trim.
  procedure.BeginLoad();
  procedure.SetName("p");
  procedure.SetSource({"SELECT 1"});
  procedure.SetComment(" kept as loaded ");
  AddParameter(procedure, "a", TXNR_ParameterMode::In, TXNR_Datatype::VarChar, "10");
  procedure.EndLoad();
  EXPECT_EQ(procedure.GetComment(), " kept as loaded ");
  IXNR_RoutineParameter* a = procedure.GetParameter(0);
  // The parameter has a modified state of its own, so its load is ended separately before the
  // first row.
  a->EndLoad();
  using TEdit = std::function<void()>;
  // The rows depend on their order, as each starts from the values the earlier ones left. The
  // trimmed comment is unchanged only because the row before stored "new comment", and the removal
  // takes out the "b" just added. The first row also shows that ContainsSQL is the data access a
  // routine starts with.
  const struct {
    const char* what;
    TEdit edit;
    bool modifies;         // the routine
    bool parameter_too;    // and the parameter a
  } cases[] = {
      {"same data access", [&] { procedure.SetSQLDataAccess(TXNR_SQLDataAccess::ContainsSQL); },
       false, false},
      {"data access", [&] { procedure.SetSQLDataAccess(TXNR_SQLDataAccess::NoSQL); }, true, false},
      {"security", [&] { procedure.SetSQLSecurity(TXNR_SQLSecurity::Invoker); }, true, false},
      {"deterministic", [&] { procedure.SetDeterministic(true); }, true, false},
      {"comment", [&] { procedure.SetComment("\t new comment \r\n"); }, true, false},
      {"same comment trimmed", [&] { procedure.SetComment(" new comment "); }, false, false},
      {"same source trimmed", [&] { procedure.SetSource({"", "SELECT 1  "}); }, false, false},
      {"source", [&] { procedure.SetSource({"SELECT 2"}); }, true, false},
      {"parameter added",
       [&] { AddParameter(procedure, "b", TXNR_ParameterMode::Out, TXNR_Datatype::Integer, ""); },
       true, false},
      {"parameter removed", [&] { procedure.RemoveParameter(procedure.GetParameter(1)); }, true,
       false},
      {"same datatype", [&] { a->SetDatatype(TXNR_Datatype::VarChar); }, false, false},
      {"datatype", [&] { a->SetDatatype(TXNR_Datatype::Char); }, true, true},
      {"datatype name", [&] { a->SetDatatypeName("char(10)"); }, true, true},
      {"mode", [&] { a->SetMode(TXNR_ParameterMode::InOut); }, true, true},
      {"length", [&] { a->SetLength("20"); }, true, true},
      {"scale", [&] { a->SetScale("2"); }, true, true},
      {"default", [&] { a->SetDefaultText("'x'"); }, true, true},
      {"reserved text 3", [&] { a->SetReservedParamText3("r"); }, true, true},
      {"reserved text 1", [&] { a->SetReservedParamText1("r"); }, false, false},
      {"no object type", [&] { a->SetObjectTypeName(""); }, false, false},
  };
  for (const auto& c : cases) {
    c.edit();
    EXPECT_EQ(procedure.IsModified(), c.modifies) << c.what;
    EXPECT_EQ(a->IsModified(), c.parameter_too) << c.what;
    // An empty load clears the modified state but keeps the values, so each row is judged by its
    // own edit alone. Routine and parameter are both reset, since editing the parameter marks
    // both.
    procedure.BeginLoad();
    procedure.EndLoad();
    a->BeginLoad();
    a->EndLoad();
  }
  EXPECT_EQ(procedure.GetComment(), "new comment");
  // The exception is caught by hand because its text is checked as well as its type. An empty
  // object type name was accepted in the table above, as it changes nothing.
  try {
    a->SetObjectTypeName("address_type");
    ADD_FAILURE() << "an object type was taken";
  } catch (const EAttributeCannotBeModified& error) {
    EXPECT_NE(std::string(error.what()).find("MySQL doesn't support object types."),
              std::string::npos)
        << error.what();
  }
  EXPECT_EQ(a->GetObjectTypeName(), "");
}

TEST(MySQLRoutineTest, ANewTriggerFiresAfterOnNoOperationYet) {
  TMySQLTrigger trigger;
  trigger.MarkNew();
  trigger.SetName("t");
  trigger.SetSource("SET @a = 1");
  // A trigger starts with After as its timing, but its event is 0, meaning that none is chosen
  // yet; validation reports this until one is set.
  EXPECT_EQ(trigger.GetTiming(), kTriggerAfter);
  EXPECT_EQ(trigger.GetEvent(), 0);
  EXPECT_EQ(Errors(trigger.Validate()),
            (std::vector<std::string>{"No trigger operation selected."}));
}

TEST(MySQLRoutineTest, EditsOfATriggerOrAFunctionLibraryMarkItModified) {
  TMySQLTrigger trigger;
  trigger.BeginLoad();
  trigger.SetName("t");
  trigger.SetRelationName("orders");
  trigger.SetTiming(kTriggerBefore);
  trigger.SetEvent(kTriggerInsert);
  trigger.SetSource("SET @a = 1");
  trigger.EndLoad();
  TMySQLUDF udf;
  udf.BeginLoad();
  udf.SetName("u");
  udf.SetLibrary("u.so");
  udf.EndLoad();
  // Each setter is tried with a new value, and several with the stored one too, which must not
  // count as an edit.
  const struct {
    const char* what;
    std::function<void()> edit;
    bool modifies;
  } cases[] = {
      {"same timing", [&] { trigger.SetTiming(kTriggerBefore); }, false},
      {"timing", [&] { trigger.SetTiming(kTriggerAfter); }, true},
      {"same event", [&] { trigger.SetEvent(kTriggerInsert); }, false},
      {"event", [&] { trigger.SetEvent(kTriggerDelete); }, true},
      {"table name", [&] { trigger.SetRelationName("customers"); }, true},
      {"same source", [&] { trigger.SetSource("SET @a = 1"); }, false},
      {"source", [&] { trigger.SetSource("SET @a = 2"); }, true},
      {"same library", [&] { udf.SetLibrary("u.so"); }, false},
      {"library", [&] { udf.SetLibrary("v.so"); }, true},
      {"return type", [&] { udf.SetReturnType(TXNR_Datatype::Integer); }, true},
      {"kind", [&] { udf.SetKind(2); }, true},
  };
  for (const auto& c : cases) {
    c.edit();
    // One table serves both objects, so either may be the one that was modified. Resetting both
    // after each row keeps an earlier edit to one from hiding a missing mark on the other.
    EXPECT_EQ(trigger.IsModified() || udf.IsModified(), c.modifies) << c.what;
    for (TStatedInterfaceObject* object : {static_cast<TStatedInterfaceObject*>(&trigger),
                                           static_cast<TStatedInterfaceObject*>(&udf)}) {
      object->BeginLoad();
      object->EndLoad();
    }
  }
}

TEST(MySQLRoutineTest, DDLListsFollowTheOptions) {
  TMySQLStoredProcedure procedure;
  procedure.MarkNew();
  procedure.SetName("p q");
  procedure.SetSource({"SELECT x"});
  AddParameter(procedure, "x 1", TXNR_ParameterMode::In, TXNR_Datatype::Integer, "");
  AddParameter(procedure, "y 2", TXNR_ParameterMode::Out, TXNR_Datatype::VarChar, "10");
  // The drop's caption tells which option asked for it: "Drop Stored Procedure" comes from
  // kDDLDropFirst, "Drop Procedure" from kDDLModified. The create-only and drop-only options then
  // narrow the list to one side, even when kDDLModified would give both.
  const struct {
    TXNR_DDLOptions options;
    std::vector<std::string> captions;
  } routine_cases[] = {
      {kDDLCreate, {"Create Procedure"}},
      {kDDLCreate | kDDLDropFirst, {"Drop Stored Procedure", "Create Procedure"}},
      {kDDLModified, {"Drop Procedure", "Re-create Procedure"}},
      {kDDLModified | kDDLRoutineCreateOnly, {"Create Procedure"}},
      {kDDLDropFirst | kDDLRoutineDropOnly | kDDLModified, {"Drop Stored Procedure"}},
  };
  for (const auto& c : routine_cases) {
    EXPECT_EQ(Captions(procedure.ExtractDDL(c.options)), c.captions) << c.options;
  }
  // With the terminator option each statement ends in a line holding only a slash. Both parameter
  // names contain a blank and are quoted, and mode In is left out because it is MySQL's default,
  // while OUT is written.
  const TDDLList& created = procedure.ExtractDDL(kDDLCreate | kDDLDropFirst | kDDLTerminator);
  EXPECT_EQ(created[0].statement, "DROP PROCEDURE IF EXISTS `p q`\r\n/\r\n");
  EXPECT_EQ(created[1].statement,
            "CREATE PROCEDURE `p q`(`x 1` Integer, OUT `y 2` VarChar(10))\r\nSELECT x\r\n/\r\n");

  TMySQLTrigger trigger;
  trigger.MarkNew();
  trigger.SetName("t 1");
  trigger.SetRelationName("my orders");
  trigger.SetTiming(kTriggerBefore);
  trigger.SetEvent(kTriggerUpdate);
  trigger.SetSource("SET NEW.a = 1");
  // One DROP, however many reasons ask for it: the server refuses a second.
  for (TXNR_DDLOptions options : {kDDLModified, kDDLModified | kDDLDropFirst}) {
    EXPECT_EQ(Captions(trigger.ExtractDDL(options)),
              (std::vector<std::string>{"Drop Trigger", "Recreate Trigger"}));
  }
  const TDDLList& trigger_ddl = trigger.ExtractDDL(kDDLCreate | kDDLTerminator);
  // Stops the test before the list is indexed if the trigger statement is not there.
  ASSERT_EQ(trigger_ddl.Count(), 1);
  EXPECT_EQ(trigger_ddl[0].caption, "Create Trigger");
  EXPECT_EQ(
      trigger_ddl[0].statement,
      "CREATE TRIGGER `t 1`\r\n  BEFORE UPDATE\r\n  ON `my orders` FOR EACH ROW\r\nSET NEW.a = "
      "1\r\n/\r\n");
  // Once the trigger is marked deleted, its state outweighs the options: even a plain create
  // request yields a single drop, and kDDLDropFirst adds no second one.
  trigger.MarkDeleted();
  for (TXNR_DDLOptions options :
       {kDDLCreate, kDDLCreate | kDDLDropFirst, kDDLModified | kDDLDropFirst}) {
    EXPECT_EQ(Captions(trigger.ExtractDDL(options)), (std::vector<std::string>{"Drop Trigger"}));
  }

  TMySQLUDF udf;
  udf.MarkNew();
  udf.SetName("u");
  // Dropping needs just the name, so the list is complete although no library or return type was
  // set.
  EXPECT_EQ(Captions(udf.ExtractDDL(kDDLDropFirst | kDDLRoutineDropOnly)),
            (std::vector<std::string>{"Drop Function"}));
}

}  // namespace
}  // namespace quelmo
