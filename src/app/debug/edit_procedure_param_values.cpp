#include "app/debug/edit_procedure_param_values.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QVBoxLayout>

#include "app/debug/value_grid.h"
#include "schema/schema_container_interfaces.h"
#include "schema/schema_routine_interfaces.h"

namespace quelmo {
namespace {

// The singular name its schema gives the object type ("Procedure"), or the fallback.
QString TypeName(IXNR_SchemaObject& routine, TXNR_ObjectType type, const char* fallback) {
  if (IXNR_Schema* schema = routine.GetSchema()) {
    const std::string name = schema->GetObjectTypeName(type, false);
    if (!name.empty()) return QString::fromStdString(name);
  }
  return QString::fromLatin1(fallback);
}

}  // namespace

std::unique_ptr<TfrmEditProcedureParamValues> TfrmEditProcedureParamValues::CreateForProcedure(
    QWidget* owner, IXNR_StoredProcedure* procedure) {
  std::vector<IXNR_Parameter*> parameters;
  for (int i = 0; i < procedure->GetInputParameterCount(); ++i)
    parameters.push_back(procedure->GetInputParameter(i));
  return std::unique_ptr<TfrmEditProcedureParamValues>(new TfrmEditProcedureParamValues(
      owner, TypeName(*procedure, TXNR_ObjectType::Procedure, "Procedure"), parameters));
}

std::unique_ptr<TfrmEditProcedureParamValues> TfrmEditProcedureParamValues::CreateForFunction(
    QWidget* owner, IXNR_StoredFunction* function) {
  std::vector<IXNR_Parameter*> parameters;
  for (int i = 0; i < function->GetParameterCount(); ++i)
    parameters.push_back(function->GetParameter(i));
  return std::unique_ptr<TfrmEditProcedureParamValues>(new TfrmEditProcedureParamValues(
      owner, TypeName(*function, TXNR_ObjectType::Function, "Function"), parameters));
}

TfrmEditProcedureParamValues::TfrmEditProcedureParamValues(
    QWidget* owner, const QString& type_name, const std::vector<IXNR_Parameter*>& parameters)
    : TfrmQuelmoForm(owner),
      grid_(new TValueGrid(QStringLiteral("Parameter Name"), QStringLiteral("Parameter Value"),
                           this)) {
  setObjectName(QStringLiteral("frmEditProcedureParamValues"));
  setWindowTitle(QStringLiteral("Edit %1 Parameters").arg(type_name));
  setMinimumHeight(353);
  grid_->setObjectName(QStringLiteral("gridParams"));
  for (IXNR_Parameter* parameter : parameters)
    grid_->AddRow(parameter->GetName(), parameter->GetDatatypeText());
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(grid_);
  layout->addWidget(buttons);
  resize(520, 353);
  if (grid_->rowCount() > 0) grid_->setCurrentCell(0, TValueGrid::kValueColumn);
}

int TfrmEditProcedureParamValues::GetParamCount() const {
  return grid_->rowCount();
}

TParamValue TfrmEditProcedureParamValues::GetParamValue(int index) const {
  const TValueRow row = grid_->Row(index);
  return {row.Name, row.Value, false, row.IsNull};
}

}  // namespace quelmo
