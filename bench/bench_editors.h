// The syntax editors of the benchmarks that make them: the keyword files staged in a data
// folder of the benchmark's own (setting a data folder narrows its rights, which the source
// tree's share folder should keep), the analyzer and the pop-up styles registered.
#pragma once

#include <filesystem>

#include "app/base/gutter_images.h"
#include "app/base/popup_styles.h"
#include "app/base/syntax_analyzer.h"
#include "app/editor/syntax_editor.h"
#include "foundation/data_folder.h"

namespace quelmo::bench {

inline void RegisterSyntaxEditors(const char* folder_name) {
  const std::filesystem::path data = std::filesystem::temp_directory_path() / folder_name;
  SetDataFolder(data);
  for (const char* name : {"kw_mysql.txt", "kw_sql.txt"})
    std::filesystem::copy_file(std::filesystem::path(QUELMO_SHARE_DIR) / name, data / name,
                               std::filesystem::copy_options::overwrite_existing);
  RegisterSyntaxAnalyzer(MakeBaseSyntaxAnalyzer(), MakeGutterImages());
  SetPopupStyles(MakePopupStyles());
}

}  // namespace quelmo::bench
