#include "db/mysql/mysql_plan.h"

#include "db/text_helpers.h"

namespace quelmo::mysql {

namespace {

// Attribute values escaped as the system's XML files escape them.
std::string EncodeAttribute(const std::string& text) {
  std::string encoded;
  for (char c : text) {
    switch (c) {
      case '&':
        encoded += "&amp;";
        break;
      case '"':
        encoded += "&quot;";
        break;
      case '\n':
        encoded += "&#010;";
        break;
      case '\r':
        encoded += "&#013;";
        break;
      case '<':
        encoded += "&lt;";
        break;
      case '>':
        encoded += "&gt;";
        break;
      default:
        encoded += c;
    }
  }
  return encoded;
}

}  // namespace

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
    for (size_t i = 0; i < explain.columns.size() && found < 0; ++i) {
      if (SameTextAscii(explain.columns[i].name, column_name)) found = static_cast<int>(i);
    }
    columns.push_back(found);
  }
  const char* kLineEnd = "\r\n";
  std::string xml = std::string("<PLAN_ITEMS>") + kLineEnd;
  for (const TMySQLRow& row : explain.rows) {
    xml += "    <PLAN_ITEM";
    for (size_t a = 0; a < columns.size(); ++a) {
      const int column = columns[a];
      const std::string value = column >= 0 && row[column] ? *row[column] : "";
      xml += std::string(" ") + kAttributes[a].first + "=\"" + EncodeAttribute(value) + "\"";
    }
    xml += std::string(">") + kLineEnd + "    </PLAN_ITEM>" + kLineEnd;
  }
  return xml + "</PLAN_ITEMS>" + kLineEnd;
}

}  // namespace quelmo::mysql
