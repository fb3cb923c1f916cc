/*
 * Writes one MySQL object as an XML file with a single element, and reads such a file back as a
 * map from attribute name to text. Loading checks the element and its SCHEMA_TYPE before it hands
 * out any value, so callers get attributes of the right kind of object or an exception.
 */
#include "schema/mysql/mysql_object_file.h"

#include "foundation/xml_file.h"
#include "schema/schema_exceptions.h"

namespace quelmo {

namespace {

constexpr std::int64_t kMySQLSchemaType = 6;

}  // namespace

TObjectFileAttributes::value_type MySQLSchemaTypeAttribute() {
  return {"SCHEMA_TYPE", std::to_string(kMySQLSchemaType)};
}

void SaveMySQLObjectFile(const std::string& file_name, std::string_view element,
                         const TObjectFileAttributes& attributes) {
  TkxXMLFile file;
  TkxXMLNode* node = file.AddNode(std::string(element));
  for (const auto& [name, value] : attributes) node->AddAttribute(name, value);
  file.SaveToFile(file_name);
}

std::map<std::string, std::string> LoadMySQLObjectFile(const std::string& file_name,
                                                       std::string_view element,
                                                       const std::string& foreign_message) {
  TkxXMLFile file;
  try {
    // Damaged XML alone is turned into the caller's message; a file that cannot be opened keeps
    // its own exception type.
    file.LoadFromFile(file_name);
  } catch (const EkxXMLException&) {
    throw EXNR(foreign_message);
  }
  TkxXMLNode* node = file.FindNode(element);
  TkxXMLAttribute* type = node != nullptr ? node->FindAttribute("SCHEMA_TYPE") : nullptr;
  // A missing element leaves type null as well, so this one test covers a wrong element, a missing
  // attribute and another type.
  if (type == nullptr || type->GetAsInteger() != kMySQLSchemaType) throw EXNR(foreign_message);
  std::map<std::string, std::string> values;
  for (int i = 0; i < node->GetAttributeCount(); ++i) {
    values[node->GetAttribute(i)->Name()] = node->GetAttribute(i)->GetValue();
  }
  return values;
}

}  // namespace quelmo
