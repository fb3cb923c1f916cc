#include "foundation/tokenizer.h"

#include "foundation/basic_token_factories.h"
#include "foundation/comment_factory.h"
#include "foundation/word_factory.h"

namespace quelmo {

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
  // CR LF, a lone LF and a lone CR each end one line; the LF of a CR LF may start the next
  // token, so the byte before the token counts too.
  char previous = token_start_ > 0 ? text_[token_start_ - 1] : '\0';
  for (const char ch : value) {
    if (ch == '\n') {
      if (previous != '\r') ++line;
      column = 1;
    } else if (ch == '\r') {
      ++line;
      column = 1;
    } else if ((static_cast<unsigned char>(ch) & 0xC0) != 0x80) {
      ++column;
    }
    previous = ch;
  }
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
