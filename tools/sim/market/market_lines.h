// The text of the simulator's answers and notices (TRADING.md gives every field), and the
// sending of a long answer as several messages that each fit the client's frame.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

#include "market_ledger.h"
#include "sim_request.h"

namespace zqxsim {

// A money or price value: at most six decimals, trailing zeros dropped ("4000", "0.2",
// "94.8").
std::string SimNumber(double value);

// The fields, each followed by a bar.
std::string SimJoin(std::initializer_list<std::string> fields);
// A one-character field.
std::string SimChar(char c);

// "<type>|<code>|<requestNo>|Y|" (type 'A' or 'P').
std::string SimAnswerHead(char type, int code, int requestNo);
// "A|<code>|<requestNo>|N|<errorNo>|<message>|".
std::string SimErrorLine(int code, int requestNo, int32_t errorNo, const char* message);

// The fields of an order, of a trade, each followed by a bar.
std::string SimOrderFields(const SimOrder& order);
std::string SimTradeFields(const SimTrade& trade);

// "N|O|<account>|<order fields>" and "N|T|<account>|<trade fields>".
std::string SimOrderNotice(const std::string& account, const SimOrder& order);
std::string SimTradeNotice(const std::string& account, const SimTrade& trade);

// Sends the lines in order, as few messages as keep each within kSimMessageLimit bytes (lines
// with their NULs); false as soon as a send fails.
constexpr size_t kSimMessageLimit = 3800;
bool SimSendLines(SimOutlet& out, int connection, const std::vector<std::string>& lines);

// Field n (from 1) of a request; empty when the line has fewer fields.
const std::string& SimField(const SimRequest& request, int n);
// Whole-text decimal readers: false for empty, partial or out-of-range texts.
bool SimParseInt(const std::string& text, int32_t* value);
bool SimParseDouble(const std::string& text, double* value);

}  // namespace zqxsim
