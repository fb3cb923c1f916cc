/*
 * Holds a view's query text, check option and security type, and writes the CREATE, ALTER and DROP
 * VIEW statements from them. The text arrives from the server through LoadDefinition or from a
 * caller through SetSQL, and printed_ remembers which. TextForSession relies on that flag to adapt
 * server text to the connection's session and to pass other text on as written.
 */
#include "schema/mysql/mysql_view.h"

#include "foundation/ascii_text.h"
#include "schema/mysql/mysql_column.h"
#include "schema/mysql/mysql_key_columns.h"
#include "schema/schema_container_interfaces.h"

namespace quelmo {

namespace {

// The break is added only once there is text, so leading empty lines vanish while inner ones stay:
// "", "a", "", "b" gives "a", an empty line and "b".
std::string JoinLines(const TXNR_StringList& lines) {
  std::string text;
  for (const std::string& line : lines) {
    if (!text.empty()) text += "\r\n";
    text += line;
  }
  return text;
}

std::string Trimmed(const TXNR_StringList& lines) {
  return std::string(TrimBlanksAndControls(JoinLines(lines)));
}

// "NONE" and no option at all write no clause.
bool WritesCheckOption(const std::string& option) {
  return !option.empty() && !SameTextAscii(option, "NONE");
}

}  // namespace

void TMySQLView::SetSQL(const TXNR_StringList& sql) {
  // Compared as joined and trimmed text, so different outer blanks, or the same text split into
  // lines at its CR LF breaks, are no change: the stored lines and printed_ then stay as they
  // were.
  if (Trimmed(sql) == Trimmed(sql_)) return;
  sql_ = sql;
  printed_ = false;
  MarkModified();
}

void TMySQLView::LoadDefinition(const std::string& text, const std::string& check_option,
                                const std::string& security) {
  // The whole text becomes a single list item, even if it has several lines. The fields are set
  // directly, so loading does not mark the view modified.
  sql_ = {std::string(TrimBlanksAndControls(text))};
  printed_ = true;
  check_option_ = check_option;
  security_ = security;
}

void TMySQLView::SetCheckOption(const std::string& option) {
  if (option == check_option_) return;
  check_option_ = option;
  MarkModified();
}

void TMySQLView::SetSecurityType(const std::string& security) {
  if (security == security_) return;
  security_ = security;
  MarkModified();
}

TXNR_Owned<IXNR_BaseInterface> TMySQLView::Clone() {
  TXNR_Owned<IXNR_BaseInterface> copy = TMySQLRelation::Clone();
  auto* clone = dynamic_cast<TMySQLView*>(copy.get());
  clone->BeginLoad();
  clone->sql_ = sql_;
  // The flag must travel with the text, or the copy's statements would carry server text that is
  // not adapted to the session.
  clone->printed_ = printed_;
  clone->check_option_ = check_option_;
  clone->security_ = security_;
  clone->EndLoad();
  return copy;
}

void TMySQLView::Assign(IXNR_BaseInterface* source) {
  TMySQLRelation::Assign(source);
  auto* other = dynamic_cast<TMySQLView*>(source);
  if (other == nullptr || other == this) return;
  SetSQL(other->sql_);
  // Must follow SetSQL, which clears the flag when the text differs.
  printed_ = other->printed_;
  SetCheckOption(other->check_option_);
  SetSecurityType(other->security_);
  // The order matters because ColumnListText writes the columns in list order.
  if (HasColumnList() && other->HasColumnList()) GetColumns()->SortAsList(*other->GetColumns());
}

void TMySQLView::EndLoad() {
  // An offline view keeps its columns, which Validate requires it to have.
  if (IsNew() && !IsOffline()) ForgetColumns();
  TMySQLRelation::EndLoad();
}

const TXNR_ValidationMessages& TMySQLView::Validate() {
  TMySQLRelation::Validate();
  // The columns are asked for only when the view is offline, because IsOffline is tested first.
  if (IsOffline() && !GetColumns()->HasItems()) {
    AddValidationMessage(2, "View has no columns.");
  }
  // A text of more than nine lines counts as written.
  if (sql_.size() <= 9 && Trimmed(sql_).empty()) {
    AddValidationMessage(2, "View has no SQL statement.");
  }
  return GetValidationMessages();
}

std::string TMySQLView::GetDropStatement() {
  return "DROP VIEW " + GetQuotedName();
}

std::string TMySQLView::ColumnListText() {
  TXNR_InterfaceList* columns = GetColumns();
  // Without columns the statement has no parentheses at all. Columns a and b give "(", then each
  // quoted name on its own line with a comma after the first, then ") AS".
  if (!columns->HasItems()) return " AS\r\n";
  std::string text = "(\r\n";
  for (int i = 0; i < columns->Count(); ++i) {
    text += " " + QuoteInSchema(GetSchema(), columns->GetItem(i)->GetName()) +
            (i + 1 < columns->Count() ? "," : "") + "\r\n";
  }
  return text + ") AS\r\n";
}

std::string TMySQLView::TextForSession() {
  const std::string text = Trimmed(sql_);
  // Without a schema or a connection there is no session to adapt to, and the trimmed text is used
  // as it is.
  IXNR_Schema* schema = GetSchema();
  TXNR_Connection* connection = schema != nullptr ? schema->GetConnection() : nullptr;
  // The server prints a view with backslash escapes, whatever the session's mode.
  return printed_ && connection != nullptr ? MySQLExpressionForSession(text, *connection) : text;
}

// The verb is "CREATE" or "ALTER"; the rest is the same for both. With security "INVOKER" and
// check option "CASCADED" the statement starts "CREATE SQL SECURITY INVOKER VIEW" and ends "WITH
// CASCADED CHECK OPTION". An empty security type writes no clause.
std::string TMySQLView::GetDefinitionStatement(const std::string& verb) {
  std::string text = verb + " ";
  if (!security_.empty()) text += "SQL SECURITY " + security_ + " ";
  text += "VIEW " + GetQuotedName() + "\r\n" + ColumnListText() + TextForSession();
  if (WritesCheckOption(check_option_)) text += "\r\nWITH " + check_option_ + " CHECK OPTION";
  return text;
}

TDDLList& TMySQLView::ExtractDDL(TXNR_DDLOptions options) {
  TDDLList& list = TMySQLRelation::ExtractDDL(options);
  const std::string terminator = (options & kDDLTerminator) ? ";\r\n" : "";
  // ALTER VIEW changes the view in place: no DROP before it.
  if (options & kDDLModified) {
    AddDDL(GetDefinitionStatement("ALTER") + terminator, "Alter View");
    // kDDLModified wins over the other two: returning here keeps a drop or a CREATE from being
    // added after the ALTER.
    return list;
  }
  // With both options set the drop comes first, so that the name is free for the CREATE.
  if (options & kDDLDropFirst) AddDDL(GetDropStatement() + terminator, "Drop View");
  if (options & kDDLCreate) AddDDL(GetDefinitionStatement("CREATE") + terminator, "Create View");
  return list;
}

}  // namespace quelmo
