#include "schema/mysql/mysql_character_set.h"

namespace quelmo {

std::string CharacterSetOfCollation(const std::string& collation) {
  return collation.substr(0, collation.find('_'));
}

}  // namespace quelmo
