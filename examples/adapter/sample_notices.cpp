// Notices (tools/sim/TRADING.md, "Notices"): order and trade notices go into the book through
// OrderChangeNotice and TradeNotice, which recompute positions, frozen volumes and funds; quote
// notices update the prices that GetQuote gives the book's margin computations.
#include <cmath>
#include <cstdio>
#include <cstring>

#include "sample_adapter.h"

namespace {

bool SameKey(const char* exchange, const char* instrument, const char* e, const char* i) {
    return std::strcmp(exchange, e) == 0 && std::strcmp(instrument, i) == 0;
}

}  // namespace

void SampleAdapter::ProcessNotify(const char* line) {
    SampleLine l;
    if (!l.Parse(line) || l.Count() < 3) return Skip("notice", 0, line);
    const char* kind = l.Text(1);
    const char* what = l.Text(2);

    if (std::strcmp(kind, "I") == 0 && std::strcmp(what, "Q") == 0) {
        SampleQuote q;
        if (int bad = ReadQuote(l, &q)) return Skip("quote", bad, line);
        return StoreQuote(q);
    }
    if (std::strcmp(kind, "N") != 0) return Skip("notice of an unknown kind", 1, line);
    // Notices go to every connection of the account; one for another account is a fault.
    if (std::strcmp(l.Text(3), GetAccountID()) != 0)
        return Skip("notice for another account", 3, line);

    if (std::strcmp(what, "O") == 0) {
        CZqxOrder o;
        if (int bad = ReadOrder(l, 3, &o)) return Skip("order notice", bad, line);
        OrderChangeNotice(&o);
    } else if (std::strcmp(what, "T") == 0) {
        CZqxTrade t;
        if (int bad = ReadTrade(l, 3, &t)) return Skip("trade notice", bad, line);
        // The position update needs the contract's multiple, tick and previous settlement;
        // without it the trade is still stored, but positions wait for the next query.
        SampleContract c;
        bool known = FindContract(t.ExchangeID, t.InstrumentID, &c);
        if (!known) NoteUnknownContract(line);
        TradeNotice(known ? &c.contract : nullptr, &t);
    } else {
        Skip("notice of an unknown kind", 2, line);
    }
}

// The trade is read and kept, so it is no skipped line: it has a log text and a count of its
// own.
void SampleAdapter::NoteUnknownContract(const char* line) {
    unknownTrades.fetch_add(1);
    LogLine("kept|trade of an unknown contract|", line);
}

void SampleAdapter::StoreContract(const SampleContract& c) {
    CAutoLock lock(&queryLock);
    const CZqxContract& k = c.contract;
    // Contracts are queried once per session; a repeated answer replaces, never duplicates.
    if (GetContract(k.ExchangeID, k.InstrumentID) == nullptr) {
        CZqxTraderContract entry = c.entry;
        AddContract(&entry);
    }
    CZqxMarginRate margin[3];
    std::memcpy(margin, c.margin, sizeof(margin));
    for (CZqxMarginRate& m : margin)
        SetMarginRate(&m);
    CZqxCommissionRate commission = c.commission;
    SetCommissionRate(&commission);

    bool stored = false;
    for (SampleContract& known : contractTable) {
        if (SameKey(k.ExchangeID, k.InstrumentID, known.contract.ExchangeID,
                    known.contract.InstrumentID)) {
            known = c;
            stored = true;
        }
    }
    if (!stored) contractTable.push_back(c);
    SampleQuote q;
    std::memset(&q, 0, sizeof(q));
    std::memcpy(q.ExchangeID, k.ExchangeID, sizeof(q.ExchangeID));
    std::memcpy(q.InstrumentID, k.InstrumentID, sizeof(q.InstrumentID));
    q.last = q.bid = q.ask = c.price;
    q.preSettlement = k.PreSettlementPrice / 1000.0;
    StoreQuote(q);
}

void SampleAdapter::StoreQuote(const SampleQuote& q) {
    CAutoLock lock(&queryLock);
    for (SampleContract& c : contractTable)
        if (SameKey(q.ExchangeID, q.InstrumentID, c.contract.ExchangeID, c.contract.InstrumentID))
            c.price = q.last;
    for (SampleQuote& known : quoteTable) {
        if (SameKey(q.ExchangeID, q.InstrumentID, known.ExchangeID, known.InstrumentID)) {
            known = q;
            return;
        }
    }
    // Only the contracts of the contract query are kept; others are of no use to the book.
    for (const SampleContract& c : contractTable) {
        if (SameKey(q.ExchangeID, q.InstrumentID, c.contract.ExchangeID, c.contract.InstrumentID)) {
            quoteTable.push_back(q);
            return;
        }
    }
}

bool SampleAdapter::FindContract(const char* exchange, const char* instrument,
                                 SampleContract* out) {
    if (exchange == nullptr || instrument == nullptr) return false;
    CAutoLock lock(&queryLock);
    for (const SampleContract& c : contractTable) {
        if (SameKey(exchange, instrument, c.contract.ExchangeID, c.contract.InstrumentID)) {
            *out = c;
            return true;
        }
    }
    return false;
}

// Called by the book with queryLock held (the lock is re-entrant, so taking it here is safe).
void SampleAdapter::GetQuote(const char* exchange, const char* instrument, CZqxQuote* quote) {
    if (quote == nullptr) return;
    std::memset(quote, 0, sizeof(*quote));
    if (exchange == nullptr || instrument == nullptr) return;
    CAutoLock lock(&queryLock);
    for (const SampleQuote& q : quoteTable) {
        if (SameKey(exchange, instrument, q.ExchangeID, q.InstrumentID)) {
            std::memcpy(quote->ExchangeID, q.ExchangeID, sizeof(quote->ExchangeID));
            std::memcpy(quote->InstrumentID, q.InstrumentID, sizeof(quote->InstrumentID));
            quote->PreSettlement = Thousandths(q.preSettlement);
            quote->RefPrice2 = Thousandths(q.last);
            quote->RefPrice3 = Thousandths(q.last);
            quote->BidPrice1 = Thousandths(q.bid);
            quote->AskPrice1 = Thousandths(q.ask);
            return;
        }
    }
}
