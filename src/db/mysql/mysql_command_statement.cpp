#include "db/mysql/mysql_command_statement.h"

#include <charconv>

#include "db/dataset.h"
#include "db/mysql/mysql_connection.h"
#include "db/statement.h"
#include "foundation/ascii_text.h"

namespace quelmo::mysql {

template <typename Base>
void TMySQLCommandStatement<Base>::SetConnection(TXNR_Connection* connection) {
  // A connection of another product fails here, before anything is registered.
  TXNR_MySQLConnection* mysql_connection =
      connection ? &XNR_AsMySQLConnection(connection) : nullptr;
  Base::SetConnection(connection);
  connection_ = mysql_connection;
  command_.SetClient(connection_ ? &connection_->Client() : nullptr);
}

template <typename Base>
void TMySQLCommandStatement<Base>::SetSQL(const std::vector<std::string>& lines) {
  // Compare the whole text: lines that differ only in their line breaks are another statement.
  std::string before = Base::GetSQLText();
  Base::SetSQL(lines);
  if (Base::GetSQLText() != before) command_.SetSQL(Base::GetSQLText());
}

template <typename Base>
void TMySQLCommandStatement<Base>::SetOption(std::string_view name, std::string_view value) {
  if (SameTextAscii(name, "TIMEOUT")) command_.timeout_seconds = XNR_MySQLTimeoutOption(value);
}

template class TMySQLCommandStatement<TXNR_Statement>;
template class TMySQLCommandStatement<TXNR_Dataset>;

}  // namespace quelmo::mysql

namespace quelmo {

int XNR_MySQLTimeoutOption(std::string_view value) {
  int seconds = 0;
  auto [end, ec] = std::from_chars(value.data(), value.data() + value.size(), seconds);
  if (ec != std::errc() || end != value.data() + value.size() || seconds == -1) return 0;
  return seconds;
}

}  // namespace quelmo
