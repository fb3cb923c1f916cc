#include "shipped_keywords.h"

#include "foundation/data_folder.h"
#include "foundation/sql_keywords.h"

namespace quelmo::test {

namespace fs = std::filesystem;

ShippedKeywordFolder::ShippedKeywordFolder() {
  for (const auto& entry : fs::directory_iterator(SourceFolder())) {
    fs::copy_file(entry.path(), folder_.path() / entry.path().filename());
  }
  SetDataFolder(folder_.path());
  FreeKeywordLists();
}

ShippedKeywordFolder::~ShippedKeywordFolder() {
  FreeKeywordLists();
}

fs::path ShippedKeywordFolder::SourceFolder() {
  return QUELMO_SHARE_DIR;
}

}  // namespace quelmo::test
