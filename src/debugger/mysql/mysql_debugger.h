// TMySQLDebugger: the debugger of MySQL routines and triggers. It makes their roots from the
// schema model's objects, or, for a routine a traced call names in a schema the model has not
// loaded (or a driver that has no model), from the server itself (information_schema for
// parameters and settings, SHOW CREATE for the body).
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "debugger/debug_variable.h"
#include "debugger/interpreted_debugger.h"

namespace quelmo {

class TDebugProcedureMySQL;
struct TShownCode;

// What a MySQL routine's root is made of.
struct TMySQLRoutineDefinition {
  struct TParameter {
    std::string Name;
    std::string TypeText;  // as the server declares it
    TDebugVariableKind Kind = TDebugVariableKind::In;
  };
  std::string Schema;
  std::string Name;
  bool IsFunction = false;
  std::string Body;  // as written (SHOW CREATE)
  std::string SqlMode;
  std::string CharacterSetClient;
  std::string CollationConnection;
  std::string DatabaseCollation;
  std::vector<TParameter> Parameters;  // in declared order, a function's result last
  // What SHOW CREATE showed (TDebugProcedureMySQL::ShownDefinition).
  std::string ShownDefinition;
};

// A root for the definition, not yet parsed: settings, text and parameters, each parameter with
// its declared position.
std::unique_ptr<TDebugProcedureMySQL> NewMySQLRoutineRoot(
    const TMySQLRoutineDefinition& definition);

class TMySQLDebugger : public TInterpretedDebugger {
 public:
  // Prepares the routine as the server has it, without the schema model (a test driver's way
  // in): as PrepareInternals for a debugged object. Raises EDebuggerError when there is none.
  void PrepareRoutine(const std::string& schema, const std::string& name, bool function);

  // Each run compares the routines it reaches with the server's definitions anew.
  void ResetExecute() override;
  // The open routine is the one the server has now: once per run its definition is compared
  // with what SHOW CREATE shows (the read happens where the run opens the routines its texts
  // name, before its first statement), and a changed one is read again, in the schema model
  // too. Null also for an open routine the server no longer has.
  TDebugProcedure* FindAndOpenRoutine(std::string_view name, std::string_view schema_name,
                                      int kind) override;
  // The routine as the server has it; empty when there is no such routine. Raises when the body
  // cannot be read (the user may only execute it).
  static std::optional<TMySQLRoutineDefinition> ReadRoutineDefinition(TXNR_Connection& connection,
                                                                      const std::string& schema,
                                                                      const std::string& name,
                                                                      bool function);

 protected:
  std::unique_ptr<TDebugProcedure> DoCreateDebugProcedure(IXNR_SchemaObject* object) override;
  bool IsCancelledStatement(const EDatabaseError& error) const override;
  void SaveSessionSettings() override;
  void RestoreSessionSettings() override;
  void KeepSessionAround(const std::function<void()>& evaluation) override;

 private:
  // The root of a routine the model does not hold, from its definition on the server.
  std::unique_ptr<TDebugProcedure> CreateRoot(const TMySQLRoutineDefinition& definition);
  // What every new root gets: the debugging connection.
  std::unique_ptr<TDebugProcedure> Equip(std::unique_ptr<TDebugProcedureMySQL> root);
  // Opens a routine the model does not hold, by its definition on the server.
  TDebugProcedure* OpenFromServer(const std::string& schema, const std::string& name,
                                  bool function);
  // The open routine after its comparison with the server's definition (AsOnServer).
  TDebugProcedure* AsOnServer(TDebugProcedure& open);
  // Puts the server's changed definition into the open routine: read again (in the schema model
  // too, when the routine came from there) and parsed; its breakpoints stay where a statement
  // still starts on their line.
  void ReadAgain(TDebugProcedureMySQL& open, const TShownCode& shown);
  // For this run: the open routines compared with the server, and whether the server has them.
  std::map<const TDebugProcedure*, bool> checked_;

  struct TSessionSettings {
    std::string SqlMode;
    std::string CharacterSetClient;
    std::string CollationConnection;
    std::optional<std::string> Database;
    // Settings the engine's own statements must not follow (numbers as the server printed them).
    std::string SelectLimit;
    std::string MaxErrorCount;
  };
  TSessionSettings ReadSessionSettings();
  void WriteSessionSettings(const TSessionSettings& settings);
  std::optional<TSessionSettings> saved_session_;
};

}  // namespace quelmo
