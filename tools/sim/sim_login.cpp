/*
 * Splits '|'-separated request lines into fields and builds the two answers to a login, accepted
 * and refused. A new answer starts with recognisable defaults, which the accepted line then writes
 * out in field order.
 */
#include "sim_login.h"

#include "sim_texts_gbk.h"

namespace zqxsim {

SimLoginAnswer::SimLoginAnswer() {
    // Values a test can recognise in the client's login record; PROTOCOL.md lists them.
    Field(5) = kSimTextDefaultName;
    Field(7) = "20250102";
    Field(8) = "20241231";
    Field(9) = "sim-text-9";
    Field(10) = "10";
    Field(11) = "11";
    Field(12) = "T12";
    Field(15) = "LV15";
    Field(16) = "sim-text-16";
    Field(17) = "17";
    Field(19) = "sim-text-19";
}

// Empty fields in the middle are kept, so positions hold: "a||b|" gives "a", "" and "b". An empty
// line gives no fields.
std::vector<std::string> SplitFields(const std::string& line) {
    std::vector<std::string> fields;
    size_t start = 0;
    while (start < line.size()) {
        const size_t bar = line.find('|', start);
        if (bar == std::string::npos) {
            fields.push_back(line.substr(start));
            break;
        }
        fields.push_back(line.substr(start, bar - start));
        start = bar + 1;
    }
    return fields;
}

std::string AcceptedLoginAnswer(const std::string& requestNo, const SimLoginAnswer& answer) {
    std::string line = "A|6011|" + requestNo + "|Y|";
    // An unset field still writes its '|', so the later ones keep their numbers.
    for (const std::string& field : answer.fields)
        line += field + "|";
    return line;
}

std::string RefusedLoginAnswer(const std::string& requestNo, int32_t errorNo,
                               const std::string& reason) {
    return "A|6011|" + requestNo + "|N|" + std::to_string(errorNo) + "|" + reason + "|";
}

}  // namespace zqxsim
