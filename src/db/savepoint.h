// TSavepoint: one of the program's own savepoints inside the open transaction, set, released or
// rolled back to. Each scope that sets one (a routine's transaction statements, a traced call,
// an evaluation, the SQL editor's work beside a run) has a name of its own, so no two scopes
// step on each other's and a routine's own savepoints keep theirs. The statements go through
// the caller's way to the server (a client, a cursor, a routine's data statement): every layer
// then sends the same texts.
#pragma once

#include <functional>
#include <string>
#include <string_view>

namespace quelmo {

enum class TSavepointScope {
  Routine,     // what a routine's ROLLBACK goes back to (COMMIT and START TRANSACTION set it anew)
  Call,        // the start of a traced function or trigger, undone when it fails
  Evaluation,  // an evaluation between two commands, always undone
  SqlEditor,   // the SQL editor's statement beside a run: gone afterwards if it ended the run's
               // transaction
};

class TSavepoint {
 public:
  using TSend = std::function<void(const std::string& sql)>;

  // `depth` tells nested scopes apart (a callee's call savepoint beside its caller's): 0 is the
  // outermost, whose name is the scope's alone.
  TSavepoint(TSavepointScope scope, TSend send, int depth = 0);

  const std::string& Name() const { return name_; }
  // SAVEPOINT: set, or moved here when set before.
  void Set() const;
  // RELEASE SAVEPOINT: gone, what was done since kept.
  void Release() const;
  // ROLLBACK TO SAVEPOINT: what was done since undone; the savepoint stays.
  void RollBack() const;

  static std::string NameOf(TSavepointScope scope, int depth = 0);

 private:
  std::string name_;
  TSend send_;
};

}  // namespace quelmo
