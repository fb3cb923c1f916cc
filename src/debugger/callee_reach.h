// What a call can lead to, read from the texts of the callee and of the routines it calls in
// turn: the traits of all their statements and the routines reached. Kept for one run, so each
// text is read once per run.
#pragma once

#include <functional>
#include <map>
#include <utility>
#include <vector>

namespace quelmo {

class TDebugProcedure;
class TDebugProceduralStatement;

class TCalleeReach {
 public:
  // The open routine a CALL of `from` names; null when it cannot be opened (it then runs as
  // the server runs it, unseen).
  using TOpener =
      std::function<TDebugProcedure*(TDebugProcedure& from, TDebugProceduralStatement& call)>;
  struct TReach {
    unsigned Traits = 0;                   // bits of TRoutineTrait
    std::vector<TDebugProcedure*> Routines;  // the open routines reached, the callee first
  };

  explicit TCalleeReach(TOpener opener) : opener_(std::move(opener)) {}
  void Clear() { reaches_.clear(); }
  // Through CALLs; `and_functions`: also through the stored functions whose value a SET assigns
  // (the calls that can be traced).
  const TReach& Of(TDebugProcedure& callee, bool and_functions = false);

 private:
  TOpener opener_;
  std::map<std::pair<const TDebugProcedure*, bool>, TReach> reaches_;
};

}  // namespace quelmo
