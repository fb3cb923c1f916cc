/*
 * Builds a small schema in memory for tests of the routine tree. A routine keeps all its
 * parameters in one list, a function's result among them, and the getters filter that list by mode
 * on each call. The fixture fills three owning lists and hands out pointers to them as titled
 * groups.
 */
#include "routine_test_objects.h"

namespace quelmo::app_test {

TTreeRoutine::TTreeRoutine(std::string name, TXNR_ObjectType type, std::string header,
                           const std::vector<TParameterSpec>& parameters)
    : TProductRoutine(std::move(name), type, {}), header_(std::move(header)) {
  for (const TParameterSpec& spec : parameters)
    parameters_.push_back(XNR_MakeOwned<TTreeParameter>(spec));
}

int TTreeRoutine::GetParameterCount() {
  int count = 0;
  for (const auto& parameter : parameters_)
    if (parameter->GetMode() != TXNR_ParameterMode::Result) ++count;
  return count;
}

// The index counts parameters other than the result, because && lets it drop only for those. For
// f_twice, index 0 gives "x" and index 1 gives null.
IXNR_RoutineParameter* TTreeRoutine::GetParameter(int index) {
  for (const auto& parameter : parameters_)
    if (parameter->GetMode() != TXNR_ParameterMode::Result && index-- == 0) return parameter.get();
  return nullptr;
}

IXNR_RoutineParameter* TTreeRoutine::GetReturnParameter() {
  for (const auto& parameter : parameters_)
    if (parameter->GetMode() == TXNR_ParameterMode::Result) return parameter.get();
  return nullptr;
}

// INOUT parameters belong to both directions: for p_calc the inputs are a and c, the outputs b and
// c. The pointers stay owned by the routine.
std::vector<IXNR_RoutineParameter*> TTreeRoutine::Of(bool output) {
  std::vector<IXNR_RoutineParameter*> found;
  for (const auto& parameter : parameters_) {
    const TXNR_ParameterMode mode = parameter->GetMode();
    if (mode == TXNR_ParameterMode::InOut ||
        mode == (output ? TXNR_ParameterMode::Out : TXNR_ParameterMode::In))
      found.push_back(parameter.get());
  }
  return found;
}

TTreeFixture::TTreeFixture() {
  using M = TXNR_ParameterMode;
  procedures_.Add(XNR_MakeOwned<TTreeRoutine>(
      "p_calc", TXNR_ObjectType::Procedure, "(IN a INT, OUT b VARCHAR(10), INOUT c DECIMAL(5,2))",
      std::vector<TParameterSpec>{
          {"a", "INT", M::In}, {"b", "VARCHAR(10)", M::Out}, {"c", "DECIMAL(5,2)", M::InOut}}));
  // The name contains characters that are special in markup.
  procedures_.Add(XNR_MakeOwned<TTreeRoutine>("p_<b>&", TXNR_ObjectType::Procedure, "()",
                                              std::vector<TParameterSpec>{}));
  functions_.Add(XNR_MakeOwned<TTreeRoutine>(
      "f_twice", TXNR_ObjectType::Function, "(x INT) RETURNS BIGINT",
      std::vector<TParameterSpec>{{"x", "INT", M::In}, {"RETURN_VALUE", "BIGINT", M::Result}}));
  triggers_.Add(XNR_MakeOwned<TTreeTrigger>("trg_ins", "orders", "BEFORE INSERT"));
}

// The groups point into this fixture, so it has to outlive whatever uses them.
std::vector<TRoutineGroup> TTreeFixture::Groups() {
  return {{&procedures_, "Stored Procedures"},
          {&functions_, "Stored Functions"},
          {&triggers_, "Triggers"}};
}

}  // namespace quelmo::app_test
