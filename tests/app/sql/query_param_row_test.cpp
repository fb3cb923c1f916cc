/*
 * Checks how one parameter row turns its text into a value, first when the row gets a new type and
 * then when it is bound. ConvertRowValue is lenient: a text that the new type can't read gives way
 * to a default, which for dates and times comes from the time passed in. RowBindValue is strict
 * and throws EQueryParamError with the name of the parameter. For a BLOB the text is a path, and
 * binding reads that file up to a byte limit.
 */
#include "app/sql/query_param_row.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QTemporaryDir>
#include <filesystem>
#include <fstream>

#include "support/limited_child.h"

namespace quelmo {
namespace {

// A fixed time makes the date defaults predictable. Its single digits also show the zero padding:
// as text it is 2026-03-04 05:06:07.
const TSqlDateTime kNow{{2026, 3, 4}, 5, 6, 7};

// A text the new type can read is kept or normalized, as -.5 becomes -0.5, while 1..5 falls back
// to 0 and 29.02.2024 to the date of kNow.
TEST(QueryParamRowTest, ConvertRowValueFitsTheTextToTheNewType) {
  QTemporaryDir folder;
  ASSERT_TRUE(folder.isValid());
  const std::string file = folder.filePath("blob.bin").toStdString();
  // The file has to exist, because converting to BLOB keeps the path of a file that is there but
  // turns a missing one into an empty NULL value.
  std::ofstream(file) << "x";
  const struct {
    TParamDataType type;
    std::string before;
    // One case points into file through c_str(), so that string must stay alive and unchanged
    // while the table is in use.
    const char* after;
    bool is_null;
  } cases[] = {
      {pdtCharacter, "42", "42", false},  // Integer to Character keeps the text
      {pdtInteger, "abc", "0", false},
      {pdtInteger, "[not supported]", "0", false},
      {pdtInteger, "18446744073709551615", "18446744073709551615", false},
      {pdtInteger, "-9223372036854775808", "-9223372036854775808", false},
      {pdtInteger, "42.000", "42", false},
      {pdtNumeric, "0.12345678901234567890", "0.12345678901234567890", false},
      {pdtNumeric, "1..5", "0", false},
      {pdtNumeric, "-.5", "-0.5", false},
      {pdtCharacter, "[not supported]", "", false},
      {pdtGUID, "[not supported]", "", false},
      {pdtBoolean, "[not supported]", "false", false},
      {pdtBoolean, "false", "false", false},
      {pdtBoolean, "0", "false", false},
      {pdtBoolean, "", "false", false},
      {pdtBoolean, "abc", "true", false},
      {pdtDate, "2024-02-29 10:11:12", "2024-02-29", false},
      {pdtDate, "29.02.2024", "2026-03-04", false},
      {pdtTime, "-838:59:59", "-838:59:59", false},
      {pdtTime, "100:00:00.5", "100:00:00.5", false},
      {pdtTime, "[not supported]", "05:06:07", false},
      {pdtDateTime, "1000-01-01", "1000-01-01 00:00:00", false},
      {pdtDateTime, "", "2026-03-04 05:06:07", false},
      {pdtBLOB, file, file.c_str(), false},
      {pdtBLOB, file + ".missing", "", true},
      {pdtUnknown, "5", "[not supported]", true},
  };
  for (const auto& c : cases) {
    // The row already carries the new type and starts as NULL, so a false IsNull afterwards proves
    // that the conversion cleared the flag.
    TQueryParamRow row{"p", {0}, c.before, true, c.type};
    ConvertRowValue(row, kNow);
    EXPECT_EQ(row.Value, c.after) << ParamDataTypeName(c.type) << " from " << c.before;
    EXPECT_EQ(row.IsNull, c.is_null) << ParamDataTypeName(c.type) << " from " << c.before;
  }
}

// Texts such as abc and 1..5, which the conversion above replaces with 0, must throw here.
// 18446744073709551616 is one more than an unsigned 64-bit integer holds, and 839:00:00 lies just
// past the 838:59:59 limit of a MySQL TIME.
TEST(QueryParamRowTest, ATextThatIsNoValueOfItsTypeFailsNamingTheRow) {
  const struct {
    TParamDataType type;
    const char* value;
  } cases[] = {
      {pdtInteger, "abc"},
      {pdtInteger, ""},
      {pdtInteger, "18446744073709551616"},
      {pdtNumeric, "1..5"},
      {pdtNumeric, "-"},
      {pdtNumeric, "1,5"},
      {pdtBoolean, "maybe"},
      {pdtDate, "2024-13-01"},
      {pdtDate, "01.02.2024"},
      {pdtDateTime, "2024-02-29 24:00:00"},
      {pdtTime, "839:00:00"},
      {pdtTime, "10:00 Uhr"},
      {pdtBLOB, ""},
  };
  for (const auto& c : cases) {
    const TQueryParamRow row{"Größe", {0}, c.value, false, c.type};
    try {
      RowBindValue(row, 100);
      ADD_FAILURE() << ParamDataTypeName(c.type) << " read " << c.value;
    } catch (const EQueryParamError& e) {
      EXPECT_NE(std::string(e.what()).find("Parameter \"Größe\""), std::string::npos) << e.what();
    }
  }
}

// 18446744073709551615 needs UInt64 because it doesn't fit a signed integer. Numeric text stays
// Decimal, since a double would lose some of the 20 fraction digits.
TEST(QueryParamRowTest, ValuesAreTypedAndExact) {
  const struct {
    TParamDataType type;
    const char* value;
    TSqlValueKind kind;
    const char* text;
  } cases[] = {
      {pdtInteger, "18446744073709551615", TSqlValueKind::UInt64, "18446744073709551615"},
      {pdtInteger, "-9223372036854775808", TSqlValueKind::Int64, "-9223372036854775808"},
      {pdtNumeric, "0.12345678901234567890", TSqlValueKind::Decimal, "0.12345678901234567890"},
      {pdtNumeric, ".5", TSqlValueKind::Decimal, "0.5"},
      {pdtBoolean, "false", TSqlValueKind::Boolean, "0"},
      {pdtTime, "-838:59:59", TSqlValueKind::Time, "-838:59:59"},
      {pdtDateTime, "2024-02-29 23:59:58.123456", TSqlValueKind::DateTime,
       "2024-02-29 23:59:58.123456"},
      {pdtGUID, "{0F}", TSqlValueKind::Text, "{0F}"},
      {pdtUnknown, "[not supported]", TSqlValueKind::Null, ""},
  };
  for (const auto& c : cases) {
    const TSqlValue value = RowBindValue({"p", {0}, c.value, false, c.type}, 100);
    EXPECT_EQ(value.Kind(), c.kind) << c.value;
    EXPECT_EQ(value.ToText(), c.text) << c.value;
  }
}

TEST(QueryParamRowTest, ABlobIsTheFilesBytesUpToTheLimit) {
  QTemporaryDir folder;
  ASSERT_TRUE(folder.isValid());
  const std::string file = folder.filePath("nul.bin").toStdString();
  // The length is passed because a plain C string would end at the first NUL, leaving one byte
  // instead of five.
  const std::string bytes("a\0b\0\xff", 5);
  std::ofstream(file, std::ios::binary) << bytes;
  const TQueryParamRow row{"b", {0}, file, false, pdtBLOB};
  // The limit is inclusive: five bytes pass with a limit of 5, and the same file is refused below
  // with 4.
  EXPECT_EQ(RowBindValue(row, 5).AsBytes(), bytes);
  for (const std::string& name : {file + ".missing", folder.path().toStdString()}) {
    EXPECT_THROW(RowBindValue({"b", {0}, name, false, pdtBLOB}, 5), EQueryParamError) << name;
  }
  try {
    RowBindValue(row, 4);
    ADD_FAILURE() << "a file above the limit was read";
  } catch (const EQueryParamError& e) {
    EXPECT_NE(std::string(e.what()).find("max_allowed_packet"), std::string::npos) << e.what();
  }
}

// A FIFO would hold the run until a writer comes, /dev/zero would be read until memory runs out:
// both are refused at once, naming the file (in a child, so a read that blocks ends there).
TEST(QueryParamRowTest, ABlobFromAFifoOrADeviceIsRefusedAtOnce) {
  QTemporaryDir folder;
  ASSERT_TRUE(folder.isValid());
  const std::string fifo = folder.filePath("blob.pipe").toStdString();
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  // The read limit used below, 1 << 30, is far above this headroom of 64 << 20, so where memory
  // limits work, reading /dev/zero up to the limit would run into the headroom first.
  const test::TChildLimits limits{.memory_headroom = test::kMemoryLimitsWork ? 64u << 20 : 0,
                                  .seconds = 60};
  for (const std::string& file : {fifo, std::string("/dev/zero")}) {
    // The result of the lambda becomes the outcome of the child. It is 0 only if the message has
    // both the path and the reason, so a refusal for some other cause still fails.
    const int outcome = test::RunLimited(limits, [&] {
      try {
        RowBindValue({"b", {0}, file, false, pdtBLOB}, 1u << 30);
        return 1;
      } catch (const EQueryParamError& e) {
        const std::string message = e.what();
        return message.find(file) != std::string::npos &&
                       message.find("not a regular file") != std::string::npos
                   ? 0
                   : 2;
      } catch (...) {
        return 3;
      }
    });
    EXPECT_EQ(outcome, 0) << file
                          << " (1: read, 2: another message, 3: another error, 126: hung or died)";
  }
}

}  // namespace
}  // namespace quelmo
