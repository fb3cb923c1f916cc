/*
 * Splits MySQL text into tokens by mapping first characters to factories for words, strings,
 * comments, numbers and symbols. A factory is called with the first character already consumed, so
 * the tokenizer's position is just past it. Switching ANSI quotes or ignored comments remaps a
 * character to another factory, while the backslash setting is handed to both factories that scan
 * quoted text. The word factory moves the position itself only once it has found the end of a
 * variable or prefixed literal, so otherwise the fallback starts from the same place.
 */
#include "foundation/mysql_tokenizer.h"

#include "foundation/basic_token_factories.h"
#include "foundation/code_points.h"

namespace quelmo {

TMyWordFactory::TMyWordFactory(TTokenizer* tokenizer) : TWordFactory(tokenizer) {
  SetQuoteChars('`', '`');
  // Needed for when SetAnsiQuotes maps '"' to this factory.
  SetQuoteChars('"', '"');
  SetWordStartChars('@', '@', true, false);
  // To the server '%' is the modulo operator, and '$' may begin a name.
  SetWordChars('%', '%', false);
  SetWordStartChars('$', '$', true, true);
}

// Answers the end of the variable whose first '@' lies just before pos, or pos itself when no name
// follows. In "@@global.port" pos is 1, the name starts at 2 and the answer is 13.
std::size_t TMyWordFactory::ReadVariable(std::size_t pos) const {
  const TTokenizer& tokenizer = Tokenizer();
  const std::string& text = tokenizer.GetText();
  std::size_t name = pos;
  if (name < text.size() && text[name] == '@') ++name;  // a system variable
  std::size_t length;
  const char32_t first = tokenizer.PeekCharAt(name, length);
  if (length == 0) return pos;
  // Only a name after a single '@' may be quoted; within backticks a backslash is an ordinary
  // character.
  if (name == pos && (first == '\'' || first == '"' || first == '`')) {
    return TQuotedFactory::ScanToClosingQuote(text, name + 1, first,
                                              backslash_escapes_ && first != '`');
  }
  if (!IsWordChar(first)) return pos;
  name += length;
  while (name < text.size()) {
    const char32_t c = tokenizer.PeekCharAt(name, length);
    if (c != '.' && !IsWordChar(c)) break;
    name += length;
  }
  return name;
}

// Sets end only when it recognises a literal. For x'4F' pos is 1, the closing quote is at 4 and
// end becomes 5.
TokenKind TMyWordFactory::ReadPrefixedLiteral(char32_t first, std::size_t pos,
                                              std::size_t& end) const {
  const std::string& text = Tokenizer().GetText();
  if (pos >= text.size() || text[pos] != '\'') return TokenKind::None;
  switch (first) {
    case 'x':
    case 'X':
    case 'b':
    case 'B': {
      // Hex and bit literals hold digits only: the server ends them at the next quote.
      const std::size_t close = text.find('\'', pos + 1);
      // An unclosed literal takes the rest of the text.
      end = close == std::string::npos ? text.size() : close + 1;
      return TokenKind::Hex;
    }
    case 'n':
    case 'N':
      end = TQuotedFactory::ScanToClosingQuote(text, pos + 1, '\'', backslash_escapes_);
      return TokenKind::Quoted;
    default:
      return TokenKind::None;
  }
}

TToken TMyWordFactory::GetNextToken(char32_t first, int& column, int& line) {
  TTokenizer& tokenizer = Tokenizer();
  const std::size_t pos = tokenizer.GetCharPosition();
  std::size_t end = pos;
  TokenKind kind = TokenKind::Word;
  if (first == '@') {
    end = ReadVariable(pos);
    // An '@' without a name after it is read as a symbol.
    if (end == pos) return GetSymbolFactory().GetNextToken(first, column, line);
  } else {
    kind = ReadPrefixedLiteral(first, pos, end);
    if (kind == TokenKind::None) return TWordFactory::GetNextToken(first, column, line);
  }
  tokenizer.SetCharPosition(end);
  return tokenizer.MakeToken(kind, column, line);
}

bool TMySQLCommentFactory::StartsLineComment(char32_t first) const {
  if (first == '#') return true;
  if (first != '-' || NextChar() != '-') return false;
  // As the server reads it, "--" needs a blank or a control character after it, so 1--1 is a
  // subtraction of a negative number.
  const TTokenizer& tokenizer = Tokenizer();
  std::size_t length;
  // The position is on the second dash, so + 1 looks behind it. A "--" that ends the text (length
  // 0) is a comment too.
  const char32_t after = tokenizer.PeekCharAt(tokenizer.GetCharPosition() + 1, length);
  return length == 0 || after <= ' ' || after == 0x7F;
}

TMySQLTokenizer::TMySQLTokenizer(std::string text)
    : TSQLTokenizer(std::move(text), &MakeWord<TMyWordFactory>,
                    &MakeComment<TMySQLCommentFactory>) {
  MapFactory('`', GetWordFactory());
  MapFactory('"', GetQuotedFactory());
  MapFactory('#', GetCommentFactory());
  MapFactory('.', GetNumberFactory());
  for (const char* symbol : {"<=>", "&&", ">>", "<<", "->", "->>"}) {
    GetSymbolFactory().AddSymbol(symbol);
  }
  NumberFactory().SetMySQLNumbers(true);
  MapWordStartChars();
}

std::unique_ptr<TTokenizer> TMySQLTokenizer::CreateLike(std::string text) const {
  return CreateLikeThis<TMySQLTokenizer>(std::move(text));
}

void TMySQLTokenizer::CopySwitchesFrom(const TTokenizer& other) {
  TSQLTokenizer::CopySwitchesFrom(other);
  // With any other kind of tokenizer as the source, both settings stay as they are. The setters
  // are used because assigning the flags alone would leave the factories behind.
  if (const auto* mysql = dynamic_cast<const TMySQLTokenizer*>(&other)) {
    SetAnsiQuotes(mysql->ansi_quotes_);
    SetBackslashEscapes(mysql->backslash_escapes_);
  }
}

void TMySQLTokenizer::SetIgnoreComments(bool value) {
  TSQLTokenizer::SetIgnoreComments(value);
  // This class maps '#' itself, so the switch has to remap it here as well.
  MapFactory('#', value ? static_cast<ITokenFactory&>(GetSymbolFactory()) : GetCommentFactory());
}

void TMySQLTokenizer::SetAnsiQuotes(bool value) {
  ansi_quotes_ = value;
  MapFactory('"', value ? static_cast<ITokenFactory&>(GetWordFactory()) : GetQuotedFactory());
}

void TMySQLTokenizer::SetBackslashEscapes(bool value) {
  backslash_escapes_ = value;
  QuotedFactory().SetBackslashEscapes(value);
  // The word factory keeps its own copy of the flag for @'...' and n'...'; without this line they
  // would end at a different quote than plain strings. The cast holds because the constructor
  // passes MakeWord<TMyWordFactory>.
  static_cast<TMyWordFactory&>(WordFactory()).SetBackslashEscapes(value);
}

}  // namespace quelmo
