// The parameters of a stored procedure as the server describes them.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace quelmo::mysql {

class TMySQLClient;

struct TMySQLProcedureParam {
  enum class Mode { In, Out, InOut };
  std::string name;
  Mode mode = Mode::In;
  std::string data_type;  // lower case, as information_schema writes it ("varchar", "enum")
};

struct TMySQLProcedureName {
  std::string schema;  // empty: the connection's current database
  std::string name;
};

// "p", "db.p", "`d.b`.`p`" and the like.
TMySQLProcedureName SplitProcedureName(std::string_view text);

// A name always written between backquotes, inner backquotes doubled.
std::string QuoteIdentifierAlways(std::string_view name);

// The procedure's parameters in ordinal order, from information_schema.PARAMETERS; the schema
// name is compared exactly.
std::vector<TMySQLProcedureParam> DescribeProcedure(TMySQLClient& client,
                                                    const TMySQLProcedureName& name);

// "CALL `schema`.`name`(?, ?)" with one placeholder per parameter.
std::string CallStatementText(const TMySQLProcedureName& name, size_t param_count);

}  // namespace quelmo::mysql
