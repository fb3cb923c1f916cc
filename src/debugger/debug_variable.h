// TDebugVariable: a routine's variable, parameter or trigger row column, with its declared type.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "db/sql_value.h"
#include "schema/schema_datatypes.h"

namespace quelmo {

struct TSourceInfo;

enum class TDebugVariableKind : std::uint8_t {
  Local = 0,  // DECLARE
  In = 1,     // also the NEW./OLD. columns of a trigger
  Out = 2,
  InOut = 3,
  FunctionResult = 4,
};

// A set of kinds, bit k standing for kind k.
using TDebugVariableKinds = std::uint8_t;
constexpr TDebugVariableKinds KindBit(TDebugVariableKind kind) {
  return static_cast<TDebugVariableKinds>(1u << static_cast<unsigned>(kind));
}
inline constexpr TDebugVariableKinds kAllVariableKinds = 0x1F;

// The whole declared type of a variable, as every store into it must follow it: not only code,
// length and scale, but signedness, fraction digits, character set, collation and members.
struct TDebugDatatype {
  TXNR_Datatype DataType = TXNR_Datatype::Unknown;
  // As written in the declaration ("DECIMAL(5,2) UNSIGNED"); shown in the Variables panel.
  std::string TypeText;
  std::int32_t Length = 0;  // characters, or the precision of DECIMAL; 0 when none
  std::int16_t Scale = 0;
  std::uint8_t FractionDigits = 0;  // TIME, DATETIME, TIMESTAMP
  bool Unsigned = false;
  std::string CharacterSet;          // empty: the routine's database character set
  std::string Collation;             // empty: the default of the character set, or of the database
  std::vector<std::string> Members;  // ENUM and SET
};

// The type fields are inherited, so the declared type travels as one piece (a store needs all
// of it) while the record keeps the field names callers know.
struct TDebugVariable : TDebugDatatype {
  TSqlValue Value;
  TSqlValue InitialValue;  // what a reset restores
  TDebugVariableKind Kind = TDebugVariableKind::Local;
  // As declared; "NEW.col"/"OLD.col" for trigger rows, "@name" for user variables.
  std::string Name;
  // The DEFAULT expression as written; evaluated each time the declaring block is entered.
  std::string DefaultText;
  bool IsRowVariable = false;
  // A trigger's NEW.col or OLD.col whose column its table no longer has (dropped after the
  // trigger was made): a statement reading or storing it fails as the server's does.
  bool UnknownColumn = false;
  // A parameter's 1-based position in the routine's declaration (0 for anything else): a
  // traced call passes each argument to the parameter written at its position.
  std::int32_t Position = 0;
  // The variable's place in the routine's frame as the server numbers it in messages ("v@2"):
  // parameters first, then every DECLAREd variable in text order; -1 outside the frame
  // (trigger rows, a function's result).
  std::int32_t Slot = -1;
  const TSourceInfo* DeclarationSourceInfo = nullptr;  // not owned
  std::int32_t UseCount = 0;
  bool AssignedNotRead = false;
  bool NotInitialized = false;

  const TDebugDatatype& Type() const { return *this; }
};

using TDebugVariableList = std::vector<std::unique_ptr<TDebugVariable>>;

std::unique_ptr<TDebugVariable> NewDebugVariable();
// Copies the value, the initial value, the name, the DEFAULT text and the declared type; not the
// kind, the row flag, the parameter position, the declaration position, the use count or the
// analyzer flags.
void CopyDebugVariable(const TDebugVariable& source, TDebugVariable& destination);
// A new record with what CopyDebugVariable copies, and the kind.
std::unique_ptr<TDebugVariable> CloneDebugVariable(const TDebugVariable& source);
void FreeDebugVariables(TDebugVariableList& list);

// Whether a variable of that declared name answers to the searched name: a name in double
// quotes matches exactly (with or without the quotes), any other ignoring case (also against
// the declared name without its double quotes). The searched name is trimmed.
bool DebugVariableNameMatches(std::string_view declared, std::string_view searched);

// The first record whose name matches; raises its UseCount. Null when none does.
// Only the first `visible` entries are searched.
TDebugVariable* FindDebugVariable(std::string_view name, const TDebugVariableList& list,
                                  std::size_t visible = static_cast<std::size_t>(-1));

}  // namespace quelmo
