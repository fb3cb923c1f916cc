/*
 * Pins the rules of a value that carries its SQL kind: conversions keep the full value or throw
 * ESqlValueError, and text forms survive a round trip. Most tests build a value with a From
 * function, read it back through ToText or an As function, and then feed in texts or kinds that
 * must be refused. Time, date and date-time texts also go through free functions, which can be
 * stricter than the value's own conversions.
 */
#include "db/sql_value.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>

namespace quelmo {

namespace {

TEST(SqlValueTest, BigintUnsignedMaxRoundTripsThroughTextAndKeepsItsKind) {
  const std::uint64_t max = std::numeric_limits<std::uint64_t>::max();
  const TSqlValue value = TSqlValue::FromUInt64(max);
  EXPECT_EQ(value.ToText(), "18446744073709551615");
  EXPECT_EQ(TSqlValue::FromText(value.ToText()).AsUInt64(), max);
  EXPECT_EQ(value.AsDecimalText(), "18446744073709551615");
  // Does not fit a signed 64-bit integer: an explicit error, not a wrapped negative number.
  EXPECT_THROW(value.AsInt64(), ESqlValueError);
  // One above the maximum of 18446744073709551615, so it must be refused and not wrap to 0.
  EXPECT_THROW(TSqlValue::FromText("18446744073709551616").AsUInt64(), ESqlValueError);
  EXPECT_THROW(TSqlValue::FromInt64(-1).AsUInt64(), ESqlValueError);
  // The lowest signed value has no positive counterpart in 64 bits: a parser that read the digits
  // first and negated afterwards would overflow here.
  const std::int64_t min = std::numeric_limits<std::int64_t>::min();
  EXPECT_EQ(TSqlValue::FromText(TSqlValue::FromInt64(min).ToText()).AsInt64(), min);
}

TEST(SqlValueTest, DecimalKeepsEveryDigit) {
  // DECIMAL(30,10) at its widest: more digits than a double holds.
  const std::string text = "-12345678901234567890.0123456789";
  const TSqlValue value = TSqlValue::FromDecimal(text);
  EXPECT_EQ(value.Kind(), TSqlValueKind::Decimal);
  EXPECT_EQ(value.ToText(), text);
  EXPECT_EQ(TSqlValue::FromDecimal(value.ToText()), value);
  EXPECT_EQ(TSqlValue::FromText(text).AsDecimalText(), text);
  EXPECT_THROW(value.AsInt64(), ESqlValueError);  // would lose the fraction
  // A double holds about 17 significant digits and this number has 30, so AsDouble is the one read
  // here that may round.
  EXPECT_DOUBLE_EQ(value.AsDouble(), -12345678901234567890.0123456789);
  // Three zeros after the point carry no value, so nothing is lost and the conversion is allowed.
  EXPECT_EQ(TSqlValue::FromDecimal("42.000").AsInt64(), 42);
  // The plus sign is dropped but the trailing zero stays, because the number of decimals is part
  // of the text.
  EXPECT_EQ(TSqlValue::FromDecimal("+0.50").ToText(), "0.50");
  // A non-zero digit after the point is enough for true; testing the integer part alone would give
  // false. A negative zero is still false.
  EXPECT_TRUE(TSqlValue::FromDecimal("0.001").AsBoolean());
  EXPECT_FALSE(TSqlValue::FromDecimal("-0.000").AsBoolean());
  // A decimal needs digits on both sides of its point, at most one sign, and no exponent.
  for (const char* bad : {"", "1.", ".5", "1e5", "1,5", "--1", "abc"}) {
    EXPECT_THROW(TSqlValue::FromDecimal(bad), ESqlValueError) << bad;
  }
}

TEST(SqlValueTest, TimeKeepsMySqlsRange) {
  const TSqlValue lowest = TSqlValue::FromText("-838:59:59");
  const TSqlTime time = lowest.AsTime();
  EXPECT_TRUE(time.negative);
  // The sign is held apart in negative, so hours is 838 and not -838.
  EXPECT_EQ(time.hours, 838u);
  EXPECT_EQ(TSqlValue::FromTime(time).ToText(), "-838:59:59");
  EXPECT_EQ(TimeToText(TextToTime("838:59:59")), "838:59:59");
  // Hours are padded to two digits, while the fraction keeps the one digit it was given.
  EXPECT_EQ(TimeToText(TextToTime("1:02:03.5")), "01:02:03.5");
  // A zero time has no sign, so the minus is dropped.
  EXPECT_EQ(TimeToText(TextToTime("-00:00:00")), "00:00:00");
  // The server rounds nothing away at the limit: TIME(6) gives 838:59:59.999999.
  for (const char* limit : {"838:59:59.999999", "-838:59:59.000001"}) {
    EXPECT_EQ(TimeToText(TextToTime(limit)), limit);
  }
  // Besides values beyond 838 hours, this refuses minute 60, a text without seconds and a seventh
  // fraction digit.
  for (const char* bad :
       {"839:00:00", "-839:00:00", "10:60:00", "10:00", "1000:00:00", "10:00:00.1234567", "x"}) {
    EXPECT_THROW(TextToTime(bad), ESqlValueError) << bad;
  }
}

TEST(SqlValueTest, DateTimeKeepsMicrosecondsAndTheirDigits) {
  // The number of fraction digits survives the round trip: ".000000" comes back with six zeros,
  // ".5" with one digit, and a text without a fraction gets none. The all-zero date is accepted
  // too.
  for (const char* text : {"2024-02-29 23:59:59.123456", "2024-02-29 23:59:59.000000",
                           "1000-01-01 00:00:00", "0000-00-00 00:00:00", "9999-12-31 23:59:59.5"}) {
    const TSqlValue value = TSqlValue::FromText(text);
    EXPECT_EQ(TSqlValue::FromDateTime(value.AsDateTime()).ToText(), text);
  }
  const TSqlDateTime parsed = TextToDateTime("2024-02-29T01:02:03.000120");
  // The zeros in front count: .000120 of a second is 120 microseconds.
  EXPECT_EQ(parsed.microsecond, 120u);
  EXPECT_EQ(parsed, TextToDateTime("2024-02-29 01:02:03.00012"));  // digits shown do not count
  EXPECT_EQ(DateToText(TSqlValue::FromText("2024-02-29").AsDate()), "2024-02-29");
  // A date value converts to midnight, although TextToDateTime itself refuses a text without a
  // time, as the last entry of the list below shows.
  EXPECT_EQ(TSqlValue::FromText("2024-02-29").AsDateTime(), TextToDateTime("2024-02-29 00:00:00"));
  // A date-time with a time of day is no date: dropping the time would lose it.
  EXPECT_THROW(TSqlValue::FromText("2024-02-29 00:00:01").AsDate(), ESqlValueError);
  EXPECT_EQ(TSqlValue::FromDateTime(TextToDateTime("2024-02-29 00:00:00")).AsDate(),
            (TSqlDate{2024, 2, 29}));
  for (const char* bad : {"2024-13-01 00:00:00", "2024-01-32 00:00:00", "2024-01-01 24:00:00",
                          "2024-1-1 00:00:00", "2024-01-01"}) {
    EXPECT_THROW(TextToDateTime(bad), ESqlValueError) << bad;
  }
}

// The shortest digits, placed as MariaDB 10.11 prints a DOUBLE cell.
TEST(SqlValueTest, DoublesReadAsTheServerPrintsThem) {
  // Pins where the notation switches: 1e14 is written out but 1e15 takes an exponent, and 1e-15 is
  // written out but 1e-16 is not. 1234567890123456.8 stays plain because it has a digit after the
  // point, while the same number ending in .0 takes an exponent. Exponents have no plus sign.
  const std::pair<double, const char*> cases[] = {
      {1e15, "1e15"},
      {1e14, "100000000000000"},
      {1.5e15, "1.5e15"},
      {1234567890123456.8, "1234567890123456.8"},
      {1234567890123456.0, "1.234567890123456e15"},
      {123456789012345678.0, "1.2345678901234568e17"},
      {1e-15, "0.000000000000001"},
      {1.2345678901234567e-15, "0.0000000000000012345678901234568"},
      {1e-16, "1e-16"},
      {-1.5e-300, "-1.5e-300"},
      {1.7976931348623157e308, "1.7976931348623157e308"},
      {0.0, "0"},
  };
  for (const auto& [value, text] : cases) EXPECT_EQ(TSqlValue::FromDouble(value).ToText(), text);
}

TEST(SqlValueTest, ConversionsAreExplicitAndLossless) {
  struct Case {
    TSqlValue value;
    const char* text;
  };
  // A double keeps the sign of its zero, and a date may have month and day 0.
  const Case cases[] = {
      {TSqlValue::FromInt64(-7), "-7"},    {TSqlValue::FromDouble(0.1), "0.1"},
      {TSqlValue::FromDouble(-0.0), "-0"}, {TSqlValue::FromBoolean(true), "1"},
      {TSqlValue::FromText("x"), "x"},     {TSqlValue::FromDate({2024, 0, 0}), "2024-00-00"},
  };
  for (const Case& c : cases) EXPECT_EQ(c.value.ToText(), c.text);
  // The explicit length 2 is needed: built from the bare literal, the string would end at its
  // leading zero byte.
  EXPECT_EQ(TSqlValue::FromBytes(std::string("\0\xff", 2)).AsBytes(), std::string("\0\xff", 2));

  EXPECT_EQ(TSqlValue::FromDouble(3.0).AsInt64(), 3);
  EXPECT_THROW(TSqlValue::FromDouble(3.5).AsInt64(), ESqlValueError);
  // 1e19 lies above the signed limit of about 9.22e18 but below the unsigned one of about 1.84e19,
  // so AsInt64 throws and AsUInt64 succeeds.
  EXPECT_THROW(TSqlValue::FromDouble(1e19).AsInt64(), ESqlValueError);
  EXPECT_EQ(TSqlValue::FromDouble(1e19).AsUInt64(), 10000000000000000000u);
  // 1e20 fits neither 64-bit type; as decimal text it is written out without an exponent.
  EXPECT_EQ(TSqlValue::FromDouble(1e20).AsDecimalText(), "100000000000000000000");
  EXPECT_EQ(TSqlValue::FromText(" 12 ").AsInt64(), 12);
  EXPECT_THROW(TSqlValue::FromText("12abc").AsInt64(), ESqlValueError);
  EXPECT_THROW(TSqlValue::FromText("abc").AsDouble(), ESqlValueError);
  // Texts that from_chars would take but that are no SQL number.
  for (const char* bad : {"+-1", "-+1", "nan", "inf", "-infinity", "NAN(1)"}) {
    EXPECT_THROW(TSqlValue::FromText(bad).AsDouble(), ESqlValueError) << bad;
    EXPECT_THROW(TSqlValue::FromText(bad).AsInt64(), ESqlValueError) << bad;
  }
  EXPECT_EQ(TSqlValue::FromText(" +1e3 ").AsDouble(), 1000.0);
  EXPECT_TRUE(TSqlValue::FromText("TRUE").AsBoolean());
  EXPECT_FALSE(TSqlValue::FromText("0").AsBoolean());
  EXPECT_THROW(TSqlValue::FromText("yes").AsBoolean(), ESqlValueError);
  EXPECT_THROW(TSqlValue::FromInt64(1).AsDate(), ESqlValueError);
  EXPECT_THROW(TSqlValue::FromInt64(1).AsBytes(), ESqlValueError);

  // NULL converts to nothing; its own text is empty and it is never equal to an empty text.
  const TSqlValue null;
  EXPECT_TRUE(null.IsNull());
  EXPECT_EQ(null.ToText(), "");
  EXPECT_NE(null, TSqlValue::FromText(""));
  EXPECT_THROW(null.AsText(), ESqlValueError);
  EXPECT_THROW(null.AsInt64(), ESqlValueError);
  EXPECT_THROW(null.AsBoolean(), ESqlValueError);
}

TEST(SqlValueTest, KindsStayApart) {
  // Equality compares the kind as well as the content, so even signed 1 and unsigned 1 differ.
  EXPECT_NE(TSqlValue::FromText("1"), TSqlValue::FromInt64(1));
  EXPECT_NE(TSqlValue::FromText("ab"), TSqlValue::FromBytes("ab"));
  EXPECT_NE(TSqlValue::FromInt64(1), TSqlValue::FromUInt64(1));
  EXPECT_TRUE(TSqlValue::FromUInt64(1).IsNumeric());
  // IsNumeric goes by the kind: the text "1" is not numeric, although number texts can be
  // converted with AsInt64.
  EXPECT_FALSE(TSqlValue::FromText("1").IsNumeric());
}

// A BLOB of hundreds of MB is held once however often its value is copied, and measured
// without being copied; a copy still compares by its bytes.
TEST(SqlValueTest, CopiesOfBytesShareThemAndEveryValueIsMeasuredInPlace) {
  const TSqlValue bytes = TSqlValue::FromBytes(std::string("a\0b", 3));
  const TSqlValue copy = bytes;
  // Equal pointers prove that the copy shares the buffer; comparing contents would also pass for a
  // duplicate.
  EXPECT_EQ(copy.BytesView().data(), bytes.BytesView().data());
  EXPECT_EQ(copy, TSqlValue::FromBytes(std::string("a\0b", 3)));
  EXPECT_NE(copy, TSqlValue::FromBytes("a"));
  EXPECT_EQ(copy.AsBytes(), std::string("a\0b", 3));
  for (const TSqlValue& value :
       {bytes, TSqlValue::FromText("zo\xC3\xAB"), TSqlValue::FromInt64(-42),
        TSqlValue::FromDecimal("12.50"), TSqlValue::FromDouble(0.1), TSqlValue::FromBoolean(true),
        TSqlValue::FromTime({true, 838, 59, 59, 0, 0}), TSqlValue::FromBytes(""), TSqlValue()}) {
    // The size is in bytes, not characters: "zo\xC3\xAB" is three characters and four bytes. A
    // null value measures 0, like its empty text.
    EXPECT_EQ(value.TextSize(), value.ToText().size()) << value.ToText();
  }
  EXPECT_THROW(TSqlValue::FromInt64(1).BytesView(), ESqlValueError);
}

}  // namespace

}  // namespace quelmo
