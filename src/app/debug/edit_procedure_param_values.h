// TfrmEditProcedureParamValues: asks for the values of a routine's input parameters before a
// run: one row per parameter with its name, datatype, value and NULL box.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "app/base/quelmo_form.h"

namespace quelmo {

class IXNR_Parameter;
class IXNR_StoredFunction;
class IXNR_StoredProcedure;
class TValueGrid;

// One entered parameter value.
struct TParamValue {
  std::string Name;
  std::string Value;
  bool IsDefault = false;  // MySQL parameters have no default
  bool IsNull = false;
};

class TfrmEditProcedureParamValues : public TfrmQuelmoForm {
  Q_OBJECT

 public:
  // The rows are the procedure's IN and INOUT parameters, in order.
  static std::unique_ptr<TfrmEditProcedureParamValues> CreateForProcedure(
      QWidget* owner, IXNR_StoredProcedure* procedure);
  // The rows are the function's parameters.
  static std::unique_ptr<TfrmEditProcedureParamValues> CreateForFunction(
      QWidget* owner, IXNR_StoredFunction* function);

  int GetParamCount() const;
  // Row `index` (0-based, in parameter order).
  TParamValue GetParamValue(int index) const;
  TValueGrid* Grid() const { return grid_; }

 private:
  TfrmEditProcedureParamValues(QWidget* owner, const QString& type_name,
                               const std::vector<IXNR_Parameter*>& parameters);

  TValueGrid* grid_;
};

}  // namespace quelmo
