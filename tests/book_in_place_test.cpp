// Changes that callers make to the book in place, under queryLock, without telling it: writes
// through GetContract, GetPtr and the chain nodes, and the lists' own TListBuffer operations.
// Two traders are built alike and changed alike; one is also told (BookListsChanged), and from
// then on both must give the same figures, look-ups, callbacks and lists: the book's kept state
// may never need the hint.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "CRavuZaduve.h"
#include "ZqxHostPool.h"
#include "platform/zqx_testhooks.h"
#include "support/detail_chain.h"
#include "support/set_text.h"
#include "support/silent_adapter.h"

namespace {

// Fixed, so that the two traders' tradeDate does not come from the clock.
constexpr int32_t kToday = 20240517;

// Opens the adapter's lists, detail chain and hint to the cases. Three of the callbacks leave a
// letter in log, so the order and number of notifications count in the comparison, and all four
// overridden callbacks can run a pending change.
class InPlaceTrader : public SilentAdapter {
public:
    // options is a member, not a local, so the pointer given to SetOptions stays valid after the
    // constructor returns. It is zeroed first, so both traders start from the same settings.
    explicit InPlaceTrader(EBufferPool* pool)
        : SilentAdapter(ZQX_PLATFORM_HSF, "8001", ZQX_CAP_LOCAL_CALC, pool, nullptr) {
        tradeDate = kToday;
        std::memset(&options, 0, sizeof(options));
        SetOptions(&options);
    }
    // The letter goes in before During runs, so a callback set off by the change itself is logged
    // after the one it interrupts.
    void OnOrdersChanged() override {
        log += "O";
        During();
    }
    void OnTradesChanged() override {
        log += "T";
        During();
    }
    void OnAccountChanged() override {
        log += "A";
        During();
    }
    // An unknown key leaves *q as the caller had it. The change runs after the quote is filled in,
    // so it lands in the middle of whatever asked for the quote. No letter is logged: how often
    // each trader asks for quotes is not compared.
    void GetQuote(const char* exchange, const char* instrument, CZqxQuote* q) override {
        auto it = quotes.find(std::string(exchange) + "|" + instrument);
        if (it != quotes.end()) *q = it->second;
        During();
    }
    // A change made once from inside the next callback (then the hint, for the told trader).
    std::function<void(InPlaceTrader&)> during;
    // Set for the told trader only; it makes During give the hint before the callback returns.
    bool hintDuring = false;

    TListBuffer& Orders() { return orders; }
    TListBuffer& Trades() { return trades; }
    TListBuffer& Contracts() { return contracts; }
    // The index is not checked: it must lie between 0 and the list's count less one, so OrderAt's
    // -1 may not be passed on. The pointer leads to the record itself, so writing through it
    // changes the book.
    CZqxOrder* Order(int at) { return reinterpret_cast<CZqxOrder*>(orders.GetPtr()) + at; }
    CZqxTrade* Trade(int at) { return reinterpret_cast<CZqxTrade*>(trades.GetPtr()) + at; }
    CZqxPositionDetailEx* Details() { return positionDetails; }
    // A reference to the head pointer, unlike Details(), so that a case can relink the chain and
    // have the adapter start from another node.
    CZqxPositionDetailEx*& DetailHead() { return positionDetails; }
    int32_t Cancels() const { return cancelCount; }
    void Hint() { BookListsChanged(); }

    // What a look-up found, written into the log the two traders are compared by.
    void Find(const char* orderID) {
        // Read only after a successful look-up; a failed one logs "[-]" and returns first.
        CZqxOrder o;
        if (GetOrderByOrderID(orderID, &o) == 0) {
            log += "[-]";
            return;
        }
        // OrderStatus is a char and is appended as that character: order 3 with status '2' and 2
        // traded starts "[3:2:2:", followed by the price.
        log += "[" + std::string(o.OrderID) + ":" + o.OrderStatus + ":" +
               std::to_string(o.VolumeTraded) + ":" + std::to_string(o.TradePrice) + "]";
    }

    std::string log;
    std::map<std::string, CZqxQuote> quotes;

private:
    void During() {
        if (!during) return;
        // The function is copied and the member emptied before the call. A callback raised by the
        // change then finds nothing pending, so the change is made once and cannot recurse into
        // itself.
        const std::function<void(InPlaceTrader&)> change = during;
        during = nullptr;
        change(*this);
        if (hintDuring) BookListsChanged();
    }

public:
    CZqxOptions options;
};

// Zeroed before it is filled, so the rates not set here, such as the other by-volume ones, are 0
// and not stack contents.
CZqxTraderContract Contract(const char* exchange, const char* instrument, int multiple) {
    CZqxTraderContract c;
    std::memset(&c, 0, sizeof(c));
    Set(c.ExchangeID, exchange);
    Set(c.InstrumentID, instrument);
    c.VolumeMultiple = multiple;
    c.PriceTick = 1;
    // Every entry gets the same rates, so a case that writes only MarginRate[0] makes that entry
    // differ from the rest.
    for (CZqxMarginRate& m : c.MarginRate) {
        m.LongByMoney = 0.1;
        m.ShortByMoney = 0.12;
    }
    c.CommissionRate.OpenByMoney = 0.001;
    c.CommissionRate.CloseByMoney = 0.0005;
    c.CommissionRate.CloseTodayByMoney = 0.002;
    c.CommissionRate.OpenByVolume = 0.5;
    return c;
}

CZqxOrder Order(const char* id, const char* exchange, const char* instrument, char direction,
                char offset, char status, int total, int traded, double price) {
    CZqxOrder o;
    // Snapshot compares raw bytes, so fields left unset must hold the same value in both traders.
    std::memset(&o, 0, sizeof(o));
    Set(o.OrderID, id);
    Set(o.ExchangeID, exchange);
    Set(o.InstrumentID, instrument);
    Set(o.InsertTime, "09:30:00");
    o.Direction = direction;
    o.OffsetFlag = offset;
    o.HedgeFlag = '1';
    o.OrderStatus = status;
    o.PriceType = '0';
    o.VolumeTotal = total;
    o.VolumeTraded = traded;
    o.LimitPrice = price;
    // Only orders in status '4' get a system number: order 4 becomes "S4". Cases that turn another
    // order into a cancelled one write the same form by hand.
    if (status == '4') Set(o.OrderSysID, (std::string("S") + id).c_str());
    return o;
}

CZqxTrade Trade(const char* tradeID, const char* orderID, const char* exchange,
                const char* instrument, char direction, char offset, int volume, double price) {
    CZqxTrade t;
    std::memset(&t, 0, sizeof(t));
    Set(t.TradeID, tradeID);
    Set(t.OrderID, orderID);
    Set(t.ExchangeID, exchange);
    Set(t.InstrumentID, instrument);
    t.Direction = direction;
    t.OffsetFlag = offset;
    t.HedgeFlag = '1';
    t.Volume = volume;
    t.Price = price;
    return t;
}

// The contract is made from the trade, so the two always name the same instrument. trade is a
// copy, and its address is good only during the call.
void TradeNotice(InPlaceTrader& t, CZqxTrade trade, int multiple) {
    CZqxContract c;
    std::memset(&c, 0, sizeof(c));
    Set(c.ExchangeID, trade.ExchangeID);
    Set(c.InstrumentID, trade.InstrumentID);
    c.VolumeMultiple = multiple;
    c.PriceTick = 1;
    // The price in thousandths, less 5000: a trade at 3000 gives 2995000, one at 3605 gives
    // 3600000.
    c.PreSettlementPrice = static_cast<int32_t>(trade.Price * 1000) - 5000;
    t.TradeNotice(&c, &trade);
}

void Notice(InPlaceTrader& t, CZqxOrder o) {
    t.OrderChangeNotice(&o);
}

// The same small account in both traders: three contracts, working opening and closing orders,
// cancelled and filled ones with their trades, positions and details.
void Build(InPlaceTrader& t, char marginPriceType) {
    // Only the margin price type varies between test runs; the other three settings stay '2'. They
    // are set before any contract, order or trade goes in.
    CZqxTradeParams params{marginPriceType, '2', '2', '2'};
    t.SetTradeParams(&params);
    // All three contracts share one quote, though their order prices differ widely (about 3000,
    // 3600 and 68000). The key must have the form that GetQuote puts together,
    // exchange|instrument.
    for (const char* key : {"DCE|m2405", "CFFEX|IF2405", "SHFE|cu2405"}) {
        CZqxQuote q;
        std::memset(&q, 0, sizeof(q));
        q.PreSettlement = 2950000;
        q.AskPrice1 = 3001000;
        q.BidPrice1 = 2999000;
        t.quotes[key] = q;
    }
    CZqxTraderContract contracts[] = {Contract("DCE", "m2405", 10),
                                      Contract("CFFEX", "IF2405", 300),
                                      Contract("SHFE", "cu2405", 5)};
    for (CZqxTraderContract& c : contracts)
        t.AddContract(&c);
    t.SortContracts();
    // The order comes before its trades, and their volumes add up to its traded volume: 3 + 1 = 4.
    // Orders 2 and 8 below are closing orders on the same contract and side.
    Notice(t, Order("1", "DCE", "m2405", '0', '0', '3', 4, 4, 3000));
    TradeNotice(t, Trade("101", "1", "DCE", "m2405", '0', '0', 3, 3000), 10);
    TradeNotice(t, Trade("102", "1", "DCE", "m2405", '0', '0', 1, 3004), 10);
    // Several cases pick records by position (held[1] is given the number "S2", Trade(2) is used
    // for trade 103), so adding or moving notices here changes which records they touch.
    Notice(t, Order("2", "DCE", "m2405", '1', '1', '1', 3, 0, 3010));
    Notice(t, Order("3", "DCE", "m2405", '0', '0', '1', 5, 0, 2990));
    Notice(t, Order("4", "CFFEX", "IF2405", '1', '0', '4', 2, 0, 3600));
    Notice(t, Order("5", "CFFEX", "IF2405", '0', '0', '4', 1, 0, 3610));
    Notice(t, Order("6", "CFFEX", "IF2405", '0', '0', '3', 2, 2, 3605));
    TradeNotice(t, Trade("103", "6", "CFFEX", "IF2405", '0', '0', 2, 3605), 300);
    Notice(t, Order("7", "SHFE", "cu2405", '0', '0', '1', 1, 0, 68000));
    Notice(t, Order("8", "DCE", "m2405", '1', '1', '1', 1, 0, 3020));
    // The sums run once before any change, so whatever the book keeps from them is already in
    // place when a case writes behind its back.
    t.UpdateTradeAccount();
    t.CalcCancelTimes();
    // Callbacks from the building are dropped; log then holds only what follows.
    t.log.clear();
}

// Takes the records as raw memory, so a difference in any byte shows, even one far too small for
// the printed figures. T must be a plain struct without pointers or owning members.
template <typename T>
std::string Bytes(const T* items, unsigned count) {
    return std::string(reinterpret_cast<const char*>(items), sizeof(T) * count);
}

// Everything a host can see of the book.
std::string Snapshot(InPlaceTrader& t) {
    std::string s = t.log + "|" + std::to_string(t.Cancels()) + "|";
    CZqxAccountSummary summary;
    t.GetAccountSummary(&summary);
    s += Bytes(&summary, 1);
    // Each list is asked twice: with no buffer for the count, then with a buffer of that size. The
    // vector's records start out zeroed, and only as many as the second call reports are compared.
    std::vector<CZqxOrder> o(t.GetOrderList(nullptr, 0));
    s += Bytes(o.data(), t.GetOrderList(o.data(), static_cast<unsigned>(o.size())));
    std::vector<CZqxTrade> tr(t.GetTradeList(nullptr, 0));
    s += Bytes(tr.data(), t.GetTradeList(tr.data(), static_cast<unsigned>(tr.size())));
    std::vector<CZqxPosition> p(t.GetPositionList(nullptr, 0));
    s += Bytes(p.data(), t.GetPositionList(p.data(), static_cast<unsigned>(p.size())));
    std::vector<CZqxPositionDetail> d(t.GetPositionDetailList(nullptr, 0));
    s += Bytes(d.data(), t.GetPositionDetailList(d.data(), static_cast<unsigned>(d.size())));
    return s;
}

// A readable extract for the failure message, since a Snapshot mismatch gives no more than a byte
// offset.
std::string Figures(InPlaceTrader& t) {
    CZqxAccountSummary s;
    t.GetAccountSummary(&s);
    return "frozen cash " + std::to_string(s.FrozenCash) + ", commission " +
           std::to_string(s.Commission) + ", margin " + std::to_string(s.Margin) +
           ", close profit " + std::to_string(s.CloseProfitByTrade) + ", cancels " +
           std::to_string(t.Cancels()) + ", log " + t.log;
}

// The exchange is left null and the contract found by instrument alone. The result points into the
// contract list, so writes reach the book and subtracting the list's start gives the record's
// index.
CZqxTraderContract* ContractOf(InPlaceTrader& t, const char* instrument) {
    return t.GetContract(nullptr, instrument);
}

// The record at `at` of t's orders whose OrderID is id (the fixture's order).
int OrderAt(InPlaceTrader& t, const char* id) {
    for (int i = 0; i < t.Orders().GetNum(); ++i)
        if (std::strcmp(t.Order(i)->OrderID, id) == 0) return i;
    return -1;
}

// Where two snapshots part, or -1.
long Parting(const std::string& a, const std::string& b) {
    // The shorter length bounds the loop; if one string is the start of the other, they part at
    // its end: "abc" and "abcd" give 3.
    const size_t n = a.size() < b.size() ? a.size() : b.size();
    for (size_t i = 0; i < n; ++i)
        if (a[i] != b[i]) return static_cast<long>(i);
    return a.size() == b.size() ? -1 : static_cast<long>(n);
}

using Step = std::function<void(InPlaceTrader&)>;

// One entry of the table. Both steps run on both traders; only the hint between them differs.
struct Case {
    const char* name;
    Step change;                // what the caller writes, without telling
    Step then;                  // what follows: notices, sums, look-ups
    bool fromCallback = false;  // the change is made from inside the first callback of `then`
};

// Recalculates without any order or trade arriving, so a change has to be noticed by the sums
// themselves.
void Sums(InPlaceTrader& t) {
    t.UpdateTradeAccount();
    t.CalcCancelTimes();
    t.CalcPositionMargin();
    t.UpdateFrozen();
}

// A closing order's notice recomputes the frozen volumes of its contract and side.
void CloseNotice(InPlaceTrader& t) {
    // Order 9 is not in Build, so this adds a record. It has the direction and offset of orders 2
    // and 8, whose volumes are therefore in the recomputation.
    Notice(t, Order("9", "DCE", "m2405", '1', '1', '1', 1, 0, 3030));
}

// Each entry gets freshly built traders, so entries are independent and may be added or reordered
// freely.
const Case kCases[] = {
    {"rates written through GetContract",
     [](InPlaceTrader& t) {
         CZqxTraderContract* c = ContractOf(t, "m2405");
         c->MarginRate[0].LongByMoney = 0.2;
         c->CommissionRate.OpenByMoney = 0.003;
         c->CommissionRate.CloseByMoney = 0.004;
     },
     Sums},
    {"multiple written through GetContract",
     [](InPlaceTrader& t) { ContractOf(t, "cu2405")->VolumeMultiple = 10; }, Sums},
    {"contract entry replaced with the list's Modify",
     [](InPlaceTrader& t) {
         CZqxTraderContract c = *ContractOf(t, "IF2405");
         c.VolumeMultiple = 200;
         c.CommissionRate.OpenByVolume = 3;
         // Modify takes an index, found here by subtracting the list's start from the record's
         // address, counted in records.
         t.Contracts().Modify(
             static_cast<int32_t>(ContractOf(t, "IF2405") -
                                  reinterpret_cast<CZqxTraderContract*>(t.Contracts().GetPtr())),
             &c);
     },
     Sums},
    {"order rewritten with the list's Modify",
     [](InPlaceTrader& t) {
         CZqxOrder o = *t.Order(OrderAt(t, "3"));
         o.VolumeTotal = 8;
         o.LimitPrice = 2980;
         t.Orders().Modify(OrderAt(t, "3"), &o);
     },
     Sums},
    {"order price written through GetPtr",
     [](InPlaceTrader& t) { t.Order(OrderAt(t, "7"))->LimitPrice = 67000; }, Sums},
    {"cancel sent: status '6' written through GetPtr",
     [](InPlaceTrader& t) { t.Order(OrderAt(t, "2"))->OrderStatus = '6'; },
     [](InPlaceTrader& t) {
         // The notice comes first, so the frozen volumes are recomputed from the rewritten status
         // before the sums run.
         CloseNotice(t);
         Sums(t);
     }},
    {"closing order's volume written through GetPtr",
     [](InPlaceTrader& t) { t.Order(OrderAt(t, "8"))->VolumeTotal = 4; },
     [](InPlaceTrader& t) {
         CloseNotice(t);
         t.UpdateTradeAccount();
     }},
    {"cancelled order written through GetPtr",
     [](InPlaceTrader& t) {
         CZqxOrder* o = t.Order(OrderAt(t, "7"));
         // Status and system number are written together, as Order() does for a cancelled order,
         // and Sums then counts the cancels again.
         o->OrderStatus = '4';
         Set(o->OrderSysID, "S7");
     },
     Sums},
    {"orders cleared and added again, keeping the count",
     [](InPlaceTrader& t) {
         // Copied out before Clear, since the records are needed afterwards. The same number goes
         // back in, so comparing counts cannot reveal the change.
         std::vector<CZqxOrder> held(t.Orders().GetNum());
         std::memcpy(held.data(), t.Orders().GetPtr(), held.size() * sizeof(CZqxOrder));
         held[1].OrderStatus = '4';
         Set(held[1].OrderSysID, "S2");
         // One record is overwritten by another, so one order is gone and one key is held twice
         // while the count stays the same.
         held[4] = held[2];  // an order twice
         t.Orders().Clear();
         for (CZqxOrder& o : held)
             t.Orders().AddItem(&o, 1);
     },
     [](InPlaceTrader& t) {
         Sums(t);
         CloseNotice(t);
     }},
    {"order deleted and another added, keeping the count",
     [](InPlaceTrader& t) {
         // Copied before Delete, because the pointer leads into the list.
         CZqxOrder o = *t.Order(OrderAt(t, "3"));
         t.Orders().Delete(OrderAt(t, "3"), 1);
         Set(o.OrderID, "33");
         // With offset and direction turned round, the new order 33 joins the closing side that
         // CloseNotice recomputes, where order 3 was an opening order.
         o.OffsetFlag = '1';
         o.Direction = '1';
         t.Orders().AddItem(&o, 1);
     },
     [](InPlaceTrader& t) {
         CloseNotice(t);
         Sums(t);
         t.Find("3");
         t.Find("33");
     }},
    {"orders sorted by the adapter",
     [](InPlaceTrader& t) {
         t.Orders().sort([](const void* a, const void* b) {
             // The negated comparison sorts by OrderID from high to low. Contents and count stay
             // the same and only positions move, so a remembered position would now lead to
             // another order.
             return -std::strcmp(static_cast<const CZqxOrder*>(a)->OrderID,
                                 static_cast<const CZqxOrder*>(b)->OrderID);
         });
     },
     [](InPlaceTrader& t) {
         // This notice has to update order 3 at its new position, from 0 to 2 traded of 5.
         Notice(t, Order("3", "DCE", "m2405", '0', '0', '2', 5, 2, 2990));
         CloseNotice(t);
         Sums(t);
         t.Find("3");
     }},
    {"order key rewritten through GetPtr",
     [](InPlaceTrader& t) { Set(t.Order(OrderAt(t, "3"))->OrderID, "30"); },
     [](InPlaceTrader& t) {
         // The new key is looked up before the old one: the first must be found though no notice
         // announced it, the second must not be answered from a remembered position.
         t.Find("30");
         t.Find("3");
         Notice(t, Order("30", "DCE", "m2405", '0', '0', '2', 5, 1, 2990));
         Sums(t);
     }},
    {"order contract rewritten through GetPtr",
     [](InPlaceTrader& t) { Set(t.Order(OrderAt(t, "8"))->InstrumentID, "m2409"); },
     [](InPlaceTrader& t) {
         CloseNotice(t);
         Sums(t);
     }},
    {"an earlier order rewritten to a key held later",
     [](InPlaceTrader& t) { Set(t.Order(OrderAt(t, "1"))->OrderID, "7"); },
     [](InPlaceTrader& t) {
         // Two records now carry the key 7: the filled m2405 order and the cu2405 one. The look-up
         // and the notice must settle on the same record in both traders.
         t.Find("7");
         Notice(t, Order("7", "SHFE", "cu2405", '0', '0', '2', 1, 0, 68000));
         Sums(t);
     }},
    {"trade key rewritten through GetPtr",
     [](InPlaceTrader& t) { Set(t.Trade(0)->TradeID, "199"); },
     [](InPlaceTrader& t) {
         // The same fields as trade 101 apart from the key, so what is tested is whether
         // ModifyTrade finds the record under its rewritten key.
         CZqxTrade again = Trade("199", "1", "DCE", "m2405", '0', '0', 3, 3000);
         t.ModifyTrade(&again);
         Sums(t);
     }},
    {"trade's order rewritten through GetPtr",
     [](InPlaceTrader& t) { Set(t.Trade(1)->OrderID, "6"); },
     [](InPlaceTrader& t) {
         // Trade 102, 1 at 3004, has moved from order 1 to order 6. Order 1 is left with 3 at
         // 3000, and order 6 now has 2 at 3605 plus that one, so both prices need working out
         // again.
         t.CalcOrderTradePrice("6");
         t.CalcOrderTradePrice("1");
         t.Find("6");
         t.Find("1");
     }},
    {"trade price and volume written through GetPtr",
     [](InPlaceTrader& t) {
         t.Trade(2)->Price = 3700;
         t.Trade(2)->Volume = 3;
     },
     Sums},
    {"trades cleared and added again, keeping the count",
     [](InPlaceTrader& t) {
         std::vector<CZqxTrade> held(t.Trades().GetNum());
         std::memcpy(held.data(), t.Trades().GetPtr(), held.size() * sizeof(CZqxTrade));
         // The opening trade becomes a closing one, and below the last trade is replaced by a
         // second copy of the one before it; the count stays at three.
         held[0].OffsetFlag = '1';
         held[2] = held[1];
         t.Trades().Clear();
         for (CZqxTrade& tr : held)
             t.Trades().AddItem(&tr, 1);
     },
     [](InPlaceTrader& t) {
         Sums(t);
         t.CalcOrderTradePrice("1");
     }},
    {"detail margin written on the chain", [](InPlaceTrader& t) { t.Details()->Margin = 100; },
     [](InPlaceTrader& t) {
         // A new opening trade on the contract arrives after the write, so the book has to go on
         // from the margin now on the chain.
         TradeNotice(t, Trade("104", "3", "DCE", "m2405", '0', '0', 1, 2990), 10);
         Sums(t);
     }},
    {"detail side and contract written on the chain",
     [](InPlaceTrader& t) {
         for (CZqxPositionDetailEx* d = t.Details(); d != nullptr; d = d->Next) {
             if (std::strcmp(d->InstrumentID, "IF2405") != 0) continue;
             d->Direction = '1';
             // Exchange and instrument are rewritten together, so the detail names a contract that
             // exists. The node keeps its place on the chain but now belongs to another position.
             Set(d->InstrumentID, "m2405");
             Set(d->ExchangeID, "DCE");
         }
     },
     [](InPlaceTrader& t) {
         TradeNotice(t, Trade("105", "2", "DCE", "m2405", '1', '1', 1, 3010), 10);
         Sums(t);
     }},
    {"close profits written on the details",
     [](InPlaceTrader& t) {
         for (CZqxPositionDetailEx* d = t.Details(); d != nullptr; d = d->Next) {
             // Added to, not overwritten, so each node's profit moves by the same amount whatever
             // it held before.
             d->CloseProfitByDate += 123;
             d->CloseProfitByTrade += 61.5;
         }
     },
     [](InPlaceTrader& t) {
         TradeNotice(t, Trade("106", "2", "DCE", "m2405", '1', '1', 1, 3010), 10);
         Sums(t);
     }},
    {"detail volume written and the chain relinked",
     [](InPlaceTrader& t) {
         // The volume is written while the node is still at the head; after the relinking
         // DetailHead may give a different one.
         t.DetailHead()->Volume = 1;
         MoveFirstNodeToEnd(t.DetailHead());
     },
     [](InPlaceTrader& t) {
         TradeNotice(t, Trade("107", "8", "DCE", "m2405", '1', '1', 1, 3020), 10);
         TradeNotice(t, Trade("108", "3", "DCE", "m2405", '0', '0', 2, 2990), 10);
         Sums(t);
     }},
    {"working order cancelled from inside OnOrdersChanged",
     [](InPlaceTrader& t) {
         // The notice that sets this off is about order 7, while the change hits orders 3 and 5. A
         // book that looked only at the notified order would miss it.
         t.Order(OrderAt(t, "3"))->OrderStatus = '6';
         t.Order(OrderAt(t, "5"))->OrderStatus = '3';
     },
     [](InPlaceTrader& t) {
         Notice(t, Order("7", "SHFE", "cu2405", '0', '0', '2', 1, 0, 68000));
         t.Find("3");
     },
     true},
    {"rate written through GetContract from inside OnOrdersChanged",
     [](InPlaceTrader& t) { ContractOf(t, "m2405")->CommissionRate.OpenByMoney = 0.004; },
     [](InPlaceTrader& t) { Notice(t, Order("7", "SHFE", "cu2405", '0', '0', '2', 1, 0, 68000)); },
     true},
    {"closing order and trade written from inside OnAccountChanged or GetQuote",
     [](InPlaceTrader& t) {
         // An order, a trade and a detail change at once, while the trade notice is still being
         // worked on. The closing notice that follows finds all three already changed.
         t.Order(OrderAt(t, "8"))->VolumeTotal = 3;
         t.Trade(1)->Price = 3100;
         t.Details()->CloseProfitByTrade = 7;
     },
     [](InPlaceTrader& t) {
         TradeNotice(t, Trade("109", "2", "DCE", "m2405", '1', '1', 1, 3010), 10);
         CloseNotice(t);
     },
     true},
};

// The parameter is the margin price type passed to Build.
class InPlaceChange : public testing::TestWithParam<char> {};

TEST_P(InPlaceChange, EveryFigureEqualsTheToldBook) {
    for (const Case& c : kCases) {
        // All cases run within one test, so the name is what tells which entry failed.
        SCOPED_TRACE(c.name);
        EBufferPool* pool = ZqxCreatePool();
        // With the tick count held still, time passing between the two traders' steps cannot make
        // them differ.
        ZqxTestFreezeTicks(5000);
        {
            InPlaceTrader untold(pool), told(pool);
            Build(untold, GetParam());
            Build(told, GetParam());
            // The two must agree before the change; otherwise a later difference would say nothing
            // about the hint.
            ASSERT_EQ(Parting(Snapshot(untold), Snapshot(told)), -1);
            if (c.fromCallback) {
                untold.during = c.change;
                told.during = c.change;
                // Only the told trader hints, and it does so inside the callback, directly after
                // the change.
                told.hintDuring = true;
            } else {
                for (InPlaceTrader* t : {&untold, &told}) {
                    // Each trader is changed under its own lock, which is released at the end of
                    // the loop pass, before the hint is given.
                    CAutoLock hold(t->GetQueryLock());
                    c.change(*t);
                }
                told.Hint();
            }
            c.then(untold);
            c.then(told);
            // The readable figures are compared before the full bytes. Both are EXPECTs, so a
            // mismatch is reported and the remaining cases still run.
            EXPECT_EQ(Figures(untold), Figures(told));
            EXPECT_EQ(Parting(Snapshot(untold), Snapshot(told)), -1);
        }
        // The traders were given this pool, so the inner block ends and destroys them before the
        // pool goes.
        ZqxDestroyPool(pool);
        ZqxTestResetTicks();
    }
}

// The whole table runs once for each of the two margin price types.
INSTANTIATE_TEST_SUITE_P(MarginPriceTypes, InPlaceChange, testing::Values('4', '1'));

}  // namespace
