/*
 * Reads object privileges from MySQL's grant tables, tracks edits to them in memory and writes
 * GRANT and REVOKE statements. A grantee holds one record per object with two state arrays: saved
 * is what the server is taken to hold, current is that plus pending edits. Grant, revoke, toggle
 * and cancel run a small rule function over the privileges in a bit mask, and apply copies the
 * settled states into saved. A grantable object finds its grantees from the grant-table rows,
 * fills their records and joins their statements into one script. No GRANT or REVOKE is sent to
 * the server here.
 */
#include "schema/mysql/mysql_grants.h"

#include <array>
#include <optional>

#include "db/connection.h"
#include "db/cursor.h"
#include "db/db_errors.h"
#include "db/sql_value.h"
#include "foundation/ascii_text.h"
#include "foundation/assertion.h"
#include "foundation/qualified_name.h"
#include "schema/metadata_access.h"
#include "schema/mysql/mysql_interfaces.h"
#include "schema/mysql/mysql_metadata_rows.h"
#include "schema/schema_container_interfaces.h"
#include "schema/schema_exceptions.h"
#include "schema/schema_interfaces.h"

namespace quelmo {

namespace {

using State = TMySQLPrivilegeState;

// Indexed by the numeric value of TMySQLPrivilege, as kGrantTableWords below is, so both arrays
// must keep the order of the enum. The two words in parentheses are not SQL; BuildStatements skips
// the grant option for that reason.
constexpr std::array<std::string_view, kPrivilegeCount> kStatementWords = {
    "SELECT", "INSERT", "UPDATE", "DELETE", "REFERENCES", "EXECUTE",
    "CREATE", "DROP",   "ALTER",  "INDEX",  "(GRANT)",    "(USAGE)"};
// The words of the grant tables; usage has none.
constexpr std::array<std::string_view, kPrivilegeCount - 1> kGrantTableWords = {
    "Select", "Insert", "Update", "Delete", "References", "Execute",
    "Create", "Drop",   "Alter",  "Index",  "Grant"};

// Bit n stands for the privilege of value n: Update is 2, so it is held in a mask that contains 4.
bool Holds(TMySQLPrivileges privileges, int privilege) {
  return (privileges & (1u << privilege)) != 0;
}

// Pending states do not count as held, not even RevokePending; RevokeRule asks this of the saved
// state.
bool IsHeld(State state) {
  return state == State::Granted || state == State::GrantedWithGrantOption ||
         state == State::Reserved;
}

State Pending(bool with_grant_option) {
  return with_grant_option ? State::GrantWithGrantOptionPending : State::GrantPending;
}

// Decides from the saved state alone. A privilege not saved becomes pending; for one already saved
// the saved state comes back, which also takes back a pending revoke: RevokePending over saved
// Granted becomes Granted, and no statement is due.
State GrantRule(State, State saved, bool with_grant_option) {
  return saved == State::NotGranted ? Pending(with_grant_option) : saved;
}

// A held privilege gets a pending revoke. One that was only pending falls back to its saved state:
// GrantPending over saved NotGranted becomes NotGranted, so no REVOKE is written for something the
// server never granted.
State RevokeRule(State, State saved, bool) {
  return IsHeld(saved) ? State::RevokePending : saved;
}

// Steps from the current state, unlike the grant and revoke rules. Without grant option,
// NotGranted goes to GrantPending and back, and Granted goes to RevokePending and back.
State ToggleRule(State current, State saved, bool with_grant_option) {
  switch (current) {
    case State::Granted:
    case State::GrantedWithGrantOption:
      return State::RevokePending;
    case State::NotGranted:
      return Pending(with_grant_option);
    case State::GrantPending:
      if (saved != State::NotGranted) return State::RevokePending;
      // Asking with grant option on a plain pending grant upgrades it instead of dropping it; the
      // next toggle then leads to NotGranted.
      return with_grant_option ? State::GrantWithGrantOptionPending : State::NotGranted;
    case State::GrantWithGrantOptionPending:
      return State::NotGranted;
    case State::RevokePending:
      // The saved state is restored rather than a fixed Granted, so a grant option held before the
      // revoke comes back with it.
      return saved == State::Granted || saved == State::GrantedWithGrantOption ? saved
                                                                               : State::NotGranted;
    default:
      return current;
  }
}

State CancelRule(State, State saved, bool) {
  return saved;
}

// Settles a pending state into the one it leads to: 5 becomes 1, 6 becomes 2, 7 becomes 3 and 8
// becomes 4. States that are not pending pass through, so applying twice changes nothing more.
State ApplyRule(State current, State, bool) {
  switch (current) {
    case State::GrantPending:
      return State::Granted;
    case State::GrantWithGrantOptionPending:
      return State::GrantedWithGrantOption;
    case State::RevokePending:
      return State::NotGranted;
    case State::ReservedPending:
      return State::Reserved;
    default:
      return current;
  }
}

// Names go into the SQL below as text literals made by the connection, since user, host and object
// names may contain quotes.
std::string Literal(TXNR_Connection& connection, const std::string& text) {
  return connection.ValueLiteral(TSqlValue::FromText(text));
}

// The rows of a grant-table read, on a passive metadata transaction of its own.
TMetadataRows ReadGrantTable(TXNR_Connection& connection, const std::string& sql) {
  // The callback refers to this local, so it must not be called once the function has returned.
  // The rows are returned by value and do not depend on it.
  TXNR_MetadataAccess access;
  return QueryMetadataRows(access.Cursor(connection, "TMySQLGrants.Cursor"), sql,
                           [&access] { access.CloseQuery(); });
}

// Whether the row's grantee is a role: MariaDB keeps roles among the users, without a host.
std::string RoleColumn(IXNR_Database* database) {
  // The result is selected under the name is_role in both cases, so ReadGrantees can read the
  // column on either server. The subquery refers to the outer grant table as g, an alias the
  // calling query has to use.
  auto* mysql_database = dynamic_cast<IMySQLDatabase*>(database);
  if (mysql_database == nullptr || !mysql_database->IsMariaDB()) return "0 AS is_role";
  return "EXISTS (SELECT 1 FROM mysql.user u WHERE u.user = g.user AND u.host = g.host "
         "AND u.is_role = 'Y') AS is_role";
}

// LoadPrivileges goes on without the routine grants for these three errors only; another error
// number is thrown on.
bool IsAccessDenied(const EDatabaseError& error) {
  return error.ErrorNumber() == 1142 || error.ErrorNumber() == 1143 || error.ErrorNumber() == 1044;
}

}  // namespace

std::string_view PrivilegeNames(TMySQLPrivilege privilege) {
  return kStatementWords.at(static_cast<std::size_t>(privilege));
}

// Empty pieces are kept: "Select,,Drop" gives SELECT, an empty text and DROP. The empty one
// matches no privilege word later on.
std::vector<std::string> SplitPrivilegeList(std::string_view text) {
  std::vector<std::string> items;
  text = TrimBlanksAndControls(text);
  if (text.empty()) return items;
  for (std::size_t start = 0;;) {
    const std::size_t comma = text.find(',', start);
    // For the last piece comma is npos, and the oversized length is cut by substr at the end of
    // the text. With "Select,Insert" the first comma is at 6, so the second piece starts at 7 and
    // runs to the end.
    items.push_back(UpperAscii(text.substr(start, comma - start)));
    if (comma == std::string_view::npos) break;
    start = comma + 1;
  }
  return items;
}

TMySQLPrivilege ParsePrivilegeName(const std::string& word) {
  for (std::size_t i = 0; i < kGrantTableWords.size(); ++i) {
    // The position in the word table is the enum value: "Drop" is found at 7, which is
    // TMySQLPrivilege::Drop. Usage cannot come out of this, as the table stops before it.
    if (SameTextAscii(word, kGrantTableWords[i])) return static_cast<TMySQLPrivilege>(i);
  }
  throw EXNR("Unknown privilege type: " + word);
}

std::string_view ObjectKindWord(TXNR_ObjectType type) {
  switch (type) {
    case TXNR_ObjectType::Table:
    case TXNR_ObjectType::View:
    case TXNR_ObjectType::Relation:
      return "TABLE";
    case TXNR_ObjectType::Procedure:
      return "PROCEDURE";
    case TXNR_ObjectType::Function:
      return "FUNCTION";
    default:
      return "";
  }
}

// --- Grantee names ---------------------------------------------------------------------------

std::string TMySQLGranteeName::Display() const {
  return is_role ? user : user + "@" + host;
}

std::string TMySQLGranteeName::Quoted() const {
  return is_role ? QuoteIdentifierAlways(user)
                 : QuoteIdentifierAlways(user) + "@" + QuoteIdentifierAlways(host);
}

// --- Grantee ---------------------------------------------------------------------------------

TMySQLGranteeImpl::TMySQLGranteeImpl(IXNR_Database* database, TMySQLGranteeName name,
                                     std::uint8_t kind, bool load_on_first_use)
    : database_(database),
      name_(std::move(name)),
      kind_(kind),
      load_on_first_use_(load_on_first_use) {}

void TMySQLGranteeImpl::SetDatabase(IXNR_Database* database) {
  Assert(database_ == nullptr);
  database_ = database;
}

// Null as long as no database is set. LoadPrivileges asserts against that, while BuildStatements
// then writes the object name without a schema.
IXNR_Schema* TMySQLGranteeImpl::GetSchema() {
  return database_ != nullptr ? database_->GetDefaultSchema() : nullptr;
}

std::vector<TGranteePrivileges>& TMySQLGranteeImpl::GetPrivilegeList() {
  if (!privileges_) {
    // The list has to exist before the load: LoadPrivileges adds its rows through
    // FindOrAddPrivileges, which calls this method again and would otherwise recurse without end.
    privileges_ = std::make_unique<std::vector<TGranteePrivileges>>();
    if (load_on_first_use_) LoadPrivileges();
  }
  return *privileges_;
}

// Object names are compared without regard to ASCII case. The returned reference points into the
// vector, so it is good only until another record is added.
TGranteePrivileges& TMySQLGranteeImpl::FindOrAddPrivileges(const std::string& object_name,
                                                           TXNR_ObjectType type) {
  std::vector<TGranteePrivileges>& list = GetPrivilegeList();
  for (TGranteePrivileges& record : list) {
    // Rows of tables_priv are loaded as Relation because the query does not tell tables from
    // views. Such a record therefore answers for a Table or a View of the same name; the reverse
    // does not hold, and a Relation lookup does not find a Table record.
    const bool type_fits = record.object_type == type ||
                           (record.object_type == TXNR_ObjectType::Relation &&
                            (type == TXNR_ObjectType::Table || type == TXNR_ObjectType::View));
    if (type_fits && SameTextAscii(record.object_name, object_name)) return record;
  }
  TGranteePrivileges& record = list.emplace_back();
  record.object_name = object_name;
  record.object_type = type;
  record.grantee = this;
  record.current.fill(State::NotGranted);
  record.saved.fill(State::NotGranted);
  return record;
}

void TMySQLGranteeImpl::AddPrivileges(const std::string& object_name, const std::string& text,
                                      TXNR_ObjectType type) {
  const std::vector<std::string> items = SplitPrivilegeList(text);
  // The word Grant in the list applies to the whole row, wherever it stands, so it is searched for
  // before a state is stored. "Select,Insert,Grant" sets Select, Insert and GrantOption to
  // GrantedWithGrantOption.
  State state = State::Granted;
  for (const std::string& item : items) {
    if (item == "GRANT") state = State::GrantedWithGrantOption;
  }
  for (const std::string& item : items) {
    TMySQLPrivilege privilege;
    try {
      privilege = ParsePrivilegeName(item);
    } catch (const EXNR&) {  // a privilege this model does not know ("Create View", ...)
      continue;
    }
    TGranteePrivileges& record = FindOrAddPrivileges(object_name, type);
    // Both arrays get the same state, so a privilege read from the server starts with no pending
    // change.
    record.current[static_cast<std::size_t>(privilege)] = state;
    record.saved[static_cast<std::size_t>(privilege)] = state;
  }
}

void TMySQLGranteeImpl::AddGrantsFromText(IMySQLGrantable& grantable, const std::string& text) {
  AddPrivileges(grantable.GetName(), text, grantable.GetObjectType());
}

// Both tables are read before the first record is added, so a read that throws leaves the records
// as they were. Needs a database with a default schema and a connection.
void TMySQLGranteeImpl::LoadPrivileges() {
  IXNR_Schema* schema = GetSchema();
  Assert(schema != nullptr && schema->GetConnection() != nullptr);
  TXNR_Connection& connection = *schema->GetConnection();
  const std::string where = "WHERE db = " + Literal(connection, schema->GetName()) +
                            " AND user = " + Literal(connection, name_.user) +
                            " AND host = " + Literal(connection, name_.host) + " ";
  const TMetadataRows tables =
      ReadGrantTable(connection,
                     "SELECT host, db, user AS grantee, table_name, grantor, table_priv "
                     "FROM mysql.tables_priv " +
                         where + "ORDER BY 1, 2, 3");
  auto* mysql_database = dynamic_cast<IMySQLDatabase*>(database_);
  // The routine grants are read from server level V5 on; a database that does not offer the MySQL
  // interface is taken to have them.
  const bool has_routines = mysql_database == nullptr ||
                            mysql_database->GetServerVersionLevel() >= TMySQLServerVersion::V5;
  std::optional<TMetadataRows> routines;
  if (has_routines) {
    try {
      routines =
          ReadGrantTable(connection,
                         "SELECT host, db, user AS grantee, routine_name, grantor, proc_priv, "
                         "routine_type FROM mysql.procs_priv " +
                             where + "ORDER BY 1, 2, 3");
    } catch (const EDatabaseError& error) {
      // With a refused read routines stays empty, the last loop is skipped and the table
      // privileges are still added.
      if (!IsAccessDenied(error)) throw;
    }
  }
  for (int i = 0; i < tables.Count(); ++i) {
    AddPrivileges(tables.Text(i, "table_name"), tables.Text(i, "table_priv"),
                  TXNR_ObjectType::Relation);
  }
  for (int i = 0; routines && i < routines->Count(); ++i) {
    const std::string routine_type = routines->Text(i, "routine_type");
    const TXNR_ObjectType type =
        SameTextAscii(routine_type, "PROCEDURE")  ? TXNR_ObjectType::Procedure
        : SameTextAscii(routine_type, "FUNCTION") ? TXNR_ObjectType::Function
                                                  : TXNR_ObjectType::Unknown;
    AddPrivileges(routines->Text(i, "routine_name"), routines->Text(i, "proc_priv"), type);
  }
}

// Applies one rule to the privileges in the mask and leaves the others alone. Each is judged by
// its own current and saved state, so one call can move them to different states. An object
// without a record gets one here.
void TMySQLGranteeImpl::Transition(IMySQLGrantable& grantable, TMySQLPrivileges privileges,
                                   TRule rule, bool with_grant_option) {
  TGranteePrivileges& record = FindOrAddPrivileges(grantable.GetName(), grantable.GetObjectType());
  for (int i = 0; i < kPrivilegeCount; ++i) {
    if (Holds(privileges, i))
      record.current[i] = rule(record.current[i], record.saved[i], with_grant_option);
  }
}

void TMySQLGranteeImpl::TogglePrivileges(IMySQLGrantable& grantable, TMySQLPrivileges privileges,
                                         bool with_grant_option) {
  Transition(grantable, privileges, ToggleRule, with_grant_option);
  if (privileges != 0) pending_changes_ = true;
}

void TMySQLGranteeImpl::GrantPrivileges(IMySQLGrantable& grantable, TMySQLPrivileges privileges,
                                        bool with_grant_option) {
  Transition(grantable, privileges, GrantRule, with_grant_option);
  if (privileges != 0) pending_changes_ = true;
}

void TMySQLGranteeImpl::RevokePrivileges(IMySQLGrantable& grantable, TMySQLPrivileges privileges) {
  Transition(grantable, privileges, RevokeRule, false);
  if (privileges != 0) pending_changes_ = true;
}

void TMySQLGranteeImpl::CancelChanges(IMySQLGrantable& grantable, TMySQLPrivileges privileges) {
  Transition(grantable, privileges, CancelRule, false);
  if (privileges != 0) pending_changes_ = false;
}

// Changes only the states kept here. Fetch the pending statements first: afterwards mode 0 finds
// nothing to write for these privileges.
void TMySQLGranteeImpl::ApplyChanges(IMySQLGrantable& grantable, TMySQLPrivileges privileges) {
  TGranteePrivileges& record = FindOrAddPrivileges(grantable.GetName(), grantable.GetObjectType());
  for (int i = 0; i < kPrivilegeCount; ++i) {
    if (!Holds(privileges, i)) continue;
    record.current[i] = ApplyRule(record.current[i], record.saved[i], false);
    // Saved must follow current, or a later cancel would bring back the state from before the
    // change. A revoked privilege ends as NotGranted in both arrays.
    record.saved[i] = record.current[i];
  }
  pending_changes_ = false;
}

// Asking is not free of effects: it may load the list from the server, and an unknown object gets
// a record with nothing granted.
TMySQLPrivilegeState TMySQLGranteeImpl::GetPrivilegeState(IMySQLGrantable& grantable,
                                                          TMySQLPrivilege privilege) {
  return FindOrAddPrivileges(grantable.GetName(), grantable.GetObjectType())
      .current[static_cast<std::size_t>(privilege)];
}

// The result is a reference to statements_, which the next call on this grantee clears and
// refills; copy the lines to keep them longer.
const std::vector<std::string>& TMySQLGranteeImpl::GetStatementsFor(
    TGrantScriptMode mode, const std::string& object_name) {
  statements_.clear();
  // Held privileges must be known for mode 1, so a missing list is loaded whatever
  // load_on_first_use_ says. With the flag set GetPrivilegeList does it, otherwise the explicit
  // call does, so the tables are read once in both cases.
  if (mode == 1 && !privileges_) {
    const bool loaded_now = load_on_first_use_;
    GetPrivilegeList();
    if (!loaded_now) LoadPrivileges();
  }
  // In mode 0 a grantee without a list has no pending changes either, so the server is not asked.
  if (!privileges_) return statements_;
  for (const TGranteePrivileges& record : *privileges_) {
    const std::string lines = BuildStatements(record, mode, object_name);
    for (std::size_t start = 0; start < lines.size();) {
      // A record can give up to three statements parted by "\r\n". The last has no line break
      // after it, so end is npos there and substr takes the rest.
      const std::size_t end = lines.find("\r\n", start);
      statements_.push_back(lines.substr(start, end - start));
      if (end == std::string::npos) break;
      start = end + 2;
    }
  }
  return statements_;
}

std::string TMySQLGranteeImpl::BuildStatements(const TGranteePrivileges& record,
                                               TGrantScriptMode mode,
                                               const std::string& object_name) {
  // The object name must match exactly here, case included, unlike the lookup in
  // FindOrAddPrivileges.
  if (mode > 1 || (!object_name.empty() && object_name != record.object_name)) return {};
  std::string grant;
  std::string grant_option;
  std::string revoke;
  // The verb opens the text once and later privileges follow after a comma: Select and Insert give
  // "GRANT SELECT, INSERT".
  const auto add = [](std::string& text, const char* verb, int privilege) {
    text += text.empty() ? verb : ", ";
    text += PrivilegeNames(static_cast<TMySQLPrivilege>(privilege));
  };
  for (int i = 0; i < kPrivilegeCount; ++i) {
    // The grant option is no word of the privilege list; it is written as the WITH GRANT OPTION
    // clause at the end.
    if (i == static_cast<int>(TMySQLPrivilege::GrantOption)) continue;
    const State state = record.current[i];
    // Privileges are sorted into three texts because those with grant option need a statement of
    // their own. A pending revoke is written in mode 1 too, while NotGranted and the two reserved
    // states write nothing.
    if (state == State::GrantPending || (mode == 1 && state == State::Granted)) {
      add(grant, "GRANT ", i);
    } else if (state == State::GrantWithGrantOptionPending ||
               (mode == 1 && state == State::GrantedWithGrantOption)) {
      add(grant_option, "GRANT ", i);
    } else if (state == State::RevokePending) {
      add(revoke, "REVOKE ", i);
    }
  }
  IXNR_Schema* schema = GetSchema();
  std::string target = " ON ";
  IXNR_SchemaOptions* options = schema != nullptr ? schema->GetSchemaOptions() : nullptr;
  const std::string_view kind = ObjectKindWord(record.object_type);
  if (options != nullptr && options->SupportsFeature(10) && !kind.empty()) {
    target += std::string(kind) + " ";
  }
  // The schema is named: a bare name would be read in the session's current database.
  if (schema != nullptr) {
    target += schema->QuoteIdentifier(schema->GetName(), {}, false) + "." +
              schema->QuoteIdentifier(record.object_name, {}, false);
  } else {
    target += record.object_name;
  }
  const std::string grantee = name_.Quoted();
  std::string result;
  // Revokes come before grants. A record with Select pending and Drop to be revoked gives the DROP
  // statement first, then the one for SELECT, both on the same target.
  if (!revoke.empty()) result += revoke + target + " FROM " + grantee + ";\r\n";
  if (!grant.empty()) result += grant + target + " TO " + grantee + ";\r\n";
  if (!grant_option.empty()) {
    result += grant_option + target + " TO " + grantee + " WITH GRANT OPTION;\r\n";
  }
  return std::string(TrimBlanksAndControls(result));
}

// --- Grantable -------------------------------------------------------------------------------

TMySQLGrantableImpl::TMySQLGrantableImpl(IXNR_Schema* schema, std::string object_name,
                                         IXNR_BaseInterface* owner)
    : object_name_(std::move(object_name)), owner_(owner), schema_(schema) {}

// Asked of the owner at each call, so owner_ must be set and must outlive this object.
TXNR_ObjectType TMySQLGrantableImpl::GetObjectType() {
  return owner_->GetObjectType();
}

bool TMySQLGrantableImpl::SupportsPrivilege(TMySQLPrivilege privilege) {
  using P = TMySQLPrivilege;
  const TXNR_ObjectType type = GetObjectType();
  // Answered ahead of the switch, so Index gives false instead of an exception for types the
  // switch does not list.
  if (privilege == P::Index) return type == TXNR_ObjectType::Table;
  switch (type) {
    case TXNR_ObjectType::Table:
    case TXNR_ObjectType::View:
      return privilege != P::Execute && privilege != P::GrantOption && privilege != P::Usage;
    case TXNR_ObjectType::Procedure:
    case TXNR_ObjectType::Function:
    case TXNR_ObjectType::ExternalFunction:
      return privilege == P::Execute;
    default:
      throw EXNR("Unhandled case in TMySQLGrantableImpl.SupportsPrivilege");
  }
}

// Finds the grantees of this one object and hands each its row's privilege list. Types other than
// tables, views, relations, procedures and functions have no query here and end up with no
// grantees.
void TMySQLGrantableImpl::ReadGrantees() {
  Assert(schema_ != nullptr && schema_->GetConnection() != nullptr);
  const TXNR_ObjectType type = GetObjectType();
  TXNR_Connection& connection = *schema_->GetConnection();
  const std::string role = RoleColumn(schema_->GetDatabase().get());
  const std::string db = "WHERE g.db = " + Literal(connection, schema_->GetName());
  std::string sql;
  std::string privilege_field;
  if (type == TXNR_ObjectType::Table || type == TXNR_ObjectType::View ||
      type == TXNR_ObjectType::Relation) {
    sql = "SELECT g.host, g.db, g.user AS grantee, g.table_name, g.grantor, g.table_priv, " + role +
          " FROM mysql.tables_priv g " + db +
          " AND g.table_name = " + Literal(connection, object_name_) + " ORDER BY 1, 2, 3";
    privilege_field = "table_priv";
  } else if (type == TXNR_ObjectType::Procedure || type == TXNR_ObjectType::Function) {
    sql = "SELECT g.host, g.db, g.user AS grantee, g.routine_name, g.grantor, g.proc_priv, " +
          role + " FROM mysql.procs_priv g " + db +
          " AND g.routine_name = " + Literal(connection, object_name_) +
          (type == TXNR_ObjectType::Procedure ? " AND g.routine_type = 'PROCEDURE'"
                                              : " AND g.routine_type = 'FUNCTION'") +
          " ORDER BY 1, 2, 3";
    privilege_field = "proc_priv";
  } else {
    return;
  }
  // Read whole first: a failed read changes nothing, and the next call reads again.
  const TMetadataRows rows = ReadGrantTable(connection, sql);
  IXNR_Database* database = schema_->GetDatabase().get();
  for (int i = 0; i < rows.Count(); ++i) {
    TMySQLGranteeName name{rows.Text(i, "grantee"), rows.Text(i, "host"),
                           rows.Int64(i, "is_role") != 0};
    TMySQLGranteeImpl* grantee = nullptr;
    // User and host together identify a grantee, compared exactly: app@localhost and app@% are
    // two. One already in the list is reused, so its rows gather in a single object.
    for (const auto& known : grantees_) {
      const TMySQLGranteeName& other = known->GranteeName();
      if (other.user == name.user && other.host == name.host) grantee = known.get();
    }
    if (grantee == nullptr) {
      // Made without loading on first use, because the privileges come from the rows read here and
      // not from a query per grantee.
      grantees_.push_back(std::make_unique<TMySQLGranteeImpl>(database, name, 7, false));
      grantee = grantees_.back().get();
    }
    grantee->AddGrantsFromText(*this, rows.Text(i, privilege_field));
  }
}

const std::vector<std::string>& TMySQLGrantableImpl::GetGrantScript() {
  if (!grantees_read_) {
    ReadGrantees();
    // Set only after the read has returned; if it throws, the flag stays false.
    grantees_read_ = true;
  }
  // Built anew at each call, since the grantees' pending changes may have moved on. The lines are
  // copied because a grantee reuses its own statement list.
  script_.clear();
  for (const auto& grantee : grantees_) {
    for (const std::string& line : grantee->GetStatementsFor(1, object_name_)) {
      script_.push_back(line);
    }
  }
  return script_;
}

}  // namespace quelmo
