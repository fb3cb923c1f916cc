// The parameters of a stored procedure as the server describes them.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "foundation/qualified_name.h"

namespace quelmo::mysql {

class TMySQLClient;

struct TMySQLProcedureParam {
  enum class Mode { In, Out, InOut };
  std::string name;
  Mode mode = Mode::In;
  std::string data_type;  // lower case, as information_schema writes it ("varchar", "enum")
};

// The procedure's parameters in ordinal order, from information_schema.PARAMETERS; the schema
// name is compared exactly, and an empty one is the connection's current database.
std::vector<TMySQLProcedureParam> DescribeProcedure(TMySQLClient& client,
                                                    const TQualifiedName& name);

// "CALL `schema`.`name`(?, ?)" with one placeholder per parameter.
std::string CallStatementText(const TQualifiedName& name, size_t param_count);

}  // namespace quelmo::mysql
