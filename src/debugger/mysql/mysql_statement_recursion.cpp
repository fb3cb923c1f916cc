#include "debugger/mysql/mysql_statement_recursion.h"

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "debugger/begin_end_block.h"
#include "debugger/call_checks.h"
#include "debugger/data_statements.h"
#include "debugger/debug_exceptions.h"
#include "debugger/debug_procedure.h"
#include "debugger/debugger.h"
#include "debugger/flow_statements.h"
#include "debugger/mysql/mysql_call_statement.h"
#include "debugger/mysql/mysql_debug_procedure.h"
#include "debugger/mysql/mysql_expression_writer.h"
#include "debugger/mysql/mysql_text_reading.h"
#include "debugger/signal_statements.h"
#include "foundation/ascii_text.h"
#include "foundation/mysql_tokenizer.h"
#include "foundation/qualified_name.h"
#include "foundation/token_string.h"

namespace quelmo {

namespace {

// Words after which "name (" is a table and its column list.
constexpr std::string_view kTableWords[] = {"INTO", "TABLE",  "JOIN",    "FROM",
                                            "UPDATE", "INSERT", "REPLACE", "WITH"};

bool IsNameToken(const TToken& token) {
  return token.Kind() == TokenKind::Word || token.Kind() == TokenKind::Ident;
}

class TRecursionCheck {
 public:
  // Loading, it opens every routine the texts name, reached or not; checking, it asks nothing of
  // the server (a read between two statements would change the server's ROW_COUNT()).
  TRecursionCheck(TDebugProcedureMySQL& routine, bool loading)
      : routine_(routine), loading_(loading) {}

  void Load(TDebugProcedure& open) {
    if (std::find(visited_.begin(), visited_.end(), &open) != visited_.end()) return;
    visited_.push_back(&open);
    for (TInterpretedDebugStatement* statement : open.GetStatements()) {
      // A block's Text is its first source line, for the user; its statements hold the SQL.
      if (dynamic_cast<TDebugStatementBlock*>(statement) == nullptr) Statement(open, *statement);
    }
    for (TInterpretedDebugStatement* statement : open.GetStatements()) {
      if (auto* block = dynamic_cast<TDebugBeginEndBlock*>(statement)) Defaults(open, *block);
    }
    Defaults(open, open);
  }

  // Each function a text of the routines calls by name, unqualified ones in `schema`. The
  // routines' texts stay read for their steps.
  void Text(std::string_view sql, const std::string& schema, const std::string& sql_mode) {
    Calls(ReadMySQLText(sql, sql_mode)->Tokens, schema);
  }

  // The same for the tokens of a statement being sent.
  void Calls(const TTokenString& tokens, const std::string& schema) {
    for (int i = 0; tokens.IsValidIndex(i + 1); ++i) {
      if (!IsNameToken(tokens[i]) || !tokens.IsTokenValue(i + 1, "(")) continue;
      if (i > 0 && tokens[i - 1].IsValueOneOf(TTextList(kTableWords))) continue;
      std::string name = UnquotedName(tokens[i].GetValue());
      std::string in = schema;
      const std::string dotted = DottedName(tokens[i].GetValue());
      if (const std::size_t dot = dotted.find('.'); dot != std::string::npos) {
        in = dotted.substr(0, dot);
        name = dotted.substr(dot + 1);
      }
      if (TDebugProcedure* function = Open(in, name, true)) Reached(*function);
    }
  }

 private:
  // The routine, or null when it is none (a built-in function, a keyword) or cannot be read.
  TDebugProcedure* Open(const std::string& schema, const std::string& name, bool function) {
    const TXNR_ObjectType type = function ? TXNR_ObjectType::Function : TXNR_ObjectType::Procedure;
    for (TDebugProcedure* frame = &routine_; frame != nullptr; frame = frame->CallerProcedure) {
      if (frame->SchemaName == schema && SameTextAscii(frame->RoutineName, name) &&
          frame->RoutineObjectType() == type) {
        return frame;
      }
    }
    TDebugger* debugger = routine_.Debugger;
    if (debugger == nullptr) return nullptr;
    if (!loading_) return debugger->FindOpenProcedure(name, schema, type);
    // Open or not, as the server has it now (an open one may have been made again since).
    if (!routine_.HasStoredRoutine(schema, name, function)) return nullptr;
    try {
      return debugger->FindAndOpenRoutine(name, schema, function ? 10 : 9);
    } catch (const EDebuggerObjectAlreadyOpenError& error) {
      return error.Procedure;
    } catch (const EDebuggerError&) {
      return nullptr;  // unreadable or unparsable: the server runs it unseen
    }
  }

  // A routine the statement reaches: on the stack already, the server's limits decide;
  // otherwise what its body always does.
  void Reached(TDebugProcedure& open) {
    if (loading_) {
      Load(open);
      return;
    }
    if (InstancesOnStack(routine_, open) > 0) {
      CheckRecursion(routine_, open);
      return;
    }
    if (std::find(visited_.begin(), visited_.end(), &open) != visited_.end()) return;
    visited_.push_back(&open);
    Block(open, open);
  }

  void Defaults(TDebugProcedure& open, TDebugBeginEndBlock& block) {
    for (const auto& variable : block.Variables) {
      if (variable->Kind == TDebugVariableKind::Local && !variable->DefaultText.empty()) {
        Text(variable->DefaultText, open.SchemaName, open.SqlMode);
      }
    }
  }

  // A statement's texts and the procedure it calls; false once it may leave the path (RETURN,
  // LEAVE, ITERATE, SIGNAL, RESIGNAL).
  bool Statement(TDebugProcedure& open, TInterpretedDebugStatement& statement) {
    if (auto* call = dynamic_cast<TDebugExecuteProcedureStatement*>(&statement)) {
      for (const std::string& argument : call->InputExpressions) {
        Text(argument, open.SchemaName, open.SqlMode);
      }
      auto [schema, name] = SplitQualifiedName(call->Expression);
      if (TDebugProcedure* callee = Open(schema.empty() ? open.SchemaName : schema, name, false)) {
        Reached(*callee);
      }
      return true;
    }
    Text(statement.Text, open.SchemaName, open.SqlMode);
    if (statement.Expression != statement.Text) {
      Text(statement.Expression, open.SchemaName, open.SqlMode);
    }
    return dynamic_cast<TDebugReturnStatement*>(&statement) == nullptr &&
           dynamic_cast<TDebugLabelSearchStatement*>(&statement) == nullptr &&
           dynamic_cast<TDebugBaseExceptionStatement*>(&statement) == nullptr;
  }

  // The statements of the block the routine always reaches, in order; false once one may leave
  // the path (a branch, a loop, RETURN, LEAVE, SIGNAL).
  bool Block(TDebugProcedure& open, TDebugBeginEndBlock& block) {
    Defaults(open, block);
    for (TInterpretedDebugStatement* statement : block.Statements) {
      if (dynamic_cast<TDebugExceptionHandler*>(statement) != nullptr) continue;
      if (auto* inner = dynamic_cast<TDebugBeginEndBlock*>(statement)) {
        if (!Block(open, *inner)) return false;
        continue;
      }
      if (dynamic_cast<TDebugMultiStatement*>(statement) != nullptr) return false;
      if (!Statement(open, *statement)) return false;
    }
    return true;
  }

  TDebugProcedureMySQL& routine_;
  bool loading_;
  std::vector<const TDebugProcedure*> visited_;
};

}  // namespace

namespace {

bool ContainsIgnoringCase(std::string_view text, std::string_view part) {
  return std::search(text.begin(), text.end(), part.begin(), part.end(),
                     [](char a, char b) { return AsciiLower(a) == AsciiLower(b); }) != text.end();
}

// Whether the text may call a function the check could find: one of the stack or one the
// debugger has open, named in it as written. A name with quotes in it may be written otherwise.
bool MayCallOpenFunction(const TDebugProcedureMySQL& routine, std::string_view sql) {
  auto named = [&](const TDebugProcedure& open) {
    if (open.RoutineObjectType() != TXNR_ObjectType::Function) return false;
    const std::string& name = open.RoutineName;
    return name.find_first_of("`\"") != std::string::npos || ContainsIgnoringCase(sql, name);
  };
  for (const TDebugProcedure* frame = &routine; frame != nullptr; frame = frame->CallerProcedure) {
    if (named(*frame)) return true;
  }
  if (routine.Debugger == nullptr) return false;
  return std::any_of(routine.Debugger->OpenObjects.begin(), routine.Debugger->OpenObjects.end(),
                     [&](const auto& open) { return named(*open); });
}

}  // namespace

void CheckStatementRecursion(TDebugProcedureMySQL& routine, std::string_view sql) {
  if (!MayCallOpenFunction(routine, sql)) return;
  TRecursionCheck(routine, false)
      .Calls(TokenizeMySQLText(sql, routine.GetSqlMode()), routine.SchemaName);
}

void OpenNamedRoutines(TDebugProcedureMySQL& routine) {
  TRecursionCheck(routine, true).Load(routine);
}

}  // namespace quelmo
