// The book the library computes by itself from order and trade notices, against the
// simulator's own accounting of the same session: a seeded random session of a few hundred
// orders (opens, closes and closes today, limit orders that rest and fill over steps, market
// orders, cancels) on every board, through the sample adapter and a real task thread over
// loopback. After every action the two books must agree: position volumes by date part,
// frozen volumes, prices and margins, the details' lots, margins and close profits, the orders'
// traded volumes and average prices, the trades, and the account's commission, margin, frozen
// cash and close profits.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <filesystem>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "differential_harness.h"
#include "sample_folder.h"
#include "sample_list.h"
#include "sim_login.h"

namespace {

namespace fs = std::filesystem;
using zqxsim::SimAccountSnapshot;
using zqxsim::SimContractSpec;
using zqxsim::SimOrder;
using zqxsim::SimPositionRecord;

constexpr uint32_t kSyncMs = 10000;
constexpr int kOrders = 300;

zqxsim::SimMarketConfig MarketFor(uint64_t seed) {
    zqxsim::SimMarketConfig config = zqxsim::SimDefaultMarketConfig();
    config.seed = seed;
    zqxsim::SimMarketAccount account =
        zqxsim::SimDefaultAccount(DiffSession::kAccount, DiffSession::kPassword);
    account.preBalance = 50000000;  // room for index futures at 140 000 a lot
    // Yesterday's lots, so that closes meet old and new lots on every board.
    account.yesterday = {
        {"SHFE", "rb2505", '0', '1', 6, 3480, 0},    {"SHFE", "rb2505", '1', '1', 4, 3530, 0},
        {"SHFE", "rb2505", '0', '3', 3, 3490, 0},    {"CFFEX", "IF2503", '0', '1', 3, 3880.4, 0},
        {"CFFEX", "IF2503", '1', '1', 2, 3925.2, 0}, {"CZCE", "SR505", '0', '1', 5, 5790, 0},
        {"CZCE", "SR505", '1', '1', 5, 5815, 0},     {"SHSE-A", "600000", '0', '1', 3000, 9.85, 0},
    };
    config.accounts.push_back(account);
    return config;
}

bool Near(double a, double b) {
    return std::fabs(a - b) <= 1e-5 + 1e-9 * std::max(std::fabs(a), std::fabs(b));
}

std::string Num(double v) {
    char text[48];
    std::snprintf(text, sizeof(text), "%.6f", v);
    return text;
}

// The library's book, read in one go under its lock.
struct LibBook {
    struct Position {
        CZqxPosition p;
        int32_t todayLots;  // CalcTodayOpen of a whole (PositionDate 0) record
    };
    std::vector<Position> positions;
    std::vector<CZqxPositionDetail> details;
    std::vector<CZqxOrder> orders;
    std::vector<CZqxTrade> trades;
    CZqxAccountSummary summary;
};

LibBook ReadBook(SampleAdapter& t) {
    LibBook b;
    CAutoLock lock(t.GetQueryLock());
    for (CZqxPositionEx* p = t.GetPositions(); p != nullptr; p = p->Next) {
        int32_t lots = 0;
        double average = 0;
        if (p->PositionDate == 0)
            t.CalcTodayOpen(p->ExchangeID, p->InstrumentID, p->Direction, p->HedgeFlag, 0, p, &lots,
                            &average);
        b.positions.push_back({*p, lots});
    }
    b.details = SampleList<CZqxPositionDetail>(
        [&](CZqxPositionDetail* o, unsigned n) { return t.GetPositionDetailList(o, n); });
    b.orders =
        SampleList<CZqxOrder>([&](CZqxOrder* o, unsigned n) { return t.GetOrderList(o, n); });
    b.trades =
        SampleList<CZqxTrade>([&](CZqxTrade* o, unsigned n) { return t.GetTradeList(o, n); });
    t.GetAccountSummary(&b.summary);
    return b;
}

const CZqxOrder* FindOrder(const LibBook& b, const std::string& id) {
    for (const CZqxOrder& o : b.orders)
        if (id == o.OrderID) return &o;
    return nullptr;
}

// The library has seen every notice of the simulator's state when every order stands where
// the simulator has it and every trade is in.
bool InSync(const LibBook& b, const SimAccountSnapshot& s) {
    if (b.trades.size() != s.trades.size() || b.orders.size() != s.orders.size()) return false;
    for (const SimOrder& o : s.orders) {
        const CZqxOrder* mine = FindOrder(b, o.orderId);
        if (mine == nullptr || mine->OrderStatus != o.status ||
            mine->VolumeTraded != o.volumeTraded)
            return false;
    }
    return true;
}

const SimContractSpec& Spec(const zqxsim::SimMarketConfig& config, const std::string& exchange,
                            const std::string& instrument) {
    for (const SimContractSpec& c : config.contracts)
        if (c.exchange == exchange && c.instrument == instrument) return c;
    return config.contracts.front();
}

class Comparison {
public:
    void Money(const std::string& what, double mine, double theirs) {
        if (!Near(mine, theirs))
            faults.push_back(what + ": library " + Num(mine) + ", simulator " + Num(theirs));
    }
    void Count(const std::string& what, int64_t mine, int64_t theirs) {
        if (mine != theirs)
            faults.push_back(what + ": library " + std::to_string(mine) + ", simulator " +
                             std::to_string(theirs));
    }
    void Fault(const std::string& text) { faults.push_back(text); }
    std::string Text() const {
        std::string s;
        for (const std::string& f : faults)
            s += "  " + f + "\n";
        return s;
    }
    bool Empty() const { return faults.empty(); }

private:
    std::vector<std::string> faults;
};

std::string Key(const std::string& e, const std::string& i, char d, char h, int date) {
    return e + " " + i + " dir " + d + " hedge " + h + " date " + std::to_string(date);
}

char Opposite(char direction) {
    return direction == '0' ? '1' : '0';
}

// Two known gaps in the frozen volumes, both the library's rules for when and how it
// recomputes them, replayed here from the order notices it was sent:
//  - shares bought today count as frozen only from the next notice of a close order of the
//    stock (an opening order's notice recomputes nothing), and then only those of orders
//    partly or fully traded: a buy cancelled after a partial fill drops out;
//  - the full recomputation after an order query takes a close-today order literally, so
//    outside SHFE it freezes nothing until the next close-order notice of that side.
// Expected() is the simulator's figure with exactly these two differences applied.
class FrozenModel {
public:
    void Notice(const std::string& line) {
        const std::vector<std::string> f = zqxsim::SplitFields(line);
        if (f.size() < 14 || f[6].size() != 1 || f[7].size() != 1 || f[8].size() != 1 ||
            f[13].size() != 1)
            return;
        Order& o = orders[f[3]];
        o.exchange = f[4];
        o.instrument = f[5];
        o.direction = f[6][0];
        o.offset = f[7][0];
        o.hedge = f[8][0];
        o.traded = std::atoi(f[12].c_str());
        o.status = f[13][0];
        if (o.offset == '0') return;
        const char side = Opposite(o.direction);
        Basis& b = keys[Key(o.exchange, o.instrument, o.hedge, side)];
        b.literal = false;
        b.bought = Bought(o.exchange, o.instrument, o.hedge, side);
    }
    // The order query's recomputation over the book the query brought.
    void FullRecompute(const std::vector<SimOrder>& book) {
        orders.clear();
        for (const SimOrder& s : book)
            orders[s.orderId] = {s.exchange, s.instrument, s.direction,   s.offset,
                                 s.hedge,    s.status,     s.volumeTraded};
        for (auto& k : keys)
            k.second.literal = true;
        for (const auto& o : orders) {
            for (char side : {'0', '1'}) {
                Basis& b = keys[Key(o.second.exchange, o.second.instrument, o.second.hedge, side)];
                b.literal = true;
                b.bought = Bought(o.second.exchange, o.second.instrument, o.second.hedge, side);
            }
        }
    }
    int32_t Expected(const SimPositionRecord& r, const SimAccountSnapshot& s) const {
        int32_t frozen = r.frozenVolume;
        auto it = keys.find(Key(r.exchange, r.instrument, r.hedge, r.direction));
        const Basis b = it == keys.end() ? Basis() : it->second;
        if (zqxsim::SimIsStockExchange(r.exchange) && r.direction == '0')
            frozen += b.bought - r.todayVolume;
        if (b.literal && r.exchange != "SHFE") {
            for (const SimOrder& o : s.orders)
                if (o.Working() && o.offset == '2' && o.exchange == r.exchange &&
                    o.instrument == r.instrument && o.hedge == r.hedge &&
                    o.direction == Opposite(r.direction))
                    frozen -= o.Rest();
        }
        return frozen;
    }

private:
    struct Order {
        std::string exchange, instrument;
        char direction, offset, hedge, status;
        int32_t traded;
    };
    struct Basis {
        bool literal = true;  // the login's order query recomputed in full
        int32_t bought = 0;
    };
    static std::string Key(const std::string& e, const std::string& i, char hedge, char side) {
        return e + "|" + i + "|" + hedge + "|" + side;
    }
    // Today's purchases that a recomputation counts for a position of this side.
    int32_t Bought(const std::string& e, const std::string& i, char hedge, char side) const {
        if (!zqxsim::SimIsStockExchange(e)) return 0;
        int32_t lots = 0;
        for (const auto& o : orders) {
            const Order& q = o.second;
            if (q.exchange == e && q.instrument == i && q.hedge == hedge && q.direction == side &&
                q.offset == '0' && (q.status == '2' || q.status == '3'))
                lots += q.traded;
        }
        return lots;
    }

    std::map<std::string, Order> orders;
    std::map<std::string, Basis> keys;
};

void ComparePositions(const LibBook& b, const SimAccountSnapshot& s, const FrozenModel& frozen,
                      Comparison& c) {
    std::vector<bool> matched(b.positions.size(), false);
    for (const SimPositionRecord& r : s.positions) {
        const std::string key = Key(r.exchange, r.instrument, r.direction, r.hedge, r.positionDate);
        size_t at = 0;
        while (at < b.positions.size()) {
            const CZqxPosition& p = b.positions[at].p;
            if (!matched[at] && r.exchange == p.ExchangeID && r.instrument == p.InstrumentID &&
                r.direction == p.Direction && r.hedge == p.HedgeFlag &&
                r.positionDate == p.PositionDate)
                break;
            ++at;
        }
        if (at == b.positions.size()) {
            c.Fault("position " + key + ": missing in the library (" + std::to_string(r.volume) +
                    " lots)");
            continue;
        }
        matched[at] = true;
        const CZqxPosition& p = b.positions[at].p;
        c.Count(key + " Volume", p.Volume, r.volume);
        c.Count(key + " FrozenVolume (known gaps applied)", p.FrozenVolume, frozen.Expected(r, s));
        c.Money(key + " Margin", p.Margin, r.margin);
        c.Money(key + " OpenPrice", p.OpenPrice, r.openPrice);
        c.Money(key + " PositionPrice", p.PositionPrice, r.positionPrice);
        // The date parts of a whole record: lots still held from today's opens.
        if (r.positionDate == 0)
            c.Count(key + " today's lots", b.positions[at].todayLots, r.todayVolume);
    }
    for (size_t i = 0; i < b.positions.size(); ++i) {
        if (matched[i]) continue;
        const CZqxPosition& p = b.positions[i].p;
        c.Fault("position " +
                Key(p.ExchangeID, p.InstrumentID, p.Direction, p.HedgeFlag, p.PositionDate) +
                ": only in the library (" + std::to_string(p.Volume) + " lots)");
    }
}

void CompareDetails(const LibBook& b, const SimAccountSnapshot& s, Comparison& c) {
    c.Count("details", static_cast<int64_t>(b.details.size()), static_cast<int64_t>(s.lots.size()));
    for (const zqxsim::SimLot& lot : s.lots) {
        const CZqxPositionDetail* d = nullptr;
        for (const CZqxPositionDetail& x : b.details)
            if (lot.tradeId == x.TradeID) d = &x;
        const std::string key = "detail " + lot.tradeId + " (" + lot.instrument + ")";
        if (d == nullptr) {
            c.Fault(key + ": missing in the library");
            continue;
        }
        c.Count(key + " Volume", d->Volume, lot.volume);
        c.Count(key + " OpenDate", d->OpenDate, lot.openDate);
        c.Money(key + " OpenPrice", d->OpenPrice, lot.openPrice);
        c.Money(key + " Margin", d->Margin, lot.margin);
        c.Money(key + " CloseProfitByDate", d->CloseProfitByDate, lot.closeProfitByDate);
        c.Money(key + " CloseProfitByTrade", d->CloseProfitByTrade, lot.closeProfitByTrade);
    }
}

void CompareOrdersAndTrades(const LibBook& b, const SimAccountSnapshot& s, Comparison& c) {
    for (const SimOrder& o : s.orders) {
        const CZqxOrder* mine = FindOrder(b, o.orderId);
        if (mine == nullptr) continue;  // InSync has checked presence and volumes
        c.Money("order " + o.orderId + " TradePrice", mine->TradePrice, o.TradePrice());
    }
    for (const zqxsim::SimTrade& t : s.trades) {
        const CZqxTrade* mine = nullptr;
        for (const CZqxTrade& x : b.trades)
            if (t.tradeId == x.TradeID) mine = &x;
        const std::string key = "trade " + t.tradeId;
        if (mine == nullptr) {
            c.Fault(key + ": missing in the library");
            continue;
        }
        c.Count(key + " OffsetFlag", mine->OffsetFlag, t.offset);
        c.Count(key + " Volume", mine->Volume, t.volume);
        c.Money(key + " Price", mine->Price, t.price);
    }
}

void CompareFunds(const LibBook& b, const SimAccountSnapshot& s,
                  const zqxsim::SimMarketConfig& config, Comparison& c) {
    // Known gap: a working close-today order outside SHFE freezes the close-today commission
    // in the library (the pair is chosen by the order's own offset flag) but the close
    // commission in the simulator (which books its trades as plain closes, and charges them
    // so). Modelled here order by order, so every other part of the frozen cash still counts.
    double closeTodayGap = 0;
    for (const SimOrder& o : s.orders) {
        if (!o.Working() || o.offset != '2' || o.exchange == "SHFE") continue;
        const SimContractSpec& k = Spec(config, o.exchange, o.instrument);
        closeTodayGap += (zqxsim::SimCommissionPerLot(k, '2', o.limitPrice) -
                          zqxsim::SimCommissionPerLot(k, '1', o.limitPrice)) *
                         o.Rest();
    }
    const CZqxAccountSummary& a = b.summary;
    c.Money("Commission", a.Commission, s.funds.commission);
    c.Money("Margin", a.Margin, s.funds.margin);
    c.Money("FrozenCash", a.FrozenCash, s.funds.frozenCash + closeTodayGap);
    c.Money("CloseProfitByDate", a.CloseProfitByDate, s.funds.closeProfitByDate);
    c.Money("CloseProfitByTrade", a.CloseProfitByTrade, s.funds.closeProfitByTrade);
}

std::string Compare(const LibBook& b, const SimAccountSnapshot& s,
                    const zqxsim::SimMarketConfig& config, const FrozenModel& frozen) {
    Comparison c;
    ComparePositions(b, s, frozen, c);
    CompareDetails(b, s, c);
    CompareOrdersAndTrades(b, s, c);
    CompareFunds(b, s, config, c);
    return c.Text();
}

// A trader logged in to its own simulator, and the comparison after every action.
class Differential : public ::testing::Test {
protected:
    void TearDown() override {
        session.reset();
        std::error_code ec;
        if (!folder.empty()) fs::remove_all(folder, ec);
    }

    void Begin(uint64_t sessionSeed) {
        seed = sessionSeed;
        folder = fs::path(::testing::TempDir()) / ("zqx-differential-" + std::to_string(seed));
        std::error_code ec;
        fs::remove_all(folder, ec);
        SampleMakeAccountFolder(folder, DiffSession::kAccount, ec);
        ASSERT_FALSE(ec) << folder;
        session.reset(new DiffSession(MarketFor(seed)));
        ASSERT_TRUE(session->Start(folder.string())) << "seed " << seed;
        frozen.FullRecompute({});  // the login's order query found no orders
    }

    void Note(const std::string& text) {
        recent.push_back(text);
        if (recent.size() > 12) recent.pop_front();
    }
    std::string History() const {
        std::string s = "seed " + std::to_string(seed) + ", last actions:\n";
        for (const std::string& r : recent)
            s += "  " + r + "\n";
        return s;
    }

    // The OrderID, or empty when refused (a missing answer fails the test).
    std::string Insert(const std::string& exchange, const std::string& instrument, char direction,
                       char offset, char hedge, int32_t lots, double price) {
        char text[160];
        std::snprintf(text, sizeof(text), "insert %s %s dir %c off %c hedge %c %d lots at %s",
                      exchange.c_str(), instrument.c_str(), direction, offset, hedge, lots,
                      price > 0 ? Num(price).c_str() : "market");
        Note(text);
        std::string id;
        EXPECT_TRUE(
            session->Insert(exchange, instrument, direction, offset, hedge, lots, price, &id))
            << "no answer to the insert\n"
            << History();
        Note(id.empty() ? "  refused" : "  " + id);
        return id;
    }
    void Cancel(const std::string& orderID) {
        Note("cancel " + orderID);
        EXPECT_TRUE(session->Cancel(orderID)) << "no answer to the cancel\n" << History();
    }
    void Reload() {
        Note("reload");
        EXPECT_TRUE(session->Reload()) << "the queries did not answer\n" << History();
        reloaded = true;
    }
    void Step() {
        Note("step");
        session->Step();
    }

    // Waits until the library has every notice of the simulator's state, then compares.
    void Settle() {
        const SimAccountSnapshot after = session->Snapshot();
        for (const std::string& line : session->TakeOrderNotices())
            frozen.Notice(line);
        const bool queried = reloaded;
        if (queried) frozen.FullRecompute(after.orders);
        reloaded = false;
        LibBook book;
        const bool synced = session->Host().WaitUntil(
            [&] {
                book = ReadBook(session->Trader());
                return InSync(book, after);
            },
            kSyncMs);
        ASSERT_TRUE(synced) << "the library did not catch up with the notices\n" << History();
        std::string faults = Compare(book, after, session->Config(), frozen);
        // Balance, pre-balance and available money are the account query's, not computed.
        if (queried) {
            Comparison c;
            c.Money("Balance", book.summary.Balance, after.funds.balance);
            c.Money("PreBalance", book.summary.PreBalance, after.funds.preBalance);
            c.Money("available", book.summary.Slot3, after.funds.available);
            faults += c.Text();
        }
        ASSERT_TRUE(faults.empty()) << "the books differ:\n" << faults << History();
    }

    double Price(const SimContractSpec& k) const {
        return session->Market().Price(k.exchange, k.instrument);
    }
    const SimContractSpec& Contract(const std::string& exchange) const {
        for (const SimContractSpec& c : session->Config().contracts)
            if (c.exchange == exchange) return c;
        return session->Config().contracts.front();
    }

    uint64_t seed = 0;
    fs::path folder;
    std::unique_ptr<DiffSession> session;
    FrozenModel frozen;
    std::deque<std::string> recent;
    bool reloaded = false;
};

// The known gaps on purpose, each once, so that their modelling is itself checked: a resting
// close-today order outside SHFE across an order query, and a stock purchase cancelled after
// a partial fill.
TEST_F(Differential, KnownGapsAcrossAnOrderQueryAndAPartlyFilledPurchase) {
    ASSERT_NO_FATAL_FAILURE(Begin(7));
    const SimContractSpec& index = Contract("CFFEX");
    const SimContractSpec& stock = Contract("SHSE-A");

    // Far above the market: it rests and holds one of yesterday's long lots.
    const std::string resting = Insert(index.exchange, index.instrument, '1', '2', '1', 1,
                                       Price(index) + 50 * index.priceTick);
    ASSERT_FALSE(resting.empty()) << History();
    ASSERT_NO_FATAL_FAILURE(Settle());
    Reload();
    ASSERT_NO_FATAL_FAILURE(Settle());
    // The cancel's notice recomputes that side as a plain close again.
    Cancel(resting);
    ASSERT_NO_FATAL_FAILURE(Settle());

    // 600 shares at market: the step's 500 trade, the rest is cancelled.
    ASSERT_FALSE(Insert(stock.exchange, stock.instrument, '0', '0', '1', 600, 0).empty());
    ASSERT_NO_FATAL_FAILURE(Settle());
    const std::string sell = Insert(stock.exchange, stock.instrument, '1', '1', '1', 100,
                                    Price(stock) + 50 * stock.priceTick);
    ASSERT_FALSE(sell.empty()) << History();
    ASSERT_NO_FATAL_FAILURE(Settle());
    Step();
    ASSERT_NO_FATAL_FAILURE(Settle());
    SimAccountSnapshot s = session->Snapshot();
    ASSERT_EQ('4', s.orders[1].status);
    ASSERT_EQ(500, s.orders[1].volumeTraded);
}

// One seeded session: the same seed gives the same requests, prices and fills every run.
class DifferentialSession : public Differential, public ::testing::WithParamInterface<uint64_t> {};

TEST_P(DifferentialSession, LocalBookEqualsTheSimulatorsAccounting) {
    ASSERT_NO_FATAL_FAILURE(Begin(GetParam()));
    std::mt19937 random(static_cast<uint32_t>(seed));
    const std::vector<SimContractSpec>& contracts = session->Config().contracts;
    int inserted = 0, refused = 0, cancels = 0, steps = 0, reloads = 0;

    for (int action = 0; inserted + refused < kOrders; ++action) {
        const SimAccountSnapshot before = session->Snapshot();
        const int kind = static_cast<int>(random() % 100);
        if (kind < 55) {
            const SimContractSpec& k = contracts[random() % contracts.size()];
            const bool stock = zqxsim::SimIsStockExchange(k.exchange);
            const bool shfe = k.exchange == "SHFE";
            char direction = random() % 2 ? '1' : '0';
            char offset = '0';
            char hedge = shfe && random() % 4 == 0 ? '3' : '1';
            int32_t lots = 1 + static_cast<int32_t>(random() % 3);
            if (random() % 2 == 0) {
                // A close of a record the account holds (now and then more than it may close).
                std::vector<const SimPositionRecord*> held;
                for (const SimPositionRecord& r : before.positions)
                    if (r.exchange == k.exchange && r.instrument == k.instrument)
                        held.push_back(&r);
                offset = '1';
                if (!held.empty()) {
                    const SimPositionRecord& r = *held[random() % held.size()];
                    direction = Opposite(r.direction);
                    hedge = r.hedge;
                    if (shfe) offset = r.positionDate == 2 ? '2' : '1';
                    // Outside SHFE a close today is a plain close at the simulator.
                    if (!shfe && !stock && random() % 3 == 0) offset = '2';
                    int32_t closable = r.volume - r.frozenVolume;
                    if (stock) closable /= 100;
                    lots = 1 + static_cast<int32_t>(random() % std::max(1, std::min(3, closable)));
                    if (random() % 10 == 0) lots += std::max(0, closable);
                }
            } else if (stock) {
                direction = '0';  // short selling is refused; tried now and then anyway
                if (random() % 10 == 0) direction = '1';
            }
            if (stock) lots *= 100;
            double price = 0;  // market
            if (kind < 45) {
                // -3 .. +3 ticks across the current price: some cross at once, some rest.
                const int away = static_cast<int>(random() % 7) - 3;
                const double ticks =
                    std::round(Price(k) / k.priceTick) + (direction == '0' ? away : -away);
                price = std::max(1.0, ticks) * k.priceTick;
            }
            Note(std::to_string(action) + ":");
            (Insert(k.exchange, k.instrument, direction, offset, hedge, lots, price).empty()
                 ? refused
                 : inserted)++;
        } else if (kind < 70) {
            std::vector<const SimOrder*> working;
            for (const SimOrder& o : before.orders)
                if (o.Working()) working.push_back(&o);
            if (working.empty()) continue;
            Note(std::to_string(action) + ":");
            Cancel(working[random() % working.size()]->orderId);
            ++cancels;
        } else if (kind < 72) {
            // The whole book queried again mid-session: the adapter's reading of every answer,
            // and the library going on from a book it did not build itself.
            Note(std::to_string(action) + ":");
            Reload();
            ++reloads;
        } else {
            Note(std::to_string(action) + ":");
            Step();
            ++steps;
        }
        ASSERT_FALSE(HasFailure());
        ASSERT_NO_FATAL_FAILURE(Settle());
    }
    EXPECT_EQ(0, session->Trader().SkippedLines());
    EXPECT_EQ(0, session->Host().Problems());
    // The mix did what it is for: fills, refusals, cancels, steps and reloads all happened.
    EXPECT_GT(session->Snapshot().trades.size(), static_cast<size_t>(kOrders / 4)) << seed;
    EXPECT_GT(refused, 0) << seed;
    EXPECT_GT(cancels, 10) << seed;
    EXPECT_GT(steps, 50) << seed;
    EXPECT_GT(reloads, 2) << seed;
}

INSTANTIATE_TEST_SUITE_P(Seeds, DifferentialSession, ::testing::Values(1u, 20250102u),
                         [](const ::testing::TestParamInfo<uint64_t>& seedInfo) {
                             return "Seed" + std::to_string(seedInfo.param);
                         });

}  // namespace
