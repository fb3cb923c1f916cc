/*
 * Fits the database model to one MySQL session. AfterSetSession reads the server's version first,
 * and the level it stores decides what the other methods may ask: events from 5.1 on, storage
 * engines by older or newer SHOW statements. Statements run through Rows on the metadata cursor.
 * With a use type other than 0 none is sent: the engines come from the known list for the level,
 * and events are left out.
 */
#include "schema/mysql/mysql_database.h"

#include <array>
#include <cctype>

#include "db/connection.h"
#include "db/cursor.h"
#include "foundation/assertion.h"
#include "schema/mysql/mysql_event.h"
#include "schema/mysql/mysql_schema.h"
#include "schema/schema_exceptions.h"
#include "schema/schema_factory.h"

namespace quelmo {

void TMySQLDatabase::SetServerVersion(const std::string& version) {
  TXNR_Database::SetServerVersion(version);
  // The base class already holds the new text when an unknown one raises below; level_ is written
  // only on a match.
  for (int i = 1; i <= static_cast<int>(TMySQLServerVersion::V6); ++i) {
    const auto level = static_cast<TMySQLServerVersion>(i);
    if (ServerVersionText(level) == version) {
      level_ = level;
      return;
    }
  }
  throw EAssertionFailed("Unknown version string: " + version);
}

TXNR_Owned<IXNR_BaseInterface> TMySQLDatabase::CreateDatabaseObject(TXNR_ObjectType type) {
  if (type != TXNR_ObjectType::Job) {
    throw EXNR("Object type not handled in TMySQLDatabase.CreateDatabaseObject");
  }
  auto event = XNR_MakeOwned<TMySQLEvent>();
  // The event reaches its schema, and through it the connection, by this database link, so it is
  // set before the event is handed out.
  event->SetDatabase(SelfLink());
  event->MarkNew();
  return TXNR_Owned<IXNR_BaseInterface>(event.release());
}

void TMySQLDatabase::LoadEvents(const std::string& name) {
  auto* schema = dynamic_cast<TMySQLSchema*>(GetDefaultSchema());
  // Servers before 5.1 have no events.
  if (schema == nullptr || GetUseType() != 0 || level_ < TMySQLServerVersion::V51) return;
  FillMySQLEvents(*this, *GetJobs(), Rows(MySQLEventsSQL(*schema, name)));
}

void TMySQLDatabase::GetDatabaseObjectNames(TXNR_ObjectType type, TXNR_StringList& names) {
  auto* schema = dynamic_cast<TMySQLSchema*>(GetDefaultSchema());
  if (type != TXNR_ObjectType::Job || schema == nullptr || GetUseType() != 0 ||
      level_ < TMySQLServerVersion::V51) {
    return;
  }
  // Only the names are taken from the rows; no event objects are made and the job list stays as it
  // is.
  const TMetadataRows rows = Rows(MySQLEventsSQL(*schema, {}));
  for (int i = 0; i < rows.Count(); ++i) names.push_back(rows.Text(i, "EVENT_NAME"));
}

void TMySQLDatabase::AfterSetSession() {
  TXNR_Connection* connection = SessionConnection();
  if (connection == nullptr || !connection->GetConnected()) return;
  const std::string text = connection->GetServerVersion();
  level_ = ServerVersionLevel(text);
  // The base gets the text of the level, not the server's full text, so it holds the same form
  // that SetServerVersion accepts.
  TXNR_Database::SetServerVersion(std::string(ServerVersionText(level_)));
  is_mariadb_ = text.find("MariaDB") != std::string::npos;
  version_number_ = ServerVersionNumber(text);
  // This gate and Rows rely on the level and connection settled above. If no row comes back, the
  // name stays unchanged.
  if (level_ >= TMySQLServerVersion::V41 && GetUseType() == 0) {
    const TMetadataRows rows = Rows("SELECT @@character_set_database");
    if (rows.Count() > 0) SetName(rows.TextAt(0, 0));
  }
}

void TMySQLDatabase::DoLoadSchemas() {
  TXNR_Connection* connection = SessionConnection();
  if (connection == nullptr) return;
  TXNR_Owned<IXNR_Schema> schema = CreateSchemaForKind(kDatasourceKindMySQL);
  schema->SetDatabase(SelfLink());
  schema->SetConnection(connection);
  GetSchemas()->Add(TXNR_Owned<IXNR_BaseInterface>(schema.release()));
}

const std::vector<TMySQLStorageEngine>& TMySQLDatabase::GetStorageEngines() {
  // The engines are read on the first call and kept. The returned reference points into this
  // object, so it must not outlive the database.
  if (!engines_) engines_ = ReadStorageEngines();
  return *engines_;
}

const TMySQLStorageEngine* TMySQLDatabase::GetDefaultStorageEngine() {
  return DefaultStorageEngine(GetStorageEngines());
}

std::vector<TMySQLStorageEngine> TMySQLDatabase::ReadStorageEngines() {
  // Without a server to ask, the list is built from the level alone.
  if (GetUseType() != 0 || SessionConnection() == nullptr) {
    TMySQLStorageEngineList list;
    list.AddKnownEngines(level_);
    return list.Take();
  }
  // Servers before 5 are asked through their variables: table_type gives the default engine, with
  // MyISAM when the variable is absent, and the have_ variables tell which engines exist.
  if (level_ < TMySQLServerVersion::V5) {
    const TMetadataRows type_rows = Rows("show variables like 'table_type' ");
    const TMetadataRows have = Rows("SHOW VARIABLES LIKE 'have_%' ");
    std::vector<std::pair<std::string, std::string>> have_rows;
    for (int i = 0; i < have.Count(); ++i)
      have_rows.emplace_back(have.TextAt(i, 0), have.TextAt(i, 1));
    TMySQLStorageEngineList list(type_rows.Count() == 0 ? "MyISAM" : type_rows.Text(0, "Value"));
    list.AddOldServerEngines(have_rows);
    return list.Take();
  }
  const TMetadataRows shown = Rows("show engines");
  std::vector<TMySQLEngineRow> rows;
  // Looked up once for the whole result and passed along in each row, so that a server without the
  // Transactions column can be told from one that left the value blank.
  const bool has_supports = shown.HasField("Transactions");
  for (int i = 0; i < shown.Count(); ++i) {
    rows.push_back({shown.Text(i, "Engine"), shown.Text(i, "Support"), shown.Text(i, "Comment"),
                    shown.Text(i, "Transactions"), shown.Text(i, "XA"), shown.Text(i, "Savepoints"),
                    has_supports});
  }
  TMySQLStorageEngineList list;
  list.AddShownEngines(rows);
  return list.Take();
}

TMetadataRows TMySQLDatabase::Rows(const std::string& sql) {
  // The callback lets the reader close the metadata query through this object.
  return QueryMetadataRows(Getq(), sql, [this] { CloseMetadataQuery(); });
}

TXNR_Owned<IXNR_Schema> CreateMySQLSchema() {
  auto schema = XNR_MakeOwned<TMySQLSchema>();
  return TXNR_Owned<IXNR_Schema>(schema.release());
}

std::shared_ptr<IXNR_Database> CreateMySQLDatabase() {
  return std::make_shared<TMySQLDatabase>();
}

// Reads three runs of digits parted by dots: "5.7.44-log" gives 5, 7 and 44, so 50000 + 700 + 44 =
// 50744. "8.0" gives 0, because no dot follows its second number.
int ServerVersionNumber(std::string_view version_text) {
  std::array<int, 3> parts{};
  std::size_t at = 0;
  for (int& part : parts) {
    const std::size_t start = at;
    while (at < version_text.size() && std::isdigit(static_cast<unsigned char>(version_text[at]))) {
      part = part * 10 + (version_text[at++] - '0');
    }
    if (at == start) return 0;
    // Only the first two numbers need a dot after them; whatever follows the third, such as
    // "-log", is ignored.
    if (&part != &parts.back()) {
      if (at >= version_text.size() || version_text[at] != '.') return 0;
      ++at;
    }
  }
  return parts[0] * 10000 + parts[1] * 100 + parts[2];
}

}  // namespace quelmo
