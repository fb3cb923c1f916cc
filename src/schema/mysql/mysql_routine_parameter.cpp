/*
 * Holds the attributes of a routine parameter or function result and fills them from declaration
 * text. ParseParameterDeclaration splits the text into tokens, takes mode and name, passes the
 * rest to ParseMySQLTypeText and stores the outcome through the parameter's setters. The routine
 * has to be set before parsing, since it decides whether a mode word is read and supplies the
 * schema for the type lookup.
 */
#include "schema/mysql/mysql_routine_parameter.h"

#include "foundation/ascii_text.h"
#include "foundation/mysql_tokenizer.h"
#include "foundation/token_string.h"
#include "schema/datatype_names.h"
#include "schema/mysql/mysql_column.h"
#include "schema/mysql/mysql_routine_text.h"
#include "schema/mysql/mysql_type_text.h"
#include "schema/schema_datatypes.h"
#include "schema/schema_exceptions.h"

namespace quelmo {

// An unknown datatype gets only its own message, as the length test applies to character types
// alone. There "20" passes, while an empty length or "2a" is reported.
const TXNR_ValidationMessages& TMySQLRoutineParameter::Validate() {
  TMySQLObject::Validate();
  const std::string quoted = "Parameter \"" + GetName() + "\"";
  if (datatype_ == TXNR_Datatype::Unknown) {
    AddValidationMessage(2, quoted + " has no datatype specified.");
  } else if (IsCharacterDatatype(datatype_) &&
             (length_.empty() || length_.find_first_not_of("0123456789") != std::string::npos)) {
    AddValidationMessage(2, quoted + " has no (valid) length specified.");
  }
  return GetValidationMessages();
}

// Assigns the fields directly, not through the setters, so the copying itself marks nothing
// modified. routine_ stays out, which keeps a copy from marking the source's routine. A new
// attribute has to be added here or clones lose it.
void TMySQLRoutineParameter::CopyAttributes(const TMySQLRoutineParameter& source) {
  datatype_ = source.datatype_;
  mode_ = source.mode_;
  length_ = source.length_;
  scale_ = source.scale_;
  default_text_ = source.default_text_;
  reserved_text3_ = source.reserved_text3_;
  datatype_name_ = source.datatype_name_;
  reserved_text1_ = source.reserved_text1_;
  unsigned_ = source.unsigned_;
  zerofill_ = source.zerofill_;
  server_type_text_ = source.server_type_text_;
}

TXNR_Owned<IXNR_BaseInterface> TMySQLRoutineParameter::Clone() {
  TXNR_Owned<IXNR_BaseInterface> copy = TMySQLObject::Clone();
  auto* parameter = dynamic_cast<TMySQLRoutineParameter*>(copy.get());
  parameter->BeginLoad();
  parameter->CopyAttributes(*this);
  parameter->EndLoad();
  return copy;
}

void TMySQLRoutineParameter::Assign(IXNR_BaseInterface* source) {
  TMySQLObject::Assign(source);
  // A source of another class gives only what the base Assign takes.
  if (auto* parameter = dynamic_cast<TMySQLRoutineParameter*>(source)) CopyAttributes(*parameter);
}

void TMySQLRoutineParameter::MarkModified() {
  TMySQLObject::MarkModified();
  // A parameter without a routine, such as a fresh clone, marks only itself.
  if (routine_ != nullptr) routine_->MarkModified();
}

void TMySQLRoutineParameter::SetObjectTypeName(const std::string& name) {
  if (!name.empty()) throw EAttributeCannotBeModified("MySQL doesn't support object types.", GetName());
}

std::string TMySQLRoutineParameter::GetDatatypeDisplayName() {
  if (datatype_ == TXNR_Datatype::Complex) return datatype_name_;
  return DatatypeToString(datatype_, GetSchema(), false);
}

void TMySQLRoutineParameter::SetDatatypeByName(const std::string& name) {
  SetDatatype(StringToDatatype(name, GetSchema()));
  // Tests the datatype just stored, so SetDatatype has to come first.
  if (datatype_ == TXNR_Datatype::Complex) SetDatatypeName(name);
}

std::string TMySQLRoutineParameter::GetDatatypeText() {
  return MySQLDatatypeText(datatype_, datatype_name_, GetLength(), scale_, GetSchema());
}

std::string TMySQLRoutineParameter::GetLength() {
  // length_ is hidden, not cleared, so it shows again when the datatype returns to one with a
  // length.
  return IsLengthDatatype(datatype_) ? length_ : std::string();
}

TXNR_ParameterMode ParseParameterMode(std::string_view text) {
  if (SameTextAscii(text, "OUT")) return TXNR_ParameterMode::Out;
  if (SameTextAscii(text, "INOUT")) return TXNR_ParameterMode::InOut;
  if (SameTextAscii(text, "RESULT")) return TXNR_ParameterMode::Result;
  return TXNR_ParameterMode::In;
}

void ParseParameterDeclaration(IXNR_RoutineParameter& parameter, const std::string& declaration,
                               bool type_only, bool result, std::string_view sql_mode) {
  TMySQLTokenizer tokenizer(declaration);
  ApplySqlMode(tokenizer, sql_mode);
  const TTokenString tokens(tokenizer, tsoSkipWhiteSpace | tsoSkipComments);
  int at = 0;
  if (result) {
    // Without a mode word the parameter keeps the mode it had.
    parameter.SetMode(TXNR_ParameterMode::Result);
  } else if (parameter.GetRoutine() != nullptr &&
             parameter.GetRoutine()->GetObjectType() == TXNR_ObjectType::Procedure &&
             tokens.IsTokenOneOf(0, {"IN", "OUT", "INOUT"})) {
    parameter.SetMode(ParseParameterMode(tokens[0].GetValue()));
    ++at;
  }
  if (!type_only && !result && tokens.IsValidIndex(at)) {
    parameter.SetName(IdentifierTokenName(tokens[at++].GetValue()));
  }
  // With nothing after the name, the type attributes stay as they were.
  if (!tokens.IsValidIndex(at)) return;
  // Cut from the declaration itself, so the type keeps its original spelling: "INOUT `a b`
  // DECIMAL(10,2) UNSIGNED" leaves at = 2 and the text "DECIMAL(10,2) UNSIGNED".
  const std::string type_text(TrimBlanks(declaration.substr(tokens[at].Position())));
  std::string character_set;
  // Each keyword needs a token after it, hence the bound i + 1; if several clauses match, the last
  // one wins.
  for (int i = at; tokens.IsValidIndex(i + 1); ++i) {
    if (tokens.IsTokenValue(i, "CHARSET")) {
      character_set = IdentifierTokenName(tokens[i + 1].GetValue());
    } else if (tokens.IsTokenValue(i + 1, "SET") && tokens.IsTokenOneOf(i, {"CHARACTER", "CHAR"}) &&
               tokens.IsValidIndex(i + 2)) {
      character_set = IdentifierTokenName(tokens[i + 2].GetValue());
    }
  }
  const TMySQLTypeText parsed = ParseMySQLTypeText(type_text, character_set, parameter.GetSchema());
  parameter.SetDatatype(parsed.datatype);
  parameter.SetDatatypeName(type_text);
  parameter.SetLength(parsed.length);
  parameter.SetScale(parsed.scale);
  if (auto* declared = dynamic_cast<IMySQLRoutineParameter*>(&parameter)) {
    declared->SetUnsigned(parsed.is_unsigned);
    declared->SetZerofill(parsed.zerofill);
    declared->SetServerTypeText(type_text);
  }
}

}  // namespace quelmo
