// TfrmEditProcedureParamValues: asks for the values of a routine's input parameters before a
// run, offering the values given before (the history the caller hands in, else one of its
// own). OK stores the values as the history's newest entry. A value the server refuses shows
// here with the server's error, the values kept, for another try.
#pragma once

#include <filesystem>
#include <functional>
#include <memory>

#include "app/base/dsa_dialogs.h"
#include "app/base/quelmo_form.h"
#include "app/debug/param_values_datasource.h"
#include "schema/schema_types.h"

class QLabel;
class QToolButton;

namespace quelmo {

class IXNR_BaseInterface;
class IXNR_SchemaObject;
class IXNR_StoredFunction;
class IXNR_StoredProcedure;
class TParamValuesCache;
class TfrmEditProcedureParamValuesFrame;

class TfrmEditProcedureParamValues : public TfrmQuelmoForm {
  Q_OBJECT

 public:
  // The rows are the procedure's IN and INOUT parameters, in order. `history` may be nullptr;
  // `second` is handed through for the caller and kept.
  static std::unique_ptr<TfrmEditProcedureParamValues> CreateForProcedure(
      QWidget* owner, TParamValuesCache* history, IXNR_StoredProcedure* procedure,
      IXNR_BaseInterface* second = nullptr);
  // The rows are the function's parameters.
  static std::unique_ptr<TfrmEditProcedureParamValues> CreateForFunction(
      QWidget* owner, TParamValuesCache* history, IXNR_StoredFunction* function,
      IXNR_BaseInterface* second = nullptr);
  ~TfrmEditProcedureParamValues() override;

  int GetParamCount() const;
  // Row `index` (0-based, in parameter order).
  TParamValue GetParamValue(int index) const;
  TfrmEditProcedureParamValuesFrame* Frame() const { return frame_; }
  TParamValuesDatasource& Rows() const;
  TParamValuesCache* History() const { return history_; }
  bool OwnsHistory() const { return owned_history_ != nullptr; }
  IXNR_BaseInterface* SecondInterface() const { return second_; }

  // Appends the rows as the history's newest entry and drops older equal ones.
  void StoreValuesInHistory();
  // The history replaced by the file's; a bad file is reported and changes nothing.
  void LoadValuesFromDisk(const std::filesystem::path& file_name);
  // The current values stored, then the history written to the file; a fault is reported and
  // leaves the file as it was.
  void SaveValuesToDisk(const std::filesystem::path& file_name);

  // Marks the row whose value the server refused and shows its error; -1 clears both.
  void ShowRefusal(int row, const QString& error);
  QString RefusalText() const;

  void accept() override;

  // The file dialogs and notices; tests answer here. An empty name: cancelled.
  std::function<QString(bool save)> ChooseFile;
  std::function<void(const QString& text, TMsgDlgType type)> Notify;

  QToolButton* btnLoad;
  QToolButton* btnSave;

 private:
  TfrmEditProcedureParamValues(QWidget* owner, TParamValuesCache* history,
                               IXNR_SchemaObject* routine, TXNR_ObjectType type,
                               const char* fallback_type_name, IXNR_BaseInterface* second);
  QString AskFile(bool save);
  // Runs the history's file work; its fault (naming the file) is told to the user.
  void ReportFileFault(const std::function<void()>& file_work);
  // A shortage of memory in an action is told as an error.
  std::function<void(const QString&)> TellShortage();

  std::unique_ptr<TParamValuesCache> owned_history_;
  TParamValuesCache* history_;
  IXNR_BaseInterface* second_;
  TfrmEditProcedureParamValuesFrame* frame_;
  QLabel* refusal_;
};

}  // namespace quelmo
