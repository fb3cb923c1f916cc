// The routine's variables declared for the server around one statement, so that the server reads
// them as the routine's own: typed as declared, named by their frame slot in messages.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace quelmo {

class IDebugEvaluationScope;
struct TDebugVariable;
struct TVariableReference;

// On MariaDB a statement that reads variables runs as
//   BEGIN NOT ATOMIC DECLARE <each slot up to the last read>; <statement>; END
// where a read variable is declared with its name, declared type and current value, and every
// other slot under a name no column can have (names never end in a blank), so that the server's
// "v@N" numbering is the routine's. Servers without anonymous blocks get no frame.
class TMySQLVariableFrame {
 public:
  // No frame where the scope's server runs no anonymous blocks: its variables are then written
  // in as NAME_CONST literals.
  explicit TMySQLVariableFrame(IDebugEvaluationScope& scope);

  // Routine text (an expression, a statement) with its variable references written for the
  // frame; ROW_COUNT() and FOUND_ROWS() as the engine's values.
  std::string Expression(std::string_view text);
  std::string Statement(std::string_view text, std::span<const TVariableReference> references);
  // The expression for a statement without the block, where that gives the server's outcome
  // (PrepareLiteralExpression); empty on a server without blocks, whose statements are plain.
  std::optional<std::string> LiteralExpression(std::string_view text);

  // Whether the variable can be declared in the frame: a variable of the routine's frame
  // (Slot >= 0) with its declared type, on a server that runs anonymous blocks.
  bool Holds(const TDebugVariable& variable) const;
  // A variable the statement reads or stores into; it must be one the frame holds.
  void Add(const TDebugVariable& variable);
  // Whether another variable of the same name was added (an outer one hidden by the
  // variable where the routine declares it): one block cannot declare both.
  bool NameTakenBesides(const TDebugVariable& variable) const;

  // The variables read or added, by slot.
  std::vector<const TDebugVariable*> Variables() const;

  // The statement alone when no variable is read, else inside its block (the variables' values
  // as they are at the first Wrap since the last Add).
  std::string Wrap(std::string_view statement) const;

 private:
  IDebugEvaluationScope& scope_;
  bool available_;
  std::vector<const TDebugVariable*> slots_;  // by slot; null: a slot not read
  // "BEGIN NOT ATOMIC DECLARE ...; " of every slot.
  std::string Declarations() const;

  mutable std::optional<std::string> declarations_;
};

}  // namespace quelmo
