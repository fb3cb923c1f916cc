// Runs of prepared statements through the query parameters frame: which rows a statement
// gets, what the history keeps and gives back, and files as BLOB values.
#include <gtest/gtest.h>

#include <QImage>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "app/sql/query_param_history_model.h"
#include "app/sql/query_params_delegate.h"
#include "query_params_frame_fixture.h"

namespace quelmo::app_test {
namespace {

std::vector<std::string> RowNames(const TQueryParamsModel& model) {
  std::vector<std::string> names;
  for (const TQueryParamRow& row : model.Rows()) names.push_back(row.Name);
  return names;
}

QString HistoryCell(TfrmEditQueryParamsFrame& frame, int row, int column) {
  return frame.HistoryModel()->index(row, column).data().toString();
}

// Bare placeholders are numbered from ?1 and get a row apiece, while :p and :P share one row
// because case doesn't matter in names.
TEST_F(QueryParamsFrameTest, EveryBarePlaceholderIsARowAndANameUsedTwiceIsOne) {
  Prepare("SELECT ?, ?");
  ASSERT_EQ(RowNames(Model()), (std::vector<std::string>{"?1", "?2"}));
  Enter("?1", pdtCharacter, "a");
  Enter("?2", pdtInteger, "7");
  Run();
  EXPECT_EQ(Field(0), "a");
  EXPECT_EQ(Field(1), "7");

  Prepare("SELECT :p, :P + 1, :a, ?");
  // The rows don't follow the statement: here the names come sorted and the bare placeholder last.
  // The fields below still follow the SELECT list.
  ASSERT_EQ(RowNames(Model()), (std::vector<std::string>{"a", "p", "?1"}));
  Enter("p", pdtInteger, "41");
  Enter("a", pdtCharacter, std::nullopt);
  Enter("?1", pdtBoolean, "true");
  Run();
  EXPECT_EQ(Field(0), "41");
  // The single row p fills both places: 41 for :p and 41 + 1 for :P + 1.
  EXPECT_EQ(Field(1), "42");
  EXPECT_EQ(Field(2), "<null>");
  EXPECT_EQ(Field(3), "1");
}

// The starting value depends on the type: 0 for numbers, the fixture's fixed time for dates and
// times, and NULL for BLOB and Unknown, which have no usable default.
TEST_F(QueryParamsFrameTest, ARowStartsWithTheTypeOfItsParameter) {
  const struct {
    TFieldType field_type;
    TParamDataType type;
    const char* value;
    bool is_null;
  } cases[] = {
      {ftString, pdtCharacter, "", false},
      {ftLargeint, pdtInteger, "0", false},
      {ftFMTBcd, pdtNumeric, "0", false},
      {ftBoolean, pdtBoolean, "false", false},
      {ftDate, pdtDate, "2026-03-04", false},
      {ftTime, pdtTime, "05:06:07", false},
      {ftDateTime, pdtDateTime, "2026-03-04 05:06:07", false},
      {ftBlob, pdtBLOB, "", true},
      {ftCursor, pdtUnknown, "[not supported]", true},
  };
  for (const auto& c : cases) {
    Prepare("SELECT :p");
    dataset_->SetParamDataType(0, c.field_type);
    // The statement is bound again after the type of its parameter was changed, so that the frame
    // builds its row from the new type.
    frame_->BindStatement(dataset_.get());
    ASSERT_EQ(frame_->RowTypes(), std::vector<TParamDataType>{c.type}) << int(c.field_type);
    EXPECT_EQ(Model().Row(0).Value, c.value) << int(c.field_type);
    EXPECT_EQ(Model().Row(0).IsNull, c.is_null) << int(c.field_type);
  }
}

// Entries are in the order of their runs with the oldest at index 0, so row 0 is the empty text
// with false until that entry is run again.
TEST_F(QueryParamsFrameTest, TheHistoryKeepsEachRunAndGivesItBack) {
  Prepare("SELECT :p, :q");
  Enter("p", pdtCharacter, "");
  Enter("q", pdtBoolean, "false");
  Run();
  Enter("p", pdtInteger, "5");
  Enter("q", pdtBoolean, "true");
  Run();
  Run();  // the same values again: one entry
  ASSERT_EQ(history_.Count(), 2);
  const TParamValueLine* empty = history_.GetEntry(0)->Find("p");
  ASSERT_NE(empty, nullptr);
  // An empty text is stored as a marker, which keeps it apart from a missing value; the history
  // grid shows it as empty again.
  EXPECT_EQ(empty->value, "<emptystr>");
  EXPECT_EQ(HistoryCell(*frame_, 0, 0), "");
  EXPECT_EQ(frame_->HistoryModel()->headerData(1, Qt::Horizontal, Qt::DisplayRole), "q");
  EXPECT_EQ(HistoryCell(*frame_, 0, 1), "false");

  // A picked false stays false, a picked empty text stays empty, and the picked values run.
  frame_->HistoryView()->selectRow(0);
  EXPECT_EQ(Model().Row(RowOf("p")).Type, pdtCharacter);
  EXPECT_EQ(Model().Row(RowOf("p")).Value, "");
  EXPECT_FALSE(Model().Row(RowOf("p")).IsNull);
  EXPECT_EQ(Model().Row(RowOf("q")).Value, "false");
  Run();
  EXPECT_EQ(Field(0), "");
  EXPECT_EQ(Field(1), "0");

  // Names are matched without regard to case; a name the entry lacks becomes NULL "Unknown".
  // The run of the picked values made its entry the newest: 5 and true come first now.
  Prepare("SELECT :P, :r");
  // Preparing a statement with P and r keeps both entries, since P matches the stored p. One known
  // name is enough here.
  EXPECT_EQ(history_.Count(), 2);
  frame_->PickHistoryRow(0);
  EXPECT_EQ(Model().Row(RowOf("P")).Type, pdtInteger);
  EXPECT_EQ(Model().Row(RowOf("P")).Value, "5");
  frame_->StoreValues();
  frame_->PickHistoryRow(1);
  EXPECT_EQ(Model().Row(RowOf("r")).Type, pdtUnknown);
  EXPECT_TRUE(Model().Row(RowOf("r")).IsNull);
  EXPECT_EQ(Model().index(RowOf("r"), 1).data().toString(), "[not supported]");
  // Applying and opening directly, instead of calling Run, leaves out the step that stores the
  // values in the history.
  frame_->ApplyParamValues();
  dataset_->Open();
  EXPECT_EQ(Field(1), "<null>");

  // Names the history does not know empty it.
  Prepare("SELECT :x, :y");
  EXPECT_EQ(history_.Count(), 0);
  EXPECT_EQ(frame_->HistoryModel()->rowCount(), 0);
  EXPECT_EQ(RowNames(Model()), (std::vector<std::string>{"x", "y"}));
}

TEST_F(QueryParamsFrameTest, ARowOfEachTypeWithAHistoryOfThreeRuns) {
  QTemporaryDir folder;
  ASSERT_TRUE(folder.isValid());
  const std::string file = folder.filePath("picture.bin").toStdString();
  // Six bytes with the length given, because the two NULs at the end would be lost from a plain C
  // string.
  std::ofstream(file, std::ios::binary) << std::string("\x89PNG\0\0", 6);
  Prepare(
      "SELECT :blob_value, :flag, :title, :day, :stamp, :guid, :amount, :price, :duration, "
      ":other");
  const struct {
    const char* name;
    TParamDataType type;
    std::string values[3];  // one per run
  } rows[] = {
      {"blob_value", pdtBLOB, {file, file, file}},
      {"flag", pdtBoolean, {"true", "false", "true"}},
      {"title", pdtCharacter, {"Grüße 😀", "", "abc"}},
      {"day", pdtDate, {"1000-01-01", "2024-02-29", "9999-12-31"}},
      {"stamp",
       pdtDateTime,
       {"2024-02-29 23:59:58.123456", "2026-03-04 05:06:07", "1000-01-01 00:00:00"}},
      {"guid", pdtGUID, {"6F9619FF-8B86-D011-B42D-00C04FC964FF", "", "x"}},
      {"amount", pdtInteger, {"18446744073709551615", "-9223372036854775808", "0"}},
      {"price", pdtNumeric, {"0.12345678901234567890", "-1.5", "42"}},
      {"duration", pdtTime, {"-838:59:59", "100:00:00.5", "00:00:01"}},
      {"other", pdtUnknown, {"", "", ""}},
  };
  // The three runs differ in values such as title and day, so none is taken as a repeat and the
  // history grows to three entries.
  for (int run = 0; run < 3; ++run) {
    for (const auto& row : rows) Enter(row.name, row.type, row.values[run]);
    Run();
  }
  EXPECT_EQ(history_.Count(), 3);
  EXPECT_EQ(Field(0), "");  // BLOB columns show no text
  // Field 6 is amount, counted from 0 in the SELECT list, and 0 is its value in the third run.
  EXPECT_EQ(Field(6), "0");
  // The picture is taken only if the variable names a target file; otherwise the frame isn't shown
  // at all.
  if (const char* shot = std::getenv("QUELMO_QUERY_PARAMS_SCREENSHOT")) {
    frame_->resize(900, 520);
    frame_->show();
    frame_->HistoryView()->selectRow(1);
    // Gives the window time to paint before it is grabbed.
    QTest::qWait(200);
    EXPECT_TRUE(frame_->grab().save(QString::fromLocal8Bit(shot)));
  }
}

class QueryParamsBlobTest : public QueryParamsFrameTest {
 protected:
  // Reads a counter of this session only, so other connections to the server don't disturb it. The
  // read may itself move the counter, which its caller has to allow for.
  std::string StatusCount(const char* name) {
    return Scalar(*connection_, std::string("SELECT VARIABLE_VALUE FROM "
                                            "information_schema.SESSION_STATUS WHERE "
                                            "VARIABLE_NAME = '") +
                                    name + "'");
  }
};

// A bad file must be noticed before anything is sent, so the test compares the server's count of
// executed statements and then checks that the open transaction is still intact.
TEST_F(QueryParamsBlobTest, AFileArrivesByteForByteAndABadOneSendsNothing) {
  QTemporaryDir folder;
  ASSERT_TRUE(folder.isValid());
  const std::string file = folder.filePath("nul.bin").toStdString();
  const std::string bytes("\0a\0\xff\x01", 5);
  std::ofstream(file, std::ios::binary) << bytes;
  Prepare("SELECT HEX(:b)");
  Enter("b", pdtBLOB, file);
  Run();
  EXPECT_EQ(Field(0), "006100FF01");

  // The table is created before the transaction starts, because CREATE TABLE commits implicitly
  // and would end it.
  Exec(*connection_, "CREATE TABLE t (id INT AUTO_INCREMENT PRIMARY KEY, b LONGBLOB)");
  Exec(*connection_, "START TRANSACTION");
  Exec(*connection_, "INSERT INTO t (b) VALUES (NULL)");
  const std::uint64_t packet = std::stoull(Scalar(*connection_, "SELECT @@max_allowed_packet"));
  // The frame is told the server's limit, so that it can refuse the file of packet + 1 bytes
  // without asking the server.
  frame_->SetMaxAllowedPacket(packet);
  const std::string oversized = folder.filePath("big.bin").toStdString();
  std::ofstream(oversized, std::ios::binary).close();
  std::filesystem::resize_file(oversized, packet + 1);

  Prepare("INSERT INTO t (b) VALUES (:b)");
  Enter("b", pdtBLOB, file);
  Run();
  const int entries = history_.Count();
  for (const std::string& bad : {oversized, file + ".missing", folder.path().toStdString()}) {
    SCOPED_TRACE(bad);
    Model().SetValue(0, bad, false);
    const std::string before = StatusCount("COM_STMT_EXECUTE");
    // Two reads in a row show what one read adds. If they give 10 and 11, a read costs 1, and the
    // read after the refused run must give 12; 13 would mean that the INSERT was executed.
    const std::string calibrated = StatusCount("COM_STMT_EXECUTE");
    try {
      Run();
      ADD_FAILURE() << "ran";
    } catch (const EQueryParamError& e) {
      EXPECT_NE(std::string(e.what()).find("Parameter \"b\""), std::string::npos) << e.what();
    }
    const long reads = std::stol(calibrated) - std::stol(before);
    EXPECT_EQ(std::stol(StatusCount("COM_STMT_EXECUTE")) - std::stol(calibrated), reads);
    EXPECT_EQ(Model().Row(0).Value, bad);
    // Run applies the values before it stores them, so an exception while applying leaves the
    // history as it was.
    EXPECT_EQ(history_.Count(), entries);
    // The dataset still holds the bytes of the last good file, so the refused one has replaced
    // nothing.
    EXPECT_EQ(dataset_->GetParamValue(0).AsBytes(), bytes);
  }
  EXPECT_EQ(Scalar(*connection_, "SELECT @@in_transaction"), "1");
  // The two rows are the NULL inserted by hand and the good file. Both vanish with the rollback,
  // which shows that they belonged to the one transaction.
  EXPECT_EQ(Scalar(*connection_, "SELECT COUNT(*) FROM t"), "2");
  Exec(*connection_, "ROLLBACK");
  EXPECT_EQ(Scalar(*connection_, "SELECT COUNT(*) FROM t"), "0");
}

}  // namespace
}  // namespace quelmo::app_test
