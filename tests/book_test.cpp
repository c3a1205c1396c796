// The book: list and chain operations, their orderings, look-ups, copy-outs, the order merge,
// the shared stop settings of positions and what happens when the pool runs dry.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <thread>
#include <vector>

#include "CRavuZaduve.h"
#include "EBufferPool.h"
#include "ZqxHostPool.h"
#include "ZqxTextFields.h"
#include "platform/zqx_testhooks.h"
#include "support/capture_adapter.h"
#include "support/set_text.h"

namespace {

// Reaches the book fields that have no public setter.
class BookTrader : public CaptureAdapter {
public:
    // The pool is passed on without taking ownership, so whoever builds a trader must destroy the
    // trader first and the pool afterwards.
    explicit BookTrader(EBufferPool* blockPool) : CaptureAdapter(blockPool) {}
    // Hands out the base class's own array, so writes through the pointer go straight into the
    // book without a lock. The accounts test fills chosen slots this way before any look-up runs.
    CZqxExchangeAccount* ExchangeAccounts() { return exchangeAccounts; }
    CZqxAccountSummary& Summary() { return accountSummary; }
};

// Adds up the free counts of the pool's slabs. Tests take one reading as a baseline and compare
// later readings with it, so a drop of 5 means five blocks are held. This works only while the
// number of slabs stays the same, because a slab added between two readings would raise the sum by
// its own free blocks. It takes no lock, so call it when no other thread uses the pool.
uint32_t FreeBlocks(EBufferPool* pool) {
    EBufferSlab** slabs = reinterpret_cast<EBufferSlab**>(pool->slabs.GetPtr());
    uint32_t free = 0;
    for (int32_t i = 0; i < pool->slabs.GetNum(); ++i)
        free += slabs[i]->freeCount;
    return free;
}

// Zeroing the whole record first makes the fields not set here empty text or 0, which the merge
// treats as "not supplied" for its optional fields. Status '1' and price type '0' are the plain
// starting point that tests override when they need another case.
CZqxOrder MakeOrder(const char* orderID, int32_t batchID = 0) {
    CZqxOrder o;
    std::memset(&o, 0, sizeof(o));
    Set(o.ExchangeID, "SHFE");
    Set(o.InstrumentID, "cu2405");
    Set(o.OrderID, orderID);
    o.BatchID = batchID;
    o.OrderStatus = '1';
    o.PriceType = '0';
    return o;
}

// The record is zeroed before the fields are set, so two trades built here differ only in what a
// test changed. ModifyTradeKeysOnExchangeAndTradeID relies on this when it compares a whole stored
// trade byte by byte.
CZqxTrade MakeTrade(const char* exchange, const char* tradeID, int32_t orderingNumber = 0,
                    const char* orderingText = "") {
    CZqxTrade t;
    std::memset(&t, 0, sizeof(t));
    Set(t.ExchangeID, exchange);
    Set(t.InstrumentID, "cu2405");
    Set(t.TradeID, tradeID);
    Set(t.OrderingText, orderingText);
    t.OrderingNumber = orderingNumber;
    return t;
}

// Next is deliberately left non-null. An add that copied it into the chain instead of setting its
// own link would leave a chain that does not end in null, and the walk in PositionKeys or the
// counts of the copy-outs would show it. Date is a signed byte, so tests can also pass -1.
CZqxPositionEx MakePosition(const char* exchange, const char* instrument, char direction = '0',
                            int8_t date = 0) {
    CZqxPositionEx p;
    std::memset(&p, 0, sizeof(p));
    Set(p.ExchangeID, exchange);
    Set(p.InstrumentID, instrument);
    p.Direction = direction;
    p.HedgeFlag = '1';
    p.PositionDate = date;
    p.Next = reinterpret_cast<CZqxPositionEx*>(&p);  // must not survive into the book
    return p;
}

// Next points at the local record for the same reason as in MakePosition: the book must set its
// own link when it stores the copy. The trade ID is text here but is ordered by its number when
// details are sorted.
CZqxPositionDetailEx MakeDetail(const char* exchange, const char* instrument, char direction,
                                int32_t openDate, const char* tradeID) {
    CZqxPositionDetailEx d;
    std::memset(&d, 0, sizeof(d));
    Set(d.ExchangeID, exchange);
    Set(d.InstrumentID, instrument);
    Set(d.TradeID, tradeID);
    d.Direction = direction;
    d.OpenDate = openDate;
    d.Next = &d;
    return d;
}

// The multiple doubles as a marker: the copy-out test expects the default 10 to come back, and the
// test with many exchanges gives each contract a different number to tell entries with the same
// code apart.
CZqxTraderContract MakeContract(const char* exchange, const char* instrument,
                                int32_t multiple = 10) {
    CZqxTraderContract c;
    std::memset(&c, 0, sizeof(c));
    Set(c.ExchangeID, exchange);
    Set(c.InstrumentID, instrument);
    c.VolumeMultiple = multiple;
    return c;
}

// The Next pointer is again a value the book must replace. The bytes behind the terminator of
// BankID are zero here, and a test that wants something there writes it afterwards.
CZqxBankEx MakeBank(const char* bankID, const char* account) {
    CZqxBankEx b;
    std::memset(&b, 0, sizeof(b));
    Set(b.BankID, bankID);
    Set(b.BankAccount, account);
    b.Next = &b;
    return b;
}

// Each test gets its own pool and trader, so block counts and list contents start fresh and the
// tests may run in any order.
class Book : public ::testing::Test {
protected:
    // A fatal failure here makes gtest skip the test body, so tests can use the trader without
    // checking it.
    void SetUp() override {
        pool = ZqxCreatePool();
        ASSERT_NE(pool, nullptr);
        trader = std::make_unique<BookTrader>(pool);
    }
    // The order matters: the trader still holds blocks of the pool and gives them back on its way
    // out, so the pool has to outlive it.
    void TearDown() override {
        trader.reset();
        ZqxDestroyPool(pool);
    }

    // Keys of the position chain, in chain order; checks that the chain ends in NULL.
    std::vector<std::string> PositionKeys() {
        std::vector<std::string> keys;
        // The lock is held for the whole walk because the loop follows live nodes. A sort, removal
        // or append on another thread could relink or free the node it stands on.
        CAutoLock lock(trader->GetQueryLock());
        size_t steps = 0;
        for (CZqxPositionEx* p = trader->GetPositions(); p != nullptr; p = p->Next) {
            // PositionDate is a small integer type, and std::to_string turns it into digits, so a
            // date of -1 reads as "-1" and not as a character. A typical key is "SHFE/cu2405/0/1":
            // exchange, instrument, direction, date.
            keys.push_back(std::string(p->ExchangeID) + "/" + p->InstrumentID + "/" + p->Direction +
                           "/" + std::to_string(p->PositionDate));
            // Without this stop a chain linked back into itself would loop forever. The walk
            // breaks off when the count reaches 1001, and the check after the loop then fails.
            // Tests must therefore keep their chains at 1000 positions or fewer.
            if (++steps > 1000) break;  // a cycle
        }
        EXPECT_LE(steps, 1000u);
        return keys;
    }

    // Asks twice: a call with no room returns the count, and a second call with exactly that much
    // room copies everything. The lock is not held between the two calls, so use this only while
    // no other thread adds orders.
    std::vector<std::string> OrderIDs() {
        std::vector<CZqxOrder> out(trader->GetOrderList(nullptr, 0));
        trader->GetOrderList(out.data(), static_cast<unsigned>(out.size()));
        std::vector<std::string> ids;
        for (const CZqxOrder& o : out)
            ids.push_back(o.OrderID);
        return ids;
    }

    // Uses the same two-step copy as OrderIDs. The buffer is made of CZqxTraderContract although
    // the parameter is a CZqxContract pointer, because the copies have the size of book entries.
    // Reading the list this way does not sort it, which lets a test see whether a look-up did.
    std::vector<std::string> ContractKeys() {
        std::vector<CZqxTraderContract> out(trader->GetContractList(nullptr, 0));
        trader->GetContractList(reinterpret_cast<CZqxContract*>(out.data()),
                                static_cast<unsigned>(out.size()));
        std::vector<std::string> keys;
        for (const CZqxTraderContract& c : out)
            keys.push_back(std::string(c.ExchangeID) + "/" + c.InstrumentID);
        return keys;
    }

    EBufferPool* pool = nullptr;
    std::unique_ptr<BookTrader> trader;
};

// ---- Contracts

TEST_F(Book, GetContractWithoutInstrumentFindsNothingAndDoesNotSort) {
    // The SHFE contract goes in before the DCE one, the reverse of sorted order, so a sort is
    // visible as a swap.
    CZqxTraderContract b = MakeContract("SHFE", "zn2405");
    CZqxTraderContract a = MakeContract("DCE", "m2405");
    ASSERT_EQ(trader->AddContract(&b), 1);
    ASSERT_EQ(trader->AddContract(&a), 1);

    // Without an instrument code there is nothing to search for, whatever the exchange says.
    // Besides returning null, these calls must leave the list in insertion order, which the next
    // check confirms.
    EXPECT_EQ(trader->GetContract(nullptr, ""), nullptr);
    EXPECT_EQ(trader->GetContract("SHFE", nullptr), nullptr);
    EXPECT_EQ(trader->GetContract("", nullptr), nullptr);
    EXPECT_EQ(ContractKeys(), (std::vector<std::string>{"SHFE/zn2405", "DCE/m2405"}));

    // A real look-up sorts the list first.
    ASSERT_NE(trader->GetContract("SHFE", "zn2405"), nullptr);
    EXPECT_EQ(ContractKeys(), (std::vector<std::string>{"DCE/m2405", "SHFE/zn2405"}));
}

TEST_F(Book, GetContractLookups) {
    const std::string longInstrument(31, 'x');
    // cu2405 is listed on both SHFE and DCE, so a look-up without an exchange has two valid
    // answers for it. The other codes are listed once, so their exchange is predictable even when
    // the caller leaves it out.
    const char* listed[][2] = {
        {"SHFE", "cu2405"},  {"DCE", "m2405"},    {"CZCE", "SR405"},
        {"CFFEX", "IF2406"}, {"SHFE", "al2405"},  {"DCE", "cu2405"},
        {"SHFE", "zn2405"},  {"ABCDEFGHIJK", ""},  // "": the 31-character code
    };
    for (auto& entry : listed) {
        // An empty code in the table stands for the 31-character string, which cannot be written
        // into the array of literals because it is built at run time.
        CZqxTraderContract c =
            MakeContract(entry[0], entry[1][0] ? entry[1] : longInstrument.c_str());
        ASSERT_EQ(trader->AddContract(&c), 1);
    }

    struct Case {
        const char* exchange;
        std::string instrument;
        const char* wantExchange;  // NULL: not found
        std::string wantInstrument;
    };
    // An empty exchange and a null exchange both mean "on whichever exchange". A given exchange
    // must match exactly: SR405 exists on CZCE, yet asking for it on DCE finds nothing. The last
    // two rows show that an overlong key is shortened to the field's length before comparing, so
    // 31 x's followed by "yyyy" still find the entry of 31 x's.
    const Case cases[] = {
        {"SHFE", "cu2405", "SHFE", "cu2405"},
        {"DCE", "cu2405", "DCE", "cu2405"},
        {"SHFE", "zn2405", "SHFE", "zn2405"},
        {"DCE", "SR405", nullptr, ""},  // listed under another exchange only
        {"", "SR405", "CZCE", "SR405"},
        {nullptr, "IF2406", "CFFEX", "IF2406"},
        {"", "al2405", "SHFE", "al2405"},
        {"", "zz9999", nullptr, ""},
        {"shfe", "cu2405", nullptr, ""},  // case-sensitive
        {"SHFE", "cu", nullptr, ""},      // a prefix is not the code
        {"SHF", "cu2405", nullptr, ""},
        // Keys longer than the fields are cut to 11 and 31 characters.
        {"ABCDEFGHIJKLMNOP", longInstrument + "yyyy", "ABCDEFGHIJK", longInstrument},
        {"", longInstrument + "z", "ABCDEFGHIJK", longInstrument},
    };
    for (const Case& c : cases) {
        // The null check is needed because building a std::string from a null pointer is undefined
        // behaviour.
        SCOPED_TRACE(std::string(c.exchange ? c.exchange : "(null)") + " " + c.instrument);
        CZqxTraderContract* found = trader->GetContract(c.exchange, c.instrument.c_str());
        if (c.wantExchange == nullptr) {
            EXPECT_EQ(found, nullptr);
            continue;
        }
        ASSERT_NE(found, nullptr);
        EXPECT_STREQ(found->ExchangeID, c.wantExchange);
        EXPECT_EQ(std::string(found->InstrumentID), c.wantInstrument);
    }
    // A code on two exchanges is found, without an exchange, on one of them.
    CZqxTraderContract* any = trader->GetContract("", "cu2405");
    ASSERT_NE(any, nullptr);
    EXPECT_STREQ(any->InstrumentID, "cu2405");
}

TEST_F(Book, GetContractAnyExchangeFindsEveryCodeAcrossManyExchanges) {
    // Codes interleave across exchanges, so a single binary search over the whole list (sorted
    // by exchange first) would miss many of them.
    const char* exchanges[] = {"CFFEX", "CZCE", "DCE", "INE", "SHFE"};
    // Counts the contracts added so far over all exchanges. It feeds both the code and the
    // VolumeMultiple, so the 200 entries carry the multiples 1 to 200 and no two share one.
    int multiple = 0;
    for (const char* exchange : exchanges) {
        for (int i = 0; i < 40; ++i) {
            // Uses the counter before it is raised: the first contract becomes "a0", the second
            // "b" plus 5 + 1, that is "b6". Since 40 is divisible by 5, each exchange starts again
            // at the same remainder, so the 41st contract is "a0" once more, now on CZCE. The five
            // exchanges thus list the same 40 codes.
            const std::string code = std::string(1, static_cast<char>('a' + i % 26)) +
                                     std::to_string(i * 5 + multiple % 5);
            CZqxTraderContract c = MakeContract(exchange, code.c_str(), ++multiple);
            ASSERT_EQ(trader->AddContract(&c), 1);
        }
    }
    std::vector<CZqxTraderContract> all(trader->GetContractList(nullptr, 0));
    ASSERT_EQ(all.size(), 200u);
    trader->GetContractList(reinterpret_cast<CZqxContract*>(all.data()), 200);
    for (const CZqxTraderContract& c : all) {
        SCOPED_TRACE(c.InstrumentID);
        // Without an exchange, any of the entries carrying this code is a correct answer, so only
        // the code is compared.
        CZqxTraderContract* found = trader->GetContract("", c.InstrumentID);
        ASSERT_NE(found, nullptr);
        EXPECT_STREQ(found->InstrumentID, c.InstrumentID);
        // With the exchange given there is exactly one right entry. The multiple proves it, since
        // the code alone would also match entries of the other exchanges.
        CZqxTraderContract* exact = trader->GetContract(c.ExchangeID, c.InstrumentID);
        ASSERT_NE(exact, nullptr);
        EXPECT_EQ(exact->VolumeMultiple, c.VolumeMultiple);
    }
}

// ---- Copy-outs

TEST_F(Book, ListCopyOutsNeedRoomForEveryRecord) {
    // An empty book reports 0 and accepts a null buffer, so callers can ask for the size first
    // without special handling.
    EXPECT_EQ(trader->GetOrderList(nullptr, 0), 0u);
    EXPECT_EQ(trader->GetTradeList(nullptr, 0), 0u);
    EXPECT_EQ(trader->GetContractList(nullptr, 0), 0u);
    for (int i = 0; i < 5; ++i) {
        const std::string id = std::to_string(i);
        CZqxOrder o = MakeOrder(id.c_str());
        ASSERT_TRUE(trader->AddOrder(&o));
        CZqxTrade t = MakeTrade("SHFE", id.c_str());
        ASSERT_EQ(trader->AddTrade(&t), 1);
        CZqxTraderContract c = MakeContract("SHFE", id.c_str());
        ASSERT_EQ(trader->AddContract(&c), 1);
    }

    // One slot more than there are orders: the sixth is a guard that must still hold the 0xAB
    // pattern after a full copy. The snapshot taken next allows comparing complete records, not
    // just one field.
    std::vector<CZqxOrder> orders(6);
    std::memset(orders.data(), 0xAB, orders.size() * sizeof(CZqxOrder));
    const std::vector<CZqxOrder> untouched = orders;
    // With room for 3 and 5 held, the call returns 5 and copies nothing, not even the first three.
    // A caller can therefore tell a short buffer by a result larger than its room, and must not
    // read the buffer in that case.
    EXPECT_EQ(trader->GetOrderList(orders.data(), 3), 5u);
    EXPECT_EQ(trader->GetOrderList(orders.data(), 0), 5u);
    EXPECT_EQ(std::memcmp(orders.data(), untouched.data(), orders.size() * sizeof(CZqxOrder)), 0);
    // Room for exactly the number held is enough, and the records come out in insertion order
    // since nothing has sorted them.
    EXPECT_EQ(trader->GetOrderList(orders.data(), 5), 5u);
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(std::string(orders[i].OrderID), std::to_string(i));
    EXPECT_EQ(std::memcmp(&orders[5], &untouched[5], sizeof(CZqxOrder)), 0);

    std::vector<CZqxTrade> trades(5);
    std::memset(trades.data(), 0xAB, trades.size() * sizeof(CZqxTrade));
    EXPECT_EQ(trader->GetTradeList(trades.data(), 4), 5u);
    // The first byte still holding the fill pattern shows that the refused copy did not write the
    // first record.
    EXPECT_EQ(static_cast<unsigned char>(trades[0].ExchangeID[0]), 0xAB);
    EXPECT_EQ(trader->GetTradeList(trades.data(), 5), 5u);
    EXPECT_STREQ(trades[4].TradeID, "4");

    // Contract copies are book entries, larger than CZqxContract.
    std::vector<CZqxTraderContract> contracts(5);
    std::memset(contracts.data(), 0xAB, contracts.size() * sizeof(CZqxTraderContract));
    // The cast only satisfies the parameter type. The room is counted in records, and the copied
    // records are as large as a CZqxTraderContract, so a buffer sized as that many CZqxContract
    // would be overrun.
    CZqxContract* out = reinterpret_cast<CZqxContract*>(contracts.data());
    EXPECT_EQ(trader->GetContractList(out, 4), 5u);
    EXPECT_EQ(static_cast<unsigned char>(contracts[0].ExchangeID[0]), 0xAB);
    EXPECT_EQ(trader->GetContractList(out, 5), 5u);
    EXPECT_STREQ(contracts[4].InstrumentID, "4");
    EXPECT_EQ(contracts[4].VolumeMultiple, 10);
}

// Positions, details and banks are kept as linked nodes, so a copy-out has to walk the chain to
// know the count before it may write anything. The three entries of each kind go in unsorted (cu,
// al, zn), which makes chain order distinguishable from sorted order.
TEST_F(Book, ChainCopyOutsCountBeforeCopying) {
    EXPECT_EQ(trader->GetPositionList(nullptr, 0), 0u);
    const char* codes[] = {"cu2405", "al2405", "zn2405"};
    for (const char* code : codes) {
        CZqxPositionEx p = MakePosition("SHFE", code);
        p.Volume = 7;
        ASSERT_NE(trader->AddPosition(&p), nullptr);
        CZqxPositionDetailEx d = MakeDetail("SHFE", code, '0', 20240101, "1");
        ASSERT_EQ(trader->AddPositionDetail(&d), 1);
        CZqxBankEx b = MakeBank(code, "6222");
        ASSERT_EQ(trader->AddBank(&b), 1);
    }

    // Exactly n: all n copied, in chain order, into consecutive host records.
    std::vector<CZqxPosition> out(4);
    std::memset(out.data(), 0xAB, out.size() * sizeof(CZqxPosition));
    EXPECT_EQ(trader->GetPositionList(out.data(), 3), 3u);
    for (int i = 0; i < 3; ++i) {
        EXPECT_STREQ(out[i].InstrumentID, codes[i]);
        EXPECT_EQ(out[i].Volume, 7);
    }
    EXPECT_EQ(static_cast<unsigned char>(out[3].ExchangeID[0]), 0xAB);

    // n + 1 held: nothing copied.
    CZqxPositionEx fourth = MakePosition("DCE", "m2405");
    ASSERT_NE(trader->AddPosition(&fourth), nullptr);
    std::memset(out.data(), 0xAB, out.size() * sizeof(CZqxPosition));
    EXPECT_EQ(trader->GetPositionList(out.data(), 3), 4u);
    EXPECT_EQ(trader->GetPositionList(out.data(), 0), 4u);
    EXPECT_EQ(static_cast<unsigned char>(out[0].ExchangeID[0]), 0xAB);
    EXPECT_EQ(trader->GetPositionList(out.data(), 4), 4u);
    EXPECT_STREQ(out[3].InstrumentID, "m2405");

    // Details follow the same rule as positions: a room of 2 for three entries gives the count
    // alone, and a room of 3 gives the entries in the order they were added.
    std::vector<CZqxPositionDetail> details(3);
    EXPECT_EQ(trader->GetPositionDetailList(details.data(), 2), 3u);
    EXPECT_EQ(trader->GetPositionDetailList(details.data(), 3), 3u);
    EXPECT_STREQ(details[2].InstrumentID, "zn2405");
    EXPECT_EQ(details[2].OpenDate, 20240101);

    std::vector<CZqxBank> banks(3);
    EXPECT_EQ(trader->GetBankList(banks.data(), 2), 3u);
    EXPECT_EQ(trader->GetBankList(banks.data(), 3), 3u);
    EXPECT_STREQ(banks[1].BankID, "al2405");
    EXPECT_STREQ(banks[1].BankAccount, "6222");
}

// ---- Orders and trades

TEST_F(Book, ModifyOrderMergesIntoFirstMatchOrAppends) {
    // Two orders share the ID "100" and differ in InsertTime, so the book accepts duplicates on
    // add, and the test can tell which of the two a merge reached.
    CZqxOrder first = MakeOrder("100");
    Set(first.InsertTime, "09:00:01");
    first.GroupKey = 77;  // not a merged field
    CZqxOrder twin = MakeOrder("100");
    Set(twin.InsertTime, "09:00:02");
    CZqxOrder other = MakeOrder("200");
    ASSERT_TRUE(trader->AddOrder(&first));
    ASSERT_TRUE(trader->AddOrder(&twin));
    ASSERT_TRUE(trader->AddOrder(&other));

    // The notice carries a new status and traded volume but leaves InsertTime empty. After the
    // merge the first record must show the new values, its old time 09:00:01 and its old GroupKey
    // 77 instead of 5.
    CZqxOrder notice = MakeOrder("100");
    notice.OrderStatus = '3';
    notice.VolumeTraded = 2;
    notice.GroupKey = 5;
    EXPECT_TRUE(trader->ModifyOrder(&notice));
    EXPECT_EQ(trader->GetOrderList(nullptr, 0), 3u);

    std::vector<CZqxOrder> out(3);
    trader->GetOrderList(out.data(), 3);
    EXPECT_EQ(out[0].OrderStatus, '3');
    EXPECT_EQ(out[0].VolumeTraded, 2);
    EXPECT_STREQ(out[0].InsertTime, "09:00:01");  // the notice's was empty
    EXPECT_EQ(out[0].GroupKey, 77);
    EXPECT_EQ(out[1].OrderStatus, '1');  // only the first match merges
    EXPECT_EQ(out[2].OrderStatus, '1');

    // No stored order has this ID, so the notice itself becomes a record. GroupKey 9 survives here
    // because an append copies the record as it is, whereas a merge would have left that field
    // out.
    CZqxOrder fresh = MakeOrder("300");
    fresh.GroupKey = 9;
    EXPECT_TRUE(trader->ModifyOrder(&fresh));
    ASSERT_EQ(trader->GetOrderList(nullptr, 0), 4u);
    CZqxOrder got;
    ASSERT_EQ(trader->GetOrderByOrderID("300", &got), 1);
    EXPECT_EQ(got.GroupKey, 9);  // appended whole
}

TEST_F(Book, OrderLookupsTakeTheFirstMatch) {
    // The IDs and batches overlap on purpose. ID "7" matches the first two records and must give
    // the first, while batch 41 matches the last two and must give the second record, not order
    // "8".
    CZqxOrder a = MakeOrder("7", 40);
    Set(a.OrderSysID, "   123456");
    CZqxOrder b = MakeOrder("7", 41);
    Set(b.OrderSysID, "999");
    CZqxOrder c = MakeOrder("8", 41);
    ASSERT_TRUE(trader->AddOrder(&a));
    ASSERT_TRUE(trader->AddOrder(&b));
    ASSERT_TRUE(trader->AddOrder(&c));

    // The buffer is filled with 'q' and reused for the calls below. A look-up that finds nothing,
    // or gets a null ID, must write an empty string; otherwise the ID of the previous call would
    // still be standing there.
    char sysID[24 + 8];
    std::memset(sysID, 'q', sizeof(sysID));
    // The leading spaces are part of the stored ID and come back unchanged.
    trader->GetOrderSysID("7", sysID);
    EXPECT_STREQ(sysID, "   123456");
    trader->GetOrderSysID("nope", sysID);
    EXPECT_STREQ(sysID, "");
    trader->GetOrderSysID(nullptr, sysID);
    EXPECT_STREQ(sysID, "");
    trader->GetOrderSysID("7", nullptr);  // refused, no crash

    CZqxOrder out;
    ASSERT_EQ(trader->GetOrderByOrderID("8", &out), 1);
    EXPECT_EQ(out.BatchID, 41);
    // Batch 41 is found at the second record, whose OrderID is again "7". A look-up by OrderID
    // cannot reach that record, because the first "7" hides it.
    ASSERT_EQ(trader->GetOrderByBatchID(41, &out), 1);
    EXPECT_STREQ(out.OrderID, "7");
    EXPECT_STREQ(out.OrderSysID, "999");
    EXPECT_EQ(trader->GetOrderByBatchID(42, &out), 0);
    EXPECT_EQ(trader->GetOrderByOrderID("9", &out), 0);
    // A null key or a null output is reported as 0, the same as not found, so callers cannot tell
    // these cases apart from the result.
    EXPECT_EQ(trader->GetOrderByOrderID(nullptr, &out), 0);
    EXPECT_EQ(trader->GetOrderByOrderID("7", nullptr), 0);
    EXPECT_EQ(trader->GetOrderByBatchID(40, nullptr), 0);
}

TEST_F(Book, GetOrderSysIDWritesAtMost24Bytes) {
    // An adapter filled the whole field, without a NUL.
    CZqxOrder o = MakeOrder("1");
    std::memset(o.OrderSysID, '5', sizeof(o.OrderSysID));
    ASSERT_TRUE(trader->AddOrder(&o));
    // Eight bytes follow the 24 the function may use. The result must be 23 fives and a
    // terminator, and the last eight bytes must still be 'q', which proves that a stored field
    // without a terminator is neither read past its end nor written past the caller's 24 bytes.
    char out[24 + 8];
    std::memset(out, 'q', sizeof(out));
    trader->GetOrderSysID("1", out);
    EXPECT_EQ(std::string(out), std::string(23, '5'));
    EXPECT_EQ(std::string(out + 24, 8), std::string(8, 'q'));
}

// Unlike ModifyOrder, which merges field by field, ModifyTrade replaces the stored record
// completely. The match needs both exchange and trade ID: the same number 1001 on DCE is another
// trade and is appended.
TEST_F(Book, ModifyTradeKeysOnExchangeAndTradeID) {
    CZqxTrade t = MakeTrade("SHFE", "1001");
    t.Volume = 1;
    ASSERT_EQ(trader->AddTrade(&t), 1);

    CZqxTrade same = MakeTrade("SHFE", "1001");
    same.Volume = 3;
    Set(same.OrderID, "x");
    EXPECT_EQ(trader->ModifyTrade(&same), 1);
    ASSERT_EQ(trader->GetTradeList(nullptr, 0), 1u);
    CZqxTrade out[2];
    trader->GetTradeList(out, 2);
    // The byte comparison covers fields the test never names, so a replacement that kept a single
    // old field would be noticed.
    EXPECT_EQ(std::memcmp(&out[0], &same, sizeof(same)), 0);  // overwritten whole

    CZqxTrade elsewhere = MakeTrade("DCE", "1001");
    EXPECT_EQ(trader->ModifyTrade(&elsewhere), 1);
    ASSERT_EQ(trader->GetTradeList(out, 2), 2u);
    EXPECT_STREQ(out[1].ExchangeID, "DCE");
    EXPECT_EQ(out[0].Volume, 3);
}

TEST_F(Book, NullRecordsAreRefused) {
    // Refusals use each method's own failure value: false for orders, 0 for trades, contracts,
    // details and banks, and a null pointer for positions, where success returns the stored node.
    EXPECT_FALSE(trader->AddOrder(nullptr));
    EXPECT_FALSE(trader->ModifyOrder(nullptr));
    EXPECT_EQ(trader->AddTrade(nullptr), 0);
    EXPECT_EQ(trader->ModifyTrade(nullptr), 0);
    EXPECT_EQ(trader->AddContract(nullptr), 0);
    EXPECT_EQ(trader->AddPosition(nullptr), nullptr);
    EXPECT_EQ(trader->AddPositionDetail(nullptr), 0);
    EXPECT_EQ(trader->AddBank(nullptr), 0);
    // These three return nothing, so the test only requires that they come back without touching
    // the null pointer. The counts at the end show that the refused adds left no records behind.
    trader->SetBankAccount(nullptr);
    trader->RemovePosition(nullptr);
    trader->GetAccountSummary(nullptr);
    EXPECT_EQ(trader->GetExchangeAccount("SHFE", nullptr), 0);
    EXPECT_EQ(trader->GetOrderList(nullptr, 0), 0u);
    EXPECT_EQ(trader->GetPositionList(nullptr, 0), 0u);
}

// ---- Orderings

// Sorting two records tells which of them the ordering puts first.
struct OrderPair {
    // Shown with a failing check, so a failure names the rule that broke and not just a row.
    const char* name;
    int32_t batchA;
    const char* idA;
    int32_t batchB;
    const char* idB;
    bool aFirst;
};

TEST_F(Book, SortOrdersByBatchThenOrderID) {
    // Batches decide only when both are non-zero and differ: 2 against 1 puts b first, and -1
    // counts as a real batch and precedes 1. As soon as one side is 0 or both are equal, the
    // OrderID decides. Text compares as unsigned bytes, so 0xb0 (176) comes after 'z' (122); with
    // signed characters it would be negative and come first.
    const OrderPair cases[] = {
        {"differing batches", 2, "a", 1, "b", false},
        {"batch 0 falls to OrderID", 0, "b", 1, "a", false},
        {"batch 0 on the other side", 5, "a", 0, "b", true},
        {"both 0", 0, "b", 0, "a", false},
        {"equal batches", 3, "b", 3, "a", false},
        {"negative batch", -1, "z", 1, "a", true},
        {"unsigned bytes", 0, "\xb0\xa1", 0, "z", false},
        {"prefix first", 0, "12", 0, "123", true},
    };
    for (const OrderPair& c : cases) {
        SCOPED_TRACE(c.name);
        trader->ClearOrder();
        CZqxOrder a = MakeOrder(c.idA, c.batchA);
        CZqxOrder b = MakeOrder(c.idB, c.batchB);
        // Insert in both orders: the result must not depend on where the records started.
        for (int pass = 0; pass < 2; ++pass) {
            // The second pass needs an empty list again, since it adds the same two records in the
            // opposite order.
            trader->ClearOrder();
            ASSERT_TRUE(trader->AddOrder(pass ? &b : &a));
            ASSERT_TRUE(trader->AddOrder(pass ? &a : &b));
            EXPECT_EQ(trader->SortOrders(), 1);
            // Looking at the first entry is enough, because with two records it fixes the place of
            // the other.
            EXPECT_EQ(OrderIDs()[0], c.aFirst ? c.idA : c.idB);
        }
    }
}

TEST_F(Book, SortOrdersAgainAfterAMergeChangedTheBatch) {
    CZqxOrder a = MakeOrder("a", 2);
    CZqxOrder b = MakeOrder("b", 3);
    ASSERT_TRUE(trader->AddOrder(&a));
    ASSERT_TRUE(trader->AddOrder(&b));
    trader->SortOrders();
    // The order is sorted once as a, b with batches 2 and 3; then the merge lowers b to batch 1,
    // so b belongs in front. A sort that still took the list for sorted after the merge would
    // leave a, b.
    b.BatchID = 1;
    ASSERT_TRUE(trader->ModifyOrder(&b));
    trader->SortOrders();
    EXPECT_EQ(OrderIDs(), (std::vector<std::string>{"b", "a"}));
}

TEST_F(Book, SortTrades) {
    struct Case {
        const char* name;
        CZqxTrade a;
        CZqxTrade b;
        bool aFirst;
    };
    // Within one exchange the trade number is compared as a number, skipping leading spaces and
    // stopping at the first non-digit: 9 precedes 10, "  12" counts as 12, "7abc" as 7. The
    // OrderingNumber is ignored there, as the first row shows with 1 against 2. Across exchanges
    // the OrderingNumber decides, then the OrderingText, and the trade number plays no part.
    const Case cases[] = {
        {"same exchange: numeric trade number", MakeTrade("SHFE", "10", 1),
         MakeTrade("SHFE", "9", 2), false},
        {"leading spaces", MakeTrade("SHFE", "  12"), MakeTrade("SHFE", "3"), false},
        {"digits then text", MakeTrade("DCE", "7abc"), MakeTrade("DCE", "8"), true},
        {"other exchange: OrderingNumber", MakeTrade("SHFE", "1", 5), MakeTrade("DCE", "9", 4),
         false},
        {"other exchange: then OrderingText", MakeTrade("DCE", "1", 4, "b"),
         MakeTrade("SHFE", "9", 4, "a"), false},
        {"other exchange: trade number ignored", MakeTrade("DCE", "9", 1, "a"),
         MakeTrade("SHFE", "1", 1, "b"), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (int pass = 0; pass < 2; ++pass) {
            trader->ClearTrade();
            // The table is const, so the adds work on copies. Swapping which side is added first
            // checks that the result comes from the comparison and not from the insertion order.
            CZqxTrade first = pass ? c.b : c.a;
            CZqxTrade second = pass ? c.a : c.b;
            ASSERT_EQ(trader->AddTrade(&first), 1);
            ASSERT_EQ(trader->AddTrade(&second), 1);
            EXPECT_EQ(trader->SortTrades(), 1);
            CZqxTrade out[2];
            ASSERT_EQ(trader->GetTradeList(out, 2), 2u);
            const CZqxTrade& want = c.aFirst ? c.a : c.b;
            // Exchange and trade ID together identify the record, since in some rows both trades
            // share the exchange and in others only the pair tells them apart.
            EXPECT_STREQ(out[0].ExchangeID, want.ExchangeID);
            EXPECT_STREQ(out[0].TradeID, want.TradeID);
        }
    }
}

TEST_F(Book, SortPositionsRelinksTheChain) {
    // Added out of order; each entry's expected rank is its index in `sorted`.
    const char* sorted[] = {
        "CZCE/SR405/0/0",  "DCE/m2405/0/0",   "DCE/m2405/1/0",   "SHFE/cu2405/0/-1",
        "SHFE/cu2405/0/1", "SHFE/cu2405/0/2", "SHFE/cu2405/1/1", "SHFE/\xb0\xa1/0/0",
    };
    const CZqxPositionEx added[] = {
        MakePosition("SHFE", "cu2405", '1', 1), MakePosition("SHFE", "\xb0\xa1", '0', 0),
        MakePosition("SHFE", "cu2405", '0', 2), MakePosition("DCE", "m2405", '1', 0),
        MakePosition("CZCE", "SR405", '0', 0),  MakePosition("SHFE", "cu2405", '0', -1),
        MakePosition("DCE", "m2405", '0', 0),   MakePosition("SHFE", "cu2405", '0', 1),
    };
    for (const CZqxPositionEx& p : added) {
        // AddPosition gets a copy because the table is const. The node in the chain is a separate
        // block, so this copy may go out of scope after the add.
        CZqxPositionEx copy = p;
        ASSERT_NE(trader->AddPosition(&copy), nullptr);
    }
    EXPECT_EQ(trader->SortPositions(), 1);
    EXPECT_EQ(PositionKeys(), std::vector<std::string>(std::begin(sorted), std::end(sorted)));

    // The tail is still the tail for the next append.
    CZqxPositionEx late = MakePosition("AAA", "x");
    ASSERT_NE(trader->AddPosition(&late), nullptr);
    EXPECT_EQ(PositionKeys().back(), "AAA/x/0/0");
    EXPECT_EQ(trader->SortPositions(), 1);
    EXPECT_EQ(PositionKeys().front(), "AAA/x/0/0");
    EXPECT_EQ(PositionKeys().size(), 9u);
}

TEST_F(Book, SortOfEmptyOrSingleChainSucceeds) {
    // An empty chain counts as sorted and gives 1, not a failure. The single node is the other
    // edge: there is no neighbour to compare with, and its link must still end in null.
    EXPECT_EQ(trader->SortPositions(), 1);
    EXPECT_EQ(trader->SortPositionDetails(), 1);
    CZqxPositionEx p = MakePosition("SHFE", "cu2405");
    ASSERT_NE(trader->AddPosition(&p), nullptr);
    EXPECT_EQ(trader->SortPositions(), 1);
    EXPECT_EQ(PositionKeys().size(), 1u);
}

TEST_F(Book, SortPositionDetails) {
    // The rows separate the keys one by one: exchange, instrument, direction, open date, trade
    // number. The two details of 20240101 with trades 100 and 20 show that the trade ID is
    // compared as a number, since as text "100" would come before "20".
    const CZqxPositionDetailEx added[] = {
        MakeDetail("SHFE", "cu2405", '0', 20240102, "5"),
        MakeDetail("SHFE", "cu2405", '0', 20240101, "100"),
        MakeDetail("SHFE", "cu2405", '1', 20240101, "1"),
        MakeDetail("DCE", "m2405", '0', 20240103, "1"),
        MakeDetail("SHFE", "cu2405", '0', 20240101, "20"),
        MakeDetail("SHFE", "al2405", '1', 20231201, "3"),
    };
    for (const CZqxPositionDetailEx& d : added) {
        CZqxPositionDetailEx copy = d;
        ASSERT_EQ(trader->AddPositionDetail(&copy), 1);
    }
    EXPECT_EQ(trader->SortPositionDetails(), 1);
    // The array is made of the host type without the link, and its length equals the number of
    // details, so a smaller or larger count fails before the records are read.
    CZqxPositionDetail out[6];
    ASSERT_EQ(trader->GetPositionDetailList(out, 6), 6u);
    std::vector<std::string> keys;
    for (const CZqxPositionDetail& d : out)
        keys.push_back(std::string(d.ExchangeID) + "/" + d.InstrumentID + "/" + d.Direction + "/" +
                       std::to_string(d.OpenDate) + "/" + d.TradeID);
    EXPECT_EQ(keys,
              (std::vector<std::string>{"DCE/m2405/0/20240103/1", "SHFE/al2405/1/20231201/3",
                                        "SHFE/cu2405/0/20240101/20", "SHFE/cu2405/0/20240101/100",
                                        "SHFE/cu2405/0/20240102/5", "SHFE/cu2405/1/20240101/1"}));
}

// ---- The order merge

TEST(OrderMerge, PriceIsTakenOnlyFromNoticesThatMayCarryIt) {
    struct Case {
        const char* name;
        double dstPrice;
        char srcType;
        double srcPrice;
        char srcStatus;
        double wantPrice;
        char wantType;
    };
    // Price and price type move together or not at all. With status '4' or '5' they are taken only
    // when the record has no price yet and the notice brings a positive one, so 10 stays 10 while
    // 0 becomes 12. With the other statuses tried here they are taken when the price is not 0,
    // even if it is -1, or when the type is '1', which carries its price of 0 along. That is why
    // the cancelled market notice leaves type '0' in place.
    const Case cases[] = {
        {"working notice", 10, '0', 12, '1', 12, '0'},
        {"cancelled keeps a known price", 10, '0', 12, '4', 10, '0'},
        {"status 5 keeps a known price", 10, '0', 12, '5', 10, '0'},
        {"cancelled fills an unknown price", 0, '0', 12, '4', 12, '0'},
        {"status 5 fills an unknown price", 0, '0', 12, '5', 12, '0'},
        {"no price carried", 10, '0', 0, '1', 10, '0'},
        {"market type carries a price", 10, '1', 0, '1', 0, '1'},
        {"cancelled market notice without price", 0, '1', 0, '4', 0, '0'},
        {"negative price on a working notice", 10, '0', -1, '2', -1, '0'},
        {"negative price on a cancel", 0, '0', -1, '4', 0, '0'},
        {"fully traded notice", 10, '0', 11, '3', 11, '0'},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CZqxOrder dst = MakeOrder("1");
        dst.LimitPrice = c.dstPrice;
        // The target starts with type '0' in all rows, so an expected type of '1' proves that the
        // notice's type was taken.
        dst.PriceType = '0';
        CZqxOrder src = MakeOrder("1");
        src.LimitPrice = c.srcPrice;
        src.PriceType = c.srcType;
        src.OrderStatus = c.srcStatus;
        // The merge changes the target in place and returns a reference to it, so calls can be
        // chained without a copy.
        CZqxOrder& merged = dst.MergeFrom(src);
        EXPECT_EQ(&merged, &dst);
        EXPECT_EQ(dst.LimitPrice, c.wantPrice);
        EXPECT_EQ(dst.PriceType, c.wantType);
        // The status is taken in every row, even when price and type are refused.
        EXPECT_EQ(dst.OrderStatus, c.srcStatus);
    }
}

TEST(OrderMerge, FieldRules) {
    // The target gets a recognisable value in each field the test looks at, so "kept", "taken" and
    // "cleared" lead to different results.
    CZqxOrder dst = MakeOrder("1", 8);
    Set(dst.StatusMsg, "old msg");
    Set(dst.CancelKey3, "k3");
    Set(dst.InsertTime, "09:00:00");
    Set(dst.TimeText2, "t2");
    Set(dst.Source, "src");
    Set(dst.OrderSysID, "sys");
    dst.CancelKeyNo = 4;
    dst.ExtraInt2 = 5;
    dst.TradePrice = 3.5;
    dst.VolumeLeft = 9;
    dst.GroupKey = 11;
    std::memset(dst.AdapterBytes2, 0x5A, sizeof(dst.AdapterBytes2));
    std::memset(dst.AdapterBytes3, 0x5B, sizeof(dst.AdapterBytes3));
    dst.AdapterBytes1[0] = 'a';

    // Empty texts and zero values of the optional fields keep what the record had; the
    // always-copied fields are taken even when empty or zero.
    CZqxOrder src;
    // The notice is zeroed by hand instead of built with MakeOrder, because exchange and
    // instrument must be empty to show that these are copied even then.
    std::memset(&src, 0, sizeof(src));
    Set(src.OrderID, "1");
    src.OrderStatus = '2';
    src.PriceType = '0';
    // Neither side's value is expected afterwards: 9 in the record and 3 in the notice both give
    // way to 0.
    src.VolumeLeft = 3;
    src.GroupKey = 99;
    // A negative trade price counts as not supplied, so 3.5 stays. ExtraInt2 below follows another
    // rule, where any value other than 0 is taken, including -1.
    src.TradePrice = -2;
    dst.MergeFrom(src);
    EXPECT_STREQ(dst.StatusMsg, "old msg");
    EXPECT_STREQ(dst.CancelKey3, "k3");
    EXPECT_STREQ(dst.InsertTime, "09:00:00");
    EXPECT_STREQ(dst.TimeText2, "t2");
    EXPECT_STREQ(dst.Source, "src");
    EXPECT_EQ(dst.CancelKeyNo, 4);
    EXPECT_EQ(dst.ExtraInt2, 5);
    EXPECT_EQ(dst.TradePrice, 3.5);
    // From here on come the fields that are copied without a condition: the notice's empty
    // OrderSysID and ExchangeID and its batch 0 replace "sys", "SHFE" and 8. A notice must
    // therefore carry these fields, or the record loses them.
    EXPECT_STREQ(dst.OrderSysID, "");
    EXPECT_STREQ(dst.ExchangeID, "");
    EXPECT_EQ(dst.BatchID, 0);
    EXPECT_EQ(dst.OrderStatus, '2');
    EXPECT_EQ(dst.VolumeLeft, 0);
    // GroupKey stays 11 although the notice brings 99, and the adapter bytes stay although the
    // notice has zeros there. The merge leaves these fields to the stored record.
    EXPECT_EQ(dst.GroupKey, 11);
    EXPECT_EQ(dst.AdapterBytes1[0], 'a');
    EXPECT_EQ(static_cast<unsigned char>(dst.AdapterBytes2[191]), 0x5A);
    EXPECT_EQ(static_cast<unsigned char>(dst.AdapterBytes3[0]), 0x5B);

    // Set values replace; a field filled to the end without a NUL is cut to size - 1.
    Set(src.StatusMsg, "new msg");
    // Fills the source field without a terminator. The result is 11 characters, so the copy ends
    // the text itself and does not run into the next field of the source.
    std::memset(src.InsertTime, '8', sizeof(src.InsertTime));
    Set(src.Source, "ini");
    Set(src.OrderSysID, "   42");
    src.CancelKeyNo = 6;
    src.ExtraInt2 = -1;
    src.TradePrice = 4.25;
    src.TickStamp = 1234;
    src.VolumeTotal = 10;
    src.VolumeTraded = 4;
    dst.MergeFrom(src);
    EXPECT_STREQ(dst.StatusMsg, "new msg");
    EXPECT_EQ(std::string(dst.InsertTime), std::string(11, '8'));
    EXPECT_STREQ(dst.Source, "ini");
    EXPECT_STREQ(dst.OrderSysID, "   42");
    EXPECT_EQ(dst.CancelKeyNo, 6);
    EXPECT_EQ(dst.ExtraInt2, -1);
    EXPECT_EQ(dst.TradePrice, 4.25);
    EXPECT_EQ(dst.TickStamp, 1234);
    EXPECT_EQ(dst.VolumeTotal, 10);
    EXPECT_EQ(dst.VolumeTraded, 4);

    // Merging a record into itself makes source and target the same memory. The text must survive
    // being copied onto itself, and VolumeLeft must again become 0. With a total of 10 and 4
    // traded still in the record, the 0 also shows that the field is not computed as their
    // difference, 6.
    dst.VolumeLeft = 2;
    dst.MergeFrom(dst);
    EXPECT_EQ(dst.VolumeLeft, 0);
    EXPECT_STREQ(dst.StatusMsg, "new msg");
}

// ---- Position chain, stop settings and the pool

TEST_F(Book, RemovePositionUnlinksAnyNode) {
    struct Case {
        const char* name;
        int count;
        int remove;
        std::vector<std::string> left;
    };
    // The four places a node can have in the chain. Removing the head must move the start,
    // removing the tail must move the end back by one, and removing the only node must clear both.
    const Case cases[] = {
        {"only", 1, 0, {}},
        {"head", 3, 0, {"b", "c"}},
        {"middle", 3, 1, {"a", "c"}},
        {"tail", 3, 2, {"a", "b"}},
    };
    // Taken once before the loop: each case ends with ClearPosition and a check that the count is
    // back here, so the cases do not influence one another.
    const uint32_t baseline = FreeBlocks(pool);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<CZqxPositionEx*> nodes;
        for (int i = 0; i < c.count; ++i) {
            const std::string code(1, static_cast<char>('a' + i));
            CZqxPositionEx p = MakePosition("SHFE", code.c_str());
            // AddPosition returns the address of the stored node. That address is what
            // RemovePosition needs, so it is kept for the removal below.
            nodes.push_back(trader->AddPosition(&p));
            ASSERT_NE(nodes.back(), nullptr);
        }
        trader->RemovePosition(nodes[c.remove]);
        std::vector<std::string> left;
        // The keys look like "SHFE/a/0/0", and the one character at offset 5 is the instrument.
        for (const std::string& key : PositionKeys())
            left.push_back(key.substr(5, 1));
        EXPECT_EQ(left, c.left);
        // Exactly one block must have come back. With three positions added and one removed, two
        // are still held.
        EXPECT_EQ(FreeBlocks(pool), baseline - (c.count - 1));

        // Appending still works from the right tail.
        CZqxPositionEx z = MakePosition("SHFE", "z");
        ASSERT_NE(trader->AddPosition(&z), nullptr);
        EXPECT_EQ(PositionKeys().back(), "SHFE/z/0/0");
        trader->ClearPosition();
        EXPECT_EQ(trader->GetPositions(), nullptr);
        EXPECT_EQ(FreeBlocks(pool), baseline);
    }
}

TEST_F(Book, RemovePositionIgnoresANodeNotInTheChain) {
    CZqxPositionEx p = MakePosition("SHFE", "cu2405");
    ASSERT_NE(trader->AddPosition(&p), nullptr);
    const uint32_t before = FreeBlocks(pool);
    // The record has the same exchange, instrument, direction and date as the stored node, but
    // another address. Removal goes by address, so nothing is unlinked and no block is freed. A
    // version that compared contents would take the real node out.
    trader->RemovePosition(&p);  // the caller's record, not a node
    EXPECT_EQ(PositionKeys().size(), 1u);
    EXPECT_EQ(FreeBlocks(pool), before);
}

// Stop settings with two entries, counted for `refs` positions, all from the trader's pool.
CZqxStopSettings* MakeStopSettings(CRavuZaduve& trader, int refs) {
    // Takes three blocks in total: one for the settings and two for the entries. The block counts
    // in the tests below depend on this number.
    CZqxStopSettings* settings = static_cast<CZqxStopSettings*>(trader.Alloc());
    CZqxStopEntry* second = static_cast<CZqxStopEntry*>(trader.Alloc());
    CZqxStopEntry* first = static_cast<CZqxStopEntry*>(trader.Alloc());
    std::memset(first, 0, sizeof(*first));
    std::memset(second, 0, sizeof(*second));
    first->Volume = 1;
    first->StopLossPrice = 100;
    first->Next = second;
    second->Volume = 2;
    second->Next = nullptr;
    // The settings block is not zeroed, so both of its fields used here must be set. The count is
    // the caller's promise of how many positions will carry this pointer; adding a position copies
    // the pointer but does not raise the count.
    settings->FirstEntry = first;
    settings->RefCount = refs;
    return settings;
}

TEST_F(Book, PositionsSharingStopSettingsFreeThemWithTheLastReference) {
    const uint32_t baseline = FreeBlocks(pool);
    // The count starts at 1 for the position added first. For the second position the reference is
    // added explicitly before the add, which gives the expected 2.
    CZqxStopSettings* shared = MakeStopSettings(*trader, 1);
    CZqxPositionEx yesterday = MakePosition("SHFE", "cu2405", '0', 1);
    yesterday.StopSettings = shared;
    CZqxPositionEx* first = trader->AddPosition(&yesterday);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->StopSettings, shared);  // copied with the record
    CZqxPositionEx today = MakePosition("SHFE", "cu2405", '0', 2);
    today.StopSettings = shared;
    CRavuZaduve::AddStopReference(shared);
    ASSERT_NE(trader->AddPosition(&today), nullptr);
    EXPECT_EQ(shared->RefCount, 2);
    // Three blocks for the settings and their entries plus two for the positions.
    EXPECT_EQ(FreeBlocks(pool), baseline - 5);

    // The first release keeps the object and its entries.
    trader->RemovePosition(first);
    EXPECT_EQ(shared->RefCount, 1);
    ASSERT_NE(shared->FirstEntry, nullptr);
    EXPECT_EQ(shared->FirstEntry->Next->Volume, 2);
    EXPECT_EQ(FreeBlocks(pool), baseline - 4);

    // The second position holds the last reference, so its own block, the settings object and both
    // entries return together: four blocks, back to the baseline.
    trader->ClearPosition();
    EXPECT_EQ(trader->GetPositions(), nullptr);
    EXPECT_EQ(FreeBlocks(pool), baseline);
}

TEST_F(Book, ClearPositionReleasesSharedStopSettingsOncePerPosition) {
    const uint32_t baseline = FreeBlocks(pool);
    CZqxStopSettings* shared = MakeStopSettings(*trader, 2);
    CZqxStopSettings* own = MakeStopSettings(*trader, 1);
    // The four positions cover the cases a clear can meet: two sharing one object, one with its
    // own, and one with no settings. Four positions and two sets of three blocks make the 10 held.
    // Freeing the shared object at the first position, or not at all, would miss the baseline.
    CZqxPositionEx a = MakePosition("SHFE", "cu2405", '0', 1);
    a.StopSettings = shared;
    CZqxPositionEx b = MakePosition("SHFE", "cu2405", '0', 2);
    b.StopSettings = shared;
    CZqxPositionEx c = MakePosition("DCE", "m2405");
    c.StopSettings = own;
    CZqxPositionEx d = MakePosition("DCE", "y2405");  // none
    for (CZqxPositionEx* p : {&a, &b, &c, &d})
        ASSERT_NE(trader->AddPosition(p), nullptr);
    EXPECT_EQ(FreeBlocks(pool), baseline - 10);

    trader->ClearPosition();
    EXPECT_EQ(trader->GetPositions(), nullptr);
    EXPECT_EQ(trader->GetPositionList(nullptr, 0), 0u);
    EXPECT_EQ(FreeBlocks(pool), baseline);
    trader->ClearPosition();  // an empty chain stays empty
    EXPECT_EQ(FreeBlocks(pool), baseline);
}

TEST_F(Book, ReleaseStopReference) {
    CZqxStopSettings* settings = MakeStopSettings(*trader, 2);
    const uint32_t held = FreeBlocks(pool);
    // False means other references remain and nothing was freed. True means this was the last one:
    // the entries have gone back to the pool, and the caller now has to free the object, as the
    // test does at its end. The object can still be read after the true result precisely because
    // it has not been freed yet.
    EXPECT_FALSE(trader->ReleaseStopReference(settings));
    EXPECT_EQ(settings->RefCount, 1);
    EXPECT_EQ(FreeBlocks(pool), held);
    EXPECT_TRUE(trader->ReleaseStopReference(settings));
    EXPECT_EQ(settings->RefCount, 0);
    EXPECT_EQ(settings->FirstEntry, nullptr);
    EXPECT_EQ(FreeBlocks(pool), held + 2);  // the entries; the object is the caller's
    // A null pointer is accepted by both functions, so callers need not check whether a position
    // has stop settings.
    EXPECT_FALSE(trader->ReleaseStopReference(nullptr));
    CRavuZaduve::AddStopReference(nullptr);
    trader->Free(settings);
}

// The three details are identical, and each still takes a block of its own: the add does not look
// for duplicates. Clearing must return all three.
TEST_F(Book, ClearPositionDetailReturnsEveryNode) {
    const uint32_t baseline = FreeBlocks(pool);
    for (int i = 0; i < 3; ++i) {
        CZqxPositionDetailEx d = MakeDetail("SHFE", "cu2405", '0', 1, "1");
        ASSERT_EQ(trader->AddPositionDetail(&d), 1);
    }
    EXPECT_EQ(FreeBlocks(pool), baseline - 3);
    trader->ClearPositionDetail();
    EXPECT_EQ(trader->GetPositionDetailList(nullptr, 0), 0u);
    EXPECT_EQ(FreeBlocks(pool), baseline);
}

// Page allocation fails while this lives.
struct NoNewSlabs {
    // With 0, the very next page allocation fails; -1 in the destructor turns the failure off
    // again. Doing this in a destructor matters because a failed ASSERT leaves the test early, and
    // the setting would otherwise spoil the tests that run later.
    NoNewSlabs() { ZqxTestFailPageAllocAfter(0); }
    ~NoNewSlabs() { ZqxTestFailPageAllocAfter(-1); }
};

TEST(BookPool, ExhaustedPoolAddsNothing) {
    // One lane of two blocks, and no further slab can be committed.
    EBufferPool* tiny = ZqxCreatePool(kZqxDefaultBlockSize, 2, kZqxDefaultAlignment, 1);
    ASSERT_NE(tiny, nullptr);
    {
        NoNewSlabs noSlabs;
        BookTrader trader(tiny);
        CZqxPositionEx p = MakePosition("SHFE", "cu2405");
        // One position and one bank use up both blocks, so the three adds that follow meet an
        // empty pool.
        ASSERT_NE(trader.AddPosition(&p), nullptr);
        CZqxBankEx bank = MakeBank("B1", "1");
        ASSERT_EQ(trader.AddBank(&bank), 1);

        CZqxPositionEx q = MakePosition("SHFE", "al2405");
        // Each add reports the failure in its own way, null or 0, and must not change its chain.
        // The counts 1, 0 and 1 below show that no half-made entry was linked in.
        EXPECT_EQ(trader.AddPosition(&q), nullptr);
        CZqxPositionDetailEx d = MakeDetail("SHFE", "cu2405", '0', 1, "1");
        EXPECT_EQ(trader.AddPositionDetail(&d), 0);
        CZqxBankEx other = MakeBank("B2", "2");
        EXPECT_EQ(trader.AddBank(&other), 0);
        EXPECT_EQ(trader.GetPositionList(nullptr, 0), 1u);
        EXPECT_EQ(trader.GetPositionDetailList(nullptr, 0), 0u);
        EXPECT_EQ(trader.GetBankList(nullptr, 0), 1u);

        // A block given back is usable again.
        trader.ClearPosition();
        EXPECT_EQ(trader.AddPositionDetail(&d), 1);
        trader.ClearPositionDetail();
        // The bank still holds a block at this point, and Close must give it back for both blocks
        // to be free. The trader goes out of scope before the pool is destroyed below.
        trader.Close();
        EXPECT_EQ(FreeBlocks(tiny), 2u);
    }
    ZqxDestroyPool(tiny);
}

// ---- Banks, exchange accounts, summary

TEST_F(Book, SetBankAccountChangesTheFirstMatchingBank) {
    CZqxBankEx a = MakeBank("ICBC", "111");
    // "ICBC" ends at offset 4, so these bytes lie behind the terminator. The look-up must still
    // match, and the byte read back later shows that the add copied the whole field and not just
    // the text.
    std::memset(a.BankID + 5, 'r', 20);  // bytes after the key are carried, not compared
    CZqxBankEx b = MakeBank("ICBC", "222");
    CZqxBankEx c = MakeBank("BOC", "333");
    for (CZqxBankEx* bank : {&a, &b, &c})
        ASSERT_EQ(trader->AddBank(bank), 1);

    CZqxBank change;
    std::memset(&change, 0, sizeof(change));
    Set(change.BankID, "ICBC");
    Set(change.BankAccount, "999");
    // Two banks share the ID, and only the first may change; the second keeps 222.
    trader->SetBankAccount(&change);
    Set(change.BankID, "CCB");
    Set(change.BankAccount, "000");
    trader->SetBankAccount(&change);  // no such bank

    CZqxBank out[3];
    ASSERT_EQ(trader->GetBankList(out, 3), 3u);
    EXPECT_STREQ(out[0].BankAccount, "999");
    EXPECT_EQ(out[0].BankID[5], 'r');
    EXPECT_STREQ(out[1].BankAccount, "222");
    EXPECT_STREQ(out[2].BankAccount, "333");
}

TEST_F(Book, GetExchangeAccountAndSummary) {
    CZqxExchangeAccount* accounts = trader->ExchangeAccounts();
    // Slots 1 and 2 stay empty, so the search has to pass over unused slots instead of stopping at
    // the first one. SZSE stands in slots 3 and 4, and the lower slot wins.
    Set(accounts[0].ExchangeID, "SHSE");
    Set(accounts[0].ShareholderID, "A001");
    Set(accounts[3].ExchangeID, "SZSE");
    Set(accounts[3].ShareholderID, "0001");
    Set(accounts[4].ExchangeID, "SZSE");
    Set(accounts[4].ShareholderID, "0002");

    CZqxExchangeAccount out;
    ASSERT_EQ(trader->GetExchangeAccount("SZSE", &out), 1);
    EXPECT_STREQ(out.ShareholderID, "0001");
    // The exchange must match as a whole: "SZ" is a mere beginning of a stored ID, and "SHSEX" is
    // longer than one. A null exchange does not act as a wildcard here, unlike in GetContract.
    EXPECT_EQ(trader->GetExchangeAccount("SZ", &out), 0);
    EXPECT_EQ(trader->GetExchangeAccount("SHSEX", &out), 0);
    EXPECT_EQ(trader->GetExchangeAccount(nullptr, &out), 0);

    trader->Summary().Balance = 1000.5;
    trader->Summary().FrozenCash = 20;
    CZqxAccountSummary summary;
    trader->GetAccountSummary(&summary);
    EXPECT_EQ(summary.Balance, 1000.5);
    EXPECT_EQ(summary.FrozenCash, 20);
}

// ---- Several threads on one book

TEST_F(Book, ThreadedWritersAndReadersUnderTheQueryLock) {
    // Two writers of each kind add this many records, so 300 is the final size of both lists and
    // the upper limit for what a thread may see on the way.
    constexpr int kPerThread = 150;
    // The thread number is part of the code, so the two writers never add the same key. No lock is
    // taken here: adding, sorting and copying must each lock on their own, while the other writer
    // does the same and the reader walks the chain.
    auto positionWriter = [this](int thread) {
        for (int i = 0; i < kPerThread; ++i) {
            const std::string code = "p" + std::to_string(thread) + "_" + std::to_string(i);
            CZqxPositionEx p = MakePosition(thread % 2 ? "SHFE" : "DCE", code.c_str());
            ASSERT_NE(trader->AddPosition(&p), nullptr);
            if (i % 10 == 0) {
                EXPECT_EQ(trader->SortPositions(), 1);
            }
            if (i % 25 == 0) {
                // The room of 1000 is above the possible 300, so the copy really takes place
                // instead of ending with the count. The check is only an upper limit, because the
                // other writer's progress is unknown.
                std::vector<CZqxPosition> out(1000);
                EXPECT_LE(trader->GetPositionList(out.data(), 1000), 2u * kPerThread);
            }
        }
    };
    // Each order is added and then changed through its ID, while the other writer's sorts move
    // records around in between. ModifyOrder must find the order again wherever it now stands, and
    // must not append a second one.
    auto orderWriter = [this](int thread) {
        for (int i = 0; i < kPerThread; ++i) {
            const std::string id = "o" + std::to_string(thread) + "_" + std::to_string(i);
            CZqxOrder o = MakeOrder(id.c_str(), i % 3);
            ASSERT_TRUE(trader->AddOrder(&o));
            o.OrderStatus = '3';
            ASSERT_TRUE(trader->ModifyOrder(&o));
            if (i % 10 == 0) {
                EXPECT_EQ(trader->SortOrders(), 1);
            }
            if (i % 25 == 0) {
                std::vector<CZqxOrder> out(1000);
                EXPECT_LE(trader->GetOrderList(out.data(), 1000), 2u * kPerThread);
            }
        }
    };
    auto chainReader = [this]() {
        for (int i = 0; i < 200; ++i) {
            // The reader follows raw node pointers, so unlike the writers it must take the query
            // lock itself and keep it until the end of the walk. A sort in between could otherwise
            // send it around in the chain.
            CAutoLock lock(trader->GetQueryLock());
            unsigned n = 0;
            for (CZqxPositionEx* p = trader->GetPositions(); p != nullptr; p = p->Next)
                ++n;
            EXPECT_LE(n, 2u * kPerThread);
        }
    };
    std::vector<std::thread> threads;
    threads.emplace_back(positionWriter, 0);
    threads.emplace_back(positionWriter, 1);
    threads.emplace_back(orderWriter, 0);
    threads.emplace_back(orderWriter, 1);
    threads.emplace_back(chainReader);
    // The lambdas use the trader and the test object, so the threads must be finished before the
    // checks below and before the fixture is torn down.
    for (std::thread& t : threads)
        t.join();

    EXPECT_EQ(trader->SortPositions(), 1);
    const std::vector<std::string> keys = PositionKeys();
    ASSERT_EQ(keys.size(), 2u * kPerThread);
    // The joined text sorts like the separate fields here because '/' is smaller than the digits:
    // "p0_1/" comes before "p0_10/", just as the shorter code precedes the longer. With other
    // characters in the codes the two orders could differ.
    EXPECT_TRUE(std::is_sorted(keys.begin(), keys.end()));  // plain ASCII keys, one direction

    std::vector<CZqxOrder> orders(2 * kPerThread);
    // Exactly 300 orders means that no add was lost and no ModifyOrder appended a duplicate. The
    // status check that follows shows that no change was lost either.
    ASSERT_EQ(trader->GetOrderList(orders.data(), 2 * kPerThread), 2u * kPerThread);
    for (const CZqxOrder& o : orders)
        EXPECT_EQ(o.OrderStatus, '3');
}

}  // namespace

namespace {

// The book's look-ups keep state per trader beside the object: neither a second trader nor a
// new one built where an old one was may see the other's.
TEST(BookState, LookupsBelongToTheirOwnTrader) {
    EBufferPool* pool = ZqxCreatePool();
    ASSERT_NE(pool, nullptr);
    CZqxOrder out;
    {
        // Both traders live on the same pool, each with one order the other does not have.
        BookTrader a(pool), b(pool);
        CZqxOrder seven = MakeOrder("7"), eight = MakeOrder("8");
        ASSERT_TRUE(a.AddOrder(&seven));
        ASSERT_TRUE(b.AddOrder(&eight));
        // The second round repeats the questions after both traders have answered, so a remembered
        // result that leaked from one to the other would show up then.
        for (int round = 0; round < 2; ++round) {
            EXPECT_EQ(a.GetOrderByOrderID("7", &out), 1);
            EXPECT_EQ(b.GetOrderByOrderID("7", &out), 0);
            EXPECT_EQ(b.GetOrderByOrderID("8", &out), 1);
            EXPECT_EQ(a.GetOrderByOrderID("8", &out), 0);
        }
    }
    // Raw, correctly aligned memory lets the test build two traders one after the other at the
    // same address, which ordinary variables would not guarantee.
    alignas(BookTrader) unsigned char storage[sizeof(BookTrader)];
    BookTrader* first = new (storage) BookTrader(pool);
    CZqxOrder seven = MakeOrder("7");
    ASSERT_TRUE(first->AddOrder(&seven));
    ASSERT_EQ(first->GetOrderByOrderID("7", &out), 1);
    // An object made with placement new has to be destroyed by hand. Its destructor must also drop
    // what is remembered under this address before the next trader moves in.
    first->~BookTrader();
    BookTrader* second = new (storage) BookTrader(pool);
    CZqxOrder nine = MakeOrder("9");
    ASSERT_TRUE(second->AddOrder(&nine));
    // A look-up state still tied to the address would find the old trader's "7" here, or miss the
    // "9" that is really in the list.
    EXPECT_EQ(second->GetOrderByOrderID("7", &out), 0);
    EXPECT_EQ(second->GetOrderByOrderID("9", &out), 1);
    // Called by hand again, and before the pool goes, since the trader was built on it.
    second->~BookTrader();
    ZqxDestroyPool(pool);
}

}  // namespace
