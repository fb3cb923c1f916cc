// The parameter dialog in a debugging start on the private server: typed texts reach the
// parameters as a native CALL with the same text brings them (or fail as it fails), a value the
// server refuses brings the dialog back with the values kept, and the window's history offers
// the values of the last start again.
#include <gtest/gtest.h>

#include <QRegularExpression>
#include <string>
#include <vector>

#include "app/debug/edit_procedure_param_values.h"
#include "app/debug/edit_procedure_param_values_frame.h"
#include "app/debug/value_rows_model.h"
#include "app/editor/param_values_cache.h"
#include "db/cursor.h"
#include "debug_session_fixture.h"

namespace quelmo {
namespace {

using app_test::DebugSessionTest;

// Must equal the number of parameters of typed_params: the loops over the rows and the argument
// list of the native CALL are built from it.
constexpr int kParamCount = 8;
// Run after both the native call and the debugged one, so the two results can be compared as plain
// text.
constexpr const char* kTypedLog = "SELECT seen FROM typed_log";

class ParamValuesSessionTest : public DebugSessionTest {
 protected:
  // The procedure writes its parameters, as they arrived, into one line of the log. CONCAT_WS
  // skips NULL arguments, so each one is replaced by N to keep eight fields in place: p_int 7
  // alone gives 7|N|N|N|N|N|N|N. The binary value is logged as HEX to stay readable.
  void CreateTestObjects() override {
    CreateAsDefiner(QStringLiteral(R"(
CREATE TABLE typed_log (seen VARCHAR(400));
DELIMITER $$
CREATE DEFINER = %1 PROCEDURE typed_params(IN p_int INT, IN p_dec DECIMAL(10,2), IN p_date DATE,
  IN p_time TIME(6), IN p_dt DATETIME(6), IN p_year YEAR, IN p_text VARCHAR(20),
  IN p_bin VARBINARY(8))
BEGIN
  INSERT INTO typed_log VALUES (CONCAT_WS('|', IFNULL(p_int, 'N'), IFNULL(p_dec, 'N'),
    IFNULL(p_date, 'N'), IFNULL(p_time, 'N'), IFNULL(p_dt, 'N'), IFNULL(p_year, 'N'),
    IFNULL(p_text, 'N'), IFNULL(HEX(p_bin), 'N')));
END$$
DELIMITER ;
)"));
  }

  // Each start shows the dialog: `fill` answers it (false: Cancel).
  void Answer(std::function<bool(TfrmEditProcedureParamValues&)> fill) {
    // The hook keeps its own copy of `fill`, as it is called long after Answer has returned. What
    // `fill` refers to is not copied, so a test's locals must live until its last start is over.
    Session().ShowInputDialog = [this, fill](QWidget& dialog) {
      auto& values = dynamic_cast<TfrmEditProcedureParamValues&>(dialog);
      // Counted before `fill` runs, so `fill` sees 1 in the first dialog and 2 in the one after a
      // refusal.
      ++shown_;
      if (!values.RefusalText().isEmpty()) refusals_ << values.RefusalText();
      // OK as the user gives it: the values go to the history.
      if (!fill(values)) return false;
      values.accept();
      return true;
    };
  }
  // A failed ASSERT leaves only this function, and the calling test goes on to its next line.
  void RunToEnd() {
    Key(Qt::Key_F9);
    ASSERT_TRUE(Finished()) << notices_.join('\n').toStdString();
  }

  int shown_ = 0;
};

// "ERROR 1366 (22007) at line 1: ..." of the client, or its "Error 1366 (22007): ..." here.
QString ErrorCode(const QString& text) {
  // Cuts both forms down to "1366 (22007)", so the client's message and the dialog's can be
  // compared. A text without an error gives an empty string, which the caller takes as success.
  const QRegularExpressionMatch match =
      QRegularExpression(QStringLiteral("(?i)error (\\d+ \\(\\w+\\))")).match(text);
  return match.hasMatch() ? match.captured(1) : QString();
}

TEST_F(ParamValuesSessionTest, TypedTextsReachTheParametersAsANativeCallBringsThem) {
  // The row is the parameter's position, 0 for p_int up to 7 for p_bin. Only this one gets a value
  // and the others stay NULL, so a refusal can only be due to it.
  const struct {
    int row;
    const char* text;  // nullptr: NULL
    const char* native;  // the CALL's argument
  } cases[] = {
      {2, "0000-00-00", "'0000-00-00'"},
      {3, "-838:59:59", "'-838:59:59'"},
      {3, "100:00:00.5", "'100:00:00.5'"},
      {4, "2024-01-01 10:00:00.123456", "'2024-01-01 10:00:00.123456'"},
      {5, "2024", "2024"},
      {5, "2024-01-01", "'2024-01-01'"},
      {0, "abc", "'abc'"},
      {1, "1..2", "'1..2'"},
      {1, "12.5", "12.5"},
      {6, "text ä", "'text ä'"},
      {6, nullptr, "NULL"},
  };
  for (const auto& entry : cases) {
    SCOPED_TRACE(entry.native);
    QStringList arguments;
    for (int row = 0; row < kParamCount; ++row)
      arguments << (row == entry.row ? QString::fromUtf8(entry.native) : QStringLiteral("NULL"));
    // The rollback takes the native call's line out of the log again, so that the debugged run is
    // compared with one line and not two.
    const std::string native = AsAdministrator(
        QStringLiteral("START TRANSACTION; CALL typed_params(%1); %2; ROLLBACK;")
            .arg(arguments.join(','), QString::fromLatin1(kTypedLog)));
    refusals_.clear();
    notices_.clear();
    shown_ = 0;
    Answer([&](TfrmEditProcedureParamValues& dialog) {
      // A dialog that comes back with a refusal is cancelled. Filling in the same text again would
      // be refused again, and the start would never end.
      if (!dialog.RefusalText().isEmpty()) return false;
      // The entry's row gets its text and is not NULL; every other row, and the entry's own when
      // its text is nullptr, gets an empty text marked NULL.
      for (int row = 0; row < kParamCount; ++row)
        dialog.Rows().SetRow(row, row == entry.row && entry.text ? entry.text : "",
                             row != entry.row || entry.text == nullptr);
      return true;
    });
    StartDebugging("typed_params", {});
    const QString native_error = ErrorCode(QString::fromStdString(native));
    if (!native_error.isEmpty()) {
      // The server refused the native call, so the dialog must have come back once, with the same
      // error number and SQL state.
      ASSERT_EQ(refusals_.size(), 1) << native;
      EXPECT_EQ(ErrorCode(refusals_[0]), native_error) << refusals_[0].toStdString();
      EXPECT_FALSE(Session().HasDebugView()) << "Cancel after a refusal gives the start up";
      continue;
    }
    EXPECT_TRUE(refusals_.isEmpty()) << refusals_.join('\n').toStdString();
    EXPECT_EQ(shown_, 1);
    ASSERT_TRUE(Session().HasDebugView()) << notices_.join('\n').toStdString();
    RunToEnd();
    // For "12.5" in p_dec both sides read N|12.50|N|N|N|N|N|N, as DECIMAL(10,2) keeps two
    // decimals.
    EXPECT_EQ(OnDebuggingConnection(kTypedLog), native);
    // The next case compares the whole log with a single line, so this case's session has to be
    // over before it starts.
    Session().CloseDebugView();
  }
}

TEST_F(ParamValuesSessionTest, ARefusedValueBringsTheDialogBackWithEveryValueKept) {
  std::vector<std::string> seen_on_retry;
  int refused_row = -1;
  Answer([&](TfrmEditProcedureParamValues& dialog) {
    // The first dialog gets a good value in row 0 and a day that does not exist in row 2; the rest
    // is left as it opened.
    if (shown_ == 1) {
      dialog.Rows().SetRow(0, "7", false);
      dialog.Rows().SetRow(2, "2026-02-30", false);
      return true;
    }
    // Read before anything is changed, so these are the values the dialog itself brought back.
    // Only the date is corrected afterwards, and the 7 in the final log must come from the first
    // dialog.
    for (int row = 0; row < kParamCount; ++row) seen_on_retry.push_back(dialog.Rows().Row(row).Value);
    refused_row = dialog.Rows().RefusedRow();
    dialog.Rows().SetRow(2, "2026-02-28", false);
    return true;
  });
  StartDebugging("typed_params", {});
  EXPECT_EQ(shown_, 2);
  ASSERT_EQ(refusals_.size(), 1);
  EXPECT_TRUE(refusals_[0].startsWith("Error 1292 (22007)")) << refusals_[0].toStdString();
  EXPECT_EQ(refused_row, 2);
  ASSERT_EQ(seen_on_retry.size(), std::size_t(kParamCount));
  EXPECT_EQ(seen_on_retry[0], "7");
  EXPECT_EQ(seen_on_retry[2], "2026-02-30");
  ASSERT_TRUE(Session().HasDebugView()) << notices_.join('\n').toStdString();
  RunToEnd();
  EXPECT_EQ(OnDebuggingConnection(kTypedLog), "7|N|2026-02-28|N|N|N|N|N");
  Session().CloseDebugView();

  // The next start offers what was given, newest on top.
  TParamValuesCache& history = Session().ParamHistory();
  // The cache appends, so the newest entry is at Count() - 1, while the view in the dialog shows
  // it in row 0.
  ASSERT_GE(history.Count(), 1);
  const TParamValuesEntry* newest = history.GetEntry(history.Count() - 1);
  // Find ignores case: P_DATE finds the parameter p_date. The check also guards the line below,
  // which uses the pointer.
  ASSERT_NE(newest->Find("P_DATE"), nullptr);
  EXPECT_EQ(newest->Find("P_DATE")->value, "2026-02-28");
  EXPECT_EQ(newest->Find("p_text")->value, "<nullstr>");
  QStringList offered;
  Answer([&](TfrmEditProcedureParamValues& dialog) {
    dialog.Frame()->PickHistoryRow(0);
    offered << QString::fromStdString(dialog.Rows().Row(0).Value)
            << QString::fromStdString(dialog.Rows().Row(2).Value);
    // Cancelled once the values are noted, as this start is only there to show what the history
    // offers.
    return false;
  });
  StartDebugging("typed_params", {});
  EXPECT_EQ(offered, (QStringList{"7", "2026-02-28"}));
}

}  // namespace
}  // namespace quelmo
