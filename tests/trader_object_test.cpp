// The trader object: construction state, configuration copies, status words, numbering,
// throttling on the tick counter and the exchange tests.
#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <string>

#include "CRavuZaduve.h"
#include "platform/zqx_testhooks.h"
#include "support/capture_adapter.h"

namespace {

// The null first argument is the pool, so Alloc on this trader returns null. The account
// identifier and platform are left to their defaults, which FreshTraderState checks.
class ProbeTrader : public CaptureAdapter {
public:
    explicit ProbeTrader(uint32_t caps = 0) : CaptureAdapter(nullptr, caps) {}
};

// The tick counter is shared by the whole process. Resetting it in TearDown, which also runs after
// a failed assertion, keeps a frozen or shifted counter from reaching the next test.
class TickClock : public ::testing::Test {
protected:
    void TearDown() override { ZqxTestResetTicks(); }
};

TEST(TraderObject, FreshTraderState) {
    ProbeTrader t;
    // A trader that has not started to log in already counts as logging, since its status is not
    // ZQX_LOGIN_COMPLETED.
    EXPECT_EQ(t.IsLogging(), 1);
    EXPECT_EQ(t.GetLogStatus(), ZQX_LOGIN_NONE);
    EXPECT_EQ(t.GetRiskType(), '2');
    EXPECT_EQ(t.GetTradeParams()->MarginPriceType, '4');
    EXPECT_STREQ(t.GetHostVersion(), "zarq");
    EXPECT_EQ(t.GetTradeDate(), 0);
    EXPECT_EQ(t.GetLastTradeDate(), 0);
    EXPECT_EQ(t.GetNext(), nullptr);
    EXPECT_EQ(t.GetPlatform(), ZQX_PLATFORM_HSF);
    EXPECT_EQ(t.GetPositions(), nullptr);
    EXPECT_STREQ(t.GetAccountID(), "10086");
    EXPECT_EQ(t.GetAccountInfo()->Platform, ZQX_PLATFORM_HSF);
    EXPECT_STREQ(t.GetPassword(), "");
    EXPECT_STREQ(t.GetBroker(), "");
    EXPECT_EQ(t.IsBatchQuerying(), 0);
    EXPECT_EQ(t.Alloc(), nullptr);  // no pool given
}

TEST(TraderObject, AccountIdentifierIsCutAt31) {
    std::string id(40, 'k');
    CaptureAdapter t(nullptr, 0, id.c_str(), ZQX_PLATFORM_SFITF);
    EXPECT_EQ(std::string(t.GetAccountID()), std::string(31, 'k'));
}

// Each row pairs a setter with its getter through member pointers and gives the number of
// characters that survive. The 400-character text is longer than the largest limit, 259, so every
// row is truncated.
TEST(TraderObject, BoundedTextSetters) {
    ProbeTrader t;
    const std::string longText(400, 'x');
    struct Case {
        const char* name;
        void (CRavuZaduve::*set)(const char*);
        const char* (CRavuZaduve::*get)() const;
        size_t kept;
    };
    const Case cases[] = {
        {"broker", &CRavuZaduve::SetBroker, &CRavuZaduve::GetBroker, 63},
        {"account name", &CRavuZaduve::SetAccountName, &CRavuZaduve::GetAccountName, 31},
        {"working path", &CRavuZaduve::SetWorkingPath, &CRavuZaduve::GetWorkingPath, 259},
        {"authorization", &CRavuZaduve::SetAuthorization, &CRavuZaduve::GetAuthorization, 23},
        {"mac address", &CRavuZaduve::SetMacAddr, &CRavuZaduve::GetMacAddr, 15},
        {"host version", &CRavuZaduve::SetHostVersion, &CRavuZaduve::GetHostVersion, 15},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        (t.*c.set)(longText.c_str());
        EXPECT_EQ(std::string((t.*c.get)()), longText.substr(0, c.kept));
        (t.*c.set)("ab");
        EXPECT_STREQ((t.*c.get)(), "ab");
        // The rest of the field is zeroed, not left over from the longer text.
        EXPECT_EQ((t.*c.get)()[3], '\0');
        (t.*c.set)(nullptr);
        // A null argument is ignored and does not clear the field.
        EXPECT_STREQ((t.*c.get)(), "ab");
    }
}

TEST(TraderObject, TradeParamsAreCopied) {
    ProbeTrader t;
    CZqxTradeParams p = {'1', '3', '3', '5'};
    t.SetTradeParams(&p);
    // Changing the caller's structure after the call must not reach the trader, so the risk type
    // remains '5' rather than '9'.
    p.RiskType = '9';
    EXPECT_EQ(t.GetRiskType(), '5');
    EXPECT_EQ(t.GetTradeParams()->MarginPriceType, '1');
    t.SetTradeParams(nullptr);
    EXPECT_EQ(t.GetRiskType(), '5');
}

TEST(TraderObject, ServersLowerCasedAndNinthDropped) {
    ProbeTrader t;
    t.AddTradeServer("TCP://Trade.Example.CN:7001");
    EXPECT_STREQ(t.TradeServer(0), "tcp://trade.example.cn:7001");
    // These seven fill slots 1 to 7 behind the first address, so all eight are taken before the
    // ninth is added. The extra one must neither replace an entry nor shift the list.
    for (int i = 1; i < 8; ++i)
        t.AddTradeServer(("host" + std::to_string(i) + ":1").c_str());
    t.AddTradeServer("ninth:9");
    EXPECT_STREQ(t.TradeServer(0), "tcp://trade.example.cn:7001");
    EXPECT_STREQ(t.TradeServer(7), "host7:1");
    for (int i = 0; i < 8; ++i)
        EXPECT_STRNE(t.TradeServer(i), "ninth:9");
    // The lists are separate, and a long address is cut at 63 characters.
    std::string longAddress(100, 'q');
    t.AddQuoteServer(longAddress.c_str());
    EXPECT_EQ(std::string(t.QuoteServer(0)), std::string(63, 'q'));
}

// Lower-casing byte by byte would turn the trail byte 0x41 into 0x61 and so produce a different
// character. The pair has to be stepped over as a unit, while the single-byte 'Z' after it still
// changes.
TEST(TraderObject, LowerCasingKeepsDoubleByteCharacters) {
    ProbeTrader t;
    // 0xB0 0x41 is one double-byte character whose trail byte is the code of 'A'.
    t.AddTradeServer("\xB0\x41Z:1");
    EXPECT_STREQ(t.TradeServer(0), "\xB0\x41z:1");
}

// The rows with two of the three high bits separate them: 0x1000 stands for trade parameters,
// 0x2000 for margin rates and 0x4000 for position details. Local calculation has no bit of its own
// among these and is reported only when all three are set, as in 0x7000.
TEST(TraderObject, CapabilityBits) {
    struct Case {
        uint32_t caps;
        int quote, balanced, gate, udp, param, margin, detail, local;
    };
    const Case cases[] = {
        {0x0, 0, 0, 0, 0, 0, 0, 0, 0},    {0xF, 1, 1, 1, 1, 0, 0, 0, 0},
        {0x7000, 0, 0, 0, 0, 1, 1, 1, 1}, {0x3000, 0, 0, 0, 0, 1, 1, 0, 0},
        {0x6000, 0, 0, 0, 0, 0, 1, 1, 0}, {0x5000, 0, 0, 0, 0, 1, 0, 1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.caps);
        ProbeTrader t(c.caps);
        EXPECT_EQ(t.UseQuote(), c.quote);
        EXPECT_EQ(t.UseBalancedQuote(), c.balanced);
        EXPECT_EQ(t.UseGate(), c.gate);
        EXPECT_EQ(t.UdpQuote(), c.udp);
        EXPECT_EQ(t.TradeParamSupported(), c.param);
        EXPECT_EQ(t.MarginRateSupported(), c.margin);
        EXPECT_EQ(t.PositionDetailSupported(), c.detail);
        EXPECT_EQ(t.LocalCalcSupported(), c.local);
    }
}

// The number set is the last one used, so the next call returns its successor: after INT_MAX - 1
// comes INT_MAX, then INT_MIN. Going up from -2 gives -1 and then 1, because 0 is never handed
// out.
TEST(TraderObject, RequestNumbersSkipZeroAcrossTheWrap) {
    ProbeTrader t;
    EXPECT_EQ(t.GetRequestNo(), 2);
    EXPECT_EQ(t.GetRequestNo(), 3);
    t.SetRequestNo(INT_MAX - 1);
    EXPECT_EQ(t.GetRequestNo(), INT_MAX);
    EXPECT_EQ(t.GetRequestNo(), INT_MIN);
    t.SetRequestNo(-2);
    EXPECT_EQ(t.GetRequestNo(), -1);
    EXPECT_EQ(t.GetRequestNo(), 1);
    EXPECT_EQ(t.GetRequestNo(), 2);
}

TEST(TraderObject, LoginAndBatchStatus) {
    ProbeTrader t;
    t.SetLogStatus(ZQX_LOGIN_COMPLETED);
    EXPECT_EQ(t.IsLogging(), 0);
    // A status other than completed, here the bare value 3, puts the trader back into the logging
    // state.
    t.SetLogStatus(static_cast<ZQX_LOGIN_PROMPT>(3));
    EXPECT_EQ(t.IsLogging(), 1);

    EXPECT_EQ(t.InitBatchQuery(5), 1);
    // A second start is refused while a batch is running, and stopping reports 1 only if there was
    // one to stop. After the stop a new batch can start.
    EXPECT_EQ(t.InitBatchQuery(7), 0);
    EXPECT_EQ(t.IsBatchQuerying(), 1);
    EXPECT_EQ(t.StopBatchQuery(), 1);
    EXPECT_EQ(t.StopBatchQuery(), 0);
    EXPECT_EQ(t.IsBatchQuerying(), 0);
    EXPECT_EQ(t.InitBatchQuery(7), 1);
}

// The whole code must match, including case and length: a trailing space or a missing last letter
// is enough to fail.
TEST(TraderObject, ExchangeTests) {
    ProbeTrader t;
    EXPECT_EQ(t.ProcessCloseToday("SHFE"), 1);
    EXPECT_EQ(t.ProcessCloseToday("SHFE "), 0);
    EXPECT_EQ(t.ProcessCloseToday("shfe"), 0);
    EXPECT_EQ(t.IsCffex("CFFEX"), 1);
    EXPECT_EQ(t.IsCffex("cffex"), 0);
    EXPECT_EQ(t.IsCzce("CZCE"), 1);
    EXPECT_EQ(t.IsCzce("CZC"), 0);
    EXPECT_EQ(t.IsCzce(nullptr), 0);
}

TEST(TraderObject, CloseTwiceIsHarmless) {
    ProbeTrader t;
    t.Close();
    t.Close();
    EXPECT_EQ(t.IsLogging(), 1);
}

// The same thread enters twice, which would hang on a lock that is not recursive. Each entry needs
// its own leave.
TEST(TraderObject, QueryLockIsReentrant) {
    ProbeTrader t;
    ZqxEnterLock(t.GetQueryLock());
    ZqxEnterLock(t.GetQueryLock());
    ZqxLeaveLock(t.GetQueryLock());
    ZqxLeaveLock(t.GetQueryLock());
}

// Both throttles are run with the counter starting just before its wrap, so that the
// elapsed-time tests cross it.
class Throttle : public TickClock, public ::testing::WithParamInterface<uint32_t> {};

// Reports are delayed until changes have settled. The second registration at 600 restarts the
// wait, so at 1200 only 600 ticks have passed, while at 1650 it is 1050 and the report is due.
// Reading it clears the registration, so the next call returns 0.
TEST_P(Throttle, UpdateRequiredReportsOnceAfterASecond) {
    ZqxTestFreezeTicks(GetParam());
    ProbeTrader t;
    EXPECT_EQ(t.UpdateRequired(), 0);  // nothing registered
    t.RegisterUpdate();
    EXPECT_EQ(t.UpdateRequired(), 0);
    ZqxTestAdvanceTicks(600);
    t.RegisterUpdate();  // a later change moves the report on
    ZqxTestAdvanceTicks(600);
    EXPECT_EQ(t.UpdateRequired(), 0);
    ZqxTestAdvanceTicks(450);
    EXPECT_EQ(t.UpdateRequired(), 1);
    EXPECT_EQ(t.UpdateRequired(), 0);
}

// The first query is allowed at once. Refused checks at 1000 and 2500 must not restart the
// interval, or the check at 3100 would see only 600 ticks and be refused as well.
TEST_P(Throttle, CheckQueryIntervalAllowsOncePerInterval) {
    ZqxTestFreezeTicks(GetParam());
    ProbeTrader t;
    EXPECT_EQ(t.CheckQueryInterval(3000), 1);
    ZqxTestAdvanceTicks(1000);
    EXPECT_EQ(t.CheckQueryInterval(3000), 0);
    ZqxTestAdvanceTicks(1500);
    EXPECT_EQ(t.CheckQueryInterval(3000), 0);
    ZqxTestAdvanceTicks(600);
    EXPECT_EQ(t.CheckQueryInterval(3000), 1);
    EXPECT_EQ(t.CheckQueryInterval(3000), 0);
}

// The first start never wraps and serves as the plain case. For the query test the other three
// place the wrap in different steps: before the check at 1000, between 1000 and 2500, and between
// 2500 and 3100.
INSTANTIATE_TEST_SUITE_P(AcrossTheWrap, Throttle,
                         ::testing::Values(1000000u, 0xFFFFFFFFu - 500u, 0xFFFFFFFFu - 1500u,
                                           0xFFFFFFFFu - 2800u));

TEST_F(TickClock, CounterWrapsAndZeroIsNeverStored) {
    // A registration at tick 0 must still count as set: it is stored as tick 1.
    ZqxTestFreezeTicks(0);
    ProbeTrader t;
    t.RegisterUpdate();
    // Counted from the stored tick 1, only 999 ticks have passed at 1000. One more makes the full
    // 1000, which is enough for the report.
    ZqxTestAdvanceTicks(1000);
    EXPECT_EQ(t.UpdateRequired(), 0);
    ZqxTestAdvanceTicks(1);
    EXPECT_EQ(t.UpdateRequired(), 1);

    // The running counter wraps like the frozen one.
    ZqxTestSetTickCount(0xFFFFFFF0u);
    uint32_t before = ZqxGetTickCount();
    ZqxTestAdvanceTicks(32);
    uint32_t after = ZqxGetTickCount();
    EXPECT_LT(after, before);  // wrapped
    // The unfrozen counter may move on between the two reads, so at least 32 is expected rather
    // than exactly 32. The unsigned difference stays right although the second value is smaller.
    EXPECT_GE(after - before, 32u);
}

}  // namespace
