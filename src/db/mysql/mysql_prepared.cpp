/*
 * Runs statements through the client library's prepared-statement calls and turns their binary
 * results into cell text. Prepare or ExecuteDirect creates the handle; ExecuteInto binds the
 * parameters, sends long binary ones ahead and executes; ReadOutcome then goes through the
 * results, with ReadResult fetching the rows of each. The public methods that talk to the server
 * hold the client's mutex, which has to be recursive because they call one another. The connection
 * generation noted with the handle tells whether it still belongs to the present connection.
 */
#include "db/mysql/mysql_prepared.h"

#include <errmsg.h>
#include <mysqld_error.h>

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <memory>

#include "db/mysql/mysql_error.h"
#include "db/sql_number_text.h"

namespace quelmo::mysql {

namespace {

using Lock = std::lock_guard<std::recursive_mutex>;

// Without a precision, std::to_chars writes the shortest text that reads back as the same value of
// type T. The type matters: the float 0.1 gives "0.1", but widened to double first it would give
// "0.10000000149011612".
template <typename T>
std::string NumberText(T value) {
  char buffer[64];
  auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value);
  return std::string(buffer, end);
}

// The types that ReadResult binds to a MYSQL_TIME and writes with FormatMySQLTime.
bool IsTemporalType(enum_field_types type) {
  switch (type) {
    case MYSQL_TYPE_DATE:
    case MYSQL_TYPE_NEWDATE:
    case MYSQL_TYPE_TIME:
    case MYSQL_TYPE_DATETIME:
    case MYSQL_TYPE_TIMESTAMP:
      return true;
    default:
      return false;
  }
}

// The most bytes a text or binary column is bound with; a longer value is read by itself.
constexpr unsigned long kBoundBytes = 64 * 1024;

// A binary parameter longer than this goes to the server in pieces of this size before the
// statement runs, so the client library never builds one request as large as the value.
constexpr unsigned long kLongValueChunk = 1024 * 1024;

// Storage for one bound output column.
struct OutputColumn {
  // The buffer type of the bind decides which of the value members is filled; length, is_null and
  // error are written by the library through pointers, so the object must not move once it is
  // bound.
  int64_t integer = 0;
  double real = 0;
  float single = 0;
  MYSQL_TIME time{};
  std::string bytes;
  unsigned long length = 0;
  my_bool is_null = 0;
  my_bool error = 0;
};

// The server sends the BIT values of a CALL's OUT parameters as decimal text ("513"), while a
// BIT cell holds the value's bytes everywhere else; they are turned into those bytes here.
void OutParamBitsToBytes(TMySQLResultSet& set) {
  // The converted rows are collected apart and replace the old ones only at the end, so an
  // exception leaves the set as it was.
  TMySQLRows rows;
  for (TMySQLRow cells : set.rows) {
    for (size_t i = 0; i < set.columns.size() && i < cells.size(); ++i) {
      const TMySQLColumn& column = set.columns[i];
      if (column.type != MYSQL_TYPE_BIT || !cells[i]) continue;
      uint64_t number = 0;
      if (!TryTextToUInt64(*cells[i], number)) {
        throw EMyError(CR_UNKNOWN_ERROR, "HY000",
                       "The server sent \"" + *cells[i] + "\" for a BIT parameter.");
      }
      // The declared number of bits rounded up to whole bytes: 10 bits give (10 + 7) / 8 = 2. The
      // loop below widens this when the number needs more, and stopping at 8 keeps the shift below
      // 64 bits.
      size_t width = std::clamp<size_t>((column.length + 7) / 8, 1, 8);
      while (width < 8 && (number >> (8 * width)) != 0) ++width;
      std::string bytes(width, '\0');
      // Filled from the end, so the most significant byte comes first: 513 in two bytes becomes
      // 0x02 0x01.
      for (size_t k = width; k-- > 0; number >>= 8) bytes[k] = static_cast<char>(number & 0xff);
      cells[i] = std::move(bytes);
    }
    rows.push_back(cells);
  }
  set.rows = std::move(rows);
}

}  // namespace

// A type that is neither a date nor a time gets the full date and time form.
std::string FormatMySQLTime(const MYSQL_TIME& time, enum_field_types type, unsigned decimals) {
  char buffer[64];
  int length = 0;
  if (type == MYSQL_TYPE_DATE || type == MYSQL_TYPE_NEWDATE) {
    length =
        std::snprintf(buffer, sizeof buffer, "%04u-%02u-%02u", time.year, time.month, time.day);
  } else if (type == MYSQL_TYPE_TIME) {
    // A MYSQL_TIME can hold whole days beside the hours, and the text shows them as hours: 1 day
    // and 2 hours give "26:00:00".
    length = std::snprintf(buffer, sizeof buffer, "%s%02u:%02u:%02u", time.neg ? "-" : "",
                           time.day * 24 + time.hour, time.minute, time.second);
  } else {
    length = std::snprintf(buffer, sizeof buffer, "%04u-%02u-%02u %02u:%02u:%02u", time.year,
                           time.month, time.day, time.hour, time.minute, time.second);
  }
  std::string text(buffer, length);
  // Columns of a fixed fraction show exactly that many digits; others only a non-zero fraction.
  unsigned digits = decimals <= 6 ? decimals : (time.second_part ? 6 : 0);
  // The fraction is written as six digits of microseconds and then cut to the point plus the
  // wanted digits: 120000 with three digits gives ".120".
  if (digits > 0) {
    char fraction[16];
    std::snprintf(fraction, sizeof fraction, ".%06lu", time.second_part);
    text.append(fraction, digits + 1);
  }
  return text;
}

// The client is held by reference and must outlive this object, since closing a statement locks
// the client's mutex.
TMySQLPreparedStatement::~TMySQLPreparedStatement() {
  Close();
}

// Does nothing when no statement is held, so repeated calls are harmless. Clearing the pointer
// makes IsPrepared false and keeps the handle from being closed twice.
void TMySQLPreparedStatement::Close() {
  if (!statement_) return;
  Lock lock(client_.Mutex());
  mysql_stmt_close(statement_);
  statement_ = nullptr;
}

// The new handle stays in a local variable until the server has accepted the text. The previous
// statement is closed first, so after a failure the object holds none at all.
bool TMySQLPreparedStatement::Prepare(std::string_view sql) {
  Lock lock(client_.Mutex());
  Close();
  MYSQL_STMT* statement = mysql_stmt_init(client_.Handle());
  if (!statement) client_.RaiseError();
  TMySQLClient::TStatementScope running(client_);
  if (mysql_stmt_prepare(statement, sql.data(), sql.size()) != 0) {
    const unsigned number = mysql_stmt_errno(statement);
    if (number == ER_UNSUPPORTED_PS) {
      mysql_stmt_close(statement);
      return false;
    }
    // RaiseStatementError needs the handle, so it can be closed only after that call has thrown.
    try {
      client_.RaiseStatementError(statement);
    } catch (...) {
      mysql_stmt_close(statement);
      throw;
    }
  }
  statement_ = statement;
  generation_ = client_.Generation();
  return true;
}

// A prepared statement lives in the server session that made it, so a handle of an earlier
// generation cannot be executed on the present connection.
bool TMySQLPreparedStatement::IsPrepared() const {
  return statement_ && client_.IsOpen() && generation_ == client_.Generation();
}

std::vector<TMySQLColumn> TMySQLPreparedStatement::ResultColumns() {
  Lock lock(client_.Mutex());
  std::vector<TMySQLColumn> columns;
  if (!IsPrepared()) return columns;
  // The library gives no metadata for a statement without a result set, and the list is then
  // empty. ColumnFromField copies the names, so the metadata can be freed on return.
  std::unique_ptr<MYSQL_RES, decltype(&mysql_free_result)> metadata(
      mysql_stmt_result_metadata(statement_), &mysql_free_result);
  if (!metadata) return columns;
  const unsigned count = mysql_num_fields(metadata.get());
  const MYSQL_FIELD* fields = mysql_fetch_fields(metadata.get());
  for (unsigned i = 0; i < count; ++i) columns.push_back(ColumnFromField(fields[i]));
  return columns;
}

unsigned TMySQLPreparedStatement::ParamCount() const {
  return statement_ ? mysql_stmt_param_count(statement_) : 0;
}

TMySQLOutcome TMySQLPreparedStatement::Execute(const std::vector<TMySQLBindValue>& params) {
  TMySQLOutcome outcome;
  ExecuteInto(params, outcome);
  return outcome;
}

void TMySQLPreparedStatement::ExecuteInto(const std::vector<TMySQLBindValue>& params,
                                          TMySQLOutcome& outcome) {
  Lock lock(client_.Mutex());
  if (!IsPrepared()) {
    throw EMyError(CR_NO_PREPARE_STMT, "HY000", "The statement is not prepared.");
  }
  // The counts must agree before binding: mysql_stmt_bind_param reads one MYSQL_BIND for each
  // placeholder and cannot tell how long the array is.
  if (params.size() != ParamCount()) {
    throw EMyError(CR_PARAMS_NOT_BOUND, "HY000",
                   "The statement needs " + std::to_string(ParamCount()) + " parameters, " +
                       std::to_string(params.size()) + " given.");
  }
  // The binds point into lengths, nulls and params until the execute is done. The vectors
  // therefore get their full size here and must not grow afterwards.
  std::vector<MYSQL_BIND> binds(params.size());
  std::vector<unsigned long> lengths(params.size());
  std::vector<my_bool> nulls(params.size());
  for (size_t i = 0; i < params.size(); ++i) {
    const TMySQLBindValue& value = params[i];
    MYSQL_BIND& bind = binds[i];
    bind.length = &lengths[i];
    bind.is_null = &nulls[i];
    using Kind = TMySQLBindValue::Kind;
    switch (value.kind) {
      case Kind::Null:
        bind.buffer_type = MYSQL_TYPE_NULL;
        nulls[i] = 1;
        break;
      // Both kinds use the same 64-bit wire type; is_unsigned keeps a value above the signed range
      // from being taken as negative.
      case Kind::Int:
      case Kind::UInt:
        bind.buffer_type = MYSQL_TYPE_LONGLONG;
        bind.is_unsigned = value.kind == Kind::UInt;
        bind.buffer = const_cast<void*>(value.kind == Kind::UInt
                                            ? static_cast<const void*>(&value.uint_value)
                                            : static_cast<const void*>(&value.int_value));
        break;
      case Kind::Double:
        bind.buffer_type = MYSQL_TYPE_DOUBLE;
        bind.buffer = const_cast<double*>(&value.double_value);
        break;
      // These three differ only in the type told to the server. The buffer is the parameter's own
      // memory, and the const_cast merely fits the field's type, as the library only reads input
      // buffers.
      case Kind::Decimal:
      case Kind::Text:
      case Kind::Bytes: {
        bind.buffer_type = value.kind == Kind::Decimal ? MYSQL_TYPE_NEWDECIMAL
                           : value.kind == Kind::Text  ? MYSQL_TYPE_STRING
                                                       : MYSQL_TYPE_BLOB;
        const std::string_view bytes =
            value.kind == Kind::Bytes ? value.bytes.BytesView() : std::string_view(value.text);
        bind.buffer = const_cast<char*>(bytes.data());
        bind.buffer_length = bytes.size();
        lengths[i] = bytes.size();
        break;
      }
      case Kind::Date:
      case Kind::Time:
      case Kind::DateTime:
        bind.buffer_type = value.kind == Kind::Date   ? MYSQL_TYPE_DATE
                           : value.kind == Kind::Time ? MYSQL_TYPE_TIME
                                                      : MYSQL_TYPE_DATETIME;
        bind.buffer = const_cast<MYSQL_TIME*>(&value.time);
        bind.buffer_length = sizeof(MYSQL_TIME);
        break;
    }
  }
  if (!binds.empty() && mysql_stmt_bind_param(statement_, binds.data()) != 0) {
    client_.RaiseStatementError(statement_);
  }
  TMySQLClient::TStatementScope running(client_);
  // The pieces must go between bind and execute: they are sent for parameters already bound, and
  // the execute then uses them.
  SendLongValues(binds);
  if (mysql_stmt_execute(statement_) != 0) client_.RaiseStatementError(statement_);
  ReadOutcome(outcome);
}

// Only binary values above the limit take this way; text of any length goes with the execute. A
// value of 2.5 MiB is sent as 1 MiB, 1 MiB and 512 KiB, while one of exactly 1 MiB is left to the
// execute.
void TMySQLPreparedStatement::SendLongValues(const std::vector<MYSQL_BIND>& binds) {
  for (size_t i = 0; i < binds.size(); ++i) {
    const MYSQL_BIND& bind = binds[i];
    if (bind.buffer_type != MYSQL_TYPE_BLOB || bind.buffer_length <= kLongValueChunk) continue;
    const char* bytes = static_cast<const char*>(bind.buffer);
    for (unsigned long sent = 0; sent < bind.buffer_length; sent += kLongValueChunk) {
      const unsigned long chunk = std::min(kLongValueChunk, bind.buffer_length - sent);
      if (mysql_stmt_send_long_data(statement_, static_cast<unsigned>(i), bytes + sent, chunk) !=
          0) {
        client_.RaiseStatementError(statement_);
      }
    }
  }
}

std::optional<TMySQLOutcome> TMySQLPreparedStatement::ExecuteDirect(std::string_view sql) {
  Lock lock(client_.Mutex());
  Close();
  // The handle goes straight into the member, because ReadOutcome and ReadResult work on
  // statement_.
  statement_ = mysql_stmt_init(client_.Handle());
  if (!statement_) client_.RaiseError();
  generation_ = client_.Generation();
  TMySQLClient::TStatementScope running(client_);
  if (mariadb_stmt_execute_direct(statement_, sql.data(), sql.size()) != 0) {
    // Refused at the prepare step: nothing ran.
    if (mysql_stmt_errno(statement_) == ER_UNSUPPORTED_PS) {
      // Without the handle IsPrepared is false, so the object does not pass for a prepared
      // statement when the caller gets the empty result.
      Close();
      return std::nullopt;
    }
    client_.RaiseStatementError(statement_);
  }
  TMySQLOutcome outcome;
  ReadOutcome(outcome);
  return outcome;
}

// Goes through the results in order. One with columns is read as rows; one without columns is a
// status whose counts replace those of any earlier status. A CALL can give several result sets
// before its final status. Finished sets are already in the caller's outcome when a later step
// throws, which is how ExecuteInto keeps them.
void TMySQLPreparedStatement::ReadOutcome(TMySQLOutcome& outcome) {
  MYSQL* handle = client_.Handle();
  try {
    for (;;) {
      if (mysql_stmt_field_count(statement_) > 0) {
        unsigned status = 0;
        // The flags are taken before the rows are read, because the packet that ends the rows
        // brings a new server status and the OUT parameter mark could be lost.
        mariadb_get_infov(handle, MARIADB_CONNECTION_SERVER_STATUS, &status);
        TMySQLResultSet set = ReadResult();
        if (status & SERVER_PS_OUT_PARAMS) {
          OutParamBitsToBytes(set);
          outcome.out_params = std::move(set);
        } else {
          outcome.results.push_back(std::move(set));
        }
      } else {
        outcome.affected_rows = mysql_stmt_affected_rows(statement_);
        outcome.insert_id = mysql_stmt_insert_id(statement_);
      }
      // 0 means that another result is ready, a negative number that there are no more, and a
      // positive one is an error.
      const int next = mysql_stmt_next_result(statement_);
      if (next < 0) break;
      if (next > 0) client_.RaiseStatementError(statement_);
    }
  } catch (...) {
    // Whatever is still pending would put the connection out of sync for the next statement.
    client_.DropPendingResults(statement_);
    throw;
  }
  outcome.warning_count = mysql_warning_count(handle);
}

// Binds each column to its own OutputColumn, which every fetch overwrites, so the values are
// turned into cells before the next one. Integers, floating-point numbers and times arrive in
// native form and become text here; the other types, DECIMAL and BIT among them, are taken as
// bytes.
TMySQLResultSet TMySQLPreparedStatement::ReadResult() {
  // The metadata result only describes the columns; free it on every path.
  std::unique_ptr<MYSQL_RES, decltype(&mysql_free_result)> metadata(
      mysql_stmt_result_metadata(statement_), &mysql_free_result);
  if (!metadata) client_.RaiseStatementError(statement_);
  const unsigned count = mysql_num_fields(metadata.get());
  const MYSQL_FIELD* fields = mysql_fetch_fields(metadata.get());

  TMySQLResultSet set;
  // Sized once, since the binds point into storage and the library writes through them on each
  // fetch.
  std::vector<OutputColumn> storage(count);
  std::vector<MYSQL_BIND> binds(count);
  for (unsigned i = 0; i < count; ++i) {
    set.columns.push_back(ColumnFromField(fields[i]));
    const enum_field_types type = fields[i].type;
    MYSQL_BIND& bind = binds[i];
    OutputColumn& column = storage[i];
    bind.is_null = &column.is_null;
    bind.length = &column.length;
    bind.error = &column.error;
    if (IsIntegerType(type)) {
      bind.buffer_type = MYSQL_TYPE_LONGLONG;
      bind.buffer = &column.integer;
      bind.is_unsigned = (fields[i].flags & UNSIGNED_FLAG) != 0;
    } else if (type == MYSQL_TYPE_FLOAT) {
      bind.buffer_type = MYSQL_TYPE_FLOAT;
      bind.buffer = &column.single;
    } else if (type == MYSQL_TYPE_DOUBLE) {
      bind.buffer_type = MYSQL_TYPE_DOUBLE;
      bind.buffer = &column.real;
    } else if (IsTemporalType(type)) {
      bind.buffer_type = type == MYSQL_TYPE_NEWDATE ? MYSQL_TYPE_DATE : type;
      bind.buffer = &column.time;
      bind.buffer_length = sizeof(MYSQL_TIME);
    } else {
      // The declared length bounds most values; a longer one (a LONGTEXT) is read whole after
      // its row is fetched.
      column.bytes.resize(std::clamp<unsigned long>(fields[i].length, 1, kBoundBytes));
      // BLOB stands here for every column taken as bytes, and the switch below relies on it. The
      // lower bound of 1 gives even a column of declared length 0 a buffer.
      bind.buffer_type = MYSQL_TYPE_BLOB;
      bind.buffer = column.bytes.data();
      bind.buffer_length = column.bytes.size();
    }
  }
  if (count > 0 && mysql_stmt_bind_result(statement_, binds.data()) != 0) {
    client_.RaiseStatementError(statement_);
  }
  // The rows are fetched as they arrive, straight into the result set: the library keeps no
  // copy of them. All of them are read before anything else is sent on the connection.
  std::string whole;
  char number[64];
  for (;;) {
    // MYSQL_DATA_TRUNCATED is neither of the two values tested below, so such a row goes on to the
    // cells, where a value longer than its buffer is fetched again.
    const int fetched = mysql_stmt_fetch(statement_);
    if (fetched == MYSQL_NO_DATA) break;
    if (fetched == 1) client_.RaiseStatementError(statement_);
    for (unsigned i = 0; i < count; ++i) {
      const OutputColumn& column = storage[i];
      if (column.is_null) {
        set.rows.AddCell(std::nullopt);
        continue;
      }
      const MYSQL_BIND& bind = binds[i];
      // The switch is on the bound type, not the column's: all integer types share the LONGLONG
      // case.
      switch (bind.buffer_type) {
        case MYSQL_TYPE_LONGLONG: {
          // Signed and unsigned values share the same eight bytes. Without the cast the largest
          // BIGINT UNSIGNED, 18446744073709551615, would be written as -1.
          const auto end =
              bind.is_unsigned
                  ? std::to_chars(number, number + sizeof number,
                                  static_cast<uint64_t>(column.integer))
                        .ptr
                  : std::to_chars(number, number + sizeof number, column.integer).ptr;
          set.rows.AddCell(std::string_view(number, static_cast<size_t>(end - number)));
          break;
        }
        case MYSQL_TYPE_FLOAT:
          set.rows.AddCell(NumberText(column.single));
          break;
        case MYSQL_TYPE_DOUBLE:
          set.rows.AddCell(NumberText(column.real));
          break;
        case MYSQL_TYPE_BLOB:
          // length is the size of the whole value even when the buffer took only part of it:
          // 100000 bytes against a buffer of 65536 go to the second branch.
          if (column.length <= column.bytes.size()) {
            set.rows.AddCell(std::string_view(column.bytes.data(), column.length));
          } else {
            whole.resize(column.length);
            // A copy of the bind gets the larger buffer, so the original keeps its own for the
            // rows to come. Offset 0 reads the value again from its start.
            MYSQL_BIND rest = bind;
            rest.buffer = whole.data();
            rest.buffer_length = whole.size();
            if (mysql_stmt_fetch_column(statement_, &rest, i, 0) != 0) {
              client_.RaiseStatementError(statement_);
            }
            set.rows.AddCell(whole);
          }
          break;
        default:
          // Only temporal columns get here. The field's decimals set how many digits of the
          // fraction are shown.
          set.rows.AddCell(FormatMySQLTime(column.time, fields[i].type, fields[i].decimals));
          break;
      }
    }
    set.rows.EndRow();
  }
  return set;
}

}  // namespace quelmo::mysql
