// TParamValuesDatasource: the parameter dialog's rows, one per input parameter of a routine in
// its order, with the Default column (editable only for a parameter with a default text; MySQL
// parameters have none, so every row starts NULL).
#pragma once

#include <string>
#include <vector>

#include "app/debug/value_rows_model.h"

namespace quelmo {

class IXNR_Parameter;

// One entered parameter value.
struct TParamValue {
  std::string Name;
  std::string Value;
  bool IsDefault = false;
  bool IsNull = false;
};

class TParamValuesDatasource : public TValueRowsModel {
  Q_OBJECT

 public:
  explicit TParamValuesDatasource(std::vector<IXNR_Parameter*> params, QObject* parent = nullptr);

  IXNR_Parameter* Param(int row) const { return params_.at(row); }
  TParamValue GetParamValue(int row) const;

 private:
  std::vector<IXNR_Parameter*> params_;
};

}  // namespace quelmo
