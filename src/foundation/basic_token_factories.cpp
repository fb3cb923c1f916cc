/*
 * Reads white space, symbols, numbers and quoted text from the tokenizer's text. A factory is
 * called with the token's first character already consumed; it finds the end, moves the tokenizer
 * there and makes the token. The number factory scans with a local position, so when the
 * characters turn out to be a name or a symbol, it can still let the word or symbol factory read
 * the token from its first character.
 */
#include "foundation/basic_token_factories.h"

#include <algorithm>
#include <cstring>

#include "foundation/code_points.h"
#include "foundation/tokenizer.h"
#include "foundation/utf8_text.h"
#include "foundation/word_factory.h"

namespace quelmo {

namespace {

bool IsDigit(char c) {
  return c >= '0' && c <= '9';
}

bool IsHexDigit(char c) {
  return IsDigit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

// Restores the word factory's dotted-name flag however the read ends.
class DottedNamesOn {
 public:
  // previous_ is read before the body clears the flag, so the destructor puts back the caller's
  // setting.
  explicit DottedNamesOn(IWordTokenFactory& factory)
      : factory_(factory), previous_(factory.GetNoDottedNames()) {
    factory_.SetNoDottedNames(false);
  }
  ~DottedNamesOn() { factory_.SetNoDottedNames(previous_); }
  DottedNamesOn(const DottedNamesOn&) = delete;
  DottedNamesOn& operator=(const DottedNamesOn&) = delete;

 private:
  IWordTokenFactory& factory_;
  bool previous_;
};

}  // namespace

TWhiteSpaceFactory::TWhiteSpaceFactory(TTokenizer* tokenizer) : TTokenFactory(tokenizer) {
  std::fill(WhiteChars.begin(), WhiteChars.begin() + 33, true);
}

TToken TWhiteSpaceFactory::GetNextToken(char32_t, int& column, int& line) {
  TTokenizer& tokenizer = Tokenizer();
  const std::string& text = tokenizer.GetText();
  std::size_t pos = tokenizer.GetCharPosition();
  while (pos < text.size()) {
    std::size_t length;
    const char32_t c = tokenizer.PeekCharAt(pos, length);
    // The range test comes first because it guards the table index; a letter or digit ends the run
    // even when its flag is set.
    if (c >= 256 || !WhiteChars[c] || IsWordLetter(c)) break;
    pos += length;
  }
  tokenizer.SetCharPosition(pos);
  return tokenizer.MakeToken(TokenKind::White, column, line);
}

TSymbolFactory::TSymbolFactory(TTokenizer* tokenizer) : TTokenFactory(tokenizer) {}

void TSymbolFactory::AddSymbol(std::string_view text) {
  if (text.empty()) return;
  symbols_.emplace_back(text);
  const auto longer = [](const std::string& a, const std::string& b) {
    return a.size() > b.size();
  };
  // upper_bound places a new symbol after those of equal length, so the list stays longest first
  // without being sorted again.
  by_length_.insert(std::upper_bound(by_length_.begin(), by_length_.end(), symbols_.back(), longer),
                    symbols_.back());
  starts_symbol_[static_cast<unsigned char>(text[0])] = true;
  max_symbol_length_ = std::max(max_symbol_length_, CountCodePoints(text));
}

TToken TSymbolFactory::GetNextToken(char32_t, int& column, int& line) {
  TTokenizer& tokenizer = Tokenizer();
  const std::string_view text = tokenizer.GetText();
  const std::size_t start = tokenizer.TokenStart();
  if (max_symbol_length_ > 1 && starts_symbol_[static_cast<unsigned char>(text[start])]) {
    // Symbols are whole UTF-8 sequences, so a byte match is a match of whole characters.
    const std::size_t single = tokenizer.GetCharPosition() - start;
    for (const std::string& symbol : by_length_) {
      // The list is longest first, so from here on no symbol reaches beyond the character already
      // read. With <= and <=> registered, the text <=>1 is tried against <=> first and three bytes
      // are taken.
      if (symbol.size() <= single) break;
      if (text.substr(start, symbol.size()) == symbol) {
        tokenizer.SetCharPosition(start + symbol.size());
        break;
      }
    }
  }
  return tokenizer.MakeToken(TokenKind::Symbol, column, line);
}

TNumberFactory::TNumberFactory(TTokenizer* tokenizer) : TTokenFactory(tokenizer) {}

TToken TNumberFactory::HandOver(ITokenFactory& factory, char32_t first, int& column, int& line) {
  // Stepping one byte past the start relies on a first character of one byte, such as a digit, a
  // dot or a minus.
  Tokenizer().SetCharPosition(Tokenizer().TokenStart() + 1);
  return factory.GetNextToken(first, column, line);
}

TToken TNumberFactory::GetNextToken(char32_t first, int& column, int& line) {
  TTokenizer& tokenizer = Tokenizer();
  const std::string& text = tokenizer.GetText();
  const std::size_t end = text.size();
  std::size_t pos = tokenizer.GetCharPosition();
  const auto at = [&](std::size_t p) { return p < end ? text[p] : '\0'; };
  // In MySQL a name may begin with digits: the server reads on while the characters continue
  // a name.
  const auto continues_name = [&](std::size_t p) {
    std::size_t length;
    const char32_t c = tokenizer.PeekCharAt(p, length);
    // The dot is left out so that 0x1F.a ends as a HEX token in front of the dot.
    return mysql_numbers_ && length > 0 && c != '.' && GetWordFactory().IsWordChar(c);
  };

  // With MySQL's numbers 0X1F has no radix here: it scans as the digit 0, finds that X continues a
  // name and goes to the word factory.
  const char radix = first == '0' ? at(pos) : '\0';
  if (radix == 'x' || (radix == 'X' && !mysql_numbers_) || (radix == 'b' && mysql_numbers_)) {
    const auto is_digit = [radix](char c) {
      return radix == 'b' ? c == '0' || c == '1' : IsHexDigit(c);
    };
    const std::size_t digits_start = ++pos;
    while (is_digit(at(pos))) ++pos;
    // 0b102 stops at the 2, which continues a name, so the word factory reads all of it; a bare 0x
    // goes there too.
    if (mysql_numbers_ && (pos == digits_start || continues_name(pos))) {
      return HandOver(GetWordFactory(), first, column, line);
    }
    tokenizer.SetCharPosition(pos);
    return tokenizer.MakeToken(TokenKind::Hex, column, line);
  }

  if (first == '.' && !IsDigit(at(pos))) {
    // A dot that starts no number is a symbol.
    return GetSymbolFactory().GetNextToken(first, column, line);
  }

  bool dot = first == '.';
  bool digits = IsDigit(char(first));
  for (;; ++pos) {
    const char c = at(pos);
    if (IsDigit(c)) {
      digits = true;
    } else if (c == '.' && !dot) {
      dot = true;
    } else {
      break;
    }
  }

  if (dot && at(pos) == '.') {
    // A number with two dots (a version, an address) is read as one dotted name.
    DottedNamesOn dotted(GetWordFactory());
    // The guard lives until the word factory has returned, so 1.2.3 is read with dotted names
    // allowed.
    return HandOver(GetWordFactory(), first, column, line);
  }

  if (!digits && !dot) {
    // A minus that starts no number is a symbol.
    return HandOver(GetSymbolFactory(), first, column, line);
  }

  bool exponent = false;
  if (mysql_numbers_ && digits && (at(pos) == 'e' || at(pos) == 'E')) {
    // A trial position: pos moves on only when a digit follows, so 1e+ leaves its e outside the
    // number and is then handed over as a name.
    std::size_t p = pos + 1;
    if (at(p) == '+' || at(p) == '-') ++p;
    if (IsDigit(at(p))) {
      exponent = true;
      pos = p;
      while (IsDigit(at(pos))) ++pos;
    }
  }
  if (!dot && !exponent && continues_name(pos)) {
    // "-1a" is a minus and the name 1a.
    if (first == '-') return HandOver(GetSymbolFactory(), first, column, line);
    return HandOver(GetWordFactory(), first, column, line);
  }
  tokenizer.SetCharPosition(pos);
  return tokenizer.MakeToken(dot || exponent ? TokenKind::Float : TokenKind::Int, column, line);
}

TQuotedFactory::TQuotedFactory(TTokenizer* tokenizer) : TTokenFactory(tokenizer) {}

std::size_t TQuotedFactory::ScanToClosingQuote(std::string_view text, std::size_t pos,
                                               char32_t close, bool backslash_escapes) {
  std::string closing;
  AppendUtf8(close, closing);
  const char first = closing[0];
  const char* const begin = text.data();
  const char* const end = begin + text.size();
  const char* p = begin + std::min(pos, text.size());
  while (p < end) {
    // Long strings and comments make this the hottest loop: memchr when no escape can occur.
    if (backslash_escapes) {
      while (p < end && *p != first && *p != '\\') ++p;
    } else {
      p = static_cast<const char*>(std::memchr(p, first, end - p));
      if (p == nullptr) return text.size();
    }
    if (p >= end) break;
    if (*p == '\\') {
      p = std::min(p + 2, end);
      continue;
    }
    const std::size_t at = p - begin;
    // When the closing character takes several bytes, other characters may share its first one, so
    // the whole sequence is compared.
    if (text.compare(at, closing.size(), closing) != 0) {
      ++p;
      continue;
    }
    p += closing.size();
    // A second closing character right after the first makes a doubled one, and the scan goes on.
    // For 'a''b' with pos 1, the pair at 2 and 3 is passed over and the result is 6. At the end of
    // the text the rest is empty, compares as different and the scan returns.
    if (text.compare(p - begin, closing.size(), closing) != 0) return p - begin;
    p += closing.size();
  }
  return text.size();
}

TToken TQuotedFactory::GetNextToken(char32_t first, int& column, int& line) {
  TTokenizer& tokenizer = Tokenizer();
  tokenizer.SetCharPosition(ScanToClosingQuote(tokenizer.GetText(), tokenizer.GetCharPosition(),
                                               first, backslash_escapes_));
  return tokenizer.MakeToken(TokenKind::Quoted, column, line);
}

}  // namespace quelmo
