// TQueryParamValues: the parameter values of one run of a prepared statement, taken from the
// grid's rows on the GUI thread and bound where the statement runs. A "BLOB" row's file is only
// checked when the values are taken; it is read once, by ApplyTo, off the GUI thread, and its
// bytes go to the parameter without another copy.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "app/sql/query_param_row.h"
#include "db/db_types.h"
#include "db/sql_value.h"

namespace quelmo {

class TXNR_Statement;

class TQueryParamValues {
 public:
  // The rows' values for the statement's input parameters, found by name. Raises
  // EQueryParamError, naming the row, for a text that cannot become a value, a file that cannot
  // be read, or a value longer than `max_bytes` (the session's max_allowed_packet).
  static TQueryParamValues Take(const std::vector<TQueryParamRow>& rows,
                                const TXNR_Statement& statement, std::uint64_t max_bytes);

  // Reads the files, then sets every parameter. The parameters a file sets are let go first
  // (NULL until their file is read); a failure (EQueryParamError) leaves the others as they
  // were.
  void ApplyTo(TXNR_Statement& statement) const;

 private:
  struct TBinding {
    std::vector<int> Indexes;
    TFieldType FieldType = ftUnknown;
    TSqlValue Value;
    std::optional<TQueryParamRow> File;  // a row whose value is its file's bytes
  };
  std::vector<TBinding> bindings_;
  std::uint64_t max_bytes_ = 0;
};

}  // namespace quelmo
