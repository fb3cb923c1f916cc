#include "shipped_keywords.h"

#include "foundation/data_folder.h"
#include "foundation/sql_keywords.h"

namespace quelmo::test {

namespace fs = std::filesystem;

ShippedKeywordFolder::ShippedKeywordFolder() {
  // The keyword files are share/'s own files; its sub-folders (the demo database) are not.
  for (const auto& entry : fs::directory_iterator(SourceFolder())) {
    if (!entry.is_regular_file()) continue;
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
