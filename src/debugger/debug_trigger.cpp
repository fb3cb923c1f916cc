/*
 * Ties the columns of a trigger's table to their OLD and NEW row variables, which live in the
 * root's variable list and are only pointed at from here. LoadRowVariables creates the pairs, and
 * UnknownRowColumn adds marked records for names the table lacks. Whenever the root's records are
 * copied or replaced, the pointers are found again by name.
 */
#include "debugger/debug_trigger.h"

#include "debugger/debug_exceptions.h"
#include "debugger/debug_procedure.h"
#include "foundation/ascii_text.h"
#include "schema/interface_list.h"
#include "schema/schema_interface_support.h"
#include "schema/schema_relation_interfaces.h"
#include "schema/schema_routine_interfaces.h"

namespace quelmo {

namespace {

TDebugVariable* FindRowVariable(TDebugVariableList& variables, const std::string& name) {
  for (const auto& variable : variables) {
    // The flag keeps out an ordinary variable that happens to have the same dotted name.
    if (variable->IsRowVariable && SameTextAscii(variable->Name, name)) return variable.get();
  }
  return nullptr;
}

}  // namespace

void TDebugTrigger::LoadRowVariables(IXNR_Trigger& trigger) {
  Timing = trigger.GetTiming();
  Event = trigger.GetEvent();
  IXNR_Relation* relation = trigger.GetRelation();
  // Without a relation the timing and event are still set, but Columns gets no entries and the
  // reference names stay as they were.
  if (relation == nullptr) return;
  TableName = relation->GetName();
  OldRef = trigger.GetOldRef();
  NewRef = trigger.GetNewRef();
  TXNR_InterfaceList* columns = relation->GetColumns();
  for (int i = 0; columns != nullptr && i < columns->Count(); ++i) {
    auto* column = Supports<IXNR_Column>(columns->GetItem(i));
    if (column == nullptr) continue;
    // The reference holds for this pass only, since the next emplace_back may move the elements.
    TDebugRowColumn& row_column = Columns.emplace_back();
    row_column.Name = column->GetName();
    row_column.AutoIncrement = column->GetAutoIncrement();
    if (column->IsComputed()) row_column.GenerationExpression = column->GetComputedSource();
    const TDebugDatatype type = root_.DeclaredTypeOf(*column);
    auto add = [&](const std::string& reference) {
      TDebugVariable& variable = root_.AddVariable();
      // Assigns only the inherited type part, leaving the record's other fields alone.
      static_cast<TDebugDatatype&>(variable) = type;
      variable.Name = reference + "." + row_column.Name;
      variable.Kind = TDebugVariableKind::In;
      variable.IsRowVariable = true;
      return &variable;
    };
    row_column.Old = add(trigger.GetOldRef());
    // A generated column's NEW value is the server's: computed from the others, it may be
    // assigned in a BEFORE trigger but the row gets the computed value.
    row_column.New = add(trigger.GetNewRef());
  }
}

TDebugRowColumn* TDebugTrigger::FindColumn(std::string_view name) {
  for (TDebugRowColumn& column : Columns) {
    if (SameTextAscii(column.Name, name)) return &column;
  }
  return nullptr;
}

TDebugVariable* TDebugTrigger::UnknownRowColumn(std::string_view name) {
  const std::size_t dot = name.find('.');
  if (dot == std::string_view::npos) return nullptr;
  const std::string_view row = name.substr(0, dot);
  const std::string_view column = name.substr(dot + 1);
  // A column the table has is refused because it already owns a row variable. Names such as NEW.
  // and NEW.a.b are refused too.
  if (column.empty() || column.find('.') != std::string_view::npos ||
      FindColumn(column) != nullptr ||
      !(SameTextAscii(row, NewRef) || SameTextAscii(row, OldRef))) {
    return nullptr;
  }
  TDebugVariable& variable = root_.AddVariable();
  variable.Name = std::string(name);
  variable.Kind = TDebugVariableKind::In;
  variable.IsRowVariable = true;
  variable.UnknownColumn = true;
  return &variable;
}

// Needs a dotted name, as UnknownRowColumn stores it: new.qty gives "Unknown column 'qty' in
// 'NEW'", under MySQL's number and SQLSTATE for that error.
void RaiseUnknownRowColumn(const TDebugVariable& variable) {
  const std::size_t dot = variable.Name.find('.');
  throw EDebuggerServerRuntimeError(1054, "42S22",
                                    "Unknown column '" + variable.Name.substr(dot + 1) + "' in '" +
                                        UpperAscii(variable.Name.substr(0, dot)) + "'");
}

void TDebugTrigger::CopyTriggerTo(TDebugTrigger& clone) const {
  clone.Timing = Timing;
  clone.OldRef = OldRef;
  clone.NewRef = NewRef;
  clone.Event = Event;
  clone.Columns = Columns;
  clone.TableName = TableName;
  // The copied columns still point at this trigger's variables. The clone's root must hold its own
  // row variables by now, or the lookups leave null pointers.
  for (TDebugRowColumn& column : clone.Columns) {
    column.Old = FindRowVariable(clone.root_.Variables, column.Old->Name);
    column.New = FindRowVariable(clone.root_.Variables, column.New->Name);
  }
}

void TDebugTrigger::ReplaceRowRecords(const std::function<void()>& replace) {
  // The names are copied as strings because the old records may be gone once replace has run.
  std::vector<std::pair<std::string, std::string>> names;
  for (const TDebugRowColumn& column : Columns) names.emplace_back(column.Old->Name, column.New->Name);
  replace();
  // Names and columns are paired by index, so replace must not add, remove or reorder Columns.
  for (std::size_t i = 0; i < Columns.size(); ++i) {
    Columns[i].Old = FindRowVariable(root_.Variables, names[i].first);
    Columns[i].New = FindRowVariable(root_.Variables, names[i].second);
  }
}

}  // namespace quelmo
