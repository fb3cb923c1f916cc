#include "foundation/tokenizer.h"

#include <cstdint>
#include <cstring>

#include "foundation/basic_token_factories.h"
#include "foundation/comment_factory.h"
#include "foundation/word_factory.h"

namespace quelmo {

namespace {

// One step of the counters: CR LF, a lone LF and a lone CR each end one line.
inline void AdvanceByte(char ch, char previous, int& column, int& line) {
  if (ch == '\n') {
    if (previous != '\r') ++line;
    column = 1;
  } else if (ch == '\r') {
    ++line;
    column = 1;
  } else if ((static_cast<unsigned char>(ch) & 0xC0) != 0x80) {
    ++column;
  }
}

// Moves the counters past `value`; `previous` is the byte before it (the LF of a CR LF may
// start the next token). Long comments and strings dominate the text, so eight bytes at a
// time: a chunk without line breaks only adds its code points.
void AdvanceCounters(std::string_view value, char previous, int& column, int& line) {
  constexpr std::uint64_t kOnes = 0x0101010101010101ull;
  constexpr std::uint64_t kHighs = 0x8080808080808080ull;
  const auto has_byte = [](std::uint64_t w, unsigned char b) {
    const std::uint64_t x = w ^ (kOnes * b);
    return ((x - kOnes) & ~x & kHighs) != 0;
  };
  std::size_t i = 0;
  for (; i + 8 <= value.size(); i += 8) {
    std::uint64_t w;
    std::memcpy(&w, value.data() + i, 8);
    if (!has_byte(w, '\n') && !has_byte(w, '\r')) {
      // Continuation bytes have the top bit set and the next one clear; the multiplication
      // sums the eight flags into the top byte (no popcount instruction is assumed).
      const std::uint64_t continuation = (w & ~(w << 1) & kHighs) >> 7;
      column += 8 - static_cast<int>((continuation * kOnes) >> 56);
      previous = value[i + 7];
      continue;
    }
    for (std::size_t j = i; j < i + 8; ++j) {
      AdvanceByte(value[j], previous, column, line);
      previous = value[j];
    }
  }
  for (; i < value.size(); ++i) {
    AdvanceByte(value[i], previous, column, line);
    previous = value[i];
  }
}

}  // namespace

TTokenizer::TTokenizer(std::string text)
    : TTokenizer(std::move(text), &MakeWord<TWordFactory>, &MakeComment<TPascalComment>) {
  MapWordStartChars();
}

TTokenizer::TTokenizer(std::string text, WordFactoryMaker make_word,
                       CommentFactoryMaker make_comment)
    : text_(std::move(text)),
      symbol_factory_(std::make_unique<TSymbolFactory>(this)),
      word_factory_(make_word(this)),
      comment_factory_(make_comment(this)),
      quoted_factory_(std::make_unique<TQuotedFactory>(this)),
      number_factory_(std::make_unique<TNumberFactory>(this)),
      white_space_factory_(std::make_unique<TWhiteSpaceFactory>(this)) {
  for (const char* symbol : {"<=", ">=", "<>", "!=", "||"}) symbol_factory_->AddSymbol(symbol);
  // Later lines override earlier ones.
  MapFactoryRange(0, 255, *symbol_factory_);
  MapFactoryRange(0, 32, *white_space_factory_);
  MapFactoryRange('a', 'z', *word_factory_);
  MapFactoryRange('A', 'Z', *word_factory_);
  MapFactoryRange(192, 255, *word_factory_);
  MapFactoryRange('0', '9', *number_factory_);
  MapFactory('-', *number_factory_);
  MapFactory('"', *quoted_factory_);
  MapFactory('\'', *quoted_factory_);
  MapFactory('{', *comment_factory_);
  MapFactory('(', *comment_factory_);
  MapFactory('/', *comment_factory_);
}

TTokenizer::~TTokenizer() = default;

void TTokenizer::MapWordStartChars() {
  for (char32_t c = 0; c < 256; ++c) {
    if (word_factory_->IsWordStartChar(c)) char_factories_[c] = word_factory_.get();
  }
}

std::unique_ptr<TTokenizer> TTokenizer::CreateLike(std::string text) const {
  return CreateLikeThis<TTokenizer>(std::move(text));
}

void TTokenizer::CopySwitchesFrom(const TTokenizer& other) {
  if (other.dot_is_delimiter_) SetDotIsDelimiter(*other.dot_is_delimiter_);
  word_factory_->SetNoDottedNames(other.word_factory_->GetNoDottedNames());
}

void TTokenizer::SetText(std::string text) {
  text_ = std::move(text);
  pos_ = 0;
  token_start_ = 0;
  column_ = 1;
  line_ = 1;
}

ITokenFactory& TTokenizer::FactoryForWideChar(char32_t c) {
  // Letters and digits of every script start words, as MySQL allows in unquoted names.
  if (IsWordLetter(c)) return *word_factory_;
  if (c < 256) return *char_factories_[c];
  return *symbol_factory_;
}

TToken TTokenizer::GetNextToken() {
  if (pos_ >= text_.size()) return EOFToken();
  token_start_ = pos_;
  const auto b = static_cast<unsigned char>(text_[pos_]);
  if (b < 0x80) {
    ++pos_;
    return char_factories_[b]->GetNextToken(b, column_, line_);
  }
  std::size_t length;
  const char32_t c = ReadChar(length);
  return FactoryForWideChar(c).GetNextToken(c, column_, line_);
}

TToken TTokenizer::MakeToken(TokenKind kind, int& column, int& line) const {
  const std::string_view value(text_.data() + token_start_, pos_ - token_start_);
  TToken token(std::string(value), column, line, static_cast<int>(token_start_), kind);
  AdvanceCounters(value, token_start_ > 0 ? text_[token_start_ - 1] : '\0', column, line);
  return token;
}

void TTokenizer::SetDotIsDelimiter(bool value) {
  word_factory_->SetWordChars('.', '.', !value);
  dot_is_delimiter_ = value;
}

void TTokenizer::MapFactory(char32_t c, ITokenFactory& factory) {
  char_factories_[CharTableIndex(c)] = &factory;
}

void TTokenizer::MapFactoryRange(char32_t from, char32_t to, ITokenFactory& factory) {
  for (char32_t c = from; c <= to && c < 256; ++c) MapFactory(c, factory);
}

ISymbolTokenFactory& TTokenizer::GetSymbolFactory() {
  return *symbol_factory_;
}
IWordTokenFactory& TTokenizer::GetWordFactory() {
  return *word_factory_;
}
ITokenFactory& TTokenizer::GetNumberFactory() {
  return *number_factory_;
}
ITokenFactory& TTokenizer::GetCommentFactory() {
  return *comment_factory_;
}
ITokenFactory& TTokenizer::GetQuotedFactory() {
  return *quoted_factory_;
}
ITokenFactory& TTokenizer::GetWhiteSpaceFactory() {
  return *white_space_factory_;
}

}  // namespace quelmo
