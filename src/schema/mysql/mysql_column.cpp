/*
 * Holds the attributes of a MySQL column and converts them from and to SQL text. ParseTypeText
 * fills the fields from a type's text; GetColumnDefinition writes them back in a fixed order, with
 * DefaultPart and GenerationPart supplying their clauses, and GetChangeDefinition wraps the result
 * for altering a column. An edit marks the column modified and, outside a load, its relation too.
 * EndLoad records the loaded name, which a later rename must still refer to. The free functions
 * read quoted literals and requote expressions for the current connection.
 */
#include "schema/mysql/mysql_column.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <set>

#include "db/connection.h"
#include "db/sql_value.h"
#include "foundation/ascii_text.h"
#include "foundation/mysql_tokenizer.h"
#include "foundation/token_string.h"
#include "schema/datatype_names.h"
#include "schema/mysql/mysql_character_set.h"
#include "schema/mysql/mysql_routine_text.h"
#include "schema/mysql/mysql_schema.h"
#include "schema/mysql/mysql_type_text.h"
#include "schema/schema_exceptions.h"

namespace quelmo {

namespace {

using D = TXNR_Datatype;

bool IsOneOf(D datatype, std::initializer_list<D> set) {
  return std::find(set.begin(), set.end(), datatype) != set.end();
}

bool IsCharacterSetDatatype(D datatype) {
  return IsOneOf(datatype, {D::Set, D::Enum, D::Char, D::VarChar, D::TinyText, D::Text,
                            D::MediumText, D::LongText});
}

// NCHAR and NVARCHAR accept a COLLATE clause but no CHARACTER SET, as the type itself fixes their
// character set.
bool IsCollationDatatype(D datatype) {
  return IsCharacterSetDatatype(datatype) || datatype == D::NChar || datatype == D::NVarChar;
}

// The text read as a whole integer; `fallback` when empty or not one.
int IntegerOr(const std::string& text, int fallback) {
  int value = 0;
  // The whole text must be consumed, so "12a" gives the fallback, as does a number too large for
  // int.
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  return !text.empty() && error == std::errc() && end == text.data() + text.size() ? value
                                                                                   : fallback;
}

// Only the text is lowered, so the part must be passed in lower case.
bool ContainsAscii(std::string_view text, std::string_view part) {
  return LowerAscii(text).find(part) != std::string::npos;
}

char EscapedChar(char c) {
  switch (c) {
    case '0':
      return '\0';
    case 'b':
      return '\b';
    case 'n':
      return '\n';
    case 'r':
      return '\r';
    case 't':
      return '\t';
    case 'Z':
      return '\x1a';
    default:
      return c;
  }
}

// Reads one quoted literal starting at `at` (a quote); `at` ends after its closing quote.
std::string ReadQuoted(std::string_view text, std::size_t& at) {
  const char quote = text[at++];
  std::string value;
  while (at < text.size()) {
    const char c = text[at++];
    // The backslash is tested before the quote, so an escaped quote does not end the literal. A
    // doubled quote stands for one: 'it''s' gives it's. A literal without a closing quote runs to
    // the end of the text.
    if (c == '\\' && at < text.size()) {
      value += EscapedChar(text[at++]);
    } else if (c == quote && at < text.size() && text[at] == quote) {
      value += quote;
      ++at;
    } else if (c == quote) {
      break;
    } else {
      value += c;
    }
  }
  return value;
}

}  // namespace

bool IsLengthDatatype(TXNR_Datatype datatype) {
  return IsOneOf(datatype, {D::Bit, D::Decimal, D::Numeric, D::TinyInt, D::SmallInt, D::MediumInt,
                            D::Integer, D::BigInt, D::Char, D::VarChar, D::NChar, D::NVarChar,
                            D::Binary, D::BinaryVarying});
}

std::string MySQLStringLiteralValue(std::string_view literal) {
  // The length test keeps a lone quote character from counting as both ends. Text that is not
  // enclosed in one kind of quote comes back unchanged.
  if (literal.size() < 2 || (literal.front() != '\'' && literal.front() != '"') ||
      literal.back() != literal.front()) {
    return std::string(literal);
  }
  std::size_t at = 0;
  return ReadQuoted(literal, at);
}

TXNR_StringList MySQLQuotedValueList(std::string_view text) {
  TXNR_StringList values;
  std::size_t at = 0;
  while (at < text.size()) {
    // ReadQuoted moves past the whole literal, so a parenthesis inside a value does not end the
    // list: 'a','b)c') gives a and b)c. Commas and blanks between values are stepped over.
    if (text[at] == '\'') {
      values.push_back(ReadQuoted(text, at));
    } else if (text[at] == ')') {
      break;
    } else {
      ++at;
    }
  }
  return values;
}

// Copies the expression piece by piece, replacing only string literals and, with ansi_quotes,
// identifiers in double quotes. The variable copied marks how far the source has been used, so
// replacements must come in source order, as the tokens do. What lies between them, blanks and
// comments included, passes through as it is.
std::string MySQLExpressionForSession(const std::string& expression, TXNR_Connection& connection,
                                      bool ansi_quotes) {
  TMySQLTokenizer tokenizer(expression);
  tokenizer.SetBackslashEscapes(true);
  tokenizer.SetAnsiQuotes(ansi_quotes);
  const TTokenString tokens(tokenizer, tsoSkipWhiteSpace | tsoSkipComments);
  std::string result;
  std::size_t copied = 0;
  const auto replace = [&](const TToken& token, const std::string& by) {
    const auto start = static_cast<std::size_t>(token.Position());
    result.append(expression, copied, start - copied);
    result += by;
    copied = start + token.GetValue().size();
  };
  for (const TToken& token : tokens) {
    const std::string& text = token.GetValue();
    if (token.Kind() != TokenKind::Quoted) {
      // An identifier printed in double quotes would be a string to a session without
      // ANSI_QUOTES.
      if (ansi_quotes && text.size() >= 2 && text.front() == '"' && text.back() == '"') {
        replace(token, XNR_BackquoteName(IdentifierTokenName(text)));
      }
      continue;
    }
    // For N'it''s' the prefix is N and the value handed to the connection is it's, which it then
    // quotes in its own way.
    const std::size_t quote = text.find_first_of("'\"");
    if (quote == std::string::npos) continue;
    // An N or a character set's introducer stays in front of the literal.
    replace(token, text.substr(0, quote) + connection.ValueLiteral(TSqlValue::FromText(
                                               MySQLStringLiteralValue(text.substr(quote)))));
  }
  return result + expression.substr(copied);
}

IXNR_Schema* TMySQLColumn::GetSchema() {
  return relation_ != nullptr ? relation_->GetSchema() : nullptr;
}

void TMySQLColumn::MarkModified() {
  TMySQLObject::MarkModified();
  // While loading, the change stops at the column, so reading it does not make its relation look
  // edited.
  if (relation_ != nullptr && !IsLoading()) relation_->MarkModified();
}

void TMySQLColumn::EndLoad() {
  TMySQLObject::EndLoad();
  loaded_default_ = default_value_;
  // GetChangeDefinition needs this name to address the column on the server after a rename.
  loaded_name_ = GetName();
}

void TMySQLColumn::SetColumnObjectType(IXNR_Type* type) {
  if (type != nullptr) {
    throw EAttributeCannotBeModified("MySQL cannot use object types in columns.", GetName());
  }
}

void TMySQLColumn::SetObjectTypeName(const std::string& name) {
  if (!name.empty()) {
    throw EAttributeCannotBeModified("MySQL cannot use object types in columns.", GetName());
  }
}

std::string TMySQLColumn::GetLength() {
  // The stored length is hidden here, not erased, when the type takes none.
  return IsLengthDatatype(datatype_) ? length_ : std::string();
}

void TMySQLColumn::SetDefaultValue(const std::string& value) {
  if (value == default_value_) return;
  default_value_ = value;
  // Enclosing quotes are dropped, so 'abc' is stored as abc. The bare pair '' is kept, because an
  // empty text already means that there is no default.
  if (value != "''" && value.size() > 2 && value.front() == '\'' && value.back() == '\'') {
    default_value_ = value.substr(1, value.size() - 2);
  }
  MarkModified();
}

// The kind already tells a literal from an expression, so the value is stored as it comes: no
// quotes are stripped and nothing is marked modified.
void TMySQLColumn::LoadDefault(TMySQLDefaultKind kind, const std::string& value) {
  default_kind_ = kind;
  default_value_ = value;
}

void TMySQLColumn::SetInPrimaryKey(bool value) {
  if (value == in_primary_key_) return;
  in_primary_key_ = value;
  // On a new column, leaving the key ends AUTO_INCREMENT and joining it forces NOT NULL. The
  // fields are set directly, so one MarkModified covers them all. A column that is not new keeps
  // its other attributes.
  if (IsNew() && !value) auto_increment_ = false;
  if (IsNew() && value) not_null_ = true;
  MarkModified();
}

void TMySQLColumn::SetAutoIncrement(bool value) {
  if (value == auto_increment_) return;
  auto_increment_ = value;
  // MySQL wants an AUTO_INCREMENT column to be part of a key, so a new column joins the primary
  // key and becomes NOT NULL as well.
  if (IsNew() && value) in_primary_key_ = not_null_ = true;
  MarkModified();
}

void TMySQLColumn::SetCharacterSet(const std::string& name) {
  if (name == character_set_) return;
  character_set_ = name;
  // A collation survives only within its own character set: going from utf8mb4 to utf8 clears
  // utf8mb4_bin.
  if (name.empty() || !CollationBelongsTo(collation_, name)) collation_.clear();
  MarkModified();
}

void TMySQLColumn::SetDatatypeByName(const std::string& name) {
  const D datatype = StringToDatatype(name, GetSchema());
  if (datatype == D::Complex) SetDatatypeName(name);
  SetDatatype(datatype);
  // The national types bring their own character set, so a collation picked for the previous one
  // cannot stay.
  if (datatype == D::NChar || datatype == D::NVarChar) {
    character_set_ = "utf8";
    collation_.clear();
  }
}

void TMySQLColumn::ParseTypeText(std::string_view text) {
  text = TrimBlanksAndControls(text);
  const TMySQLTypeText parsed = ParseMySQLTypeText(text, {}, GetSchema());
  SetDatatype(parsed.datatype);
  const std::size_t open = text.find('(');
  if (parsed.datatype == D::Complex) {
    // The name ends at the first blank; without one, find gives npos and the whole text is taken.
    SetDatatypeName(std::string(text.substr(0, text.find(' '))));
  } else if (parsed.datatype == D::Set || parsed.datatype == D::Enum) {
    if (open != std::string_view::npos) SetValues(MySQLQuotedValueList(text.substr(open + 1)));
  } else {
    SetLength(parsed.length);
    SetScale(parsed.scale);
  }
  // Flags follow the list of values: a member may be called "unsigned".
  const std::size_t close = parsed.datatype == D::Set || parsed.datatype == D::Enum
                                ? text.rfind(')')
                                : std::string_view::npos;
  const std::string_view flags = close == std::string_view::npos ? text : text.substr(close);
  // Each flag is set or cleared on every parse, so none is left over from an earlier type. The
  // type's own name is searched too: varbinary(16) passes true to SetBinary, but
  // GetColumnDefinition writes BINARY for CHAR and VARCHAR alone.
  SetUnsigned(ContainsAscii(flags, "unsigned"));
  SetZerofill(ContainsAscii(flags, "zerofill"));
  SetBinary(ContainsAscii(flags, "binary"));
}

// TIME, DATETIME and TIMESTAMP keep their fractional-second digits, "timestamp(6)".
std::string TMySQLColumn::FractionalDigits() {
  return IsOneOf(datatype_, {D::Timestamp, D::DateTime, D::Time}) && length_ != "0" ? length_
                                                                                    : std::string();
}

std::string TMySQLColumn::GetDatatypeText() {
  const std::string digits = FractionalDigits();
  // GetLength is empty for the date and time types, so their digits have to be passed in its
  // place.
  return MySQLDatatypeText(datatype_, datatype_name_, digits.empty() ? GetLength() : digits, scale_,
                           GetSchema());
}

std::string TMySQLColumn::DefaultPart() {
  TMySQLDefaultKind kind = default_kind_;
  if (kind == TMySQLDefaultKind::None && !default_value_.empty()) {
    // An edited default: quoted for the string and date types, as typed otherwise.
    const std::string upper = UpperAscii(default_value_);
    // On a VARCHAR, abc becomes a literal; on an INT, 0 is written bare. CURRENT_TIMESTAMP must
    // stay outside quotes even on a date column, or it would be a string, and '' already carries
    // its own quotes.
    const bool quoted = upper != "CURRENT_TIMESTAMP" && upper != "NULL" && default_value_ != "''" &&
                        (IsStringDatatype(datatype_) || datatype_ == D::Set ||
                         datatype_ == D::Enum || IsDateTimeDatatype(datatype_));
    kind = upper == "NULL" ? TMySQLDefaultKind::Null
                           : (quoted ? TMySQLDefaultKind::Literal : TMySQLDefaultKind::Expression);
  }
  std::string part;
  if (kind == TMySQLDefaultKind::Literal) {
    part = "DEFAULT " +
           GetSchema()->GetConnection()->ValueLiteral(TSqlValue::FromText(default_value_)) + " ";
  } else if (kind == TMySQLDefaultKind::Expression) {
    // A loaded expression is in the server's printed form; one typed by the user is as typed.
    part = "DEFAULT " +
           (default_kind_ == TMySQLDefaultKind::Expression
                ? MySQLExpressionForSession(default_value_, *GetSchema()->GetConnection(),
                                            loaded_ansi_quotes_)
                : default_value_) +
           " ";
  } else if (kind == TMySQLDefaultKind::Null) {
    part = "DEFAULT NULL ";
  } else if (datatype_ == D::Timestamp && not_null_ && !auto_increment_) {
    auto* schema = dynamic_cast<TMySQLSchema*>(GetSchema());
    if (schema == nullptr || schema->ServerVersionLevel() >= TMySQLServerVersion::V41) {
      part = "DEFAULT CURRENT_TIMESTAMP ";
    }
  }
  if (on_update_ && (datatype_ == D::Timestamp || datatype_ == D::DateTime)) {
    // A column with 6 fractional digits gets ON UPDATE CURRENT_TIMESTAMP(6); one without digits
    // gets no parentheses.
    const std::string digits = FractionalDigits();
    part += "ON UPDATE CURRENT_TIMESTAMP" + (digits.empty() ? "" : "(" + digits + ")") + " ";
  }
  return part;
}

std::string TMySQLColumn::GenerationPart() {
  static constexpr std::array<std::string_view, 3> kStorageWords = {"VIRTUAL", "STORED",
                                                                    "PERSISTENT"};
  // The storage value is used as an index, so the words must stay in the order of its enumerators;
  // at() throws for a value outside the three.
  return "AS (" +
         MySQLExpressionForSession(computed_source_, *GetSchema()->GetConnection(),
                                   loaded_ansi_quotes_) +
         ") " + std::string(kStorageWords.at(static_cast<std::size_t>(computed_storage_))) + " ";
}

// Each part ends in a blank, so optional parts can be joined in any combination and only the end
// needs trimming. Where values, a character set or a literal default are written, the column needs
// a relation with a schema, which supplies the quoting.
std::string TMySQLColumn::GetColumnDefinition(TXNR_DDLOptions options) {
  IXNR_Schema* schema = GetSchema();
  std::size_t width = 0;
  TXNR_InterfaceList* columns = relation_ != nullptr ? relation_->GetColumns() : nullptr;
  // Finds the longest quoted name in the relation so that the types line up: beside `name` (6
  // bytes), `id` (4 bytes) is padded with two blanks.
  for (int i = 0; columns != nullptr && i < columns->Count(); ++i) {
    width = std::max(width, columns->GetItem(i)->GetQuotedName().size());
  }
  std::string type = GetDatatypeText();
  if (datatype_ == D::Set || datatype_ == D::Enum) {
    std::string list;
    for (const std::string& value : values_) {
      if (!list.empty()) list += ", ";
      list += schema->GetConnection()->ValueLiteral(TSqlValue::FromText(value));
    }
    type += "(" + list + ")";
  }
  std::string text = GetQuotedName();
  // The sizes are unsigned, so the test prevents a wrap when width is 0, as it is without a
  // relation.
  text.append(width > text.size() ? width - text.size() : 0, ' ');
  text += " " + type + " ";
  if ((options & kDDLNoCharacterSet) == 0 && IsCollationDatatype(datatype_) &&
      schema->GetSchemaOptions()->SupportsFeature(1)) {
    if (IsCharacterSetDatatype(datatype_) && !character_set_.empty()) {
      text += "CHARACTER SET " + schema->QuoteIdentifier(character_set_, {}, false) + " ";
    }
    // A collation is written only beside a known character set. NCHAR and NVARCHAR get just this
    // clause.
    if (!character_set_.empty() && !collation_.empty()) {
      text += "COLLATE " + schema->QuoteIdentifier(collation_, {}, false) + " ";
    }
  }
  if ((datatype_ == D::Char || datatype_ == D::VarChar) && binary_) text += "BINARY ";
  if (IsNumericDatatype(datatype_) && unsigned_) text += "UNSIGNED ";
  if (IsNumericDatatype(datatype_) && zerofill_) text += "ZEROFILL ";
  // A generated column has no default and no AUTO_INCREMENT; NOT NULL follows its expression.
  if (IsComputed()) text += GenerationPart();
  if (not_null_) text += "NOT NULL ";
  if (!IsComputed()) text += DefaultPart();
  if (auto_increment_ && !IsComputed()) text += "AUTO_INCREMENT ";
  return std::string(TrimBlanks(text));
}

std::string TMySQLColumn::GetChangeDefinition() {
  // A column loaded as a and renamed to b gives CHANGE `a` `b` and its definition, so the server
  // finds it by the old name.
  return "CHANGE " + GetSchema()->QuoteIdentifier(loaded_name_, {}, false) + " " +
         GetColumnDefinition(0);
}

// Writes the fields directly because the setters have side effects: SetCharacterSet may clear the
// collation, and SetAutoIncrement may force NOT NULL. The name and the loaded name and default are
// not copied. A new attribute must be added here to reach both Clone and Assign.
void TMySQLColumn::CopyAttributes(TMySQLColumn& source) {
  datatype_ = source.datatype_;
  in_primary_key_ = source.in_primary_key_;
  not_null_ = source.not_null_;
  zerofill_ = source.zerofill_;
  binary_ = source.binary_;
  unsigned_ = source.unsigned_;
  on_update_ = source.on_update_;
  auto_increment_ = source.auto_increment_;
  length_ = source.GetLength();
  scale_ = source.scale_;
  default_value_ = source.default_value_;
  default_kind_ = source.default_kind_;
  datatype_name_ = source.datatype_name_;
  collation_ = source.collation_;
  character_set_ = source.character_set_;
  computed_source_ = source.computed_source_;
  computed_storage_ = source.computed_storage_;
  loaded_ansi_quotes_ = source.loaded_ansi_quotes_;
  server_type_text_ = source.server_type_text_;
  position_ = source.position_;
  values_ = source.values_;
}

TXNR_Owned<IXNR_BaseInterface> TMySQLColumn::Clone() {
  TXNR_Owned<IXNR_BaseInterface> copy = TMySQLObject::Clone();
  auto* column = dynamic_cast<TMySQLColumn*>(copy.get());
  // The load bracket keeps the copying from counting as an edit, and EndLoad makes the copy's
  // current name and default its loaded ones.
  column->BeginLoad();
  column->CopyAttributes(*this);
  // CopyAttributes takes the length through GetLength, which hides it for some types; the clone
  // gets the stored text, such as the 6 of timestamp(6).
  column->length_ = length_;
  column->EndLoad();
  return copy;
}

void TMySQLColumn::Assign(IXNR_BaseInterface* source) {
  TMySQLObject::Assign(source);
  // From a source of another class, only what the base class copies is taken.
  if (auto* column = dynamic_cast<TMySQLColumn*>(source)) CopyAttributes(*column);
}

const TXNR_ValidationMessages& TMySQLColumn::Validate() {
  TMySQLObject::Validate();
  const auto add = [this](TXNR_ValidationSeverity severity, const std::string& suffix) {
    // The text opens a quote before the name, so each suffix has to begin with the closing one.
    AddValidationMessage(severity, "Column \"" + GetName() + suffix);
  };
  IXNR_Schema* schema = GetSchema();
  IXNR_SchemaOptions* options = schema != nullptr ? schema->GetSchemaOptions() : nullptr;
  const auto supports = [options](int code) {
    // Without a schema or its options, every feature counts as unsupported, so the stricter
    // messages apply.
    return options != nullptr && options->SupportsFeature(code);
  };
  const bool listed = datatype_ == D::Set || datatype_ == D::Enum;
  if (datatype_ == D::Unknown) add(2, "\" has no datatype specified.");
  // VARCHAR(300) passes when feature 10 is supported; otherwise it gets severity 1 with feature 2
  // and severity 2 without it. A length that is missing or not a number counts as 0 and passes
  // here.
  if ((datatype_ == D::Char || datatype_ == D::VarChar) && IntegerOr(length_, 0) > 255 &&
      !supports(10)) {
    if (supports(2)) {
      add(1, "\" has a length longer than 255 and will be converted to TEXT.");
    } else {
      add(2, "\" cannot be longer than 255.");
    }
  }
  // The fallback of -1 makes a missing or unreadable length fail, while a length of 0 is accepted.
  if (IsCharacterDatatype(datatype_) && !listed && IntegerOr(GetLength(), -1) < 0) {
    add(2, "\" has no (valid) length specified.");
  }
  if (listed && values_.empty()) add(2, "\" of type SET/ENUM has no \"possible values\" entered.");
  // A BIT without a length counts as 1 and passes.
  if (datatype_ == D::Bit && IntegerOr(length_, 1) > 64) {
    add(2, "\" of type BIT cannot have a longer length than 64.");
  }
  // The fallback of 0 treats a missing length and a written 0 alike.
  if (datatype_ == D::BinaryVarying && IntegerOr(length_, 0) == 0) {
    add(2, "\" of type VARBINARY has no length specified.");
  }
  if (datatype_ == D::Binary && IntegerOr(length_, 0) == 0) {
    add(1, "\" of type BINARY has no length specified, it will default to a length of 1.");
  }
  // The set drops repeated values, so a smaller size means duplicates. The comparison is exact: a
  // and A count as two values.
  if (listed && std::set<std::string>(values_.begin(), values_.end()).size() < values_.size()) {
    add(1, "\" has duplicate \"possible values\" for datatype SET/ENUM.");
  }
  return GetValidationMessages();
}

}  // namespace quelmo
