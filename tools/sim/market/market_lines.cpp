/*
 * Turns orders, trades and answers into text lines whose fields each end in a bar, and reads
 * fields and numbers back out of requests. Heads and field lists all end with a bar, so they can
 * be joined by plain concatenation. Fields are known by position alone, so an empty one still
 * takes its place. Finished lines are grouped into messages of limited size before they go to the
 * outlet.
 */
#include "market_lines.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace zqxsim {

// Rounds to six decimals and drops the trailing zeros, so 3500 gives "3500" and 0.20 gives "0.2".
// NaN and infinities become "0".
std::string SimNumber(double value) {
    if (!std::isfinite(value)) return "0";
    char text[64];
    std::snprintf(text, sizeof text, "%.6f", value);
    std::string s = text;
    const size_t dot = s.find('.');
    if (dot != std::string::npos) {
        size_t end = s.size();
        while (end > dot + 1 && s[end - 1] == '0')
            --end;
        if (end == dot + 1) end = dot;
        s.resize(end);
    }
    // A tiny negative such as -0.0000001 rounds to "-0.000000" and is trimmed to "-0", so the sign
    // is removed here.
    if (s == "-0") s = "0";
    return s;
}

std::string SimAnswerHead(char type, int code, int requestNo) {
    return std::string(1, type) + "|" + std::to_string(code) + "|" + std::to_string(requestNo) +
           "|Y|";
}

std::string SimErrorLine(int code, int requestNo, int32_t errorNo, const char* message) {
    return "A|" + std::to_string(code) + "|" + std::to_string(requestNo) + "|N|" +
           std::to_string(errorNo) + "|" + message + "|";
}

// The last field gets a bar too, and empty fields are kept: "a", "" and "b" give "a||b|".
std::string SimJoin(std::initializer_list<std::string> fields) {
    std::string s;
    for (const std::string& f : fields) {
        s += f;
        s += '|';
    }
    return s;
}

std::string SimChar(char c) {
    return std::string(1, c);
}

std::string SimOrderFields(const SimOrder& o) {
    return SimJoin({o.orderId,
                    o.exchange,
                    o.instrument,
                    SimChar(o.direction),
                    SimChar(o.offset),
                    SimChar(o.hedge),
                    SimChar(o.priceType),
                    SimNumber(o.limitPrice),
                    std::to_string(o.volumeTotal),
                    std::to_string(o.volumeTraded),
                    SimChar(o.status),
                    o.sysId,
                    o.insertTime,
                    o.statusMsg,
                    std::to_string(o.seq),  // CancelKeyNo
                    "",                     // CancelKey1
                    o.shareholder,          // CancelKey2
                    o.sysId,                // CancelKey3
                    SimNumber(o.TradePrice()),
                    o.extraText,
                    o.extraChar,
                    std::to_string(o.extraInt2),
                    std::to_string(o.extraInt3)});
}

std::string SimTradeFields(const SimTrade& t) {
    return SimJoin({t.tradeId, t.orderId, t.sysId, t.exchange, t.instrument, SimChar(t.direction),
                    SimChar(t.offset), SimChar(t.hedge), SimNumber(t.price),
                    std::to_string(t.volume), t.time, std::to_string(t.tradingDay),
                    SimNumber(t.commission)});
}

std::string SimOrderNotice(const std::string& account, const SimOrder& order) {
    return "N|O|" + account + "|" + SimOrderFields(order);
}

std::string SimTradeNotice(const std::string& account, const SimTrade& trade) {
    return "N|T|" + account + "|" + SimTradeFields(trade);
}

// Keeps the line order and stops at the first failed send, when earlier messages may already have
// gone out. An empty list sends nothing and succeeds.
bool SimSendLines(SimOutlet& out, int connection, const std::vector<std::string>& lines) {
    std::vector<std::string> message;
    size_t bytes = 0;
    for (const std::string& line : lines) {
        // The extra 1 counts a separator per line. A line longer than the limit is still sent,
        // alone in its message, because an empty message accepts any line.
        if (!message.empty() && bytes + line.size() + 1 > kSimMessageLimit) {
            if (!out.Send(connection, message)) return false;
            message.clear();
            bytes = 0;
        }
        message.push_back(line);
        bytes += line.size() + 1;
    }
    return message.empty() || out.Send(connection, message);
}

// Fields count from 1. A missing one reads as an empty string held in a static, so the returned
// reference is valid; otherwise it lives only as long as the request.
const std::string& SimField(const SimRequest& request, int n) {
    static const std::string kEmpty;
    if (n < 1 || static_cast<size_t>(n) > request.fields.size()) return kEmpty;
    return request.fields[static_cast<size_t>(n - 1)];
}

bool SimParseInt(const std::string& text, int32_t* value) {
    // The longest valid value, "-2147483648", has 11 characters. This cap also keeps the sum below
    // well inside 64 bits. On failure the output is left untouched.
    if (text.empty() || text.size() > 11) return false;
    size_t i = text[0] == '-' ? 1 : 0;
    if (i == text.size()) return false;
    int64_t v = 0;
    for (; i < text.size(); ++i) {
        if (text[i] < '0' || text[i] > '9') return false;
        v = v * 10 + (text[i] - '0');
    }
    if (text[0] == '-') v = -v;
    if (v < INT32_MIN || v > INT32_MAX) return false;
    *value = static_cast<int32_t>(v);
    return true;
}

bool SimParseDouble(const std::string& text, double* value) {
    if (text.empty() || text.size() > 32) return false;
    // This filter keeps out forms that strtod would accept, such as leading spaces, exponents,
    // hex, "inf" and "nan".
    for (char c : text) {
        if (!((c >= '0' && c <= '9') || c == '.' || c == '-' || c == '+')) return false;
    }
    // strtod sets errno on a range error but does not clear it on success, so an old value would
    // look like a failure.
    errno = 0;
    char* end = nullptr;
    const double v = std::strtod(text.c_str(), &end);
    // The end check rejects partly read text: "1.2.3" stops after "1.2", and a lone "-" converts
    // nothing.
    if (errno != 0 || end != text.c_str() + text.size() || !std::isfinite(v)) return false;
    *value = v;
    return true;
}

}  // namespace zqxsim
