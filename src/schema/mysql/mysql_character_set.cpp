/*
 * Tells by name alone which character set a collation belongs to.
 */
#include "schema/mysql/mysql_character_set.h"

#include "foundation/ascii_text.h"

namespace quelmo {

std::string CharacterSetOfCollation(const std::string& collation) {
  // Without a "_", find gives npos and substr returns the whole name.
  return collation.substr(0, collation.find('_'));
}

bool CollationBelongsTo(const std::string& collation, const std::string& character_set) {
  return SameTextAscii(collation, character_set) ||
         (collation.size() > character_set.size() && collation[character_set.size()] == '_' &&
          StartsWithAscii(collation, character_set));
}

}  // namespace quelmo
