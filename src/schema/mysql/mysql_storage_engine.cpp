/*
 * Builds the list of a server's storage engines from one of three sources: a fixed table by
 * version level, the have_ variables, or the rows of SHOW ENGINES. The first two go through
 * AddStorageEngine, which marks the default by name, while shown rows bring their own default
 * mark. DefaultStorageEngine then picks from the finished list.
 */
#include "schema/mysql/mysql_storage_engine.h"

#include "foundation/ascii_text.h"

namespace quelmo {

namespace {

using S = TMySQLEngineSupport;

constexpr const char* kInnoDBComment = "Supports transactions, row-level locking, and foreign keys";
constexpr const char* kMyISAMComment = "Default non transactional storage engine";
constexpr const char* kMergeComment = "Collection of identical MyISAM tables";

// Anything but YES gives No, an empty text included; Unknown is left to callers that have no such
// column.
S SupportOf(const std::string& text) {
  return SameTextAscii(text, "YES") ? S::Yes : S::No;
}

}  // namespace

void TMySQLStorageEngineList::AddStorageEngine(const std::string& name, const std::string& comment,
                                               S transactions, S xa, S savepoints) {
  // Without a default name no engine is marked here, whatever its own name is.
  engines_.push_back({name, comment, transactions, xa, savepoints,
                      !default_name_.empty() && SameTextAscii(name, default_name_)});
}

// The order matters: if no engine is marked, DefaultStorageEngine takes the first one, which is
// BDB here.
void TMySQLStorageEngineList::AddKnownEngines(TMySQLServerVersion level) {
  AddStorageEngine("BDB", "Berkeley DB", S::Yes, S::Unknown, S::Unknown);
  AddStorageEngine("InnoDB", kInnoDBComment, S::Yes, S::Yes, S::Yes);
  AddStorageEngine("MyISAM", kMyISAMComment, S::No, S::No, S::No);
  AddStorageEngine("Merge", kMergeComment, S::No, S::No, S::No);
  AddStorageEngine("Memory", "In-memory engine, also called Heap", S::No, S::No, S::No);
  AddStorageEngine("ISAM", "Obsolete, replaced by MyISAM", S::No, S::No, S::No);
  // The levels compare in order, so this means 5.1 and later. V5 gets six engines, V51 gets nine
  // and V55 gets eleven.
  if (level > TMySQLServerVersion::V5) {
    AddStorageEngine("Blackhole", "Blackhole storage engine", S::No, S::No, S::No);
    AddStorageEngine("Archive", "Archive storage engine", S::No, S::No, S::No);
    AddStorageEngine("CSV", "CSV storage engine", S::No, S::No, S::No);
  }
  if (level > TMySQLServerVersion::V51) {
    AddStorageEngine("SolidDB", kInnoDBComment, S::Yes, S::Yes, S::Yes);
    AddStorageEngine("PBXT", "Primebase XT", S::Yes, S::Unknown, S::Unknown);
  }
}

void TMySQLStorageEngineList::AddOldServerEngines(
    const std::vector<std::pair<std::string, std::string>>& have_rows) {
  AddStorageEngine("MyISAM", kMyISAMComment, S::No, S::No, S::No);
  AddStorageEngine("Merge", kMergeComment, S::No, S::No, S::No);
  AddStorageEngine("Heap", "Hash based, stored in memory, useful for temporary tables", S::No,
                   S::No, S::No);
  for (const auto& [name, value] : have_rows) {
    // A variable may also say NO or DISABLED; such an engine cannot be used and is left out.
    if (!SameTextAscii(value, "yes")) continue;
    // Rows with other variable names fall through the chain and add nothing.
    if (SameTextAscii(name, "have_innodb")) {
      AddStorageEngine("InnoDB", kInnoDBComment, S::Yes, S::Yes, S::Yes);
    } else if (SameTextAscii(name, "have_bdb")) {
      AddStorageEngine("BDB", "Supports transactions and page-level locking", S::Yes, S::Unknown,
                       S::Unknown);
    } else if (SameTextAscii(name, "have_isam")) {
      AddStorageEngine("Isam", "Obsolete storage engine, now replaced by MyISAM", S::No, S::No,
                       S::No);
    } else if (SameTextAscii(name, "have_archive")) {
      AddStorageEngine("Archive", "Archive storage engine", S::No, S::No, S::No);
    } else if (SameTextAscii(name, "have_csv")) {
      AddStorageEngine("CSV", "CSV storage engine", S::No, S::No, S::No);
    }
  }
}

// Fills the list directly and not through AddStorageEngine, so the default name given to the
// constructor plays no part: the server marks its default with DEFAULT in the support column.
void TMySQLStorageEngineList::AddShownEngines(const std::vector<TMySQLEngineRow>& rows) {
  for (const TMySQLEngineRow& row : rows) {
    const bool is_default = SameTextAscii(row.support, "DEFAULT");
    if (!is_default && !SameTextAscii(row.support, "YES")) continue;
    TMySQLStorageEngine engine{row.engine, row.comment, S::Unknown,
                               S::Unknown, S::Unknown,  is_default};
    // With the three columns the server's own answers count. Without them the support is derived
    // from the engine's name, and an engine not named below stays Unknown in all three.
    if (row.has_supports) {
      engine.Transactions = SupportOf(row.transactions);
      engine.XA = SupportOf(row.xa);
      engine.Savepoints = SupportOf(row.savepoints);
    } else if (SameTextAscii(row.engine, "InnoDB")) {
      engine.Transactions = engine.XA = engine.Savepoints = S::Yes;
    } else if (SameTextAscii(row.engine, "BDB") || SameTextAscii(row.engine, "BerkeleyDB")) {
      // XA and savepoints stay Unknown, as in the fixed entries for BDB.
      engine.Transactions = S::Yes;
    } else {
      for (const char* name :
           {"MyISAM", "Memory", "Example", "Blackhole", "Mrg_MyIsam", "Archive"}) {
        if (SameTextAscii(row.engine, name))
          engine.Transactions = engine.XA = engine.Savepoints = S::No;
      }
    }
    engines_.push_back(std::move(engine));
  }
}

// The pointer leads into the given vector and is good just as long as that vector is neither
// changed nor destroyed.
const TMySQLStorageEngine* DefaultStorageEngine(const std::vector<TMySQLStorageEngine>& engines) {
  // Searched from the back, so the last mark wins if several engines carry one.
  for (auto it = engines.rbegin(); it != engines.rend(); ++it) {
    if (it->IsDefault) return &*it;
  }
  return engines.empty() ? nullptr : &engines.front();
}

}  // namespace quelmo
