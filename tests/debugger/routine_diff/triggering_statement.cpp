/*
 * Reads one INSERT, UPDATE or DELETE on a single table into a TTriggeringStatement, or throws
 * ECannotFollow for a form it does not take. A reader tokenizes the whole text up front and then
 * moves one position forward over the tokens, never back. ReadTriggeringStatement picks the branch
 * by the first word, and the helpers share that reader, so each must be called where its clause
 * begins. Expressions and tails are cut from the original text by token positions, not rebuilt
 * from tokens.
 */
#include "triggering_statement.h"

#include "debugger/mysql/mysql_expression_writer.h"
#include "foundation/mysql_tokenizer.h"
#include "foundation/token_string.h"

namespace quelmo::test {

namespace {

// The statement's tokens without blanks and comments, read front to back.
class TStatementReader {
 public:
  explicit TStatementReader(const std::string& sql) : sql_(sql), tokenizer_(sql) {
    // Typed by the user, as the mysql client sends it: backslash escapes, `t.a` three tokens.
    tokenizer_.SetBackslashEscapes(true);
    tokenizer_.SetDotIsDelimiter(true);
    tokens_ = TTokenString(tokenizer_, tsoSkipWhiteSpace | tsoSkipComments);
    count_ = tokens_.Count();
    // Only one closing semicolon is dropped, by shortening the count that AtEnd goes by. With
    // "DELETE FROM t;;" the first of the two is still inside the count and is refused.
    if (count_ > 0 && tokens_[count_ - 1].IsValue(";")) --count_;
    for (int i = 0; i < count_; ++i) {
      if (tokens_[i].IsValue(";")) throw ECannotFollow("more than one statement");
    }
  }

  bool AtEnd() const { return at_ >= count_; }
  // A keyword: a plain word, never a quoted name.
  bool IsWord(std::string_view word) const {
    // The kind test lets a table named ignore, when quoted, pass as a name where the bare word
    // would be a modifier.
    return !AtEnd() && tokens_[at_].Kind() == TokenKind::Word && tokens_[at_].IsValue(word);
  }
  bool IsSymbol(std::string_view symbol) const {
    return !AtEnd() && tokens_[at_].IsValue(symbol);
  }
  bool TakeWord(std::string_view word) {
    if (!IsWord(word)) return false;
    ++at_;
    return true;
  }
  bool TakeSymbol(std::string_view symbol) {
    if (!IsSymbol(symbol)) return false;
    ++at_;
    return true;
  }
  void ExpectSymbol(std::string_view symbol) {
    if (!TakeSymbol(symbol)) Refuse(std::string("\"") + std::string(symbol) + "\" expected");
  }
  std::string Name() {
    if (AtEnd() || (tokens_[at_].Kind() != TokenKind::Word && tokens_[at_].Kind() != TokenKind::Ident)) {
      Refuse("a name expected");
    }
    return UnquotedName(tokens_[at_++].GetValue());
  }
  // name or qualifier.name: the qualifier in `qualifier`.
  std::string QualifiedName(std::string* qualifier) {
    std::string name = Name();
    if (TakeSymbol(".")) {
      if (qualifier != nullptr) *qualifier = name;
      name = Name();
    }
    return name;
  }
  // One expression as written: up to a comma or a closing parenthesis of this level, or one of
  // `stops` at this level.
  std::string Expression(TTextList stops = {}) {
    // Depth counts open parentheses, so commas and stop words inside a call do not end the
    // expression: from "IF(a, b), 2" it takes "IF(a, b)". The token that ends it is left for the
    // caller.
    const int start = at_;
    int depth = 0;
    for (; !AtEnd(); ++at_) {
      const TToken& token = tokens_[at_];
      if (token.IsValue("(")) {
        ++depth;
      } else if (token.IsValue(")")) {
        if (depth == 0) break;
        --depth;
      } else if (depth == 0 && (token.IsValue(",") ||
                                (token.Kind() == TokenKind::Word && token.IsValueOneOf(stops)))) {
        break;
      }
    }
    if (at_ == start) Refuse("an expression expected");
    return TextOf(start, at_);
  }
  // What is left, as written.
  std::string Rest() {
    // The text is taken before the loop moves the position to the end, so a second call gives an
    // empty string. The loop refuses the bare word RETURNING at any depth.
    const std::string rest = AtEnd() ? std::string() : TextOf(at_, count_);
    for (; !AtEnd(); ++at_) {
      if (tokens_[at_].Kind() == TokenKind::Word && tokens_[at_].IsValue("RETURNING")) {
        throw ECannotFollow("a RETURNING clause");
      }
    }
    return rest;
  }
  [[noreturn]] void Refuse(const std::string& what) const {
    // Names the token not yet taken, so callers refuse before they move past the one they object
    // to.
    const std::string near = AtEnd() ? "the end" : "\"" + tokens_[at_].GetValue() + "\"";
    throw ECannotFollow("not a statement of a form it reads (" + what + " at " + near + ")");
  }

 private:
  std::string TextOf(int from, int to) const {
    // The end index is exclusive and must be greater than the start. Blanks and comments between
    // the tokens stay in the text, those around them do not.
    const std::size_t begin = static_cast<std::size_t>(tokens_[from].Position());
    const TToken& last = tokens_[to - 1];
    return sql_.substr(begin, static_cast<std::size_t>(last.Position() + last.GetValueLength()) -
                                  begin);
  }

  std::string sql_;
  TMySQLTokenizer tokenizer_;
  TTokenString tokens_;
  int count_ = 0;
  int at_ = 0;
};

void RefuseModifiers(TStatementReader& reader) {
  // Looks at the current token only, so it must be called right after the verb. ReadInsert takes
  // IGNORE first, which leaves INSERT IGNORE accepted while UPDATE IGNORE is refused.
  for (const char* modifier : {"LOW_PRIORITY", "HIGH_PRIORITY", "DELAYED", "QUICK", "IGNORE"}) {
    if (reader.IsWord(modifier)) {
      throw ECannotFollow(std::string("the modifier ") + modifier + " changes how rows are taken");
    }
  }
}

void ReadTable(TStatementReader& reader, TTriggeringStatement& statement) {
  statement.Table = reader.QualifiedName(&statement.Schema);
}

std::vector<std::pair<std::string, std::string>> ReadAssignments(TStatementReader& reader,
                                                                 TTextList stops) {
  std::vector<std::pair<std::string, std::string>> assignments;
  do {
    const std::string column = reader.QualifiedName(nullptr);
    if (!reader.TakeSymbol("=") && !reader.TakeSymbol(":=")) reader.Refuse("\"=\" expected");
    assignments.emplace_back(column, reader.Expression(stops));
  } while (reader.TakeSymbol(","));
  return assignments;
}

void ReadInsert(TStatementReader& reader, TTriggeringStatement& statement) {
  statement.Event = kTriggerInsert;
  statement.Ignore = reader.TakeWord("IGNORE");
  RefuseModifiers(reader);
  reader.TakeWord("INTO");
  ReadTable(reader, statement);
  if (reader.IsWord("PARTITION")) throw ECannotFollow("a PARTITION clause");
  if (reader.TakeWord("SET")) {
    std::vector<std::string> row;
    // A SET row has no closing parenthesis, so the words that may follow it have to end the last
    // expression.
    for (auto& [column, expression] : ReadAssignments(reader, {"ON", "RETURNING"})) {
      statement.Columns.push_back(column);
      row.push_back(expression);
    }
    statement.Rows.push_back(std::move(row));
  } else {
    if (reader.TakeSymbol("(")) {
      // An opening parenthesis after the table begins either a column list or a query in
      // parentheses; the first word inside tells which.
      if (reader.IsWord("SELECT") || reader.IsWord("WITH")) {
        throw ECannotFollow("the rows of INSERT ... SELECT are known only when it runs");
      }
      if (!reader.IsSymbol(")")) {
        do {
          statement.Columns.push_back(reader.Name());
        } while (reader.TakeSymbol(","));
      }
      reader.ExpectSymbol(")");
    }
    if (reader.IsWord("SELECT") || reader.IsWord("WITH") || reader.IsWord("TABLE") ||
        reader.IsSymbol("(")) {
      throw ECannotFollow("the rows of INSERT ... SELECT are known only when it runs");
    }
    if (!reader.TakeWord("VALUES") && !reader.TakeWord("VALUE")) {
      reader.Refuse("VALUES expected");
    }
    // VALUES (1, 2), (3, 4) becomes two rows of two expressions: the inner loop ends at a closing
    // parenthesis, the outer one goes on at a comma. Row lengths are not compared with the column
    // list here.
    do {
      reader.ExpectSymbol("(");
      std::vector<std::string> row;
      if (!reader.IsSymbol(")")) {
        do {
          row.push_back(reader.Expression());
        } while (reader.TakeSymbol(","));
      }
      reader.ExpectSymbol(")");
      statement.Rows.push_back(std::move(row));
    } while (reader.TakeSymbol(","));
  }
  if (reader.TakeWord("ON")) {
    if (!reader.TakeWord("DUPLICATE") || !reader.TakeWord("KEY") || !reader.TakeWord("UPDATE")) {
      reader.Refuse("ON DUPLICATE KEY UPDATE expected");
    }
    statement.OnDuplicate = reader.Rest();
    // An empty text would read as no clause at all, so it is refused.
    if (statement.OnDuplicate.empty()) reader.Refuse("an assignment expected");
  }
  reader.Rest();
  if (!reader.AtEnd()) reader.Refuse("the end expected");
}

void ReadTail(TStatementReader& reader, TTriggeringStatement& statement) {
  // For DELETE, an alias or a second table after the name ends up here and is refused; for UPDATE
  // the missing SET has already stopped it.
  if (!reader.AtEnd() && !reader.IsWord("WHERE") && !reader.IsWord("ORDER") &&
      !reader.IsWord("LIMIT")) {
    reader.Refuse("one table, then WHERE, ORDER BY or LIMIT expected");
  }
  statement.Tail = reader.Rest();
}

}  // namespace

TTriggeringStatement ReadTriggeringStatement(const std::string& sql) {
  TStatementReader reader(sql);
  TTriggeringStatement statement;
  if (reader.TakeWord("INSERT")) {
    ReadInsert(reader, statement);
  } else if (reader.TakeWord("UPDATE")) {
    statement.Event = kTriggerUpdate;
    RefuseModifiers(reader);
    ReadTable(reader, statement);
    if (!reader.TakeWord("SET")) reader.Refuse("one table, then SET expected");
    statement.Assignments = ReadAssignments(reader, {"WHERE", "ORDER", "LIMIT"});
    ReadTail(reader, statement);
  } else if (reader.TakeWord("DELETE")) {
    statement.Event = kTriggerDelete;
    RefuseModifiers(reader);
    if (!reader.TakeWord("FROM")) reader.Refuse("FROM expected");
    ReadTable(reader, statement);
    ReadTail(reader, statement);
  } else {
    reader.Refuse("INSERT, UPDATE or DELETE expected");
  }
  return statement;
}

// Gives more than columns: keywords and function names are words too, so COALESCE(t.a, 0) gives
// COALESCE, t and a. Repeats are kept, and the caller has to compare the names with the table's
// columns.
std::vector<std::string> NamesIn(const std::string& expression) {
  TMySQLTokenizer tokenizer(expression);
  tokenizer.SetBackslashEscapes(true);
  tokenizer.SetDotIsDelimiter(true);
  const TTokenString tokens(tokenizer, tsoSkipWhiteSpace | tsoSkipComments);
  std::vector<std::string> names;
  for (const TToken& token : tokens) {
    if (token.Kind() == TokenKind::Word || token.Kind() == TokenKind::Ident) {
      names.push_back(UnquotedName(token.GetValue()));
    }
  }
  return names;
}

}  // namespace quelmo::test
