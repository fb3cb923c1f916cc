#include "app/debug/browse_row_values_key.h"

#include <map>
#include <memory>

#include "db/connection.h"
#include "db/cursor.h"
#include "foundation/ascii_text.h"
#include "schema/base_object.h"

namespace quelmo {

namespace {

// Types whose value, read back as text and written as a literal, is the same value again.
bool ExactKeyType(const std::string& type, const std::string& collation) {
  const std::string base = LowerAscii(type.substr(0, type.find_first_of("( ")));
  for (const char* exact : {"tinyint", "smallint", "mediumint", "int", "bigint", "decimal",
                            "varchar", "binary", "varbinary", "date", "datetime", "time", "year"}) {
    if (base == exact) return true;
  }
  // CHAR comes back without its trailing blanks, which only a PAD SPACE collation ignores.
  return base == "char" && LowerAscii(collation).find("nopad") == std::string::npos;
}

// A row of a SHOW statement: the named fields' texts, none for NULL or a field it lacks.
using TShownRow = std::map<std::string, std::optional<std::string>>;

std::vector<TShownRow> ReadShow(TXNR_Connection& connection, const std::string& sql,
                                const std::vector<std::string>& fields) {
  std::unique_ptr<TXNR_Cursor> cursor = connection.CreateCursor();
  cursor->SetSQLText(sql);
  cursor->Open();
  std::vector<int> at;
  for (const std::string& field : fields)
    at.push_back(cursor->FieldExists(field, false) ? cursor->GetFieldIndex(field) : -1);
  std::vector<TShownRow> rows;
  for (; !cursor->GetEof(); cursor->Next()) {
    TShownRow& row = rows.emplace_back();
    for (std::size_t i = 0; i < fields.size(); ++i) {
      if (at[i] >= 0 && !cursor->FieldIsNull(at[i])) row[fields[i]] = cursor->FieldAsString(at[i]);
    }
  }
  cursor->Close();
  return rows;
}

std::string Text(const TShownRow& row, const std::string& field) {
  const auto found = row.find(field);
  return found == row.end() ? std::string() : found->second.value_or("");
}

}  // namespace

std::optional<TBrowseKey> FindBrowseKey(TXNR_Connection& connection, const TBrowsedTable& table) {
  if (table.Name.empty()) return std::nullopt;
  const std::string name = (table.Schema.empty() ? "" : XNR_BackquoteName(table.Schema) + ".") +
                           XNR_BackquoteName(table.Name);
  std::map<std::string, bool> exact;  // by lower-cased column name
  for (const TShownRow& column :
       ReadShow(connection, "SHOW FULL COLUMNS FROM " + name, {"Field", "Type", "Collation"}))
    exact[LowerAscii(Text(column, "Field"))] =
        ExactKeyType(Text(column, "Type"), Text(column, "Collation"));

  // SHOW KEYS lists the primary key first, then the others in the table's order.
  std::vector<std::string> order;
  std::map<std::string, TBrowseKey> keys;
  std::map<std::string, bool> usable;
  for (const TShownRow& part :
       ReadShow(connection, "SHOW KEYS FROM " + name,
                {"Non_unique", "Key_name", "Column_name", "Sub_part", "Null", "Ignored"})) {
    const std::string key = Text(part, "Key_name");
    if (!keys.contains(key)) {
      order.push_back(key);
      usable[key] = Text(part, "Non_unique") == "0";
      keys[key].Table = name;
    }
    const std::string column = Text(part, "Column_name");
    const auto type = exact.find(LowerAscii(column));
    // A part on an expression or a prefix, a column that may be NULL, an ignored key (the
    // server reads no range with it): not this key.
    if (column.empty() || !Text(part, "Sub_part").empty() || !Text(part, "Null").empty() ||
        SameTextAscii(Text(part, "Ignored"), "YES") || type == exact.end() || !type->second)
      usable[key] = false;
    keys[key].Names.push_back(column);
    keys[key].Columns.push_back(XNR_BackquoteName(column));
  }
  for (const std::string& key : order) {
    if (usable[key]) return keys[key];
  }
  return std::nullopt;
}

std::string KeyedPageSQL(const TBrowseKey& key, const std::vector<std::string>& after,
                         bool inclusive, int limit) {
  std::string sql = "select * from " + key.Table;
  if (!after.empty()) {
    sql += " where ";
    for (std::size_t i = 0; i < key.Columns.size(); ++i) {
      if (i > 0) sql += " or ";
      sql += "(";
      for (std::size_t equal = 0; equal < i; ++equal)
        sql += key.Columns[equal] + " = " + after[equal] + " and ";
      const bool last = i + 1 == key.Columns.size();
      sql += key.Columns[i] + (last && inclusive ? " >= " : " > ") + after[i] + ")";
    }
  }
  sql += " order by ";
  for (std::size_t i = 0; i < key.Columns.size(); ++i) sql += (i > 0 ? ", " : "") + key.Columns[i];
  return sql + " limit " + std::to_string(limit);
}

}  // namespace quelmo
