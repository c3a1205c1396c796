// The answer operations: each reads its lines (tools/sim/TRADING.md, "Answers") into the book
// and reports through the task's callback. A list answer is one 'P' line per record and a final
// 'A' line; the library keeps the task pending until that final line.
#include <cstdio>
#include <cstring>

#include "sample_adapter.h"
#include "sample_texts.h"

namespace {

bool IsFinal(const char* line) {
    return line != nullptr && line[0] == 'A';
}

CZqxError Success() {
    CZqxError e;
    std::memset(&e, 0, sizeof(e));
    CopyText(e.ErrorMsg, sizeof(e.ErrorMsg), kSampleTextSuccess);
    return e;
}

}  // namespace

void SampleAdapter::Skip(const char* what, int field, const char* line) {
    skipped.fetch_add(1);
    // The line's head is enough to find it in the log; the rest may be anything.
    char head[81];
    std::memset(head, 0, sizeof(head));
    if (line != nullptr) std::strncpy(head, line, sizeof(head) - 1);
    for (char& c : head)
        if (c == '\n' || c == '\r') c = ' ';
    char text[160];
    std::snprintf(text, sizeof(text), "skipped|%s|%d|%s", what, field, head);
    Log(kSampleLogCode, text);
}

void SampleAdapter::TellSuccess(SampleTopic topic, void* data, int id, int last) {
    CZqxError ok = Success();
    Tell(topic, &ok, data, id, last);
}

bool SampleAdapter::Begin(SampleLine& l, const char* line, SampleTopic topic, const TaskInfo* task,
                          uint32_t part) {
    CZqxError error;
    std::memset(&error, 0, sizeof(error));
    const bool readable = l.Parse(line) && l.Count() >= 4;
    const char* status = l.Text(4);
    if (readable && std::strcmp(status, "Y") == 0) return true;
    if (readable && std::strcmp(status, "N") == 0 && ReadRefusal(l, &error) == 0) {
        // A refusal is one final line: the task ends with the server's error.
        Tell(topic, &error, nullptr, task->requestID, 1);
        PartLoaded(part);
        return false;
    }
    Skip(SampleTopicName(topic), readable ? 4 : 0, line);
    if (IsFinal(line)) TellBad(topic, task, part);
    return false;
}

void SampleAdapter::TellBad(SampleTopic topic, const TaskInfo* task, uint32_t part) {
    // The library drops the task with its final line, so the callback must hear of it now.
    CZqxError error;
    std::memset(&error, 0, sizeof(error));
    error.ErrorCode = 14;
    CopyText(error.ErrorMsg, sizeof(error.ErrorMsg), kSampleTextBadAnswer);
    Tell(topic, &error, nullptr, task->requestID, 1);
    PartLoaded(part);
}

void SampleAdapter::Finish(SampleTopic topic, const TaskInfo* task, uint32_t part) {
    TellSuccess(topic, nullptr, task->requestID, 1);
    PartLoaded(part);
}

void SampleAdapter::QueryAccountResult(TaskInfo* task, const char* line) {
    SampleLine l;
    if (!Begin(l, line, SampleTopic::kAccount, task, kLoadAccount)) return;
    SampleFunds f;
    if (int bad = ReadFunds(l, &f)) {
        Skip("account", bad, line);
        return TellBad(SampleTopic::kAccount, task, kLoadAccount);
    }
    {
        CAutoLock lock(&queryLock);
        // Balance and pre-balance are always the adapter's; the other slots are computed by
        // the book when the trader calculates locally.
        accountSummary.Balance = f.balance;
        accountSummary.PreBalance = f.preBalance;
        accountSummary.Slot3 = f.available;  // the host's slot for the available money
        if (!LocalCalcSupported()) {
            accountSummary.Margin = f.margin;
            accountSummary.FrozenCash = f.frozenCash;
            accountSummary.Commission = f.commission;
            accountSummary.CloseProfitByDate = f.closeProfitByDate;
            accountSummary.CloseProfitByTrade = f.closeProfitByTrade;
        }
        OnAccountChanged();
    }
    TellSuccess(SampleTopic::kAccount, &f, task->requestID, 1);
    PartLoaded(kLoadAccount);
}

void SampleAdapter::QuerySeatResult(TaskInfo* task, const char* line) {
    SampleLine l;
    if (!Begin(l, line, SampleTopic::kTradingCodes, task, kLoadCodes)) return;
    if (IsFinal(line)) return Finish(SampleTopic::kTradingCodes, task, kLoadCodes);
    CZqxExchangeAccount a;
    if (int bad = ReadExchangeAccount(l, &a)) return Skip("trading code", bad, line);
    CAutoLock lock(&queryLock);
    // The query kept the exchange keys; an exchange not listed yet takes the first free slot.
    CZqxExchangeAccount* slot = nullptr;
    for (CZqxExchangeAccount& e : exchangeAccounts) {
        if (std::strcmp(e.ExchangeID, a.ExchangeID) == 0) {
            slot = &e;
            break;
        }
        if (slot == nullptr && e.ExchangeID[0] == '\0') slot = &e;
    }
    if (slot == nullptr) return Skip("trading code (no free slot)", 5, line);
    *slot = a;
}

void SampleAdapter::QueryPositionResult(TaskInfo* task, const char* line) {
    SampleLine l;
    if (!Begin(l, line, SampleTopic::kPositions, task, kLoadPositions)) return;
    if (IsFinal(line)) {
        SortPositions();
        // The query emptied the positions and with them their stop settings: bring the
        // settings back from the stop files now that the positions are in.
        LoadStopOrder();
        OnAccountChanged();
        return Finish(SampleTopic::kPositions, task, kLoadPositions);
    }
    CZqxPositionEx p;
    if (int bad = ReadPosition(l, &p)) return Skip("position", bad, line);
    if (CZqxPositionEx* stored = AddPosition(&p)) {
        TellSuccess(SampleTopic::kPositions, stored, task->requestID, 0);
    } else {
        OnOutOfMemory();
    }
}

void SampleAdapter::QueryOrderResult(TaskInfo* task, const char* line) {
    SampleLine l;
    if (!Begin(l, line, SampleTopic::kOrders, task, kLoadOrders)) return;
    if (IsFinal(line)) {
        SortOrders();
        // The query emptied the order list, pending orders included: reload those from
        // Pending.dat, then recompute what depends on the orders.
        LoadPendingOrder();
        CalcCancelTimes();
        if (LocalCalcSupported()) UpdateFrozen();
        OnOrdersChanged();
        return Finish(SampleTopic::kOrders, task, kLoadOrders);
    }
    CZqxOrder o;
    if (int bad = ReadOrder(l, 4, &o)) return Skip("order", bad, line);
    if (AddOrder(&o)) {
        TellSuccess(SampleTopic::kOrders, &o, task->requestID, 0);
    } else {
        OnOutOfMemory();
    }
}

void SampleAdapter::QueryTradeResult(TaskInfo* task, const char* line) {
    SampleLine l;
    if (!Begin(l, line, SampleTopic::kTrades, task, kLoadTrades)) return;
    if (IsFinal(line)) {
        SortTrades();
        OnTradesChanged();
        return Finish(SampleTopic::kTrades, task, kLoadTrades);
    }
    CZqxTrade t;
    if (int bad = ReadTrade(l, 4, &t)) return Skip("trade", bad, line);
    if (AddTrade(&t)) {
        TellSuccess(SampleTopic::kTrades, &t, task->requestID, 0);
    } else {
        OnOutOfMemory();
    }
}

// Trades of earlier days are history for the host, not part of today's book.
void SampleAdapter::QueryTradeByDateResult(TaskInfo* task, const char* line) {
    SampleLine l;
    if (!Begin(l, line, SampleTopic::kTradesByDate, task, 0)) return;
    if (IsFinal(line)) return Finish(SampleTopic::kTradesByDate, task, 0);
    CZqxTrade t;
    if (int bad = ReadTrade(l, 4, &t)) return Skip("trade by date", bad, line);
    TellSuccess(SampleTopic::kTradesByDate, &t, task->requestID, 0);
}

void SampleAdapter::QueryMaxResult(TaskInfo* task, const char* line) {
    SampleLine l;
    if (!Begin(l, line, SampleTopic::kMaxVolume, task, 0)) return;
    int32_t lots = 0;
    if (!l.Int(5, &lots) || lots < 0) {
        Skip("maximum volume", 5, line);
        lots = 0;
    }
    TellSuccess(SampleTopic::kMaxVolume, &lots, task->requestID, 1);
}

void SampleAdapter::OrderInsertResult(TaskInfo* task, const char* line) {
    SampleLine l;
    if (!Begin(l, line, SampleTopic::kInsert, task, 0)) return;
    // The book learns of the order from its notices; the answer only names it.
    SampleOrderAnswer a;
    std::memset(&a, 0, sizeof(a));
    if (!l.Copy(5, a.OrderID, sizeof(a.OrderID)) ||
        !l.Copy(6, a.OrderSysID, sizeof(a.OrderSysID)) ||
        !l.Copy(7, a.InsertTime, sizeof(a.InsertTime))) {
        Skip("insert", 5, line);
        std::memset(&a, 0, sizeof(a));
    }
    TellSuccess(SampleTopic::kInsert, &a, task->requestID, 1);
}

void SampleAdapter::OrderActionResult(TaskInfo* task, const char* line) {
    SampleLine l;
    if (!Begin(l, line, SampleTopic::kCancel, task, 0)) return;
    SampleOrderAnswer a;
    std::memset(&a, 0, sizeof(a));
    if (!l.Copy(5, a.OrderID, sizeof(a.OrderID))) Skip("cancel", 5, line);
    TellSuccess(SampleTopic::kCancel, &a, task->requestID, 1);
}

void SampleAdapter::ModifyPasswordResult(TaskInfo* task, const char* line) {
    SampleLine l;
    if (!Begin(l, line, SampleTopic::kPassword, task, 0)) return;
    // The trading password (kind 0) is also what the automatic re-login sends: keep the new one.
    if (task->taskType == ZQX_TASK_CHANGE_PASSWORD && task->values[0] == 0)
        CopyText(password, sizeof(password), task->params[1]);
    TellSuccess(SampleTopic::kPassword, nullptr, task->requestID, 1);
}

void SampleAdapter::RequestCommonResult(TaskInfo* task, const char* line) {
    SampleLine l;
    if (!l.Parse(line) || l.Count() < 4) return Skip("answer", 0, line);
    int32_t code = 0;
    l.Int(2, &code);
    switch (code) {
        case 6103:
            if (Begin(l, line, SampleTopic::kContracts, task, kLoadContracts))
                ContractsAnswer(l, line, task);
            return;
        case 6106:
            if (Begin(l, line, SampleTopic::kDetails, task, kLoadDetails))
                DetailsAnswer(l, line, task);
            return;
        case 4005:
            if (Begin(l, line, SampleTopic::kBankTransfers, task, 0))
                BankTransfersAnswer(l, line, task);
            return;
        default:
            return Skip("answer of an unknown code", 2, line);
    }
}

void SampleAdapter::ContractsAnswer(const SampleLine& l, const char* line, const TaskInfo* task) {
    if (IsFinal(line)) {
        SortContracts();
        return Finish(SampleTopic::kContracts, task, kLoadContracts);
    }
    SampleContract c;
    if (int bad = ReadContract(l, &c)) return Skip("contract", bad, line);
    StoreContract(c);
    TellSuccess(SampleTopic::kContracts, &c.contract, task->requestID, 0);
}

void SampleAdapter::DetailsAnswer(const SampleLine& l, const char* line, const TaskInfo* task) {
    if (IsFinal(line)) {
        SortPositionDetails();
        if (LocalCalcSupported()) UpdateCloseProfit();
        return Finish(SampleTopic::kDetails, task, kLoadDetails);
    }
    CZqxPositionDetailEx d;
    if (int bad = ReadDetail(l, &d)) return Skip("position detail", bad, line);
    if (AddPositionDetail(&d)) {
        TellSuccess(SampleTopic::kDetails, &d, task->requestID, 0);
    } else {
        OnOutOfMemory();
    }
}

// The transfers are the host's to show; the book keeps none of them.
void SampleAdapter::BankTransfersAnswer(const SampleLine&, const char* line, const TaskInfo* task) {
    if (IsFinal(line)) return Finish(SampleTopic::kBankTransfers, task, 0);
    TellSuccess(SampleTopic::kBankTransfers, nullptr, task->requestID, 0);
}
