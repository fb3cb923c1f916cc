#pragma once

#include <memory>
#include <string>

#include "foundation/comment_factory.h"
#include "foundation/tokenizer.h"

namespace quelmo {

// SQL comments: /* ... */ (line breaks inside) and -- to the end of the line, the line-break
// character included. A '/' or '-' that starts no comment goes on to the symbol or number factory.
class TSQLCommentFactory : public TCommentFactory {
 public:
  using TCommentFactory::TCommentFactory;
  TToken GetNextToken(char32_t first, int& column, int& line) override;

 protected:
  // The token beginning with `first` is a comment to the end of the line.
  virtual bool StartsLineComment(char32_t first) const;
};

// Standard SQL text: the comments above, ":=", double-quoted identifiers (IDENT), string
// literals in apostrophes (QUOTED); dotted names are not joined.
class TSQLTokenizer : public TTokenizer {
 public:
  explicit TSQLTokenizer(std::string text = {});

  std::unique_ptr<TTokenizer> CreateLike(std::string text) const override;

  // True: no comment is recognised and a minus is always a symbol (never a sign). False maps
  // the comment characters back to the comment factory.
  virtual void SetIgnoreComments(bool value);
  bool GetIgnoreComments() const { return ignore_comments_; }

 protected:
  TSQLTokenizer(std::string text, WordFactoryMaker make_word, CommentFactoryMaker make_comment);
  void CopySwitchesFrom(const TTokenizer& other) override;

 private:
  bool ignore_comments_ = false;
};

}  // namespace quelmo
