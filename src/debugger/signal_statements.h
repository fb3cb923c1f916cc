// SIGNAL and RESIGNAL.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "debugger/begin_end_block.h"

namespace quelmo {

class TDebugBaseExceptionStatement : public TDebugSingleStatement {
 public:
  using TDebugSingleStatement::TDebugSingleStatement;

  // The handler whose body this statement stands in; null outside handler bodies.
  TDebugExceptionHandler* FindEnclosingHandler();

  // The SET items as written: name, value text (a literal or a variable).
  std::vector<std::pair<std::string, std::string>> Items;

 protected:
  // What Expression names: an SQLSTATE as written, or a condition declared for one.
  TDebugConditionValue SignalledValue();
  // A new condition of the SQLSTATE with the server's number and text for its class.
  static TDebugRaisedCondition NewCondition(const std::string& sql_state);
  // The SET items evaluated into the condition (MYSQL_ERRNO and MESSAGE_TEXT change it).
  void ApplyItems(TDebugRaisedCondition& condition);
  // Raises the condition: its handler runs next; an unhandled error ends the routine, an
  // unhandled warning lets execution go on.
  TInterpretedDebugStatement* Signal(const TDebugRaisedCondition& condition,
                                     const std::string& exception_name);
};

// SIGNAL Expression (a condition name, or SQLSTATE 'xxxxx') [SET ...].
class TDebugRaiseExceptionStatement : public TDebugBaseExceptionStatement {
 public:
  using TDebugBaseExceptionStatement::TDebugBaseExceptionStatement;
  TInterpretedDebugStatement* Step() override;

  std::string MessageText;        // as given by MESSAGE_TEXT; empty: the server's default
  std::string MessageExpression;  // an expression whose value is the message (unused by MySQL)
};

// RESIGNAL [Expression] [SET ...]: the fields hold the condition of the handler around it.
class TDebugReraiseExceptionStatement : public TDebugBaseExceptionStatement {
 public:
  using TDebugBaseExceptionStatement::TDebugBaseExceptionStatement;

  std::string Message;
  std::string ExceptionName;
  std::string SQLState;
  std::string ErrorCode;
};

}  // namespace quelmo
