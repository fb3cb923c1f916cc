/*
 * Drives a dataset over canned results: the test connection maps an SQL text to columns and rows,
 * and a dataset with that text reads them back. The tests follow it through prepare, open, reading
 * and close, and check field lookup, conversions, display text, indicator fields and
 * notifications. A result has to be stored under the exact text before the dataset prepares or
 * opens it.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "db/support/test_connectivity.h"

namespace quelmo {

namespace {

// Keeps just the kinds, in order of arrival, and then runs the optional action while the
// notification is still in progress.
struct TRecordingStatementListener : IXNR_StatementListener {
  std::vector<int> kinds;
  std::function<void()> also;
  void StatementNotify(const TXNR_StatementEvent& event) override {
    kinds.push_back(event.GetKind());
    if (also) also();
  }
};

class DatasetTest : public TestProductFixture {
 protected:
  void SetUp() override {
    TestProductFixture::SetUp();
    connection = NewConnection();
    // Two column names differ only in case, for the lookup tests. The binary columns PIC and code
    // are NULL in opposite rows, so both indicator states occur for each.
    connection->results["SELECT * FROM people"] = {
        {{"Id", ftLargeint},
         {"name", ftWideString, 40},
         {"NAME", ftFixedChar, 2},
         {"PIC", ftBlob},
         {"code", ftBytes, 4}},
        {{TSqlValue::FromInt64(1), TSqlValue::FromText("Ann"), TSqlValue::FromText("AA"),
          TSqlValue::FromBytes("\x89PNG"), TSqlValue()},
         {TSqlValue::FromInt64(2), TSqlValue(), TSqlValue::FromText("BB"), TSqlValue(),
          TSqlValue::FromBytes("ab")}}};
    dataset = connection->CreateDataset();
    dataset->SetSQLText("SELECT * FROM people");
  }
  void TearDown() override {
    // The members would otherwise live until after the base class has torn down. The dataset goes
    // first because it is attached to the connection.
    dataset.reset();
    connection.reset();
    TestProductFixture::TearDown();
  }

  std::vector<std::string> DisplayNames() const {
    std::vector<std::string> names;
    for (const TXNR_DisplayField& field : dataset->GetDisplayFields()) {
      names.push_back(field.Name + (field.Visible ? "" : "(hidden)"));
    }
    return names;
  }

  std::vector<std::string> RowTexts() const {
    std::vector<std::string> texts;
    for (const TXNR_DisplayField& field : dataset->GetDisplayFields()) {
      // Hidden fields are left out, so with indicators on, seven fields give five texts.
      if (field.Visible) texts.push_back(dataset->DisplayFieldText(field, true));
    }
    return texts;
  }

  std::unique_ptr<TTestConnection> connection;
  std::unique_ptr<TXNR_Dataset> dataset;
};

TEST_F(DatasetTest, FieldIndexPrefersTheExactName) {
  dataset->Open();
  EXPECT_EQ(dataset->GetFieldIndex("NAME"), 2);  // exact match later in the list wins
  EXPECT_EQ(dataset->GetFieldIndex("name"), 1);
  EXPECT_EQ(dataset->GetFieldIndex("ID"), 0);  // no exact match: case-insensitive
  try {
    dataset->GetFieldIndex("missing");
    FAIL();
  } catch (const EDatabaseError& error) {
    EXPECT_STREQ(error.what(), "Fieldname \"missing\" not found.");
  }
  EXPECT_TRUE(dataset->IsFixedLengthField("code"));
  EXPECT_FALSE(dataset->IsFixedLengthField("Id"));
  // An unknown name is simply answered with false here, while the index lookup above throws.
  EXPECT_FALSE(dataset->IsFixedLengthField("missing"));
  EXPECT_TRUE(dataset->IsBlobFieldByName("pic"));
  EXPECT_FALSE(dataset->IsBlobFieldByName("name"));
}

TEST_F(DatasetTest, ReadsRowsByNameAndIndex) {
  dataset->Open();
  std::vector<std::string> names;
  for (; !dataset->GetEof(); dataset->Next()) {
    names.push_back(dataset->FieldIsNullByName("name") ? "-"
                                                       : dataset->FieldAsStringByName("name"));
    // The name was added just before, so the list's size is the row number: 1, then 2, matching
    // the Id column.
    EXPECT_EQ(dataset->FieldAsInt64ByName("ID"), static_cast<std::int64_t>(names.size()));
  }
  EXPECT_EQ(names, (std::vector<std::string>{"Ann", "-"}));
  dataset->First();
  EXPECT_EQ(dataset->FieldAsIntegerByName("id"), 1);
  EXPECT_EQ(dataset->FieldAsBytesByName("PIC"), "\x89PNG");
  EXPECT_TRUE(dataset->FieldAsBooleanByName("id"));
  EXPECT_EQ(dataset->FieldAsVariantByName("code"), TSqlValue());
  EXPECT_EQ(dataset->FieldAsStringByName("code"), "");  // NULL reads as an empty text
  // "Ann" is not a number, and the conversion raises an error where it could have given 0.
  EXPECT_THROW(dataset->FieldAsFloatByName("name"), ESqlValueError);
  // For a query this is the number of rows in the result.
  EXPECT_EQ(dataset->GetRowsAffected(), 2);
}

TEST_F(DatasetTest, DisplayTextOfNullAndOfEachValueKind) {
  struct Case {
    TFieldType type;
    TSqlValue value;
    const char* text;
  };
  // The values sit at the edges: 18446744073709551615 does not fit a signed 64-bit integer, the
  // long decimals would lose digits as a double, and negative zero keeps its sign. A filled blob
  // shows an empty text, which still differs from NULL.
  const Case cases[] = {
      {ftLargeint, TSqlValue(), "<null>"},
      {ftBCD, TSqlValue(), "<null>"},  // NULL looks like NULL whatever the type
      {ftFMTBcd, TSqlValue(), "<null>"},
      {ftBlob, TSqlValue(), "<null>"},
      {ftBlob, TSqlValue::FromBytes("\x01\x02"), ""},
      {ftLargeint, TSqlValue::FromInt64(-42), "-42"},
      {ftLargeint, TSqlValue::FromUInt64(std::numeric_limits<std::uint64_t>::max()),
       "18446744073709551615"},
      {ftFMTBcd, TSqlValue::FromDecimal("-0.0000000001"), "-0.0000000001"},
      {ftBCD, TSqlValue::FromDecimal("12345678901234567890.0123456789"),
       "12345678901234567890.0123456789"},
      {ftFloat, TSqlValue::FromDouble(-0.0), "-0"},
      {ftFloat, TSqlValue::FromDouble(0.1), "0.1"},
      {ftBoolean, TSqlValue::FromBoolean(true), "1"},
      {ftWideString, TSqlValue::FromText("Zoë"), "Zoë"},
      {ftWideString, TSqlValue::FromText(""), ""},
      {ftMemo, TSqlValue::FromText("long\ntext"), "long\ntext"},
      {ftVarBytes, TSqlValue::FromBytes("ab"), "ab"},
      {ftDate, TSqlValue::FromDate({2024, 2, 29}), "2024-02-29"},
      {ftTime, TSqlValue::FromTime(TextToTime("-838:59:59")), "-838:59:59"},
      {ftDateTime, TSqlValue::FromDateTime(TextToDateTime("2024-02-29 23:59:59.000001")),
       "2024-02-29 23:59:59.000001"},
  };
  for (const Case& c : cases) {
    // Every case reuses the same SQL text with a new one-field result, so the dataset must be
    // closed before the next round opens it.
    connection->results["SELECT v"] = {{{"v", c.type}}, {{c.value}}};
    dataset->SetSQLText("SELECT v");
    dataset->Open();
    EXPECT_EQ(dataset->FieldGetText(0, true), c.text) << c.text;
    dataset->Close();
  }
}

TEST_F(DatasetTest, IndicatorFieldsStandInForBinaryFields) {
  dataset->SetIndicatorFields(true);
  dataset->Prepare();
  // Each binary field is preceded by its indicator and stays in the list as hidden, so five fields
  // become seven.
  EXPECT_EQ(DisplayNames(),
            (std::vector<std::string>{"Id", "name", "NAME", "PIC_Indicator", "PIC(hidden)",
                                      "code_Indicator", "code(hidden)"}));
  dataset->Open();
  // The first row has a PIC but no code, giving 1 and NULL; the second row has it the other way
  // round.
  EXPECT_EQ(RowTexts(), (std::vector<std::string>{"1", "Ann", "AA", "1", "<null>"}));
  dataset->Next();
  EXPECT_EQ(RowTexts(), (std::vector<std::string>{"2", "<null>", "BB", "<null>", "1"}));
  // Position 3 follows Id, name and NAME. It is a copy, so preparing again below cannot invalidate
  // it.
  const TXNR_DisplayField indicator = dataset->GetDisplayFields()[3];
  // The label keeps the original field's name, without the suffix.
  EXPECT_EQ(indicator.DisplayLabel, "PIC");
  EXPECT_EQ(indicator.DataType, ftSmallint);

  // Off, or for a statement of another kind, the fields are the result's own.
  const std::vector<std::string> plain{"Id", "name", "NAME", "PIC", "code"};
  dataset->SetIndicatorFields(false);
  dataset->Prepare();
  EXPECT_EQ(DisplayNames(), plain);
  // The same data under a statement that is not a SELECT, so only the kind of statement can make
  // the difference.
  connection->results["/* x */ SHOW people"] = connection->results["SELECT * FROM people"];
  dataset->SetSQLText("/* x */ SHOW people");
  dataset->SetIndicatorFields(true);
  dataset->Prepare();
  EXPECT_EQ(DisplayNames(), plain);
}

TEST_F(DatasetTest, OrderByAndFullSql) {
  dataset->SetSQLText("  SELECT * FROM people \n");
  EXPECT_EQ(dataset->GetOrderByClause(), "");
  // Surrounding blanks are trimmed and each part before the end is closed with "\n\r".
  EXPECT_EQ(dataset->GetFullSQL(), "SELECT * FROM people\n\r");
  dataset->SortList().Add("A=ASC");
  dataset->SortList().Add("B=DESC");
  dataset->SetFilter("A > 1");
  EXPECT_EQ(dataset->GetOrderByClause(), "ORDER BY A ASC, B DESC");
  // The filter is given without its keyword; WHERE is added here and placed ahead of the ordering.
  EXPECT_EQ(dataset->GetFullSQL(), "SELECT * FROM people\n\rWHERE A > 1\n\rORDER BY A ASC, B DESC");
}

TEST_F(DatasetTest, NotificationsOfADataset) {
  TRecordingStatementListener listener;
  dataset->AddListener(&listener);
  dataset->SetIndicatorFields(true);
  dataset->SetDescription("SQL Editor");
  dataset->Prepare();
  dataset->Open();
  dataset->First();
  dataset->Close();
  // Closing ends the list with kind 2. The round below opens without preparing and does not close,
  // and its list has neither 8 nor 2.
  EXPECT_EQ(listener.kinds, (std::vector<int>{4, 4, 8, 1, 5, 6, 2}));

  // FetchAll reads to the end and says so; IsFetching holds only while it runs, also when
  // reading fails.
  listener.kinds.clear();
  bool fetchingSeen = false;
  // The flag is already down again when FetchAll returns, so it can only be seen from inside a
  // notification; one sighting is enough.
  listener.also = [&] { fetchingSeen = fetchingSeen || dataset->IsFetching(); };
  dataset->Open();
  dataset->FetchAll();
  EXPECT_TRUE(fetchingSeen);
  EXPECT_FALSE(dataset->IsFetching());
  EXPECT_EQ(listener.kinds, (std::vector<int>{1, 5, 6, 9}));
  connection->failServerCalls = true;
  // The dataset is already at its end, yet fetching again still reaches the server and fails.
  EXPECT_THROW(dataset->FetchAll(), EDatabaseError);
  EXPECT_FALSE(dataset->IsFetching());
  connection->failServerCalls = false;

  // Kind 0 when it goes away.
  listener.kinds.clear();
  // The action reads through the dataset pointer, which is already empty while reset destroys the
  // object, so it must be removed before the kind 0 event.
  listener.also = nullptr;
  dataset.reset();
  EXPECT_EQ(listener.kinds, (std::vector<int>{0}));
}

}  // namespace

}  // namespace quelmo
