/*
 * Turns the rows of an EXPLAIN into XML text. The wanted columns are looked up by name once, and
 * each row then becomes an element whose attributes are read through those positions.
 */
#include "db/mysql/mysql_plan.h"

#include "foundation/ascii_text.h"
#include "foundation/xml_file.h"

namespace quelmo::mysql {

std::string PlanItemsXml(const TMySQLResultSet& explain) {
  static const std::pair<const char*, const char*> kAttributes[] = {
      {"ID", "id"},
      {"TABLE", "table"},
      {"SELECT_TYPE", "select_type"},
      {"TYPE", "type"},
      {"POSSIBLE_KEYS", "possible_keys"},
      {"KEY", "key"},
      {"KEY_LEN", "key_len"},
      {"REF", "ref"},
      {"ROWS", "rows"},
      {"EXTRA", "extra"},
  };
  std::vector<int> columns;
  for (const auto& [attribute, column_name] : kAttributes) {
    int found = -1;
    // The first matching column wins; -1 remains for one the result does not have, and its
    // attribute is then written empty, as for NULL.
    for (size_t i = 0; i < explain.columns.size() && found < 0; ++i) {
      if (SameTextAscii(explain.columns[i].name, column_name)) found = static_cast<int>(i);
    }
    columns.push_back(found);
  }
  TkxXMLFile file;
  TkxXMLNode* items = file.AddNode("PLAN_ITEMS");
  for (const TMySQLRow& row : explain.rows) {
    TkxXMLNode* item = items->AddNode("PLAN_ITEM");
    // columns runs parallel to kAttributes, so the same index gives the attribute and its source.
    for (size_t a = 0; a < columns.size(); ++a) {
      const int column = columns[a];
      item->AddAttribute(kAttributes[a].first,
                         column >= 0 && row[column] ? *row[column] : std::string());
    }
  }
  std::string text;
  for (const std::string& line : file.GetLines()) text += line + "\r\n";
  return text;
}

}  // namespace quelmo::mysql
