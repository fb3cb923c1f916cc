// A routine's or table's name as MySQL text writes it (`db`.`p`, db.p, "db"."p" under
// ANSI_QUOTES, or p), taken apart; and a name written back between backquotes. The one home of
// both, so the engine, the client layer and the schema model read and write names alike.
#pragma once

#include <string>
#include <string_view>

namespace quelmo {

struct TQualifiedName {
  std::string Schema;  // empty when the name is not qualified
  std::string Name;
  bool operator==(const TQualifiedName&) const = default;
};

// Splits at the first dot outside quotes; each part is trimmed of blanks and, when quoted with
// ` or ", read without its quotes (a doubled quote inside stands for one).
TQualifiedName SplitQualifiedName(std::string_view written);

// A name always written between backquotes, inner backquotes doubled.
std::string QuoteIdentifierAlways(std::string_view name);

// `schema`.`name`, or `name` alone without a schema.
std::string QuoteQualifiedName(const TQualifiedName& name);

}  // namespace quelmo
