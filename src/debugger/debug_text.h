// Text helpers of the engine: quoting, literal recognition, date texts, big-endian bytes.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "db/sql_date_time.h"
#include "schema/schema_datatypes.h"

namespace quelmo {

// Removes one level of single or double quotes: the enclosing pair (a missing closing quote
// is tolerated) and the doubling of that quote inside. Other texts are returned unchanged.
std::string DequoteText(std::string_view text);
// For display only ('it''s'); SQL literals come from the connection's literal writer.
std::string QuoteSQLString(std::string_view text);

std::string DequoteIfEnclosed(std::string_view text, char quote);
// One backquoted name without its quotes (`a``b` is a`b); any other text as it stands, trimmed.
std::string UnquoteIdentifier(std::string_view text);
bool StartsAndEndsWith(std::string_view text, char c);
int CountChar(char c, std::string_view text);
// Whether the text is exactly one quoted literal ('it''s', "", but not 'a' || 'b').
bool IsQuotedText(std::string_view text);

// At most 8 bytes read as a big-endian unsigned number (BIT values).
std::int64_t BytesToInt64(std::string_view bytes);
std::int32_t BytesToInteger(std::string_view bytes);

bool IsDateOrTimeDatatype(TXNR_Datatype datatype);
// A day of the proleptic Gregorian calendar in years 1 to 9999 (no zero month or day).
bool IsValidCalendarDate(const TSqlDate& date);
// A date in one of the forms yyyy.mm.dd, yyyy-mm-dd, yyyy/mm/dd, mm/dd/yyyy, mm-dd-yyyy,
// dd.mm.yyyy (tried in this order), optionally followed by a blank and an ISO time; the text
// may be quoted. No locale takes part. On failure `success` is false and the result zero.
TSqlDateTime StrToDateTimeMulti(std::string_view text, bool& success);
// A text StrToDateTimeMulti reads, or an ISO time of day.
bool IsDateTimeText(std::string_view text);

}  // namespace quelmo
