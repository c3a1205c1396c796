// Order and trade notices: how a notice is reconciled with the book's copy of its order (stale
// notices, fills that fit or do not), what a new order is stored as, insertion times and batch
// origins from orders.ini, the sound of each event, the callbacks, a book that cannot grow, and
// the book read by host threads while notices arrive.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "CRavuZaduve.h"
#include "ZqxHostPool.h"
#include "ZqxTextFields.h"
#include "book/orders_ini.h"
#include "connection/terminal_id.h"
#include "platform/zqx_ini.h"
#include "platform/zqx_sound.h"
#include "platform/zqx_testhooks.h"
#include "platform/zqx_testprocess.h"
#include "support/capture_adapter.h"
#include "support/failed_growth.h"
#include "support/set_text.h"

namespace {

const char kAccepted[] = "/sounds/accepted.wav";
const char kCanceled[] = "/sounds/canceled.wav";
const char kTraded[] = "/sounds/traded.wav";
constexpr uint32_t kTick = 777000;

CZqxOrder Order(const char* orderID, char status, int32_t total, int32_t traded, int32_t left = 0) {
    CZqxOrder o;
    std::memset(&o, 0, sizeof(o));
    Set(o.ExchangeID, "SHFE");
    Set(o.InstrumentID, "cu2405");
    Set(o.OrderID, orderID);
    o.Direction = '0';
    o.OffsetFlag = '0';
    o.HedgeFlag = '1';
    o.OrderStatus = status;
    o.PriceType = '0';
    o.LimitPrice = 68000;
    o.VolumeTotal = total;
    o.VolumeTraded = traded;
    o.VolumeLeft = left;
    return o;
}

// A fill notice: no ordered volume, the new fill and what is left after it.
CZqxOrder Fill(const char* orderID, char status, int32_t fill, int32_t left) {
    CZqxOrder o = Order(orderID, status, 0, fill, left);
    o.LimitPrice = 0;
    o.ExchangeID[0] = o.InstrumentID[0] = '\0';
    return o;
}

// The funds state the notices recompute.
class NoticeTrader : public CaptureAdapter {
public:
    using CaptureAdapter::CaptureAdapter;
    CZqxAccountSummary& Summary() { return accountSummary; }
    int32_t CancelCount() const { return cancelCount; }
};

class OrderNoticeTest : public ::testing::Test {
protected:
    void SetUp() override {
        dir = ZqxTestMakeTempDir("zqx-notice");
        ASSERT_FALSE(dir.empty());
        pool = ZqxCreatePool();
        ASSERT_NE(pool, nullptr);
        std::filesystem::create_directory(dir + "/" + GetPlatformName(ZQX_PLATFORM_HSF) + "_10086");
        ZQX_SYSTEMTIME t = {2024, 5, 3, 10, 9, 5, 7, 0};
        ZqxTestSetLocalTime(&t);
        ZqxTestFreezeTicks(kTick);
        ZqxTestCaptureSounds(true);
        std::memset(&options, 0, sizeof(options));
        options.SoundOn = 1;
        Set(options.SoundAccepted, kAccepted);
        Set(options.SoundCanceled, kCanceled);
        Set(options.SoundTraded, kTraded);
        trader = MakeTrader(ZQX_CAP_LOCAL_CALC);
        ini = zqx::OrdersIniPath(dir.c_str(), ZQX_PLATFORM_HSF, "10086");
    }
    void TearDown() override {
        trader.reset();
        ZqxDestroyPool(pool);
        ZqxTestCaptureSounds(false);
        ZqxTestResetTicks();
        ZqxTestSetLocalTime(nullptr);
        std::error_code ignored;
        std::filesystem::remove_all(dir, ignored);
    }

    std::unique_ptr<NoticeTrader> MakeTrader(uint32_t caps) {
        auto t = std::make_unique<NoticeTrader>(pool, caps);
        t->SetWorkingPath(dir.c_str());
        t->SetOptions(&options);
        return t;
    }

    // The notice as the trader left it.
    CZqxOrder Notify(CZqxOrder notice) {
        trader->OrderChangeNotice(&notice);
        return notice;
    }
    // Puts an order into the book as a query would, then forgets the events and sounds.
    void Hold(const CZqxOrder& order) {
        ASSERT_TRUE(trader->AddOrder(&order));
        Forget();
    }
    void Forget() {
        trader->ClearEvents();
        ZqxTestCaptureSounds(true);
    }
    CZqxOrder Book(const char* orderID) {
        CZqxOrder out;
        std::memset(&out, 0, sizeof(out));
        EXPECT_EQ(trader->GetOrderByOrderID(orderID, &out), 1) << orderID;
        return out;
    }
    unsigned OrderCount() { return trader->GetOrderList(nullptr, 0); }
    // The host-visible callbacks and user messages of the notices (not those of the funds).
    std::vector<std::string> Notifications() {
        std::vector<std::string> out;
        for (const std::string& e : trader->Events())
            if (e.rfind("OnOrders", 0) == 0 || e.rfind("OnTrades", 0) == 0 ||
                e.rfind("OnOutOfMemory", 0) == 0 || e.rfind("Log|0|", 0) == 0)
                out.push_back(e);
        return out;
    }
    std::string IniRead(const char* section, const char* key) {
        char out[256];
        ZqxIniReadString(ini.c_str(), section, key, "", out, sizeof(out));
        return out;
    }

    std::string dir;
    std::string ini;
    EBufferPool* pool = nullptr;
    CZqxOptions options;
    std::unique_ptr<NoticeTrader> trader;
};

using Sounds = std::vector<std::string>;
const std::vector<std::string> kChanged = {"OnOrdersChanged"};

// A notice for an order the book already holds, and what the book keeps afterwards.
struct KnownCase {
    const char* name;
    char bookStatus;  // the book's order: 10 lots, 4 traded, OrderSysID "S1"
    CZqxOrder notice;
    int32_t bookTraded;
    char bookOrderStatus;
    Sounds sounds;
};

TEST_F(OrderNoticeTest, NoticeForKnownOrderIsReconciledWithTheBook) {
    const KnownCase cases[] = {
        {"stale full notice: fewer lots traded", '2', Order("A", '2', 10, 2), 4, '2', {}},
        {"newer full notice", '2', Order("A", '2', 10, 6), 6, '2', {kTraded}},
        {"full notice cancels", '2', Order("A", '4', 10, 4), 4, '4', {kCanceled}},
        {"same state again is silent", '2', Order("A", '2', 10, 4), 4, '2', {}},
        {"cancelled order is not revived", '4', Order("A", '1', 10, 4), 4, '4', {}},
        {"fully traded order is not revived", '3', Order("A", '2', 10, 4), 4, '3', {}},
        {"fill fits: rest == fill adds it", '2', Fill("A", '2', 3, 3), 7, '2', {kTraded}},
        {"fill after missed fills: rest > fill", '2', Fill("A", '2', 2, 3), 7, '2', {kTraded}},
        {"last fill completes the order", '2', Fill("A", '3', 6, 0), 10, '3', {kTraded}},
        {"fill does not fit: rest < fill", '2', Fill("A", '2', 5, 3), 4, '2', {}},
    };
    for (const KnownCase& c : cases) {
        SCOPED_TRACE(c.name);
        trader->ClearOrder();
        CZqxOrder held = Order("A", c.bookStatus, 10, 4);
        Set(held.OrderSysID, "S1");
        Hold(held);

        const CZqxOrder after = Notify(c.notice);

        const CZqxOrder b = Book("A");
        EXPECT_EQ(b.VolumeTotal, 10);
        EXPECT_EQ(b.VolumeTraded, c.bookTraded);
        EXPECT_EQ(b.OrderStatus, c.bookOrderStatus);
        EXPECT_EQ(b.VolumeLeft, 0);
        EXPECT_EQ(b.LimitPrice, 68000);
        // The notice leaves with the state the book settled on.
        EXPECT_EQ(after.VolumeTotal, 10);
        EXPECT_EQ(after.VolumeTraded, c.bookTraded);
        EXPECT_EQ(after.OrderStatus, c.bookOrderStatus);
        EXPECT_EQ(OrderCount(), 1u);
        EXPECT_EQ(Notifications(), kChanged);
        EXPECT_EQ(ZqxTestCapturedSounds(), c.sounds);
    }
}

// A fill that fits takes the notice's status texts whole, an empty one included; one that does
// not fit leaves them alone.
TEST_F(OrderNoticeTest, FittingFillTakesStatusTextsWhole) {
    CZqxOrder held = Order("A", '2', 10, 4);
    Set(held.OrderSysID, "S1");
    Set(held.StatusMsg, "old");
    Hold(held);

    CZqxOrder misfit = Fill("A", '2', 9, 9);
    Set(misfit.OrderSysID, "S9");
    Set(misfit.StatusMsg, "never");
    Notify(misfit);
    EXPECT_STREQ(Book("A").OrderSysID, "S1");
    EXPECT_STREQ(Book("A").StatusMsg, "old");

    CZqxOrder fill = Fill("A", '2', 1, 5);
    Set(fill.OrderSysID, "S2");
    Notify(fill);
    const CZqxOrder b = Book("A");
    EXPECT_STREQ(b.OrderSysID, "S2");
    EXPECT_STREQ(b.StatusMsg, "");
    EXPECT_EQ(b.VolumeTraded, 5);
}

// What a notice for an unknown order is stored as, and the sound of its first state.
struct NewCase {
    const char* name;
    CZqxOrder notice;
    char priceType;
    Sounds sounds;
};

CZqxOrder Priced(CZqxOrder o, double price, char priceType) {
    o.LimitPrice = price;
    o.PriceType = priceType;
    return o;
}

TEST_F(OrderNoticeTest, UnknownOrderIsStoredAsNew) {
    const NewCase cases[] = {
        {"accepted limit order", Order("N", '1', 5, 0), '0', {kAccepted}},
        {"cancelled at once", Order("N", '4', 5, 0), '0', {kCanceled}},
        {"arrives partly traded", Order("N", '2', 5, 2), '0', {kTraded}},
        {"cancel sent, nothing traded", Order("N", '6', 5, 0), '0', {}},
        {"zero price limit order is a market order",
         Priced(Order("N", '1', 5, 0), 0, '0'),
         '1',
         {kAccepted}},
        {"market order stays one", Priced(Order("N", '1', 5, 0), 0, '1'), '1', {kAccepted}},
        {"fill for an unknown order", Fill("N", '2', 3, 2), '1', {kTraded}},
    };
    for (const NewCase& c : cases) {
        SCOPED_TRACE(c.name);
        trader->ClearOrder();
        Forget();
        CZqxOrder notice = c.notice;
        notice.TickStamp = 99;
        notice.GroupKey = 42;
        std::memset(notice.AdapterBytes2, 'x', sizeof(notice.AdapterBytes2));

        Notify(notice);

        ASSERT_EQ(OrderCount(), 1u);
        const CZqxOrder b = Book("N");
        EXPECT_EQ(b.OrderStatus, c.notice.OrderStatus);
        EXPECT_EQ(b.VolumeTotal, c.notice.VolumeTotal);
        EXPECT_EQ(b.VolumeTraded, c.notice.VolumeTraded);
        EXPECT_EQ(b.VolumeLeft, 0);
        EXPECT_EQ(b.PriceType, c.priceType);
        // Only an accepted order is stamped; the adapter's bytes never reach the book.
        EXPECT_EQ(b.TickStamp, c.notice.OrderStatus == '1' ? static_cast<int32_t>(kTick) : 99);
        EXPECT_EQ(b.GroupKey, 0);
        EXPECT_EQ(b.AdapterBytes2[0], '\0');
        EXPECT_EQ(Notifications(), kChanged);
        EXPECT_EQ(ZqxTestCapturedSounds(), c.sounds);
    }
}

TEST_F(OrderNoticeTest, NegativeTradedVolumeOfUnknownOrderIsNotStored) {
    Notify(Order("N", '2', 5, -1));
    EXPECT_EQ(OrderCount(), 0u);
    EXPECT_TRUE(Notifications().empty());
    EXPECT_TRUE(ZqxTestCapturedSounds().empty());
}

TEST_F(OrderNoticeTest, TickStampMarksOnlyTheFirstAcceptedNotice) {
    ZqxTestFreezeTicks(0);  // a real count of 0 would read as "not set"
    Notify(Order("A", '1', 5, 0));
    EXPECT_EQ(Book("A").TickStamp, 1);
    Notify(Order("A", '1', 5, 0));
    EXPECT_EQ(Book("A").TickStamp, 0);
}

TEST_F(OrderNoticeTest, SoundNeedsTheSwitchAndAPath) {
    options.SoundOn = 0;
    Notify(Order("A", '1', 5, 0));
    EXPECT_TRUE(ZqxTestCapturedSounds().empty());

    options.SoundOn = 1;
    options.SoundCanceled[0] = '\0';
    Notify(Order("A", '4', 5, 0));
    EXPECT_TRUE(ZqxTestCapturedSounds().empty());

    trader->SetOptions(nullptr);
    Notify(Order("B", '1', 5, 0));
    EXPECT_TRUE(ZqxTestCapturedSounds().empty());
    EXPECT_EQ(OrderCount(), 2u);
}

TEST_F(OrderNoticeTest, InsertionTimeComesFromTheNoticeTheFileOrTheClock) {
    // Carried: written to the file under the order's key.
    CZqxOrder carried = Order("A", '1', 5, 0);
    Set(carried.InsertTime, "10:11:12");
    Notify(carried);
    EXPECT_EQ(IniRead("Insert", "A"), "10:11:12");
    EXPECT_STREQ(Book("A").InsertTime, "10:11:12");

    // Not carried, known to the file (as after a restart).
    ASSERT_EQ(ZqxIniWriteString(ini.c_str(), "Insert", "B", "08:59:01"), 1);
    EXPECT_STREQ(Notify(Order("B", '1', 5, 0)).InsertTime, "08:59:01");
    EXPECT_STREQ(Book("B").InsertTime, "08:59:01");

    // Neither: the local clock, and the file is left to the next notice that carries a time.
    EXPECT_STREQ(Notify(Order("C", '1', 5, 0)).InsertTime, "09:05:07");
    EXPECT_STREQ(Book("C").InsertTime, "09:05:07");
    EXPECT_EQ(IniRead("Insert", "C"), "");
}

TEST_F(OrderNoticeTest, NewOrderTakesItsBatchOriginFromTheFile) {
    ASSERT_EQ(ZqxIniWriteString(ini.c_str(), "Source", "7", "basket-1"), 1);
    CZqxOrder batch = Order("A", '1', 5, 0);
    batch.BatchID = 7;
    Set(batch.Source, "ignored");
    Notify(batch);
    EXPECT_STREQ(Book("A").Source, "basket-1");

    // An origin the file does not know is empty, whatever the notice carried.
    CZqxOrder other = Order("B", '1', 5, 0);
    other.BatchID = 8;
    Set(other.Source, "adapter");
    Notify(other);
    EXPECT_STREQ(Book("B").Source, "");
}

TEST_F(OrderNoticeTest, MissingAccountFolderStillGivesTheClockTime) {
    trader->SetWorkingPath((dir + "/absent").c_str());
    CZqxOrder carried = Order("A", '1', 5, 0);
    Set(carried.InsertTime, "10:11:12");
    Notify(carried);  // the write fails quietly
    EXPECT_STREQ(Notify(Order("B", '1', 5, 0)).InsertTime, "09:05:07");
    EXPECT_EQ(OrderCount(), 2u);
}

TEST_F(OrderNoticeTest, RefreshIsRegisteredOnlyWithoutLocalCalculation) {
    for (uint32_t caps : {0u, static_cast<uint32_t>(ZQX_CAP_TRADE_PARAM),
                          static_cast<uint32_t>(ZQX_CAP_LOCAL_CALC)}) {
        SCOPED_TRACE(caps);
        trader = MakeTrader(caps);
        ZqxTestFreezeTicks(kTick);
        Notify(Order("A", '1', 5, 0));
        ZqxTestAdvanceTicks(1001);
        EXPECT_EQ(trader->UpdateRequired(), caps == ZQX_CAP_LOCAL_CALC ? 0 : 1);
    }
}

CZqxTrade Trade(const char* orderID, const char* tradeID) {
    CZqxTrade t;
    std::memset(&t, 0, sizeof(t));
    Set(t.ExchangeID, "SHFE");
    Set(t.InstrumentID, "cu2405");
    Set(t.TradeID, tradeID);
    Set(t.OrderID, orderID);
    t.Direction = '0';
    t.OffsetFlag = '0';
    t.HedgeFlag = '1';
    t.Volume = 2;
    t.Price = 68010;
    return t;
}

TEST_F(OrderNoticeTest, TradeNoticeStoresTheTradeEvenWithoutItsOrder) {
    CZqxContract contract;
    std::memset(&contract, 0, sizeof(contract));
    Set(contract.ExchangeID, "SHFE");
    Set(contract.InstrumentID, "cu2405");
    contract.VolumeMultiple = 5;
    CZqxTrade t = Trade("nobody", "1001");
    trader->TradeNotice(&contract, &t);

    CZqxTrade out[2];
    ASSERT_EQ(trader->GetTradeList(out, 2), 1u);
    EXPECT_STREQ(out[0].TradeID, "1001");
    EXPECT_EQ(Notifications(), std::vector<std::string>{"OnTradesChanged"});
    EXPECT_TRUE(ZqxTestCapturedSounds().empty());
}

// GBK bytes of the out-of-memory messages.
const char kOrderNotStored[] =
    "2|\xc4\xda\xb4\xe6\xb2\xbb\xd7\xe3\xa3\xac\xb2\xbf\xb7\xd6\xce\xaf\xcd\xd0\xce\xb4\xc4\xdc"
    "\xb1\xa3\xb4\xe6";  // 内存不足，部分委托未能保存
const char kTradeNotStored[] =
    "2|\xc4\xda\xb4\xe6\xb2\xbb\xd7\xe3\xa3\xac\xb2\xbf\xb7\xd6\xb3\xc9\xbd\xbb\xce\xb4\xc4\xdc"
    "\xb1\xa3\xb4\xe6";  // 内存不足，部分成交未能保存

// A notice whose record the book has no memory to store, and what the rest of it still did.
struct OutOfMemoryCase {
    const char* name;
    bool trade;  // a trade notice, else an order notice for an unknown order
    std::vector<std::string> notifications;
    Sounds sounds;
    int32_t positionVolume;
    int32_t frozenVolume;  // the position's, stale at 9 before the notice
    int32_t cancelCount;
};

TEST_F(OrderNoticeTest, NoticeWhoseRecordCannotBeStoredStillUpdatesTheRest) {
    const OutOfMemoryCase cases[] = {
        // A working close order: the frozen lots are recomputed from the book, which lacks it.
        {"order notice",
         false,
         {"OnOutOfMemory", std::string("Log|0|") + kOrderNotStored},
         {kAccepted},
         5,
         0,
         1},
        // An opening trade of 2 lots still reaches the position; its order hears nothing.
        {"trade notice",
         true,
         {"OnOutOfMemory", std::string("Log|0|") + kTradeNotStored},
         {},
         7,
         9,
         0},
    };
    for (const OutOfMemoryCase& c : cases) {
        SCOPED_TRACE(c.name);
        trader = MakeTrader(ZQX_CAP_LOCAL_CALC);
        CZqxPositionEx p;
        std::memset(&p, 0, sizeof(p));
        Set(p.ExchangeID, "SHFE");
        Set(p.InstrumentID, "cu2405");
        p.Direction = '0';
        p.HedgeFlag = '1';
        p.Volume = 5;
        p.FrozenVolume = 9;
        p.Margin = 500;
        ASSERT_NE(trader->AddPosition(&p), nullptr);
        CZqxOrder cancelled = Order("X", '4', 5, 0);
        Set(cancelled.OrderSysID, "S1");
        ASSERT_TRUE(trader->AddOrder(&cancelled));

        FailedGrowth failing(0);
        // Fill both lists up to where one more record needs a larger block.
        int held = 0;
        for (CZqxOrder o = Order("F", '3', 1, 1); held < 100000; ++held) {
            CopyText(o.OrderID, sizeof(o.OrderID), ("F" + std::to_string(held)).c_str());
            if (!trader->AddOrder(&o)) break;
        }
        for (int i = 0; i < 100000; ++i) {
            CZqxTrade t = Trade("F0", ("T" + std::to_string(i)).c_str());
            if (!trader->AddTrade(&t)) break;
        }
        const unsigned orders = OrderCount();
        const unsigned trades = trader->GetTradeList(nullptr, 0);
        ASSERT_LT(held, 100000);
        trader->Summary().Margin = -1;
        Forget();

        if (c.trade) {
            CZqxContract contract;
            std::memset(&contract, 0, sizeof(contract));
            Set(contract.ExchangeID, "SHFE");
            Set(contract.InstrumentID, "cu2405");
            contract.VolumeMultiple = 5;
            CZqxTrade t = Trade("F0", "new");
            trader->TradeNotice(&contract, &t);
        } else {
            CZqxOrder close = Order("N", '1', 5, 0);
            close.Direction = '1';
            close.OffsetFlag = '1';
            Notify(close);
        }

        EXPECT_EQ(OrderCount(), orders);
        EXPECT_EQ(trader->GetTradeList(nullptr, 0), trades);
        EXPECT_EQ(Notifications(), c.notifications);
        EXPECT_EQ(ZqxTestCapturedSounds(), c.sounds);
        const CZqxPositionEx* after = trader->GetPositions();
        ASSERT_NE(after, nullptr);
        EXPECT_EQ(after->Volume, c.positionVolume);
        EXPECT_EQ(after->FrozenVolume, c.frozenVolume);
        EXPECT_EQ(trader->CancelCount(), c.cancelCount);
        EXPECT_EQ(trader->Summary().Margin, after->Margin);  // the funds were recomputed
    }
}

// Host threads copy the book while another thread feeds order and trade notices; every copy
// must be a consistent snapshot (run under ThreadSanitizer).
TEST_F(OrderNoticeTest, ThreadedReadersSeeWholeOrdersWhileNoticesArrive) {
    ZqxTestCaptureSounds(false);  // sounds go to the real worker, which finds no file
    constexpr int kOrders = 200;
    std::atomic<bool> done{false};
    std::atomic<int> torn{0};

    std::thread feeder([&] {
        CZqxContract contract;
        std::memset(&contract, 0, sizeof(contract));
        Set(contract.ExchangeID, "SHFE");
        Set(contract.InstrumentID, "cu2405");
        for (int i = 0; i < kOrders; ++i) {
            const std::string id = "T" + std::to_string(i);
            CZqxOrder accepted = Order(id.c_str(), '1', 4, 0);
            trader->OrderChangeNotice(&accepted);
            CZqxOrder fill = Fill(id.c_str(), '3', 4, 0);
            trader->OrderChangeNotice(&fill);
            CZqxTrade t = Trade(id.c_str(), std::to_string(5000 + i).c_str());
            trader->TradeNotice(&contract, &t);
        }
        done = true;
    });
    std::vector<std::thread> readers;
    for (int r = 0; r < 3; ++r) {
        readers.emplace_back([&] {
            std::vector<CZqxOrder> list(kOrders);
            CZqxPosition positions[8];
            CZqxAccountSummary summary;
            while (!done) {
                const unsigned n = trader->GetOrderList(list.data(), kOrders);
                for (unsigned i = 0; i < n && i < kOrders; ++i) {
                    const CZqxOrder& o = list[i];
                    // A fully traded order is never seen with fewer than its 4 lots.
                    if (o.VolumeTotal != 4 || (o.OrderStatus == '3') != (o.VolumeTraded == 4))
                        ++torn;
                }
                trader->GetPositionList(positions, 8);
                trader->GetAccountSummary(&summary);
            }
        });
    }
    feeder.join();
    for (std::thread& t : readers)
        t.join();

    EXPECT_EQ(torn.load(), 0);
    EXPECT_EQ(OrderCount(), static_cast<unsigned>(kOrders));
    EXPECT_EQ(trader->GetTradeList(nullptr, 0), static_cast<unsigned>(kOrders));
    EXPECT_EQ(Book("T199").VolumeTraded, 4);
}

#if !defined(_WIN32)  // Windows plays through PlaySoundA: there is no player program
// The player gets the path as one argument after "--", exactly as the host wrote it: no shell
// ever sees it. A stand-in "aplay" first on the search path records its arguments.
TEST(SoundPlayer, FileGoesToThePlayerAsOneArgument) {
    const std::string dir = ZqxTestMakeTempDir("zqx-sound");
    ASSERT_FALSE(dir.empty());
    const std::string record = dir + "/args.txt";
    {
        std::ofstream script(dir + "/aplay");
        script << "#!/bin/sh\nprintf '%s\\n' \"$@\" > '" << record << ".tmp' && mv '" << record
               << ".tmp' '" << record << "'\n";
    }
    std::filesystem::permissions(dir + "/aplay", std::filesystem::perms::owner_all);
    const std::string sound = dir + "/a b;$(echo c).wav";
    std::ofstream(sound) << "RIFF";

    const char* oldPath = std::getenv("PATH");
    const std::string saved = oldPath ? oldPath : "";
    setenv("PATH", (dir + ":" + saved).c_str(), 1);
    ZqxTestCaptureSounds(false);
    ZqxPlaySoundAsync(sound.c_str());  // returns at once; the worker runs the player
    std::string args;
    for (int i = 0; i < 500 && args.empty(); ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        std::ifstream in(record);
        std::stringstream text;
        text << in.rdbuf();
        args = text.str();
    }
    setenv("PATH", saved.c_str(), 1);

    EXPECT_EQ(args, "-q\n--\n" + sound + "\n");
    std::error_code ignored;
    std::filesystem::remove_all(dir, ignored);
}
#endif

}  // namespace
