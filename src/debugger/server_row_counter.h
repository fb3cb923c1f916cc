// The server's row counter: the row its messages about a stored value name ("Out of range value
// for column 't' at row 2"). The engine follows it from statement to statement as the server
// keeps it while it runs the routine (found by running routines natively on MariaDB 10.11):
// - a routine's body starts at 0; a traced callee's arguments are stored at the caller's row;
// - it belongs to the diagnostics area: when a statement empties the area, it goes to 0. A
//   statement on tables empties it before it runs, any other with its first condition. FETCH
//   and CLOSE belong to the statement before them: they empty nothing that one emptied;
// - a SELECT counts: 1 without a table, else one more than the rows the server examined (a
//   SELECT ... INTO, a cursor's OPEN, a subquery of an expression, INSERT ... SELECT, UPDATE),
//   which only the server knows: a read without effects is run again when a message needs it;
// - INSERT and REPLACE of values count 1 for one row; more rows leave 0 in a procedure and their
//   number inside a function or trigger; DELETE counts 1;
// - SET, IF, WHILE, FETCH, CLOSE and GET DIAGNOSTICS count nothing;
// - a CALL or a stored function leaves the caller's counter as it is, unless the callee's
//   statements emptied its area: then 0. A function's RETURN counts from 0 (its subquery's).
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace quelmo {

class TInterpretedDebugStatement;

class TServerRowCounter {
 public:
  // Runs a read of the routine again, as it ran then, and answers the counter it leaves; empty
  // where the server cannot tell.
  using TReader = std::function<std::optional<std::int64_t>(const std::string& read)>;

  // The routine's body starts (0), or the counter is known outright.
  void Start(std::int64_t value = 0);
  // A statement of the routine starts: what the one before left stands.
  void StatementBegins(const TInterpretedDebugStatement* statement);
  // The running statement empties the diagnostics area: before it runs (a statement on tables),
  // or with a condition (its own, or a callee's).
  void AreaEmptied(bool before_running);
  // The running statement counted rows: `value` outright, or the rows a read examined, which
  // `read` (empty: it cannot run again) tells and `estimate` stands for until it does.
  void Counted(std::int64_t value);
  void Examined(std::string read, std::int64_t estimate);

  // The counter as a message of the running statement names it.
  std::int64_t Value(const TReader& reader);

 private:
  // The running statement's counter, the statements before it given.
  std::int64_t Current(const TReader* reader);

  std::int64_t value_ = 0;  // as the statements before left it
  std::string value_read_;  // value_ is the estimate until this read tells
  bool query_emptied_ = false;  // the running statement's query emptied the area
  bool emptied_before_ = false;
  bool emptied_by_condition_ = false;
  std::optional<std::int64_t> counted_;
  std::string read_;  // counted_ is the estimate until this read tells
};

// What a data statement the routine sends as it writes it counted, once it ran: `rows` it
// changed or gave, `read` the statement again where it only reads (empty: it has effects).
void CountDataStatement(TServerRowCounter& counter, std::string_view text, std::int64_t rows,
                        bool in_sub_statement, std::string read);

// A server's message about a stored value names `row` where it ends with " at row N"; other
// texts stay as they are. True when it named one.
bool NameServerRow(std::string& text, std::int64_t row);

}  // namespace quelmo
