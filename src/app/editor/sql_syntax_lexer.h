// TSqlSyntaxLexer: colours an editor's text with the tokenizer of its SQL dialect, so the editor
// reads a text as the server and the debugger read it ('#' and "-- " comments, escapes, quoted
// names, numbers like .5 and x'0A'). One lexer serves one editor.
#pragma once

#include <Qsci/qscilexercustom.h>

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "app/base/syntax_analyzer.h"

namespace quelmo {

class TToken;
class TTokenizer;

// A dialect's words in upper case, looked up without regard to case.
class TSyntaxWordLists {
 public:
  // From comma texts (as GetReservedWordList gives them).
  TSyntaxWordLists(std::string_view keywords, std::string_view functions);

  bool IsKeyword(std::string_view upper_word) const { return keywords_.contains(upper_word); }
  bool IsFunction(std::string_view upper_word) const { return functions_.contains(upper_word); }

 private:
  struct Hash {
    using is_transparent = void;
    std::size_t operator()(std::string_view text) const {
      return std::hash<std::string_view>()(text);
    }
  };
  using TWordSet = std::unordered_set<std::string, Hash, std::equal_to<>>;
  static TWordSet Split(std::string_view comma_text);

  TWordSet keywords_;
  TWordSet functions_;
};

// What one dialect's editors share: the kind, the template's looks and "--" switch, the words.
struct TSyntaxDialect {
  std::uint8_t kind = 0;
  TSyntaxAnalyzer analyzer;
  std::shared_ptr<const TSyntaxWordLists> words;
};

// How the text is read: the tokenizer's switches of the sql_mode it runs under (MySQL only;
// the other dialects have neither).
struct TSqlReading {
  bool ansi_quotes = false;       // ANSI_QUOTES: "x" is a name, not a string
  bool backslash_escapes = true;  // off under NO_BACKSLASH_ESCAPES
  bool operator==(const TSqlReading&) const = default;
};

// The style of each byte comes from the token that holds it: comments, strings, numbers,
// symbols, keywords (word list 0) and functions (word list 2); the rest is "Default".
//
// Styling is incremental: each line keeps in its line state whether it starts inside a token
// (a comment or string across lines), and styling restarts at the nearest line above that does
// not, so a keystroke restyles a few lines, not the text from its start.
class TSqlSyntaxLexer : public QsciLexerCustom {
  Q_OBJECT

 public:
  TSqlSyntaxLexer(TSyntaxDialect dialect, bool full_editor, QObject* parent = nullptr);
  ~TSqlSyntaxLexer() override;

  const char* language() const override { return "SQL"; }
  QString description(int style) const override;
  QColor defaultColor(int style) const override;
  QColor defaultPaper(int style) const override;
  QFont defaultFont(int style) const override;
  // A full editor's word characters also take in the characters of names and variables
  // ("`t`.`c`", "@a.b", ":x", "[x]", "$x").
  const char* wordCharacters() const override;
  void styleText(int start, int end) override;

  const TSyntaxDialect& Dialect() const { return dialect_; }
  TSqlReading Reading() const { return reading_; }
  // Reads the text anew under other switches (restyled as it is shown).
  void SetReading(const TSqlReading& reading);

 private:
  std::unique_ptr<TTokenizer> MakeTokenizer() const;
  int StyleOf(const TToken& token);
  // Styles from `restart` (the start of `first_line`) over the tokens that begin before `end`,
  // tokenizing `text` up to `chunk_end`. False when a token may run past the chunk: the caller
  // tries again with a longer one.
  bool StyleChunk(const char* text, long restart, long chunk_end, long end, long length,
                  int first_line);

  TSyntaxDialect dialect_;
  bool full_editor_;
  TSqlReading reading_;
  std::unique_ptr<TTokenizer> tokenizer_;
  std::string styles_;  // one style byte per text byte of the chunk being styled
  std::vector<std::pair<int, int>> line_states_;
  std::string upper_word_;
};

}  // namespace quelmo
