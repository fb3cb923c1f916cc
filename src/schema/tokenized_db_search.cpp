#include "schema/tokenized_db_search.h"

#include "foundation/code_points.h"
#include "foundation/file_io.h"
#include "foundation/token_string.h"

namespace quelmo {

namespace {

// The text between the quotes of a string literal or a quoted name (the closing quote may be
// missing), with doubled closing quotes made single. A prefix before the opening quote (the '@'
// of a quoted variable name) is dropped; without a quote there is no inner text.
std::string InsideQuotes(std::string_view quoted) {
  const std::size_t open = quoted.find_first_of("'\"`[");
  if (open == std::string_view::npos) return {};
  const char close = quoted[open] == '[' ? ']' : quoted[open];
  std::string_view inner = quoted.substr(open + 1);
  if (!inner.empty() && inner.back() == close) inner.remove_suffix(1);
  std::string result;
  for (std::size_t i = 0; i < inner.size(); ++i) {
    result += inner[i];
    if (inner[i] == close && i + 1 < inner.size() && inner[i + 1] == close) ++i;
  }
  return result;
}

// The text of a comment without its markers.
std::string InsideComment(const std::string& comment) {
  std::string_view inner(comment);
  if (inner.starts_with("/*")) {
    inner.remove_prefix(2);
    if (inner.ends_with("*/")) inner.remove_suffix(2);
  } else if (inner.starts_with("--")) {
    inner.remove_prefix(2);
  } else if (!inner.empty()) {
    inner.remove_prefix(1);  // a one-character marker such as '#'
  }
  return std::string(inner);
}

}  // namespace

TXNR_TokenizedDBSearch::TXNR_TokenizedDBSearch(IXNR_Schema* schema, TXNR_ObjectTypes object_types,
                                               TSearchResults& results)
    : TXNR_TokenizedDBSearch(schema, object_types, results, std::make_unique<TSQLTokenizer>()) {}

TXNR_TokenizedDBSearch::TXNR_TokenizedDBSearch(IXNR_Schema* schema, TXNR_ObjectTypes object_types,
                                               TSearchResults& results,
                                               std::unique_ptr<TSQLTokenizer> tokenizer)
    : TXNR_DBSearch(schema, object_types, results), tokenizer_(std::move(tokenizer)) {
  tokenizer_->SetDotIsDelimiter(true);
}

TXNR_TokenizedDBSearch::~TXNR_TokenizedDBSearch() = default;

template <class Hit>
void TXNR_TokenizedDBSearch::FindWholeWords(const TTokenString& tokens, int first_line,
                                            const Hit& hit) {
  const bool case_sensitive = Options() & kSearchCaseSensitive;
  int found = -1;
  for (int start = 0;
       start < tokens.Count() && tokens.FindText(start, SearchText(), case_sensitive, true, found);
       start = found + 1) {
    hit(first_line + tokens[found].Line() - 1);
  }
  // Literals, quoted names and comments are single tokens: their words are searched in their
  // own text.
  for (const TToken& token : tokens) {
    std::string inner;
    if (token.Kind() == TokenKind::Quoted || token.Kind() == TokenKind::Ident) {
      inner = InsideQuotes(token.GetValue());
    } else if (token.Kind() == TokenKind::Comment) {
      inner = InsideComment(token.GetValue());
    } else {
      continue;
    }
    std::unique_ptr<TTokenizer> reader = tokenizer_->CreateLike(inner);
    if (token.Kind() == TokenKind::Comment) {
      // Markers inside a comment are plain symbols: read as comments, each would nest one
      // level deeper, and a long run of dashes would exhaust the stack.
      if (auto* sql = dynamic_cast<TSQLTokenizer*>(reader.get())) sql->SetIgnoreComments(true);
    }
    const TTokenString inner_tokens(*reader, tokens.Options());
    FindWholeWords(inner_tokens, first_line + token.Line() - 1, hit);
  }
}

void TXNR_TokenizedDBSearch::SearchTokens(IXNR_BaseInterface* object, const std::string& text,
                                          TXNR_SearchHitKind kind, IXNR_BaseInterface* sub_object,
                                          std::uint8_t flag) {
  const bool whole_words = Options() & kSearchWholeWords;
  const bool skip_comments = Options() & kSearchSkipSQLComments;
  // Comments are always read as comments: read as plain symbols, an apostrophe in a comment
  // ("don't") would open a string literal that swallows the code after it.
  tokenizer_->SetIgnoreComments(false);
  auto options = tsoSkipWhiteSpace;
  if (whole_words && skip_comments) options = options | tsoSkipComments;

  // Tokens of the normalised text: letters change case one code point for one, so lines and
  // columns are those of the original.
  tokenizer_->SetText(NormalizeCase(text));
  const TTokenString tokens(*tokenizer_, options);
  const TXNR_StringList lines = SplitLines(text);
  const int offset = GetLineOffset(object, flag, sub_object);
  auto line_text = [&](int line) {
    return line >= 1 && line <= static_cast<int>(lines.size()) ? lines[line - 1] : std::string();
  };

  if (whole_words) {
    FindWholeWords(tokens, 1, [&](int line) {
      AddResult(object, kind, nullptr, flag, offset + line - 1, line_text(line));
    });
    return;
  }
  const TXNR_StringList normalized = SplitLines(tokenizer_->GetText());
  for (std::size_t i = 0; i < normalized.size(); ++i) {
    const std::string_view line = normalized[i];
    // The column goes on from the previous hit, so a long line is counted through once.
    std::size_t counted = 0;
    int column = 1;
    for (auto pos = line.find(SearchText()); pos != std::string::npos;
         pos = line.find(SearchText(), pos + 1)) {
      column += static_cast<int>(CountCodePoints(line.substr(counted, pos - counted)));
      counted = pos;
      const TToken* token = tokens.TokenAtPoint(column, static_cast<int>(i) + 1);
      if (token && token->Kind() != TokenKind::Comment) {
        AddResult(object, kind, sub_object, flag, offset + static_cast<int>(i), lines[i]);
        break;
      }
    }
  }
}

}  // namespace quelmo
