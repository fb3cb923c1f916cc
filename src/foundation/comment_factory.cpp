/*
 * Finds where a comment ends and makes one Comment token of it. The base class offers two scans,
 * to a closing text or to the end of the line, and the Pascal factory picks one by the first one
 * or two characters. A character that opens no comment goes to the symbol factory, which can start
 * from it because nothing after it has been consumed.
 */
#include "foundation/comment_factory.h"

#include "foundation/tokenizer.h"

namespace quelmo {

TToken TCommentFactory::ReadUntil(std::string_view close, std::size_t search_from, int& column,
                                  int& line) {
  TTokenizer& tokenizer = Tokenizer();
  const std::string_view text = tokenizer.GetText();
  const std::size_t found = text.find(close, search_from);
  tokenizer.SetCharPosition(found == std::string_view::npos ? text.size() : found + close.size());
  return tokenizer.MakeToken(TokenKind::Comment, column, line);
}

TToken TCommentFactory::ReadToLineEnd(bool include_line_break, int& column, int& line) {
  TTokenizer& tokenizer = Tokenizer();
  const std::string_view text = tokenizer.GetText();
  std::size_t end = tokenizer.GetCharPosition();
  while (end < text.size() && text[end] != '\n' && text[end] != '\r') ++end;
  // Takes a single character, so of a CR LF pair the LF is left for the next token.
  if (end < text.size() && include_line_break) ++end;
  tokenizer.SetCharPosition(end);
  return tokenizer.MakeToken(TokenKind::Comment, column, line);
}

char32_t TCommentFactory::NextChar() const {
  return Tokenizer().PeekChar();
}

TToken TPascalComment::GetNextToken(char32_t first, int& column, int& line) {
  const std::size_t pos = Tokenizer().GetCharPosition();
  const char32_t next = NextChar();
  if (first == '{') return ReadUntil("}", pos, column, line);
  // The search for the end starts at the opening star, so "(*)" is a whole comment.
  if (first == '(' && next == '*') return ReadUntil("*)", pos, column, line);
  if (first == '/' && next == '/') return ReadToLineEnd(false, column, line);
  return GetSymbolFactory().GetNextToken(first, column, line);
}

}  // namespace quelmo
