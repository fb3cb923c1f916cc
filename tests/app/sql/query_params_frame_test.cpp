/*
 * Enters values of many types through the grid's own editors and checks that a bound parameter
 * reaches the server as the same value that a literal in the statement gives. A table of cases
 * drives this: a value is first selected, then inserted into a typed column next to its literal,
 * and the rows or error numbers are compared. The whole table runs under a strict and an empty SQL
 * mode, and again with a German locale, so that decimal commas and digit grouping can't slip into
 * the values.
 */
#include "app/sql/query_params_frame.h"

#include <gtest/gtest.h>

#include <QComboBox>
#include <QDateEdit>
#include <QLineEdit>
#include <QLocale>
#include <QStyleOptionViewItem>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <clocale>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <locale>

#include "app/sql/query_param_history_model.h"
#include "app/sql/query_params_delegate.h"
#include "db/db_errors.h"
#include "query_params_frame_fixture.h"

namespace quelmo::app_test {
namespace {

// Comma decimals and dot grouping for C++ streams even where no de_DE locale is installed.
struct GermanNumbers : std::numpunct<char> {
  char do_decimal_point() const override { return ','; }
  char do_thousands_sep() const override { return '.'; }
  // The character is a count and not a digit: groups of three, so 1234567 would print as
  // 1.234.567.
  std::string do_grouping() const override { return "\3"; }
};

// The process and Qt in German for the life of the object.
class GermanLocale {
 public:
  // The old settings are saved before the body changes them. The C locale name is copied into a
  // string because a later setlocale call may overwrite the buffer it returns.
  GermanLocale() : qt_(QLocale()), c_(std::setlocale(LC_ALL, nullptr)), cpp_(std::locale()) {
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    if (std::setlocale(LC_ALL, "de_DE.UTF-8") == nullptr) {
      // Without the installed locale only the C++ streams turn German, and the C functions keep
      // their locale. The new locale object owns the facet and deletes it.
      std::locale::global(std::locale(std::locale::classic(), new GermanNumbers));
    }
  }
  ~GermanLocale() {
    QLocale::setDefault(qt_);
    std::setlocale(LC_ALL, c_.c_str());
    std::locale::global(cpp_);
  }

 private:
  QLocale qt_;
  std::string c_;
  std::locale cpp_;
};

struct TypedCase {
  TParamDataType type;
  std::optional<std::string> value;  // none: NULL
  const char* column;                // the typed column it is inserted into
  const char* literal;               // the same value as the native statement writes it
};

// Some values don't fit their column, such as 18446744073709551615 in the signed BIGINT or an
// empty text in i. There the bound value has to fail or be adjusted just as the literal is.
const TypedCase kTypedCases[] = {
    {pdtInteger, "-9223372036854775808", "i", "-9223372036854775808"},
    {pdtInteger, "9223372036854775807", "i", "9223372036854775807"},
    {pdtInteger, "18446744073709551615", "u", "18446744073709551615"},
    {pdtInteger, "18446744073709551615", "i", "18446744073709551615"},
    {pdtNumeric, "0.12345678901234567890", "d", "0.12345678901234567890"},
    {pdtNumeric, "-12345.5", "d", "-12345.5"},
    {pdtBoolean, "true", "b", "TRUE"},
    {pdtBoolean, "false", "b", "FALSE"},
    {pdtDate, "1000-01-01", "dt", "DATE'1000-01-01'"},
    {pdtDateTime, "2024-02-29 23:59:58.123456", "ts", "TIMESTAMP'2024-02-29 23:59:58.123456'"},
    {pdtTime, "-838:59:59", "tm", "TIME'-838:59:59'"},
    // A bound time carries six fraction digits, as the binary protocol does.
    {pdtTime, "100:00:00.5", "tm", "TIME'100:00:00.500000'"},
    {pdtCharacter, "Grüße 😀 'x' \\n", "v", "'Grüße 😀 ''x'' \\\\n'"},
    {pdtCharacter, std::nullopt, "v", "NULL"},
    {pdtCharacter, "", "v", "''"},
    {pdtCharacter, "", "i", "''"},
};

class QueryParamsTypedValuesTest : public QueryParamsFrameTest,
                                   public ::testing::WithParamInterface<bool> {
 protected:
  // The value entered with the editor the grid gives its type.
  void EnterWithEditor(const std::string& name, TParamDataType type,
                       const std::optional<std::string>& value) {
    const int row = RowOf(name);
    TQueryParamsDelegate& delegate = *frame_->Delegate();
    QWidget* parent = frame_->Grid()->viewport();
    const QModelIndex type_cell = Model().index(row, TQueryParamsModel::kTypeColumn);
    // The editor is made by calling the delegate directly, not by the view, so the test has to
    // delete it.
    auto* list = qobject_cast<QComboBox*>(delegate.createEditor(parent, {}, type_cell));
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->count(), kParamDataTypeCount);
    EXPECT_EQ(list->maxVisibleItems(), 16);
    list->setCurrentIndex(type);
    delegate.setModelData(list, &Model(), type_cell);
    delete list;
    ASSERT_EQ(Model().Row(row).Type, type);
    // NULL and Boolean are set through check states in the grid, so there is no text editor to
    // fill for them.
    if (!value || type == pdtBoolean) {
      Enter(name, type, value);
      return;
    }
    const QModelIndex cell = Model().index(row, TQueryParamsModel::kValueColumn);
    QWidget* editor = delegate.createEditor(parent, {}, cell);
    ASSERT_NE(editor, nullptr);
    delegate.setEditorData(editor, cell);
    const QString text = QString::fromStdString(*value);
    if (auto* date = qobject_cast<QDateEdit*>(editor)) {
      date->setDate(QDate::fromString(text, Qt::ISODate));
    } else if (auto* edit = qobject_cast<QLineEdit*>(editor)) {
      // setEditorData has put the current value into the field, and typed keys would be added to
      // it.
      edit->clear();
      if (type == pdtCharacter) {
        // The text is set whole, as its umlauts and emoji are not played as key presses.
        edit->setText(text);
      } else {
        QTest::keyClicks(edit, text);  // what a user may type passes the editor's check
      }
    }
    delegate.setModelData(editor, &Model(), cell);
    delete editor;
    // If the editor refuses a typed character, the text comes out shorter and this comparison
    // fails.
    EXPECT_EQ(Model().Row(row).Value, *value);
  }

  void RunTable() {
    Exec(*connection_,
         "CREATE TABLE t (id INT AUTO_INCREMENT PRIMARY KEY, i BIGINT, u BIGINT UNSIGNED, "
         "d DECIMAL(30,20), b BOOLEAN, dt DATE, ts DATETIME(6), tm TIME(6), "
         "v VARCHAR(40) CHARACTER SET utf8mb4)");
    // The mode belongs to the session, and the datasets come from the same connection, so the
    // bound and the native statement run under the same rules.
    for (const char* mode : {"STRICT_ALL_TABLES", ""}) {
      Exec(*connection_, std::string("SET SESSION sql_mode = '") + mode + "'");
      for (const TypedCase& c : kTypedCases) {
        SCOPED_TRACE(std::string(mode) + " " + std::string(ParamDataTypeName(c.type)) + " " +
                     c.value.value_or("NULL") + " into " + c.column);
        Prepare("SELECT :p");
        EnterWithEditor("p", c.type, c.value);
        Run();
        // The server itself formats the literal, so the expected text isn't written by hand.
        EXPECT_EQ(Field(0), Scalar(*connection_, std::string("SELECT ") + c.literal));

        Exec(*connection_, "DELETE FROM t");
        Prepare(std::string("INSERT INTO t (") + c.column + ") VALUES (:p)");
        EnterWithEditor("p", c.type, c.value);
        // An empty string stands for success. Error numbers are compared instead of messages, so
        // both statements must fail for the same reason or both succeed.
        std::string bound_error, native_error;
        try {
          Run();
        } catch (const EDatabaseError& e) {
          bound_error = std::to_string(e.ErrorNumber());
        }
        try {
          Exec(*connection_,
               std::string("INSERT INTO t (") + c.column + ") VALUES (" + c.literal + ")");
        } catch (const EDatabaseError& e) {
          native_error = std::to_string(e.ErrorNumber());
        }
        EXPECT_EQ(bound_error, native_error);
        // Two rows mean that the bound and the native insert both worked. With
        // 18446744073709551615 in i, strict mode refuses both and leaves 0 rows, while the empty
        // mode clips both to 9223372036854775807 and leaves 2.
        EXPECT_EQ(Scalar(*connection_, "SELECT COUNT(*) FROM t"), bound_error.empty() ? "2" : "0");
        // One distinct value means that both rows hold the same bytes. COUNT(DISTINCT) skips NULL,
        // so IFNULL turns it into a text; otherwise the NULL case would count 0 instead of 1.
        EXPECT_EQ(Scalar(*connection_, std::string("SELECT COUNT(DISTINCT IFNULL(CAST(") +
                                           c.column + " AS BINARY), 'NULL')) FROM t"),
                  bound_error.empty() ? "1" : "0");
      }
    }
  }
};

TEST_P(QueryParamsTypedValuesTest, EachTypeArrivesAsTheNativeLiteralWritesIt) {
  if (GetParam()) {
    // The guard must live until RunTable returns, since its destructor brings the old locales
    // back.
    GermanLocale german;
    RunTable();
  } else {
    RunTable();
  }
}

INSTANTIATE_TEST_SUITE_P(Locales, QueryParamsTypedValuesTest, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "German" : "C"; });

}  // namespace
}  // namespace quelmo::app_test
