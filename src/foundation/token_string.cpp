/*
 * Holds the tokens of a text in a vector and searches them by value or by place in the source. The
 * constructor drains a tokenizer once; later queries read the vector, except that FindText with
 * `tokenize` asks the remembered tokenizer for a similar one over the wanted text. Sequence
 * searches lead through FindSequence to MatchesAt, while the moving searches share FindToken and
 * report through both `index` and their result. Edits leave the line, column and position stored
 * in the other tokens as they were.
 */
#include "foundation/token_string.h"

#include <algorithm>
#include <memory>

#include "foundation/assertion.h"
#include "foundation/tokenizer.h"

namespace quelmo {

TTokenString::TTokenString(TTokenizer& tokenizer, TTokenStringOptions options)
    : tokenizer_(&tokenizer), options_(options) {
  // Most tokens are a few bytes long; the guess saves most regrowth on large texts.
  tokens_.reserve(tokenizer.GetText().size() / 8 + 4);
  const bool skip_white = options & tsoSkipWhiteSpace;
  const bool skip_comments = options & tsoSkipComments;
  // Reading goes on from where the tokenizer stands and leaves it at its end, so it needs SetText
  // before it can fill a second list.
  while (true) {
    TToken token = tokenizer.GetNextToken();
    const TokenKind kind = token.Kind();
    // The end token is not stored, so Count() covers real tokens only.
    if (kind == TokenKind::Eof) break;
    if ((skip_white && kind == TokenKind::White) || (skip_comments && kind == TokenKind::Comment)) {
      continue;
    }
    tokens_.push_back(std::move(token));
  }
}

void TTokenString::ThrowIndexOutOfBounds(int index) const {
  throw ETokenIndexOutOfBounds("Given index " + std::to_string(index) + " out of bounds, " +
                               std::to_string(Count()) + " items available.");
}

const TToken& TTokenString::GetToken(int index) const {
  if (!IsValidIndex(index)) ThrowIndexOutOfBounds(index);
  return tokens_[index];
}

TToken& TTokenString::GetToken(int index) {
  if (!IsValidIndex(index)) ThrowIndexOutOfBounds(index);
  return tokens_[index];
}

void TTokenString::Insert(int index, TToken token) {
  // An index equal to Count() is allowed here, unlike in Delete, and appends the token.
  if (index < 0 || index > Count()) ThrowIndexOutOfBounds(index);
  tokens_.insert(tokens_.begin() + index, std::move(token));
}

void TTokenString::Delete(int index) {
  if (!IsValidIndex(index)) ThrowIndexOutOfBounds(index);
  tokens_.erase(tokens_.begin() + index);
}

void TTokenString::DeleteFirst() {
  if (tokens_.empty())
    throw ETokenIndexOutOfBounds("Cannot delete the first token: the list is empty.");
  tokens_.erase(tokens_.begin());
}

void TTokenString::DeleteLast() {
  if (tokens_.empty())
    throw ETokenIndexOutOfBounds("Cannot delete the last token: the list is empty.");
  tokens_.pop_back();
}

// An index outside the list gives false instead of throwing, so callers can look ahead or behind
// without a range check; IsNotTokenValue is true there.
bool TTokenString::IsTokenValue(int index, std::string_view text, bool case_sensitive) const {
  return IsValidIndex(index) && tokens_[index].IsValue(text, case_sensitive);
}

bool TTokenString::IsTokenOneOf(int index, TTextList texts, bool case_sensitive) const {
  return IsValidIndex(index) && tokens_[index].IsValueOneOf(texts, case_sensitive);
}

bool TTokenString::MatchesAt(int index, TTextList texts, bool case_sensitive) const {
  Assert(!texts.empty() && index >= 0);
  // Ensures that `index + i` below stays inside the list.
  if (index + static_cast<int>(texts.size()) > Count()) return false;
  for (std::size_t i = 0; i < texts.size(); ++i) {
    if (!tokens_[index + i].IsValue(texts[i], case_sensitive)) return false;
  }
  return true;
}

bool TTokenString::FindSequence(int start, TTextList texts, bool backward, bool case_sensitive,
                                int& found_index) const {
  Assert(start >= 0);
  // The last start where the whole sequence still fits: 10 tokens and 3 texts give 7. With more
  // texts than tokens it is negative and neither loop runs.
  const int last = Count() - static_cast<int>(texts.size());
  found_index = -1;
  if (backward) {
    for (int i = last; i >= 0; --i) {
      if (MatchesAt(i, texts, case_sensitive)) return found_index = i, true;
    }
  } else {
    for (int i = start; i <= last; ++i) {
      if (MatchesAt(i, texts, case_sensitive)) return found_index = i, true;
    }
  }
  return false;
}

bool TTokenString::FindTokenString(int start, const TTokenString& other, bool case_sensitive,
                                   int& found_index) const {
  Assert(!other.IsEmpty() && start >= 0);
  std::vector<std::string_view> values;
  values.reserve(other.tokens_.size());
  // The views point into the tokens of `other`, which must stay unchanged until the search
  // returns.
  for (const TToken& token : other.tokens_) values.push_back(token.GetValue());
  return FindSequence(start, values, false, case_sensitive, found_index);
}

bool TTokenString::FindText(int start, std::string_view text, bool case_sensitive, bool tokenize,
                            int& found_index) const {
  Assert(!text.empty() && start >= 0);
  found_index = -1;
  if (tokenize) {
    if (tokenizer_ == nullptr) return false;
    const std::unique_ptr<TTokenizer> reader = tokenizer_->CreateLike(std::string(text));
    // Reading with this list's own options drops the same kinds of token on both sides, so when
    // white space is skipped, differences in spacing do not prevent a match.
    const TTokenString wanted(*reader, options_);
    // A text of nothing but skipped white space or comments matches nowhere.
    if (wanted.IsEmpty()) return false;
    return FindTokenString(start, wanted, case_sensitive, found_index);
  }
  for (int i = start; i < Count(); ++i) {
    std::string_view rest = text;
    for (int j = i; j < Count(); ++j) {
      const std::string& value = tokens_[j].GetValue();
      // Each token must be used up whole, so a match ends on a token boundary: "sel" is not found
      // in the token "select", while "a.b" matches the tokens "a", "." and "b". Running out of
      // tokens leaves `rest` non-empty, which is no match.
      if (!StartsWithText(rest, value, case_sensitive)) break;
      rest.remove_prefix(value.size());
    }
    if (rest.empty()) return found_index = i, true;
  }
  return false;
}

template <class Matches>
TTokenFindResult TTokenString::FindToken(int& index, bool step_past, bool backward,
                                         const Matches& matches) const {
  const int step = backward ? -1 : 1;
  // An index outside the list is not moved onto its nearest token: from -1 forward or from Count()
  // backward the loop does not run. A backward search over the whole list starts at Count() - 1.
  index = std::clamp(index, -1, Count());
  for (; IsValidIndex(index); index += step) {
    if (!matches(tokens_[index])) continue;
    // Stepping past lets the next call continue behind the match. On the last token in the
    // direction there is nowhere to step, so `index` stays on the match.
    if (step_past && IsValidIndex(index + step)) index += step;
    return TTokenFindResult::Found;
  }
  index = backward ? -1 : Count();
  return backward ? TTokenFindResult::StartReached : TTokenFindResult::EndReached;
}

TTokenFindResult TTokenString::FindTokenValue(int& index, std::string_view text, bool step_past,
                                              bool backward) const {
  return FindToken(index, step_past, backward,
                   [&](const TToken& token) { return token.IsValue(text, false); });
}

TTokenFindResult TTokenString::FindTokenOneOf(int& index, TTextList texts, bool step_past,
                                              bool backward) const {
  return FindToken(index, step_past, backward,
                   [&](const TToken& token) { return token.IsValueOneOf(texts, false); });
}

TTokenFindResult TTokenString::SkipTokenValue(int& index, std::string_view text,
                                              bool case_sensitive, bool backward) const {
  if (index >= Count()) return TTokenFindResult::EndReached;
  // Going backward, index 0 is reported as the start without testing its value, so a backward step
  // never leaves `index` at -1. A forward step from the last token does leave it at Count(), and
  // the next forward call then returns EndReached.
  if (index < 0 || (backward && index == 0)) return TTokenFindResult::StartReached;
  if (!tokens_[index].IsValue(text, case_sensitive)) return TTokenFindResult::NoMatch;
  index += backward ? -1 : 1;
  return TTokenFindResult::Found;
}

int TTokenString::IndexOfTokenValue(std::string_view text, int start, bool case_sensitive) const {
  if (start < 0) return -1;
  for (int i = start; i < Count(); ++i) {
    if (tokens_[i].IsValue(text, case_sensitive)) return i;
  }
  return -1;
}

int TTokenString::IndexOfPoint(int column, int line) const {
  // Tokens are in text order, so (line, column) never decreases along the list.
  const auto after = std::partition_point(tokens_.begin(), tokens_.end(), [&](const TToken& t) {
    return t.Line() < line || (t.Line() == line && t.Column() <= column);
  });
  return static_cast<int>(after - tokens_.begin()) - 1;
}

// The pointer refers into the vector, so adding, inserting or deleting tokens can invalidate it.
const TToken* TTokenString::TokenAtPoint(int column, int line) const {
  const int index = IndexOfPoint(column, line);
  return index < 0 ? nullptr : &tokens_[index];
}

std::string TTokenString::GetText() const {
  const bool joined = options_ & tsoSkipWhiteSpace;
  std::string text;
  for (const TToken& token : tokens_) {
    // The test on `text` avoids a leading blank: "a", "=" and "b" give "a = b". Offsets in this
    // joined text need not agree with the tokens' stored positions.
    if (joined && !text.empty()) text += ' ';
    text += token.GetValue();
  }
  return text;
}

}  // namespace quelmo
