// TDebugStartValues: the values a debugging run starts with: the parameter dialog of a
// procedure or function, or the trigger dialog with its OLD and NEW rows. They are asked on the
// GUI thread and stored on the debugging connection's worker as the server stores a CALL's
// arguments or a triggering statement's row, under the connection's sql_mode. A value the
// server refuses brings the dialog back with every value as given and the server's error at the
// value; Cancel then gives up the start with that error, Cancel at first starts with the initial
// values.
#pragma once

#include <exception>
#include <functional>
#include <memory>

class QWidget;

namespace quelmo {

class IXNR_SchemaObject;
class TMySQLDebugger;
class TParamValuesCache;

class TDebugStartValues {
 public:
  // Runs the store on the worker; `done` gets on the GUI thread what it raised.
  using TRunStore = std::function<void(std::function<void()> store,
                                       std::function<void(std::exception_ptr error)> done)>;
  // Shows an input dialog modally; true on OK.
  using TShowDialog = std::function<bool(QWidget& dialog)>;

  TDebugStartValues(QWidget& owner, TMySQLDebugger& debugger, TParamValuesCache& history,
                    TRunStore run_store);
  ~TDebugStartValues();

  // Asks for the prepared object's values and stores them. `done` hears null when the start
  // goes on (values stored, none to ask, or the initial ones), else the error that gives it up.
  void Take(IXNR_SchemaObject& object, TShowDialog show,
            std::function<void(std::exception_ptr error)> done);

 private:
  struct TAsking;
  void Ask(const std::shared_ptr<TAsking>& asking);
  std::shared_ptr<TAsking> ParameterDialog(IXNR_SchemaObject& object);
  std::shared_ptr<TAsking> TriggerDialog(IXNR_SchemaObject& object);

  QWidget& owner_;
  TMySQLDebugger& debugger_;
  TParamValuesCache& history_;
  TRunStore run_store_;
};

}  // namespace quelmo
