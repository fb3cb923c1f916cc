#pragma once

#include <cstddef>
#include <string_view>

#include "foundation/token_factory.h"

namespace quelmo {

// Base of the comment factories, with the two shapes every dialect's comments take.
class TCommentFactory : public TTokenFactory {
 public:
  using TTokenFactory::TTokenFactory;

 protected:
  // A comment up to and including `close`, searched from `search_from` (a byte offset), or to
  // the end of the text when it is not closed.
  TToken ReadUntil(std::string_view close, std::size_t search_from, int& column, int& line);
  // A comment up to the next carriage return or line feed, that character included or not.
  TToken ReadToLineEnd(bool include_line_break, int& column, int& line);
  // The character after the token's first one, without consuming it (0 at the end).
  char32_t NextChar() const;
};

// The base tokenizer's comments: {...}, (*...*) and // to the end of the line.
class TPascalComment : public TCommentFactory {
 public:
  using TCommentFactory::TCommentFactory;
  TToken GetNextToken(char32_t first, int& column, int& line) override;
};

}  // namespace quelmo
