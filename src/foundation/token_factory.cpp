/*
 * Passes requests for a sibling factory on to the tokenizer.
 */
#include "foundation/token_factory.h"

#include "foundation/assertion.h"
#include "foundation/tokenizer.h"

namespace quelmo {

// Factories are made while the tokenizer's own constructor runs, so the pointer is stored here and
// not yet used.
TTokenFactory::TTokenFactory(TTokenizer* tokenizer) : tokenizer_(tokenizer) {
  Assert(tokenizer != nullptr);
}

ISymbolTokenFactory& TTokenFactory::GetSymbolFactory() {
  return tokenizer_->GetSymbolFactory();
}

ITokenFactory& TTokenFactory::GetNumberFactory() {
  return tokenizer_->GetNumberFactory();
}

IWordTokenFactory& TTokenFactory::GetWordFactory() {
  return tokenizer_->GetWordFactory();
}

}  // namespace quelmo
