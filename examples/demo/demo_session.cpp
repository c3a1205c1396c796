/*
 * Plays one account's session as a chain of steps against a trader whose task thread is already
 * running. A request gets a fresh number, is queued with AddTask, and the step then blocks on the
 * DemoHost until the answer with that number arrives; what became of an order is read from the
 * trader's book afterwards. Insert, Cancel, WaitOrder and Price wrap this for the steps, and
 * report their own failures through Fail. The steps build on each other: the pending order must be
 * saved before the login, and the stop settings need the position the scripted orders leave.
 */
#include "demo_session.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <random>
#include <vector>

#include "demo_diagnose.h"
#include "demo_progress.h"
#include "demo_tables.h"
#include "sample_list.h"

namespace {

// Every wait of the demo ends after this long.
constexpr uint32_t kWaitMs = 15000;
// The code of a request whose answer the connection lost: its outcome is not known.
constexpr int32_t kOutcomeUnknown = 14;

// The opening limits' refusal codes in words.
const char* LimitName(int32_t code) {
    switch (code) {
        case 35:
            return "the opening volume or count limit";
        case 36:
            return "the daily loss limit";
        case 37:
            return "the margin limit";
        default:
            return "refused";
    }
}

}  // namespace

DemoSession::DemoSession(const DemoOptions& o, const std::string& s, SampleAdapter& t, DemoHost& h)
    : options(o), server(s), trader(t), host(h) {}

void DemoSession::Progress(const std::string& text) {
    // Counted also when quiet: a failure names its step either way.
    ++step;
    // Flushed below so that the step's line is out before the wait that follows it, and before a
    // failure text on standard error, even when the output goes to a file.
    if (!options.quiet) std::printf("[%2d] %s\n", step, text.c_str());
    std::fflush(stdout);
}

void DemoSession::Detail(const std::string& text) {
    if (!options.quiet) std::printf("     %s\n", text.c_str());
}

// The result is false in every case, so a step can print its reason and end with a single return.
// The step number is the one Progress counted last.
bool DemoSession::Fail(const std::string& why) {
    std::fprintf(stderr, "zqx-demo: step %d failed: %s\n", step, why.c_str());
    return false;
}

int DemoSession::Run() {
    // The && chain stops at the first step that fails. The order matters: ScriptedOrders buys 2
    // lots of rb2505 and closes 1, which leaves the long position SetStops looks for, and the
    // second CheckLimit then has opened lots to set its limit to.
    bool ok = PreparePending() && Login() && HandOutPending() && CheckLimit(2, false) &&
              ScriptedOrders() && SetStops() && CheckLimit(1, true) && RandomSession() &&
              RefreshAccount();
    // Problems are printed after a good run as well as after a failed one; the return value
    // depends on the steps alone.
    for (const std::string& p : host.Problems())
        std::fprintf(stderr, "zqx-demo: the adapter reported: %s\n", p.c_str());
    if (!ok) return 1;
    Progress("the book");
    if (!options.quiet) PrintBook(trader);
    return 0;
}

// Runs before the login, so the order exists only in the local book and in Pending.dat until
// HandOutPending sends it.
bool DemoSession::PreparePending() {
    Progress("prepare a pending order for the login (CZCE SR505, buy 1 at market)");
    CZqxOrder p;
    std::memset(&p, 0, sizeof(p));
    CopyText(p.ExchangeID, sizeof(p.ExchangeID), "CZCE");
    CopyText(p.InstrumentID, sizeof(p.InstrumentID), "SR505");
    CopyText(p.OrderID, sizeof(p.OrderID), "P000001");
    p.Direction = '0';
    p.OffsetFlag = '0';
    p.HedgeFlag = '1';
    p.OrderStatus = 'p';
    p.PriceType = '1';
    // LimitPrice stays 0 from the memset, the same price ScriptedOrders passes for its order at
    // market.
    p.VolumeTotal = 1;
    if (!trader.AddOrder(&p)) return Fail("the book could not take the pending order");
    // The save reports a file it could not write through OnErrorMessage, which reaches the
    // host's problems.
    const size_t problems = host.Problems().size();
    trader.SavePendingOrder();
    // The list is compared by its length, so a problem recorded before the save does not fail this
    // step. The report has to arrive before SavePendingOrder returns to be seen here.
    const std::vector<std::string> now = host.Problems();
    if (now.size() != problems) return Fail("Pending.dat was not written: " + now.back());
    Detail("saved to Pending.dat; the login's order query brings it back from there");
    return true;
}

bool DemoSession::Login() {
    Progress("log in as " + options.account + " and load the book");
    // The fresh number is what WaitResult looks for, so an answer to an earlier request cannot be
    // taken for this one.
    TaskInfo task = ZqxLoginTask(trader, ++nextId, options.password.c_str());
    trader.AddTask(&task);
    DemoResult r;
    if (!host.WaitResult(task.requestID, kWaitMs, &r))
        return Fail("no answer to the login from " + server);
    if (r.code != 0)
        return Fail(DemoLoginFailure(
            server, options.proxy.empty() ? nullptr : &options.proxySettings, r.code, r.message));
    Detail("accepted; trading day " + std::to_string(trader.GetTradeDate()) + ", holder " +
           GbkToUtf8(trader.GetAccountName()));
    // The accepted login is not yet a loaded book: the lists are filled by queries that follow it.
    // Without this second wait the counts below could be read too early.
    if (!host.WaitBookLoaded(1, kWaitMs)) return Fail("the book did not load in time");
    // A null list with room for 0 entries makes these calls return just the number of entries.
    Detail(std::to_string(trader.GetContractList(nullptr, 0)) + " contracts, " +
           std::to_string(trader.GetPositionList(nullptr, 0)) + " positions, " +
           std::to_string(trader.GetOrderList(nullptr, 0)) + " orders, " +
           std::to_string(trader.GetTradeList(nullptr, 0)) + " trades");
    return true;
}

bool DemoSession::HandOutPending() {
    Progress("hand out the pending orders at login");
    CZqxOrder p;
    int handed = 0;
    // Each call hands out one order and false ends the loop. The order is sent as an ordinary
    // insert, so it gets a new OrderID, and the following wait uses that one rather than the
    // P000001 it was prepared with.
    while (trader.GetPendingTriggered(nullptr, &p)) {
        ++handed;
        std::string id;
        if (!Insert(p.ExchangeID, p.InstrumentID, p.Direction, p.OffsetFlag, p.VolumeTotal,
                    p.LimitPrice, &id))
            return false;
        CZqxOrder done;
        if (!WaitOrder(id, "", &done)) return false;
        Detail(std::string(p.InstrumentID) + " sent as " + id + ": " +
               std::to_string(done.VolumeTraded) + " traded");
    }
    if (handed == 0) return Fail("the pending order did not come back at login");
    return true;
}

// Asks whether lots more may be opened under a limit made up for this call, and compares the
// answer with the expected one. The limits are a local record, so the options the trader was given
// stay as they are.
bool DemoSession::CheckLimit(int lots, bool expectLimited) {
    // Lots opened today, counted from the book the way the limit counts them.
    CZqxOptions limits;
    std::memset(&limits, 0, sizeof(limits));
    const std::vector<CZqxOrder> orders = SampleList<CZqxOrder>(
        [&](CZqxOrder* out, unsigned n) { return trader.GetOrderList(out, n); });
    int opened = 0;
    for (const CZqxOrder& o : orders)
        if (o.OffsetFlag == '0' && o.VolumeTraded > 0) opened += o.VolumeTraded;
    // With 4 lots opened, the limit is 4 when a refusal is expected, and 1 more would make 5;
    // otherwise it is 14, which leaves room for the 2 asked for.
    limits.MaxOpenVolume = expectLimited ? opened : opened + 10;
    Progress("opening limit of " + std::to_string(limits.MaxOpenVolume) + " lots a day: may " +
             std::to_string(lots) + " more open?");
    CZqxError error;
    std::memset(&error, 0, sizeof(error));
    int limited = trader.IsOpenLimited(&limits, lots, &error);
    Detail(limited ? std::string("no, ") + LimitName(error.ErrorCode) + " (" +
                         std::to_string(error.ErrorCode) + "): " + GbkToUtf8(error.ErrorMsg)
                   : "yes");
    if ((limited != 0) != expectLimited) return Fail("the opening limit answered wrongly");
    return true;
}

// Four orders with known outcomes: an opening buy and a close that must fill, a market order whose
// result is just shown, and a buy that must rest and be cancelled.
bool DemoSession::ScriptedOrders() {
    double price = 0, tick = 0;
    std::string id;
    CZqxOrder o;

    if (!Price("SHFE", "rb2505", &price, &tick)) return false;
    Progress("SHFE rb2505: buy 2 to open at " + DemoPrice(price + 5 * tick) + " (market " +
             DemoPrice(price) + ")");
    // Five ticks above the market let the buy fill even if the price moves a little before it
    // arrives: at 3500 with a tick of 1 the limit is 3505. The close below goes five ticks under
    // the market for the same reason.
    if (!Insert("SHFE", "rb2505", '0', '0', 2, price + 5 * tick, &id)) return false;
    if (!WaitOrder(id, "", &o) || o.VolumeTraded != 2)
        return Fail("the opening order " + id + " did not fill");
    Detail(id + " filled at " + DemoPrice(o.TradePrice));

    // The price is read again because it may have moved while the first order was on its way.
    if (!Price("SHFE", "rb2505", &price, &tick)) return false;
    Progress("SHFE rb2505: sell 1 to close today at " + DemoPrice(price - 5 * tick));
    if (!Insert("SHFE", "rb2505", '1', '2', 1, price - 5 * tick, &id)) return false;
    if (!WaitOrder(id, "", &o) || o.VolumeTraded != 1)
        return Fail("the close-today order " + id + " did not fill");
    Detail(id + " filled at " + DemoPrice(o.TradePrice));

    Progress("CFFEX IF2503: buy 1 to open at market");
    // A price of 0 goes with an order at market. How much of it trades is not checked, since
    // WaitOrder is content with a cancelled order too.
    if (!Insert("CFFEX", "IF2503", '0', '0', 1, 0, &id)) return false;
    if (!WaitOrder(id, "", &o)) return false;
    Detail(id + ": " + std::to_string(o.VolumeTraded) + " traded, " + GbkToUtf8(o.StatusMsg));

    if (!Price("CZCE", "SR505", &price, &tick)) return false;
    Progress("CZCE SR505: buy 1 far below the market at " + DemoPrice(price - 100 * tick) +
             ", then cancel it");
    if (!Insert("CZCE", "SR505", '0', '0', 1, price - 100 * tick, &id)) return false;
    // WaitOrder also returns true for a filled or cancelled order, whatever states it was given,
    // so the status has to be tested again here and after the cancel.
    if (!WaitOrder(id, "1", &o) || o.OrderStatus != '1')
        return Fail("the order " + id + " is not working");
    if (!Cancel(id)) return false;
    if (!WaitOrder(id, "", &o) || o.OrderStatus != '4')
        return Fail("the order " + id + " was not cancelled");
    Detail(id + ": " + GbkToUtf8(o.StatusMsg));
    return true;
}

bool DemoSession::SetStops() {
    Progress("stop settings for the SHFE rb2505 long position");
    // Held to the end of the method, because the code walks the trader's live positions and links
    // a new entry into one of them; the pointer p is good only as long as the lists do not change.
    CAutoLock lock(trader.GetQueryLock());
    CZqxPositionEx* p = trader.GetPositions();
    while (p != nullptr && !(std::strcmp(p->InstrumentID, "rb2505") == 0 && p->Direction == '0'))
        p = p->Next;
    if (p == nullptr) return Fail("no rb2505 long position");
    // The entries belong to the book's pool, like the settings object they hang from.
    if (p->StopSettings == nullptr) {
        auto* settings = static_cast<CZqxStopSettings*>(trader.Alloc());
        if (settings == nullptr) return Fail("the pool is empty");
        // The block is not cleared after Alloc, so both fields are set by hand. RefCount is 1 for
        // the one position that points at it.
        settings->FirstEntry = nullptr;
        settings->RefCount = 1;
        p->StopSettings = settings;
    }
    auto* entry = static_cast<CZqxStopEntry*>(trader.Alloc());
    if (entry == nullptr) return Fail("the pool is empty");
    std::memset(entry, 0, sizeof(*entry));
    SampleContract c;
    // Without the contract a tick of 1 is assumed, which still gives usable distances.
    double tick = trader.FindContract("SHFE", "rb2505", &c) ? c.contract.PriceTick : 1;
    int automatic = 0;
    for (CZqxStopEntry* e = p->StopSettings->FirstEntry; e != nullptr; e = e->Next)
        ++automatic;
    if (automatic != 0)
        Detail(std::to_string(automatic) + " automatic entry from the contract's stop distances");
    // The user's entry covers the whole position; the volume check then trims the entries in
    // front of it, so it takes the automatic one's place.
    entry->Volume = p->Volume;
    // For a position opened at 3500 with a tick of 1 this gives a stop-loss at 3485, a take-profit
    // at 3530 and a trailing distance of 5.
    entry->StopLossPrice = p->OpenPrice - 15 * tick;
    entry->TakeProfitPrice = p->OpenPrice + 30 * tick;
    entry->TrailDistance = 5 * tick;
    entry->RefPrice = p->OpenPrice;
    // Following the address of the link rather than the entry makes an empty list and a filled one
    // the same case. The entry's own Next is already null from the memset, so it ends the list.
    CZqxStopEntry** tail = &p->StopSettings->FirstEntry;
    while (*tail != nullptr)
        tail = &(*tail)->Next;
    *tail = entry;
    // Must come after the entry is linked and before the save, so that the file gets the volumes
    // as trimmed.
    trader.CheckStopOrderVolume(p);
    if (trader.SaveStopOrder(p, 1) != 0) return Fail("the stop file could not be written");
    for (CZqxStopEntry* e = p->StopSettings->FirstEntry; e != nullptr; e = e->Next)
        Detail(std::to_string(e->Volume) + " lots: stop-loss " + DemoPrice(e->StopLossPrice) +
               ", take-profit " + DemoPrice(e->TakeProfitPrice) + ", trailing " +
               DemoPrice(e->TrailDistance));
    Detail("saved to the position's stop file");
    return true;
}

namespace {

// What became of an order, in words, from its final state in the book.
const char* OrderOutcome(const CZqxOrder& o) {
    switch (o.OrderStatus) {
        case '3':
            return "fully traded";
        case '2':
            return "partly traded and still working";
        case '1':
            return "still working";
        case '4':
        case '5':
            // A cancelled order may have traded first: 2 lots with 1 traded reads "partly traded
            // then cancelled".
            return o.VolumeTraded > 0 ? "partly traded then cancelled" : "cancelled";
        case '6':
        case '7':
            return "cancel sent, no answer yet";
        default:
            return "in another state";
    }
}

}  // namespace

namespace {

// What the book holds of a contract on one side that a close may still take: the lots less
// those that working closes have frozen.
int Closable(SampleAdapter& trader, const char* exchange, const char* instrument, char direction) {
    // Adds up every matching row, so the result holds if a contract has several on one side. A row
    // of 3 lots with 1 frozen adds 2; a negative sum is returned as 0.
    int lots = 0;
    for (const CZqxPosition& p : SampleList<CZqxPosition>(
             [&](CZqxPosition*out, unsigned n) { return trader.GetPositionList(out, n); })) {
        if (p.Direction == direction && std::strcmp(p.ExchangeID, exchange) == 0 &&
            std::strcmp(p.InstrumentID, instrument) == 0)
            lots += p.Volume - p.FrozenVolume;
    }
    return lots > 0 ? lots : 0;
}

// The lots still working in opening orders of a contract (their margin is frozen), and the
// OrderID of one of them in *one ("" when there is none).
int WorkingOpens(SampleAdapter& trader, const char* exchange, const char* instrument,
                 std::string* one) {
    // An order of 2 lots with 1 traded counts as 1, because the traded lot is already in the
    // positions. When several orders match, *one names the last in the list.
    int lots = 0;
    one->clear();
    for (const CZqxOrder& o : SampleList<CZqxOrder>(
             [&](CZqxOrder*out, unsigned n) { return trader.GetOrderList(out, n); })) {
        if (o.OffsetFlag != '0' || (o.OrderStatus != '1' && o.OrderStatus != '2') ||
            std::strcmp(o.ExchangeID, exchange) != 0 ||
            std::strcmp(o.InstrumentID, instrument) != 0)
            continue;
        lots += o.VolumeTotal - o.VolumeTraded;
        *one = o.OrderID;
    }
    return lots;
}

}  // namespace

// With no steps asked for it returns before Progress, so it takes no step number. The generator
// has a fixed seed, which repeats the draws from run to run, but prices and fills decide which
// draws are made, so two sessions can still differ.
bool DemoSession::RandomSession() {
    if (options.steps == 0) return true;
    Progress("a random session of " + std::to_string(options.steps) + " orders");
    static const char* const kContracts[][2] = {
        {"SHFE", "rb2505"}, {"CFFEX", "IF2503"}, {"CZCE", "SR505"}};
    // A trader's session: opens up to a few lots a contract (fewer of the costly index future,
    // so the margin stays within the account's funds), closes only what the book holds. The
    // server then refuses little, and what it refuses is counted by its reason.
    std::mt19937 random(7);
    int refused = 0;
    std::vector<std::pair<std::string, int>> reasons;
    std::vector<std::string> sent;
    DemoProgress progress(options.quiet, options.steps, "orders");
    // Every order sent (or refused) counts; a turn that only takes an order back or finds the
    // contract's share in use does not, within a bound on the turns.
    int orders = 0;
    // 50 steps allow at most 500 turns, so the loop ends even if the contracts stay full.
    for (long turn = 0; orders < options.steps && turn < 10L * options.steps; ++turn) {
        progress.Update(orders);
        const char* const* k = kContracts[random() % 3];
        double price = 0, tick = 0;
        if (!Price(k[0], k[1], &price, &tick)) return false;
        const int cap = std::strcmp(k[0], "CFFEX") == 0 ? 2 : 4;
        const int heldLong = Closable(trader, k[0], k[1], '0');
        const int heldShort = Closable(trader, k[0], k[1], '1');
        std::string working;
        const int opening = WorkingOpens(trader, k[0], k[1], &working);
        // Both sides and the unfilled opening lots count together against the cap, since any of
        // them may tie up margin.
        const int held = heldLong + heldShort + opening;
        int lots = 1 + static_cast<int>(random() % 2);
        char direction = random() % 2 ? '1' : '0';
        char offset = '0';
        const bool wantClose = random() % 3 == 0;
        // For rb2505 with a cap of 4, 3 lots held and 2 more drawn make 5, which is over. If a
        // working order is there, half of these turns take it back; the others go on to the close
        // or skip branch below.
        if (held + lots > cap && !working.empty() && random() % 2 == 0) {
            // Too much at stake in this contract: take back a working order first.
            bool late = false;
            CZqxOrder o;
            // Passing late makes a refused cancel acceptable: the order may have filled in the
            // meantime, and the wait then sees it as fully traded.
            if (!Cancel(working, &late) || !WaitOrder(working, "", &o)) return false;
            continue;
        }
        // A close happens by choice, or because there is no room to open more. At least one side
        // holds lots here, and the larger is taken, so the min below cannot give 0.
        if ((wantClose || held + lots > cap) && heldLong + heldShort > 0) {
            // Close the larger side; SHFE closes today's lots by their own offset.
            const bool longSide = heldLong >= heldShort;
            // A long position is closed by selling and a short one by buying.
            direction = longSide ? '1' : '0';
            lots = std::min(lots, longSide ? heldLong : heldShort);
            offset = std::strcmp(k[0], "SHFE") == 0 ? '2' : '1';
        } else if (held + lots > cap) {
            continue;  // working orders hold the rest of the contract's share
        }
        // From -3 to 3 ticks, where positive means towards a fill on either side. At 3500 with a
        // tick of 1, a value of 2 gives a buy at 3502 or a sell at 3498; negative values tend to
        // leave the order working.
        int away = static_cast<int>(random() % 7) - 3;
        double limit = price + (direction == '0' ? away : -away) * tick;
        std::string id, refusal;
        // Counted before the insert, so a refused order uses up one of the steps too. The limit is
        // kept at one tick or more, because 0 would not be a limit price.
        ++orders;
        if (!Insert(k[0], k[1], direction, offset, lots, limit > tick ? limit : tick, &id,
                    &refusal))
            return false;
        // An empty id after a true return is how Insert tells of a refusal.
        if (id.empty()) {
            ++refused;
            auto it = std::find_if(
                reasons.begin(), reasons.end(),
                [&](const std::pair<std::string, int>& e) { return e.first == refusal; });
            if (it == reasons.end()) {
                reasons.emplace_back(refusal, 1);
            } else {
                ++it->second;
            }
            continue;
        }
        sent.push_back(id);
        CZqxOrder o;
        // "12" also accepts an order that is working or partly traded, so the session does not
        // wait for a fill that may not come. Half of those are cancelled at once; the rest stay
        // for later turns to meet through WorkingOpens.
        if (!WaitOrder(id, "12", &o)) return false;
        if ((o.OrderStatus == '1' || o.OrderStatus == '2') && random() % 2 == 0) {
            bool late = false;
            if (!Cancel(id, &late) || !WaitOrder(id, "", &o)) return false;
        }
    }
    progress.Update(options.steps);
    if (orders < options.steps)
        Detail(std::to_string(orders) + " orders sent; the rest found no room in the account");
    progress.Finish();
    // Fills come after an order's first notice, and working orders fill on later price
    // steps: count every order by its state in the book once the session is over, so the
    // counts add up to the orders sent.
    std::vector<std::pair<std::string, int>> outcomes;
    for (const std::string& id : sent) {
        CZqxOrder o;
        const std::string outcome =
            trader.GetOrderByOrderID(id.c_str(), &o) ? OrderOutcome(o) : "not in the book";
        // The list is searched by text and kept in the order the outcomes first appear, which is
        // also the order they are printed in.
        auto it =
            std::find_if(outcomes.begin(), outcomes.end(),
                         [&](const std::pair<std::string, int>& e) { return e.first == outcome; });
        if (it == outcomes.end()) {
            outcomes.emplace_back(outcome, 1);
        } else {
            ++it->second;
        }
    }
    std::string summary;
    for (const auto& e : outcomes)
        summary += (summary.empty() ? "" : ", ") + std::to_string(e.second) + " " + e.first;
    if (refused) {
        std::string why;
        for (const auto& e : reasons)
            why += (why.empty() ? "" : ", ") + std::to_string(e.second) + " " + e.first;
        // The refused orders have no id and are not in sent, so they are added separately, as in
        // "40 fully traded, 6 cancelled, 4 refused by the server (4 ...)".
        summary += (summary.empty() ? "" : ", ") + std::to_string(refused) +
                   " refused by the server (" + why + ")";
    }
    Detail(summary);
    return true;
}

bool DemoSession::RefreshAccount() {
    Progress("query the account for the balance");
    TaskInfo task = ZqxQueryAccountTask(trader, ++nextId);
    trader.AddTask(&task);
    DemoResult r;
    if (!host.WaitResult(task.requestID, kWaitMs, &r))
        return Fail("no answer to the account query");
    if (r.code != 0) return Fail("account query refused: " + r.message);
    // The answer itself gives just the code; the figures are read from the book once it has
    // arrived.
    CZqxAccountSummary s;
    trader.GetAccountSummary(&s);
    char text[96];
    std::snprintf(text, sizeof(text), "balance %.2f, margin %.2f", s.Balance, s.Margin);
    Detail(text);
    return true;
}

// Sends one order and has three ends: true with *orderID set when it was accepted, true with
// *orderID empty and *refusal set when it was refused and the caller passed refusal, and false
// when the step has failed and the reason is printed. Without refusal a refused order counts as a
// failure.
bool DemoSession::Insert(const char* exchange, const char* instrument, char direction, char offset,
                         int lots, double price, std::string* orderID, std::string* refusal) {
    const std::string priceText = DemoPrice(price);
    // The fields point into priceText, so that string has to live until the task is built from
    // them.
    const ZqxOrderFields fields = {
        exchange, instrument, priceText.c_str(), direction, offset, ZQX_SPECULATION, lots, nullptr};
    TaskInfo task = ZqxInsertOrderTask(trader, ++nextId, fields);
    task.price = price;
    // The orders and the load count are both taken before the task is queued. Taken later, the
    // list could already contain the new order, which FindAfterRelogin would then pass over as
    // known, and the count could include the reload it is to wait for.
    const std::vector<CZqxOrder> before = SampleList<CZqxOrder>(
        [&](CZqxOrder* out, unsigned n) { return trader.GetOrderList(out, n); });
    const int loads = host.BooksLoaded();
    trader.AddTask(&task);
    DemoResult r;
    if (!host.WaitResult(task.requestID, kWaitMs, &r))
        return Fail(std::string("no answer to the order for ") + instrument);
    orderID->clear();
    // Tested before the refusals, because the order may have reached the server all the same. It
    // is looked for in the reloaded book and not sent again, which could open the position twice.
    if (r.code == kOutcomeUnknown) {
        Detail("the connection was lost (" + r.message +
               "); the orders are queried again after the re-login");
        return FindAfterRelogin(instrument, direction, offset, lots, before, loads, orderID);
    }
    if (r.code != 0) {
        if (refusal == nullptr)
            return Fail(std::string("order for ") + instrument + " refused: " + r.message);
        *refusal = r.message;
        return true;
    }
    // An accepted order without an id would look like a refusal to the caller, so it is a failure
    // here.
    if (r.orderID.empty()) return Fail("the insert answer named no order");
    *orderID = r.orderID;
    return true;
}

// Settles the fate of an insert whose answer was lost, by comparing the book loaded after the
// re-login with the orders known before the insert.
bool DemoSession::FindAfterRelogin(const char* instrument, char direction, char offset, int lots,
                                   const std::vector<CZqxOrder>& before, int loads,
                                   std::string* orderID) {
    // If the book had loaded once before the insert, this waits until the count reaches 2, so the
    // old book is not searched by mistake.
    if (!host.WaitBookLoaded(loads + 1, kWaitMs))
        return Fail("the book was not loaded again after the connection was lost");
    const std::vector<CZqxOrder> orders = SampleList<CZqxOrder>(
        [&](CZqxOrder* out, unsigned n) { return trader.GetOrderList(out, n); });
    for (const CZqxOrder& o : orders) {
        const bool known = std::any_of(before.begin(), before.end(), [&](const CZqxOrder& b) {
            return std::strcmp(b.OrderID, o.OrderID) == 0;
        });
        // Insert waits for each answer before the next order goes out, so a new order with the
        // same contract, side, offset and size is taken for the lost one. The price is not
        // compared.
        if (known || std::strcmp(o.InstrumentID, instrument) != 0 || o.Direction != direction ||
            o.OffsetFlag != offset || o.VolumeTotal != lots)
            continue;
        *orderID = o.OrderID;
        Detail("the order reached the server as " + *orderID);
        return true;
    }
    return Fail(std::string("the order for ") + instrument + " did not reach the server");
}

// Waits until the order is fully traded ('3'), cancelled ('4') or in one of the given states; ""
// accepts the first two alone. *out keeps the order as last read, so callers can look at its
// status and volumes afterwards.
bool DemoSession::WaitOrder(const std::string& orderID, const char* states, CZqxOrder* out) {
    bool done = host.WaitUntil(
        [&] {
            // An order not yet in the book is no failure; the check runs again after the next book
            // change.
            if (!trader.GetOrderByOrderID(orderID.c_str(), out)) return false;
            // The test for a zero status is needed because strchr finds the terminating zero of
            // states, so such a status would otherwise match any text, even "".
            return out->OrderStatus == '3' || out->OrderStatus == '4' ||
                   (out->OrderStatus != '\0' && std::strchr(states, out->OrderStatus) != nullptr);
        },
        kWaitMs);
    return done || Fail("order " + orderID + " did not reach the expected state in time");
}

// Without late a refused cancel fails the step; with it the call returns true and sets *late. On
// an accepted cancel *late is not written, so the caller sets it to false first.
bool DemoSession::Cancel(const std::string& orderID, bool* late) {
    TaskInfo task;
    // The task is built from the order in the book, which is why an unknown id fails here, before
    // anything is sent.
    if (!ZqxCancelOrderTask(trader, ++nextId, orderID.c_str(), &task))
        return Fail("order " + orderID + " is not in the book");
    trader.AddTask(&task);
    DemoResult r;
    if (!host.WaitResult(task.requestID, kWaitMs, &r)) return Fail("no answer to the cancel");
    // An order may trade out between the look at the book and the cancel's arrival.
    if (r.code != 0 && late != nullptr) return *late = true;
    if (r.code != 0) return Fail("cancel refused: " + r.message);
    return true;
}

// Gives the contract's current price and tick from the book; on failure neither output is touched.
bool DemoSession::Price(const char* exchange, const char* instrument, double* price, double* tick) {
    SampleContract c;
    // Written as !(price > 0) so that a NaN is turned away along with zero and negative prices.
    if (!trader.FindContract(exchange, instrument, &c) || !(c.price > 0))
        return Fail(std::string("no price for ") + instrument);
    *price = c.price;
    *tick = c.contract.PriceTick;
    return true;
}
