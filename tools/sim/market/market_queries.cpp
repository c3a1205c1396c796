// The query answers: a record per "P" line, then one "A" line with the count (an empty result
// is that "A" line alone); the account query is one "A" line.
#include "market_lines.h"
#include "market_state.h"
#include "market_texts_gbk.h"

namespace zqxsim {

namespace {

// The "P" lines of bodies, then the closing "A" line.
std::vector<std::string> ListAnswer(const SimRequest& r, const std::vector<std::string>& bodies) {
    // The records share the request's code and number with the closing line, so a client can match
    // them to its question. Two bodies for code 6014 and request 7 give two lines starting
    // "P|6014|7|Y|" and then "A|6014|7|Y|2|".
    std::vector<std::string> lines;
    lines.reserve(bodies.size() + 1);
    for (const std::string& body : bodies)
        lines.push_back(SimAnswerHead('P', r.code, r.requestNo) + body);
    lines.push_back(SimAnswerHead('A', r.code, r.requestNo) + std::to_string(bodies.size()) + "|");
    return lines;
}

}  // namespace

// Runs under the lock that Handle takes, as the other query methods do. The order of the fields is
// the client's contract, so a new field may not go in the middle.
void CSimMarket::Impl::QueryAccount(const SimRequest& r, size_t account, SimOutlet& out) {
    // Funds() is read once, so the fifteen fields written below describe the same moment.
    const SimFunds f = accounts[account]->ledger.Funds();
    const std::string body = SimJoin(
        {SimNumber(f.preBalance), SimNumber(f.balance), SimNumber(f.available), SimNumber(f.margin),
         SimNumber(f.frozenCash), SimNumber(f.frozenMargin), SimNumber(f.frozenCommission),
         SimNumber(f.commission), SimNumber(f.closeProfitByDate), SimNumber(f.closeProfitByTrade),
         SimNumber(f.positionProfitByDate), SimNumber(f.positionProfitByTrade),
         SimNumber(f.deposit), SimNumber(f.withdraw), std::to_string(config.tradingDay)});
    Reply(out, r.connection, {SimAnswerHead('A', r.code, r.requestNo) + body});
}

// Serves 6013 and 6053. Without byDate both bounds stay 0 and the filter below lets every trade
// through.
void CSimMarket::Impl::QueryTrades(const SimRequest& r, size_t account, SimOutlet& out,
                                   bool byDate) {
    int32_t first = 0;
    int32_t last = 0;
    // An empty bound is refused, since SimParseInt rejects empty text; a client that wants an open
    // end must send 0.
    if (byDate && (!SimParseInt(SimField(r, 9), &first) || !SimParseInt(SimField(r, 10), &last)))
        return Refuse(r, out, kSimErrBadRequest, kSimMarketTextBadRequest);
    std::vector<std::string> bodies;
    for (const SimTrade& t : accounts[account]->ledger.Trades()) {
        // Both ends are inclusive and 0 switches an end off: with first 0 and last 20 a trade of
        // day 20 stays and one of day 21 is skipped. A first day after the last day gives an empty
        // list, not an error.
        if ((first != 0 && t.tradingDay < first) || (last != 0 && t.tradingDay > last)) continue;
        bodies.push_back(SimTradeFields(t));
    }
    Reply(out, r.connection, ListAnswer(r, bodies));
}

void CSimMarket::Impl::QueryPositions(const SimRequest& r, size_t account, SimOutlet& out) {
    std::vector<std::string> bodies;
    // The flags direction and hedge go out as single characters, while positionDate is written as
    // a number.
    for (const SimPositionRecord& p : accounts[account]->ledger.Positions()) {
        bodies.push_back(SimJoin(
            {p.exchange, p.instrument, SimChar(p.direction), SimChar(p.hedge),
             std::to_string(p.positionDate), std::to_string(p.volume),
             std::to_string(p.frozenVolume), SimNumber(p.openPrice), SimNumber(p.positionPrice),
             SimNumber(p.margin), SimNumber(p.closeProfitByDate), SimNumber(p.closeProfitByTrade),
             SimNumber(p.positionProfitByDate), std::to_string(p.yesterdayVolume),
             std::to_string(p.todayVolume)}));
    }
    Reply(out, r.connection, ListAnswer(r, bodies));
}

void CSimMarket::Impl::QueryOrders(const SimRequest& r, size_t account, SimOutlet& out) {
    // Code 6019 needs only eight fields, so this one may be absent; SimField then gives an empty
    // text and the whole list is sent.
    const std::string& filter = SimField(r, 9);
    std::vector<std::string> bodies;
    for (const SimOrder& o : accounts[account]->ledger.Orders()) {
        // The ids are compared as text, so "00000012" finds its order and "12" does not. An
        // unknown id ends in a count of 0 rather than a refusal.
        if (filter.empty() || filter == o.orderId) bodies.push_back(SimOrderFields(o));
    }
    Reply(out, r.connection, ListAnswer(r, bodies));
}

void CSimMarket::Impl::QueryTradingCodes(const SimRequest& r, size_t account, SimOutlet& out) {
    std::vector<std::string> bodies;
    // These come from the account's own description in the ledger, so trading through InsertOrder
    // adds none.
    for (const SimExchangeAccount& e : accounts[account]->ledger.Account().exchangeAccounts)
        bodies.push_back(SimJoin({e.exchange, e.shareholder, e.extraCode}));
    Reply(out, r.connection, ListAnswer(r, bodies));
}

void CSimMarket::Impl::QueryTransfers(const SimRequest& r, size_t account, SimOutlet& out) {
    std::vector<std::string> bodies;
    for (const SimBankTransfer& t : accounts[account]->ledger.Account().transfers) {
        // A transfer with date 0 is reported as one of the current trading day. The closing text
        // is the same for each, so no transfer is shown as pending or failed.
        bodies.push_back(
            SimJoin({std::to_string(t.date ? t.date : config.tradingDay), t.time, t.bankId,
                     SimChar(t.direction), SimNumber(t.amount), kSimMarketTextTransferDone}));
    }
    Reply(out, r.connection, ListAnswer(r, bodies));
}

// Takes no account because the contract list is common to all, though Dispatch still demands a
// valid login first. Field 9 is an optional exchange filter.
void CSimMarket::Impl::QueryContracts(const SimRequest& r, SimOutlet& out) {
    const std::string& exchange = SimField(r, 9);
    std::vector<std::string> bodies;
    // Counts by index because prices runs parallel to contracts.
    for (size_t i = 0; i < contracts.size(); ++i) {
        const SimContractSpec& c = contracts[i];
        if (!exchange.empty() && exchange != c.exchange) continue;
        std::string body =
            SimJoin({c.exchange, c.instrument, std::to_string(c.volumeMultiple),
                     SimNumber(c.priceTick), SimNumber(c.preSettlement), SimNumber(prices[i]),
                     std::to_string(c.stopLossTicks[0]), std::to_string(c.stopLossTicks[1]),
                     std::to_string(c.takeProfitTicks[0]), std::to_string(c.takeProfitTicks[1]),
                     std::to_string(c.trailingTicks[0]), std::to_string(c.trailingTicks[1])});
        // Margin by hedge flag '1', '2', '3', then commission.
        for (int slot : {0, 2, 1}) {
            // The slots are not in flag order: slot 2 goes out second and slot 1 third. A plain 0,
            // 1, 2 loop would swap two groups of four fields for the client.
            const SimMarginRate& m = c.margin[slot];
            body += SimJoin({SimNumber(m.longByMoney), SimNumber(m.longByVolume),
                             SimNumber(m.shortByMoney), SimNumber(m.shortByVolume)});
        }
        const SimCommissionRate& k = c.commission;
        // SimJoin ends each part with a bar, so the parts can be appended without a separator. A
        // record has 12 general fields, 12 for margin and 6 for commission, 30 in all.
        body += SimJoin({SimNumber(k.openByMoney), SimNumber(k.openByVolume),
                         SimNumber(k.closeByMoney), SimNumber(k.closeByVolume),
                         SimNumber(k.closeTodayByMoney), SimNumber(k.closeTodayByVolume)});
        bodies.push_back(body);
    }
    Reply(out, r.connection, ListAnswer(r, bodies));
}

void CSimMarket::Impl::QueryLots(const SimRequest& r, size_t account, SimOutlet& out) {
    std::vector<std::string> bodies;
    // Gives one record for each lot with its own open price, date and trade id; unlike
    // QueryPositions it has no frozen volume and no position profit.
    for (const SimLot& l : accounts[account]->ledger.Lots()) {
        bodies.push_back(
            SimJoin({l.exchange, l.instrument, SimChar(l.direction), SimChar(l.hedge),
                     std::to_string(l.volume), SimNumber(l.openPrice), SimNumber(l.margin),
                     std::to_string(l.openDate), l.tradeId, SimNumber(l.closeProfitByDate),
                     SimNumber(l.closeProfitByTrade)}));
    }
    Reply(out, r.connection, ListAnswer(r, bodies));
}

}  // namespace zqxsim
