/*
 * Sets up SQL tokenizing by mapping each start character to the factory that reads its token. The
 * comment factory receives '/' and '-' and hands them on to the symbol or number factory when no
 * comment begins there. Switching comments off remaps these two characters to the symbol factory,
 * so the map and ignore_comments_ have to change together.
 */
#include "foundation/sql_tokenizer.h"

#include <stdexcept>

#include "foundation/word_factory.h"

namespace quelmo {

bool TSQLCommentFactory::StartsLineComment(char32_t first) const {
  return first == '-' && NextChar() == '-';
}

TToken TSQLCommentFactory::GetNextToken(char32_t first, int& column, int& line) {
  if (StartsLineComment(first)) return ReadToLineEnd(true, column, line);
  if (first == '/') {
    // The search for the end starts at the opening star, so "/*/" is a whole comment.
    if (NextChar() == '*') return ReadUntil("*/", Tokenizer().GetCharPosition(), column, line);
    return GetSymbolFactory().GetNextToken(first, column, line);
  }
  if (first == '-') return GetNumberFactory().GetNextToken(first, column, line);
  // A subclass that maps a further character here must accept it in StartsLineComment, or it ends
  // in this exception.
  throw std::runtime_error("Unhandled comment case in TSQLCommentFactory.GetNextToken");
}

TSQLTokenizer::TSQLTokenizer(std::string text)
    : TSQLTokenizer(std::move(text), &MakeWord<TWordFactory>, &MakeComment<TSQLCommentFactory>) {
  MapWordStartChars();
}

TSQLTokenizer::TSQLTokenizer(std::string text, WordFactoryMaker make_word,
                             CommentFactoryMaker make_comment)
    : TTokenizer(std::move(text), make_word, make_comment) {
  GetSymbolFactory().AddSymbol(":=");
  GetWordFactory().SetNoDottedNames(true);
  // The symbol factory takes the whole range first and the narrower mappings below replace parts
  // of it, so this call has to stay ahead of them.
  MapFactoryRange(0, 255, GetSymbolFactory());
  MapFactoryRange(0, 32, GetWhiteSpaceFactory());
  MapFactoryRange('a', 'z', GetWordFactory());
  MapFactoryRange('A', 'Z', GetWordFactory());
  MapFactory('_', GetWordFactory());
  MapFactoryRange(192, 255, GetWordFactory());
  MapFactoryRange('0', '9', GetNumberFactory());
  MapFactory('"', GetWordFactory());
  MapFactory('\'', GetQuotedFactory());
  MapFactory('/', GetCommentFactory());
  MapFactory('-', GetCommentFactory());
}

std::unique_ptr<TTokenizer> TSQLTokenizer::CreateLike(std::string text) const {
  return CreateLikeThis<TSQLTokenizer>(std::move(text));
}

void TSQLTokenizer::CopySwitchesFrom(const TTokenizer& other) {
  TTokenizer::CopySwitchesFrom(other);
  if (const auto* sql = dynamic_cast<const TSQLTokenizer*>(&other)) {
    // Going through the setter remaps the characters as well as copying the flag; a source that is
    // no TSQLTokenizer leaves both as they are.
    SetIgnoreComments(sql->ignore_comments_);
  }
}

void TSQLTokenizer::SetIgnoreComments(bool value) {
  ignore_comments_ = value;
  ITokenFactory& target =
      value ? static_cast<ITokenFactory&>(GetSymbolFactory()) : GetCommentFactory();
  MapFactory('/', target);
  MapFactory('-', target);
}

}  // namespace quelmo
