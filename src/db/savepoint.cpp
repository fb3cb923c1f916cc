/*
 * Builds the savepoint statements for one name and hands each to the caller's send function. The
 * name is fixed at construction, so all three statements address the same savepoint; whether it is
 * currently set is not tracked here.
 */
#include "db/savepoint.h"

#include <utility>

namespace quelmo {

namespace {

const char* BaseName(TSavepointScope scope) {
  switch (scope) {
    case TSavepointScope::Routine:
      return "quelmo_routine";
    case TSavepointScope::Call:
      return "quelmo_call";
    case TSavepointScope::Evaluation:
      return "quelmo_evaluation";
    case TSavepointScope::SqlEditor:
      return "quelmo_sql_editor";
  }
  return "quelmo";
}

}  // namespace

std::string TSavepoint::NameOf(TSavepointScope scope, int depth) {
  // Plain identifiers: written into SQL as they stand.
  std::string name = BaseName(scope);
  // Call gives "quelmo_call" at depth 0 and "quelmo_call_2" at depth 2.
  if (depth > 0) name += "_" + std::to_string(depth);
  return name;
}

TSavepoint::TSavepoint(TSavepointScope scope, TSend send, int depth)
    : name_(NameOf(scope, depth)), send_(std::move(send)) {}

void TSavepoint::Set() const {
  send_("SAVEPOINT " + name_);
}

void TSavepoint::Release() const {
  send_("RELEASE SAVEPOINT " + name_);
}

void TSavepoint::RollBack() const {
  send_("ROLLBACK TO SAVEPOINT " + name_);
}

}  // namespace quelmo
