/*
 * Reads words, quoted identifiers and dotted names for the tokenizer, driven by three 256-entry
 * tables: word characters, start flags and quote pairs. The constructor fills them with defaults,
 * and the setters let a dialect change them. GetNextToken receives a first character that has
 * already been read, finds the end of the token with ReadWordBody on a local position, and only
 * then moves the tokenizer and makes the token. A prefix character that begins no word goes to the
 * symbol factory instead.
 */
#include "foundation/word_factory.h"

#include "foundation/basic_token_factories.h"
#include "foundation/code_points.h"
#include "foundation/tokenizer.h"

namespace quelmo {

namespace {

template <class Table, class Value>
void FillRange(Table& table, char32_t from, char32_t to, const Value& value) {
  // Both ends are included, and a reversed range changes nothing.
  for (unsigned i = CharTableIndex(from); i <= CharTableIndex(to) && from <= to; ++i) {
    table[i] = value;
  }
}

}  // namespace

TWordFactory::TWordFactory(TTokenizer* tokenizer) : TTokenFactory(tokenizer) {
  SetWordChars('a', 'z', true);
  SetWordChars('A', 'Z', true);
  // Digits, '$' and '%' get no start flag below, so by default they continue a word but do not
  // begin one.
  SetWordChars('0', '9', true);
  SetWordChars('$', '$', true);
  SetWordChars('%', '%', true);
  SetWordChars('_', '_', true);
  SetWordChars(192, 255, true);
  SetWordStartChars('a', 'z', true, true);
  SetWordStartChars('A', 'Z', true, true);
  SetQuoteChars('"', '"');
}

bool TWordFactory::IsWordStartChar(char32_t c) const {
  return start_flags_[CharTableIndex(c)].starts;
}

void TWordFactory::SetWordChars(char32_t from, char32_t to, bool value) {
  FillRange(word_chars_, from, to, value);
}

void TWordFactory::SetWordStartChars(char32_t from, char32_t to, bool starts, bool stands_alone) {
  FillRange(start_flags_, from, to, StartFlag{starts, stands_alone});
}

void TWordFactory::SetQuoteChars(char32_t open, char32_t close) {
  quote_chars_[CharTableIndex(open)] = QuotePair{open, close};
}

bool TWordFactory::IsOpeningQuote(char32_t c) const {
  // Unused slots hold open 0, so without the zero test a NUL, or the 0 peeked at the end of the
  // text, would count as a quote.
  return c != 0 && quote_chars_[CharTableIndex(c)].open == c;
}

bool TWordFactory::IsWordChar(char32_t c) const {
  return (c < 256 && word_chars_[c]) || IsWordLetter(c);
}

std::size_t TWordFactory::ReadWordBody(char32_t first, std::size_t pos) const {
  const std::string& text = Tokenizer().GetText();
  if (IsOpeningQuote(first)) {
    return TQuotedFactory::ScanToClosingQuote(text, pos, quote_chars_[CharTableIndex(first)].close,
                                              false);
  }
  while (pos < text.size()) {
    const auto b = static_cast<unsigned char>(text[pos]);
    if (b < 0x80) {
      // Letters and digits of ASCII are word letters whatever the table says.
      const bool alnum = (b >= 'a' && b <= 'z') || (b >= 'A' && b <= 'Z') || (b >= '0' && b <= '9');
      if (!word_chars_[b] && !alnum) break;
      ++pos;
      continue;
    }
    std::size_t length;
    if (!IsWordChar(DecodeCodePoint(text, pos, length))) break;
    pos += length;
  }
  return pos;
}

TToken TWordFactory::GetNextToken(char32_t first, int& column, int& line) {
  TTokenizer& tokenizer = Tokenizer();
  std::size_t pos = tokenizer.GetCharPosition();
  char32_t body_first = first;
  if (!start_flags_[CharTableIndex(first)].stands_alone) {
    // A prefix character (such as '@') begins a word only before a word start or a quote.
    std::size_t length;
    const char32_t next = tokenizer.PeekCharAt(pos, length);
    const StartFlag& flag = start_flags_[CharTableIndex(next)];
    const bool begins = (length > 0 && flag.starts && flag.stands_alone) || IsOpeningQuote(next) ||
                        IsOpeningQuote(first);
    // The look-ahead did not move the reading position, so the symbol factory goes on right after
    // `first`.
    if (!begins) return GetSymbolFactory().GetNextToken(first, column, line);
    body_first = next;
    pos += length;
  }
  TokenKind kind = IsOpeningQuote(body_first) ? TokenKind::Ident : TokenKind::Word;
  pos = ReadWordBody(body_first, pos);

  const std::string& text = tokenizer.GetText();
  // In "a..b+" the first body ends at offset 1, the dots take pos to 3 and the next body ends at
  // 4: one Ident "a..b". In "a.+" the dot stays in the token although no name follows.
  while (!no_dotted_names_ && pos < text.size() && text[pos] == '.') {
    kind = TokenKind::Ident;
    while (pos < text.size() && text[pos] == '.') ++pos;
    std::size_t length;
    const char32_t next = tokenizer.PeekCharAt(pos, length);
    if (length == 0 || !(IsWordChar(next) || IsOpeningQuote(next))) break;
    pos = ReadWordBody(next, pos + length);
  }
  // MakeToken ends the token at the reading position, so this must come first.
  tokenizer.SetCharPosition(pos);
  return tokenizer.MakeToken(kind, column, line);
}

}  // namespace quelmo
