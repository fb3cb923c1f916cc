/*
 * Turns each token's place into a source position record.
 */
#include "debugger/debug_records.h"

#include "foundation/assertion.h"
#include "foundation/token_string.h"

namespace quelmo {

void FillSourceInfoList(TSourceInfoList* list, const TTokenString* tokens) {
  Assert(list != nullptr && tokens != nullptr);
  Assert(list->empty());
  list->reserve(tokens->Count());
  for (const TToken& token : *tokens) {
    auto info = std::make_unique<TSourceInfo>();
    info->Line = token.Line() - 1;
    info->Column = token.Column() - 1;
    info->Position = token.Position();
    list->push_back(std::move(info));
  }
}

}  // namespace quelmo
