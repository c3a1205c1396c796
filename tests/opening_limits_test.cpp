// The host's limits on opening: lots and opens of the day, the day's loss and the margin in use,
// checked in that order against the trader's orders and account summary.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "CRavuZaduve.h"
#include "ZqxTextFields.h"
#include "support/capture_adapter.h"

namespace {

// Makes the inherited account summary writable, so a case can set its funds directly instead of
// deriving them from orders and positions.
class LimitTrader : public CaptureAdapter {
public:
    CZqxAccountSummary& Summary() { return accountSummary; }
};

// The parts of a book order that differ between cases; the loop leaves the other fields of the
// CZqxOrder zero.
struct Order {
    const char* exchange;
    char offset;
    int32_t traded;
};

// The refusal messages in GBK.
const char kOpened[] = "\xbd\xf1\xc8\xd5\xd2\xd1\xbf\xaa\xb2\xd6 ";  // "今日已开仓 "
const char kReached[] = "\xa3\xac\xb4\xef\xb5\xbd\xcf\xde\xd6\xc6";  // "，达到限制"
// The number is the lots already opened, without the order being checked: a book of 4 and 5 lots
// refuses 2 more with "9", not "11".
std::string Lots(const char* n) {
    return std::string(kOpened) + n + " \xca\xd6" + kReached;  // "... 手，达到限制"
}
// Counts orders with an opening fill, not lots, so fills of 4 and 5 lots read "2".
std::string Opens(const char* n) {
    return std::string(kOpened) + n + " \xb4\xce" + kReached;  // "... 次，达到限制"
}
// Loss is measured against PreBalance and printed with two decimals: (100000 - 95000) / 100000
// gives "5.00".
std::string Loss(const char* percent) {  // "今日已亏损 x%，达到限制"
    return std::string("\xbd\xf1\xc8\xd5\xd2\xd1\xbf\xf7\xcb\xf0 ") + percent + "%" + kReached;
}
// Margin is measured against the current Balance: 80000 / 100000 gives "80.00".
std::string Margin(const char* percent) {  // "保证金已占用 x%，达到限制"
    return std::string("\xb1\xa3\xd6\xa4\xbd\xf0\xd2\xd1\xd5\xbc\xd3\xc3 ") + percent + "%" +
           kReached;
}

TEST(OpeningLimits, TableOfCases) {
    struct Case {
        const char* name;
        // Zero or a negative number switches a limit off. A nonzero cffexOnly narrows both the
        // lots and the opens to CFFEX orders.
        int32_t maxVolume, maxCount, cffexOnly;
        double maxLoss, maxMargin;
        std::vector<Order> orders;
        double preBalance, balance, margin;
        int volume;
        int result;
        int32_t code;  // with result 1
        std::string message;
    };
    // Nine lots in two opens: under a limit of 10, one more lot just fits (9 + 1) and two do not
    // (9 + 2).
    const std::vector<Order> filled45 = {{"SHFE", '0', 4}, {"SHFE", '0', 5}};
    // Each row must be skipped: no fill, two offsets other than '0', and a negative fill. With
    // both limits at 1, counting a single one as an open would refuse the order.
    const std::vector<Order> neverCount = {
        {"SHFE", '0', 0}, {"SHFE", '1', 5}, {"SHFE", '2', 5}, {"SHFE", '0', -3}};
    // The limits differ at the boundary. Lots may reach the maximum and are refused only beyond
    // it, while opens, loss and margin are refused once they equal it. A margin of 79999 on 100000
    // is 79.999%, which passes although two decimals would show 80.00.
    const Case cases[] = {
        {"lots: room for one more", 10, 0, 0, 0, 0, filled45, 0, 0, 0, 1, 0, 0, ""},
        {"lots: two would pass the limit", 10, 0, 0, 0, 0, filled45, 0, 0, 0, 2, 1, 35, Lots("9")},
        {"lots: empty book, the order alone", 3, 0, 0, 0, 0, {}, 0, 0, 0, 4, 1, 35, Lots("0")},
        {"lots: empty book within", 3, 0, 0, 0, 0, {}, 0, 0, 0, 3, 0, 0, ""},
        {"opens: two of two", 0, 2, 0, 0, 0, filled45, 0, 0, 0, 1, 1, 35, Opens("2")},
        {"opens: one of two", 0, 2, 0, 0, 0, {{"SHFE", '0', 4}}, 0, 0, 0, 1, 0, 0, ""},
        {"unfilled opens and closes never count", 1, 1, 0, 0, 0, neverCount, 0, 0, 0, 1, 0, 0, ""},
        {"CFFEX only: SHFE does not count",
         0,
         1,
         1,
         0,
         0,
         {{"SHFE", '0', 4}, {"cffex", '0', 4}},
         0,
         0,
         0,
         1,
         0,
         0,
         ""},
        {"CFFEX only: CFFEX counts",
         5,
         0,
         1,
         0,
         0,
         {{"SHFE", '0', 4}, {"CFFEX", '0', 4}},
         0,
         0,
         0,
         2,
         1,
         35,
         Lots("4")},
        {"all exchanges count without CFFEX only",
         0,
         2,
         0,
         0,
         0,
         {{"DCE", '0', 1}, {"CFFEX", '0', 1}},
         0,
         0,
         0,
         1,
         1,
         35,
         Opens("2")},
        {"lots are checked before opens", 5, 1, 0, 0, 0, filled45, 0, 0, 0, 1, 1, 35, Lots("9")},
        {"loss reached", 0, 0, 0, 5, 0, {}, 100000, 95000, 0, 1, 1, 36, Loss("5.00")},
        {"loss one unit short", 0, 0, 0, 5, 0, {}, 100000, 95001, 0, 1, 0, 0, ""},
        {"loss off without a starting equity", 0, 0, 0, 5, 0, {}, 0, -50000, 0, 1, 0, 0, ""},
        {"loss before margin", 0, 0, 0, 5, 10, {}, 100000, 90000, 80000, 1, 1, 36, Loss("10.00")},
        {"margin reached", 0, 0, 0, 0, 80, {}, 0, 100000, 80000, 1, 1, 37, Margin("80.00")},
        {"margin below", 0, 0, 0, 0, 80, {}, 0, 100000, 79999, 1, 0, 0, ""},
        {"margin off without equity", 0, 0, 0, 0, 80, {}, 0, 0, 80000, 1, 0, 0, ""},
        {"all limits off", 0, 0, 0, 0, 0, filled45, 100000, 1, 99999, 1000, 0, 0, ""},
        {"negative limits are off", -1, -1, 0, -1, -1, filled45, 100000, 1, 99999, 1000, 0, 0, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LimitTrader trader;
        // The orders carry no OrderID, so cases with two of them rely on AddOrder keeping both as
        // separate entries.
        for (const Order& o : c.orders) {
            CZqxOrder order;
            std::memset(&order, 0, sizeof(order));
            CopyText(order.ExchangeID, sizeof(order.ExchangeID), o.exchange);
            order.OffsetFlag = o.offset;
            order.VolumeTraded = o.traded;
            ASSERT_TRUE(trader.AddOrder(&order));
        }
        trader.Summary().PreBalance = c.preBalance;
        trader.Summary().Balance = c.balance;
        trader.Summary().Margin = c.margin;
        CZqxOptions limits;
        // Zeroed options leave each limit off until the row sets it.
        std::memset(&limits, 0, sizeof(limits));
        limits.MaxOpenVolume = c.maxVolume;
        limits.MaxOpenCount = c.maxCount;
        limits.CffexOnly = c.cffexOnly;
        limits.MaxLossPercent = c.maxLoss;
        limits.MaxMarginPercent = c.maxMargin;

        CZqxError error;
        // The filler shows which bytes the check writes: a refusal has to supply its own
        // terminator, and a pass has to leave the whole struct alone.
        std::memset(&error, 'x', sizeof(error));
        EXPECT_EQ(trader.IsOpenLimited(&limits, c.volume, &error), c.result);
        if (c.result == 1) {
            EXPECT_EQ(error.ErrorCode, c.code);
            EXPECT_EQ(std::string(error.ErrorMsg), c.message);
            EXPECT_EQ(error.ErrorMsg[sizeof(error.ErrorMsg) - 1], '\0');
        } else {
            CZqxError untouched;
            std::memset(&untouched, 'x', sizeof(untouched));
            // Comparing raw bytes is sound here because both structs, padding included, began with
            // the same fill.
            EXPECT_EQ(std::memcmp(&error, &untouched, sizeof(error)), 0);
        }
    }
}

}  // namespace
