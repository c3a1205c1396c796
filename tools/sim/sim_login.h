// The request lines the server reads and the login answers it writes.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "sim_server.h"

namespace zqxsim {

// The '|'-separated fields of a line: field n at index n - 1. The empty text after the final
// '|' is not a field.
std::vector<std::string> SplitFields(const std::string& line);

// "A|6011|<requestNo>|Y|<field 5>|...|<field 19>|"
std::string AcceptedLoginAnswer(const std::string& requestNo, const SimLoginAnswer& answer);
// "A|6011|<requestNo>|N|<errorNo>|<reason>|"
std::string RefusedLoginAnswer(const std::string& requestNo, int32_t errorNo,
                               const std::string& reason);

}  // namespace zqxsim
