#pragma once

// Object files: one MySQL object per XML file, one element whose attributes hold the object.

#include <map>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace quelmo {

using TObjectFileAttributes = std::vector<std::pair<std::string, std::string>>;

// SCHEMA_TYPE "6", the MySQL datasource kind each object file carries; its place among the
// attributes is each file's own.
TObjectFileAttributes::value_type MySQLSchemaTypeAttribute();
// Writes the element with the attributes in order, replacing the file atomically: a failure
// leaves the old file as it was.
void SaveMySQLObjectFile(const std::string& file_name, std::string_view element,
                         const TObjectFileAttributes& attributes);
// The attributes of the file's first such element. A file without it, of another SCHEMA_TYPE or
// whose XML is damaged raises EXNR with `foreign_message`; a file that cannot be read raises
// EFOpenError.
std::map<std::string, std::string> LoadMySQLObjectFile(const std::string& file_name,
                                                       std::string_view element,
                                                       const std::string& foreign_message);

}  // namespace quelmo
