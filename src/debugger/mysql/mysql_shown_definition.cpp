/*
 * Compares a routine root with the definition the server shows for it. A root with a recorded
 * signature is settled by one string comparison; otherwise the body, the stored settings and
 * finally the parameters are compared, the latter parsed again from the shown statement and
 * matched one by one with the root's variables. A shown statement that cannot be parsed for this
 * counts as a different definition.
 */
#include "debugger/mysql/mysql_shown_definition.h"

#include <algorithm>
#include <vector>

#include "debugger/mysql/mysql_debug_procedure.h"
#include "debugger/mysql/mysql_declared_type.h"
#include "debugger/mysql/mysql_text_reading.h"
#include "foundation/ascii_text.h"
#include "foundation/token_string.h"
#include "schema/mysql/mysql_routine.h"
#include "schema/mysql/mysql_routine_text.h"
#include "schema/mysql/mysql_sql_mode.h"
#include "schema/schema_exceptions.h"

namespace quelmo {

namespace {

// One parameter as parsed from the shown statement. Kind stays In when no mode word is written,
// and Name stays empty for a function's result.
struct TDeclaredParameter {
  std::string Name;
  TDebugVariableKind Kind = TDebugVariableKind::In;
  TDebugDatatype Type;
};

// The parameters the statement declares, in order; a function's result last.
std::vector<TDeclaredParameter> DeclaredParameters(const TShownCode& shown, bool function) {
  std::vector<TDeclaredParameter> declared;
  for (const std::string& text : ParameterDeclarations(shown.statement, shown.sql_mode)) {
    const TTokenString tokens = TokenizeMySQLText(text, shown.sql_mode);
    TDeclaredParameter parameter;
    int at = 0;
    // Only procedure parameters carry a mode word, and a lone token is taken as the name. "INOUT n
    // INT" gives InOut with the name at index 1; "n INT" gives In with the name at index 0.
    if (!function && tokens.Count() > 1) {
      if (tokens[0].IsValue("OUT")) parameter.Kind = TDebugVariableKind::Out;
      if (tokens[0].IsValue("INOUT")) parameter.Kind = TDebugVariableKind::InOut;
      if (tokens[0].IsValueOneOf({"IN", "OUT", "INOUT"})) at = 1;
    }
    // Happens only for a text without tokens, since the index moves to 1 only when there are at
    // least two. SameParameters catches the exception and reports a difference.
    if (at >= tokens.Count()) throw EXNR("A parameter without a name: " + text);
    const TToken& name = tokens[at];
    parameter.Name = IdentifierTokenName(name.GetValue());
    // The type is the rest of the source text after the name: in "INOUT n INT" the name is at
    // offset 6 and one character long, so " INT" is read.
    parameter.Type = MySQLDeclaredType(
        std::string_view(text).substr(static_cast<std::size_t>(name.Position()) +
                                      name.GetValue().size()));
    declared.push_back(std::move(parameter));
  }
  if (function) {
    TDeclaredParameter result;
    result.Kind = TDebugVariableKind::FunctionResult;
    result.Type = MySQLDeclaredType(ReturnsTypeText(shown.statement, shown.sql_mode));
    declared.push_back(std::move(result));
  }
  return declared;
}

// MySQL treats utf8 as an alias of utf8mb3, so both spellings have to compare equal.
std::string CharsetName(std::string name) {
  name = LowerAscii(name);
  return name == "utf8" ? "utf8mb3" : name;
}

// Empty where the declaration leaves it to the defaults.
bool SameWhereGiven(const std::string& a, const std::string& b) {
  return a.empty() || b.empty() || CharsetName(a) == CharsetName(b);
}

// The same type, however the two texts spell it (BOOLEAN is TINYINT(1), the display width of an
// integer is no part of it). A type either side does not know counts as another.
bool SameType(const TDebugDatatype& a, const TDebugDatatype& b) {
  const auto base = [](TXNR_Datatype type) {
    return type == TXNR_Datatype::Boolean ? TXNR_Datatype::TinyInt : type;
  };
  if (a.DataType == TXNR_Datatype::Unknown || b.DataType == TXNR_Datatype::Unknown) return false;
  // Length is ignored once either side is BOOLEAN, so it matches TINYINT(1) even if only one side
  // records a length. Unsigned still counts: BOOLEAN and TINYINT UNSIGNED differ.
  const bool boolean =
      a.DataType == TXNR_Datatype::Boolean || b.DataType == TXNR_Datatype::Boolean;
  return base(a.DataType) == base(b.DataType) && a.Unsigned == b.Unsigned &&
         a.Scale == b.Scale && a.FractionDigits == b.FractionDigits && a.Members == b.Members &&
         (boolean || a.Length == b.Length) && SameWhereGiven(a.CharacterSet, b.CharacterSet) &&
         SameWhereGiven(a.Collation, b.Collation);
}

bool SameParameters(TDebugProcedureMySQL& root, const TShownCode& shown) {
  const bool function = root.RoutineObjectType() == TXNR_ObjectType::Function;
  std::vector<TDeclaredParameter> declared;
  try {
    declared = DeclaredParameters(shown, function);
  } catch (const EXNR&) {
    return false;
  }
  std::vector<const TDebugVariable*> held;
  const TDebugVariable* result = nullptr;
  for (const auto& variable : root.Variables) {
    // The result is kept aside and appended after sorting, because DeclaredParameters puts it
    // last.
    if (variable->Kind == TDebugVariableKind::FunctionResult) result = variable.get();
    // A position above zero marks a parameter; variables without one play no part in the
    // comparison.
    if (variable->Position > 0) held.push_back(variable.get());
  }
  std::stable_sort(held.begin(), held.end(), [](const TDebugVariable* a, const TDebugVariable* b) {
    return a->Position < b->Position;
  });
  if (result != nullptr) held.push_back(result);
  // The loop indexes both lists with the same i, so their sizes must agree first.
  if (held.size() != declared.size()) return false;
  for (std::size_t i = 0; i < held.size(); ++i) {
    const TDeclaredParameter& wanted = declared[i];
    if (held[i]->Kind != wanted.Kind || !SameType(*held[i], wanted.Type)) return false;
    // Names are compared without regard to ASCII case. A result is exempt, as the statement gives
    // it no name.
    if (wanted.Kind != TDebugVariableKind::FunctionResult &&
        !SameTextAscii(held[i]->Name, wanted.Name)) {
      return false;
    }
  }
  return true;
}

// The text the root was read from, as the server keeps it.
std::string HeldText(TDebugProcedureMySQL& root) {
  // A root without a source object, or with one of another class, falls back to its own
  // SourceText.
  if (auto* routine = dynamic_cast<TMySQLRoutine*>(root.SourceObject)) {
    return routine->GetSourceText();
  }
  return root.SourceText;
}

}  // namespace

std::string ShownSignature(const TShownCode& shown) {
  // NUL bytes cannot stand in a statement the server shows: one separates the parts.
  std::string signature = shown.statement;
  for (const std::string* part : {&shown.sql_mode, &shown.character_set_client,
                                  &shown.collation_connection, &shown.database_collation}) {
    // Without a separator, the neighbouring parts "ab" and "c" would give the same signature as
    // "a" and "bc".
    signature += '\0';
    signature += *part;
  }
  return signature;
}

bool HoldsShownDefinition(TDebugProcedureMySQL& root, const TShownCode& shown) {
  // A recorded signature is final either way: a mismatch does not fall through to the comparison
  // by parts. It must have been built by ShownSignature, as the order of the parts matters.
  if (!root.ShownDefinition.empty()) return root.ShownDefinition == ShownSignature(shown);
  std::string body;
  try {
    body = ExtractRoutineBody(shown.statement, shown.sql_mode);
  } catch (const EXNR&) {
    return false;
  }
  // The plain comparisons come first, so the parameters are parsed only when the rest agrees. The
  // shown sql_mode is compared in the form SettableSqlMode gives it, and an empty database
  // collation matches whatever the root holds.
  return HeldText(root) == body &&
         root.SqlMode == SettableSqlMode(shown.sql_mode) &&
         root.CollationConnection == shown.collation_connection &&
         root.CharacterSetClient == shown.character_set_client &&
         (shown.database_collation.empty() || root.DatabaseCollation == shown.database_collation) &&
         SameParameters(root, shown);
}

}  // namespace quelmo
