#include "foundation/datasource_keyword_files.h"

#include <array>

namespace quelmo {

std::string_view DatasourceKindKeywordFile(std::uint8_t kind) {
  // Kinds 0..6 are the images of connectivity ids 0 and 2..7 (6 is MySQL); 7..10 have
  // keyword files only.
  static constexpr std::array<std::string_view, 11> kFiles = {
      "kw_sql.txt",   "kw_interbase.txt", "kw_sql.txt",   "kw_firebird.txt",
      "kw_mssql.txt", "kw_mimer.txt",     "kw_mysql.txt", "kw_oracle.txt",
      "kw_nexus.txt", "kw_sybasa.txt",    "kw_pgsql.txt",
  };
  return kind < kFiles.size() ? kFiles[kind] : std::string_view();
}

}  // namespace quelmo
