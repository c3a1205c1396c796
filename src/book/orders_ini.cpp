// The account's orders.ini on the platform's profile reader and writer; see orders_ini.h.
#include "book/orders_ini.h"

#include <cstdio>
#include <cstring>

#include "book/orders_ini_view.h"
#include "foundation/account_paths.h"
#include "foundation/book_codes.h"
#include "foundation/decimal_text.h"
#include "platform/zqx_ini.h"

namespace zqx {

namespace {

const char kInsertSection[] = "Insert";
const char kSourceSection[] = "Source";
const char kStopSection[] = "stop";

// Both routes give empty text for a key that is absent, so callers need no separate found flag.
void ReadValue(OrdersIniView* view, const std::string& path, const char* section, const char* key,
               char* out, uint32_t size) {
    if (view != nullptr)
        view->Read(path, section, key, out, size);
    else
        ZqxIniReadString(path.c_str(), section, key, "", out, size);
}

// The host may write blanks after the commas; the numbers themselves start after them.
double NumberAt(const char* text) {
    while (*text == ' ' || *text == '\t')
        ++text;
    return ParseLeadingDouble(text);
}

}  // namespace

// The view remembers the path it last read and starts over when given another, so every call for
// an account should pass the same spelling.
std::string OrdersIniPath(const char* workingPath, ZQX_PLATFORM platform, const char* accountID) {
    return AccountFolder(workingPath, platform, accountID) + "/orders.ini";
}

void ReadInsertTime(const std::string& path, const char* orderID, char out[12],
                    OrdersIniView* view) {
    // Cleared before the null check, so a null orderID also reads as "no time kept";
    // OrderChangeNotice then falls back to the local time.
    out[0] = '\0';
    if (orderID == nullptr) return;
    ReadValue(view, path, kInsertSection, orderID, out, 12);
}

int WriteInsertTime(const std::string& path, const char* orderID, const char* time,
                    OrdersIniView* view) {
    if (orderID == nullptr || time == nullptr) return 0;
    // The view returns 1 without touching the file when the identical line is already there, which
    // keeps repeated notices cheap.
    if (view != nullptr) return view->Write(path, kInsertSection, orderID, time);
    return ZqxIniWriteString(path.c_str(), kInsertSection, orderID, time);
}

void ReadBatchSource(const std::string& path, int32_t batchID, char out[24], OrdersIniView* view) {
    out[0] = '\0';
    // The longest 32-bit value, -2147483648, takes 11 characters and the terminator, so 16 is
    // enough.
    char key[16];
    std::snprintf(key, sizeof(key), "%d", static_cast<int>(batchID));
    ReadValue(view, path, kSourceSection, key, out, 24);
}

bool ReadTradeStop(const std::string& path, int32_t stopKey, CTradeStop* out, OrdersIniView* view) {
    *out = CTradeStop();
    char key[16];
    std::snprintf(key, sizeof(key), "%d", static_cast<int>(stopKey));
    char value[256];
    ReadValue(view, path, kStopSection, key, value, sizeof(value));
    // Three numbers: stop-loss price, trailing distance, take-profit price. Without the second
    // comma the value is not a complete setting.
    const char* first = std::strchr(value, ',');
    // "3500, 5,3600" passes and gives 3500, 5 and 3600. "3500,5" has one comma and an absent key
    // none; both return false with out still all zero.
    const char* second = first != nullptr ? std::strchr(first + 1, ',') : nullptr;
    if (second == nullptr) return false;
    // The text is not split at the commas: each call gets the rest of the value and relies on only
    // its leading number being parsed.
    out->stopLoss = NumberAt(value);
    out->trailing = NumberAt(first + 1);
    out->takeProfit = NumberAt(second + 1);
    // A trailing distance alone does not count: "0,5,0" returns false although out->trailing is 5.
    return IsPriceSet(out->stopLoss) || IsPriceSet(out->takeProfit);
}

}  // namespace zqx
