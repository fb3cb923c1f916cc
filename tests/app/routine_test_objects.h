// Test support: small in-memory routines and triggers as a schema model would list them, and
// the lists the connect hands to the tree.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "app/shell/registration_connector.h"
#include "schema/datatype_names.h"
#include "schema/interface_list.h"
#include "search_test_product.h"

namespace quelmo::app_test {

struct TParameterSpec {
  std::string name;
  std::string type_text;
  TXNR_ParameterMode mode;
};

class TTreeParameter : public test::TProductParameter {
 public:
  explicit TTreeParameter(const TParameterSpec& spec) : TProductParameter(spec.name), spec_(spec) {}
  std::string GetDatatypeText() override { return spec_.type_text; }
  // The type of the text's name ("VARCHAR" of "VARCHAR(10)").
  TXNR_Datatype GetDatatype() override {
    return StringToDatatype(spec_.type_text.substr(0, spec_.type_text.find('(')), nullptr);
  }
  TXNR_ParameterMode GetMode() override { return spec_.mode; }

 private:
  TParameterSpec spec_;
};

// A procedure (IN, OUT and INOUT parameters) or a function (parameters and a result).
class TTreeRoutine : public test::TProductRoutine {
 public:
  TTreeRoutine(std::string name, TXNR_ObjectType type, std::string header,
               const std::vector<TParameterSpec>& parameters);
  std::string GetHeader(bool with_name) override {
    return with_name ? GetName() + header_ : header_;
  }
  int GetParameterCount() override;
  int GetInputParameterCount() override { return int(Of(false).size()); }
  int GetOutputParameterCount() override { return int(Of(true).size()); }
  IXNR_RoutineParameter* GetParameter(int index) override;
  IXNR_RoutineParameter* GetInputParameter(int index) override { return Of(false).at(index); }
  IXNR_RoutineParameter* GetOutputParameter(int index) override { return Of(true).at(index); }
  IXNR_RoutineParameter* GetReturnParameter() override;

 private:
  std::vector<IXNR_RoutineParameter*> Of(bool output);

  std::string header_;
  std::vector<TXNR_Owned<TTreeParameter>> parameters_;
};

class TTreeTrigger : public test::TProductTrigger {
 public:
  TTreeTrigger(std::string name, std::string table, std::string description)
      : TProductTrigger(std::move(name), ""),
        table_(std::move(table)),
        description_(std::move(description)) {}
  std::string GetRelationName() override { return table_; }
  std::string GetDescription() override { return description_; }

 private:
  std::string table_;
  std::string description_;
};

// The three lists of a small schema: procedures "p_calc" (IN a INT, OUT b VARCHAR(10), INOUT
// c DECIMAL(5,2)) and "p_<b>&", a function "f_twice" (x INT) RETURNS BIGINT, and a trigger
// "trg_ins" on "orders".
class TTreeFixture {
 public:
  TTreeFixture();
  std::vector<TRoutineGroup> Groups();

 private:
  TXNR_InterfaceList procedures_{TXNR_ObjectType::Procedure, TXNR_ListOwnership::Owning};
  TXNR_InterfaceList functions_{TXNR_ObjectType::Function, TXNR_ListOwnership::Owning};
  TXNR_InterfaceList triggers_{TXNR_ObjectType::Trigger, TXNR_ListOwnership::Owning};
};

}  // namespace quelmo::app_test
