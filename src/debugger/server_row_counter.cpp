#include "debugger/server_row_counter.h"

#include <utility>

#include "debugger/data_statements.h"
#include "debugger/debug_procedure.h"
#include "debugger/debug_routines.h"
#include "debugger/flow_statements.h"
#include "debugger/text_memo.h"
#include "foundation/token_string.h"
#include "foundation/tokenizer.h"

namespace quelmo {

namespace {

enum class TDataKind : std::uint8_t {
  Other,         // counts nothing
  Select,        // SELECT, WITH, VALUES, TABLE
  Do,            // counts what its subqueries examine
  InsertValues,  // INSERT or REPLACE of rows written out
  Examining,     // INSERT ... SELECT, UPDATE, a DELETE of several tables, CREATE ... SELECT
  Delete,
};

struct TDataClass {
  TDataKind Kind = TDataKind::Other;
  std::int64_t Rows = 0;  // of InsertValues
};

int SkipParentheses(const TTokenString& tokens, int at) {
  while (tokens.IsTokenValue(at, "(")) ++at;
  return at;
}

// INSERT or REPLACE: rows written out (VALUES, SET), or a query's.
TDataClass ClassifyInsert(const TTokenString& tokens, int first) {
  int depth = 0;
  bool values = false;
  std::int64_t rows = 0;
  for (int i = first + 1; i < tokens.Count(); ++i) {
    if (tokens.IsTokenValue(i, "SELECT")) return {TDataKind::Examining};
    if (tokens.IsTokenValue(i, "(")) {
      if (depth == 0 && values) ++rows;
      ++depth;
    } else if (tokens.IsTokenValue(i, ")")) {
      if (depth > 0) --depth;
    } else if (depth == 0 && tokens.IsTokenOneOf(i, {"VALUES", "VALUE"})) {
      values = true;
    } else if (depth == 0 && !values && tokens.IsTokenValue(i, "SET")) {
      rows = 1;
    } else if (depth == 0 && tokens.IsTokenOneOf(i, {"ON", "RETURNING"})) {
      values = false;
    }
  }
  return {TDataKind::InsertValues, rows};
}

// DELETE of one table (DELETE [modifiers] FROM t ...), or of several (DELETE t1 FROM ...,
// DELETE FROM t1 USING ...).
TDataClass ClassifyDelete(const TTokenString& tokens, int first) {
  int at = first + 1;
  while (tokens.IsTokenOneOf(at, {"LOW_PRIORITY", "QUICK", "IGNORE"})) ++at;
  if (!tokens.IsTokenValue(at, "FROM")) return {TDataKind::Examining};
  for (int i = at + 1; i < tokens.Count(); ++i) {
    if (tokens.IsTokenValue(i, "USING")) return {TDataKind::Examining};
  }
  return {TDataKind::Delete};
}

TDataClass Classify(const TTokenString& tokens) {
  const int first = SkipParentheses(tokens, 0);
  if (tokens.IsTokenOneOf(first, {"SELECT", "WITH", "VALUES", "TABLE"})) {
    return {TDataKind::Select};
  }
  if (tokens.IsTokenValue(first, "DO")) return {TDataKind::Do};
  if (tokens.IsTokenOneOf(first, {"INSERT", "REPLACE"})) return ClassifyInsert(tokens, first);
  if (tokens.IsTokenValue(first, "UPDATE")) return {TDataKind::Examining};
  if (tokens.IsTokenValue(first, "DELETE")) return ClassifyDelete(tokens, first);
  if (tokens.IsTokenValue(first, "CREATE")) {
    for (int i = first + 1; i < tokens.Count(); ++i) {
      if (tokens.IsTokenValue(i, "SELECT")) return {TDataKind::Examining};
    }
  }
  return {};
}

// Each thread keeps what it read of a text: a loop sends the same statements again and again.
TDataClass ClassOf(std::string_view text) {
  thread_local TTextMemo<TDataClass> classes;
  return *classes.Get(text, [&] {
    const auto tokenizer = TDebugRoutines::GetRoutinesClass().CreateTokenizer(std::string(text));
    return Classify(TTokenString(*tokenizer, tsoSkipWhiteSpace | tsoSkipComments));
  });
}

// The counter a read leaves once it is known: the read is run again when one is given.
std::int64_t Resolved(std::int64_t& value, std::string& read,
                      const TServerRowCounter::TReader* reader) {
  if (!read.empty() && reader != nullptr && *reader) {
    if (const std::optional<std::int64_t> told = (*reader)(read)) value = *told;
    read.clear();
  }
  return value;
}

}  // namespace

void TServerRowCounter::Start(std::int64_t value) {
  *this = TServerRowCounter();
  value_ = value;
}

void TServerRowCounter::StatementBegins(const TInterpretedDebugStatement* statement) {
  if (emptied_by_condition_) {
    value_ = 0;
    value_read_.clear();
  } else if (counted_) {
    value_ = *counted_;
    value_read_ = std::move(read_);
  } else if (emptied_before_) {
    value_ = 0;
    value_read_.clear();
  }
  emptied_before_ = false;
  emptied_by_condition_ = false;
  counted_.reset();
  read_.clear();
  // FETCH and CLOSE run within the query of the statement before them.
  const bool same_query = dynamic_cast<const TDebugCursorFetchStatement*>(statement) != nullptr ||
                          dynamic_cast<const TDebugCursorCloseStatement*>(statement) != nullptr;
  if (!same_query) query_emptied_ = false;
  // A function's RETURN counts from 0: what its value's subquery examines, else nothing.
  if (dynamic_cast<const TDebugReturnStatement*>(statement) != nullptr) emptied_before_ = true;
}

void TServerRowCounter::AreaEmptied(bool before_running) {
  if (before_running) {
    query_emptied_ = true;
    emptied_before_ = true;
    emptied_by_condition_ = false;
    counted_.reset();
    read_.clear();
    return;
  }
  if (query_emptied_) return;
  query_emptied_ = true;
  emptied_by_condition_ = true;
}

void TServerRowCounter::Counted(std::int64_t value) {
  counted_ = value;
  read_.clear();
}

void TServerRowCounter::Examined(std::string read, std::int64_t estimate) {
  counted_ = estimate;
  read_ = std::move(read);
}

std::int64_t TServerRowCounter::Value(const TReader& reader) {
  return Current(&reader);
}

std::int64_t TServerRowCounter::Current(const TReader* reader) {
  // A condition that emptied the area came after whatever the statement counted before it.
  if (emptied_by_condition_) return 0;
  if (counted_) return Resolved(*counted_, read_, reader);
  if (emptied_before_) return 0;
  return Resolved(value_, value_read_, reader);
}

void CountDataStatement(TServerRowCounter& counter, std::string_view text, std::int64_t rows,
                        bool in_sub_statement, std::string read) {
  const TDataClass data = ClassOf(text);
  const std::int64_t examined_estimate = 1 + (rows > 0 ? rows : 0);
  switch (data.Kind) {
    case TDataKind::Select:
      if (UsesTables(text)) {
        counter.Examined(std::move(read), examined_estimate);
      } else {
        counter.Counted(1);
      }
      return;
    case TDataKind::Do:
      if (UsesTables(text)) counter.Examined(std::move(read), 1);
      return;
    case TDataKind::InsertValues:
      counter.Counted(data.Rows == 1 ? 1 : in_sub_statement ? data.Rows : 0);
      return;
    case TDataKind::Examining:
      counter.Examined({}, examined_estimate);
      return;
    case TDataKind::Delete:
      counter.Counted(1);
      return;
    case TDataKind::Other:
      return;
  }
}

bool NameServerRow(std::string& text, std::int64_t row) {
  constexpr std::string_view kAtRow = " at row ";
  std::size_t digits = text.size();
  while (digits > 0 && text[digits - 1] >= '0' && text[digits - 1] <= '9') --digits;
  if (digits == text.size() || digits < kAtRow.size() ||
      std::string_view(text).substr(digits - kAtRow.size(), kAtRow.size()) != kAtRow) {
    return false;
  }
  text.replace(digits, std::string::npos, std::to_string(row));
  return true;
}

}  // namespace quelmo
