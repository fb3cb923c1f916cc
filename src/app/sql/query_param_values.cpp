#include "app/sql/query_param_values.h"

#include <algorithm>

#include "db/statement.h"
#include "foundation/ascii_text.h"

namespace quelmo {

TQueryParamValues TQueryParamValues::Take(const std::vector<TQueryParamRow>& rows,
                                          const TXNR_Statement& statement,
                                          std::uint64_t max_bytes) {
  // The parameters are found again by name: the text may have been prepared anew since the
  // rows were made.
  const std::vector<TInputParamName> names = GetInputParamNames(statement);
  TQueryParamValues values;
  values.max_bytes_ = max_bytes;
  for (const TQueryParamRow& row : rows) {
    const auto name = std::find_if(names.begin(), names.end(), [&](const TInputParamName& entry) {
      return SameTextAscii(entry.Name, row.Name);
    });
    if (name == names.end()) continue;
    TBinding binding{name->Indexes, FieldTypeOfParamDataType(row.Type), {}, std::nullopt};
    if (ReadsFile(row)) {
      CheckRowFile(row, max_bytes);
      binding.File = row;
    } else {
      binding.Value = RowBindValue(row, max_bytes);
      // Measured in place: a long text is not copied to learn its length.
      const std::size_t length = binding.Value.IsNull() ? 0 : binding.Value.TextSize();
      if (length > max_bytes) {
        throw EQueryParamError("Parameter \"" + row.Name + "\": the value is " +
                               std::to_string(length) + " bytes long; the server takes at most " +
                               std::to_string(max_bytes) + " (max_allowed_packet).");
      }
    }
    values.bindings_.push_back(std::move(binding));
  }
  return values;
}

void TQueryParamValues::ApplyTo(TXNR_Statement& statement) const {
  // What a file gave the last run is let go first, so two files are never held at once.
  for (const TBinding& binding : bindings_) {
    if (!binding.File) continue;
    for (int index : binding.Indexes) statement.SetParamValue(index, TSqlValue::Null());
  }
  // Every file is read before any other parameter changes.
  std::vector<TSqlValue> read;
  read.reserve(bindings_.size());
  for (const TBinding& binding : bindings_) {
    read.push_back(binding.File ? RowBindValue(*binding.File, max_bytes_) : binding.Value);
  }
  for (std::size_t i = 0; i < bindings_.size(); ++i) {
    const TBinding& binding = bindings_[i];
    for (int index : binding.Indexes) {
      if (!read[i].IsNull() && binding.FieldType != ftUnknown) {
        statement.SetParamDataType(index, binding.FieldType);
      }
      // Copies of a file's value share its bytes.
      statement.SetParamValue(index, read[i]);
    }
  }
}

}  // namespace quelmo
