/*
 * Turns a routine's parameters into value rows, row i standing for params_[i], and reads entered
 * values back as TParamValue.
 */
#include "app/debug/param_values_datasource.h"

#include "schema/schema_routine_interfaces.h"

namespace quelmo {

TParamValuesDatasource::TParamValuesDatasource(std::vector<IXNR_Parameter*> params,
                                               QObject* parent)
    : TValueRowsModel(QStringLiteral("Parameter Name"), QStringLiteral("Parameter Value"), true,
                      parent),
      params_(std::move(params)) {
  // Reads params_, since params has been moved from by now.
  for (IXNR_Parameter* param : params_)
    AddRow(param->GetName(), param->GetDatatypeText(), param->GetDatatype(),
           param->GetDefaultText());
}

TParamValue TParamValuesDatasource::GetParamValue(int row) const {
  const TValueRow value = Row(row);
  // The order must follow TParamValue's fields: swapped flags would still compile.
  return {value.Name, value.Value, value.IsDefault, value.IsNull};
}

}  // namespace quelmo
