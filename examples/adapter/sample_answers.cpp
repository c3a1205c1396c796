// The answer operations: each reads its lines (tools/sim/TRADING.md, "Answers") into the book
// and reports through the task's callback. A list answer is one 'P' line per record and a final
// 'A' line; the library keeps the task pending until that final line.
#include <algorithm>
#include <cstdio>
#include <cstring>

#include "sample_adapter.h"
#include "sample_texts.h"

namespace {

// The server's control codes: their lines answer no request.
constexpr int kServerNotice = 56001;
constexpr int kRequeryBook = 56002;

CZqxError Success() {
    CZqxError e;
    std::memset(&e, 0, sizeof(e));
    CopyText(e.ErrorMsg, sizeof(e.ErrorMsg), kSampleTextSuccess);
    return e;
}

bool IsRecord(const char* line) {
    return line[0] == 'P';
}

}  // namespace

int SampleAdapter::ProcessData(CRequestManage& pending, TaskInfo* task, const char* answer) {
    // The library's rule: an 'A' line ends its task and so does every later line of the
    // message, until a control line. The answer operations see one line at a time, so the
    // lines that end their tasks are noted here first.
    finalLines.clear();
    bool final = false;
    for (const char* line = answer; line != nullptr && *line != '\0';
         line += std::strlen(line) + 1) {
        if (line[0] == 'A') final = true;
        const int code = GetFieldInt(line, 2, '|');
        if (code == kServerNotice || code == kRequeryBook) {
            final = false;
            continue;
        }
        if (final) finalLines.push_back(line);
    }
    routing = true;
    const int result = CRavuZaduve::ProcessData(pending, task, answer);
    routing = false;
    finalLines.clear();
    return result;
}

bool SampleAdapter::IsFinal(const char* line) const {
    if (line == nullptr) return false;
    if (!routing) return line[0] == 'A';
    return std::find(finalLines.begin(), finalLines.end(), line) != finalLines.end();
}

void SampleAdapter::Skip(const char* what, int field, const char* line) {
    skipped.fetch_add(1);
    char prefix[160];
    std::snprintf(prefix, sizeof(prefix), "skipped|%s|%d|", what, field);
    LogLine(prefix, line);
}

void SampleAdapter::LogLine(const char* prefix, const char* line) {
    // The line's head is enough to find it in the log; the rest may be anything.
    char head[81] = {};
    CopyText(head, sizeof(head), line);
    for (char& c : head)
        if (c == '\n' || c == '\r') c = ' ';
    char text[160];
    std::snprintf(text, sizeof(text), "%s%s", prefix, head);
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
    const bool final = IsFinal(line);
    if (final && readable && std::strcmp(status, "N") == 0 && ReadRefusal(l, &error) == 0) {
        // A refusal is one final line: the task ends with the server's error.
        EndList(topic);
        Tell(topic, &error, nullptr, task->requestID, 1);
        PartLoaded(part);
        return false;
    }
    Skip(SampleTopicName(topic), readable ? 4 : 0, line);
    if (final) TellBad(topic, task, part);
    return false;
}

bool SampleAdapter::BeginSingle(SampleLine& l, const char* line, SampleTopic topic,
                                const TaskInfo* task, uint32_t part) {
    if (!Begin(l, line, topic, task, part)) return false;
    if (IsFinal(line)) return true;
    // The answer is its final line; anything before it says nothing the host could use.
    Skip(SampleTopicName(topic), 1, line);
    return false;
}

void SampleAdapter::TellBad(SampleTopic topic, const TaskInfo* task, uint32_t part) {
    // The library drops the task with its final line, so the callback must hear of it now.
    EndList(topic);
    CZqxError error;
    std::memset(&error, 0, sizeof(error));
    error.ErrorCode = 14;
    CopyText(error.ErrorMsg, sizeof(error.ErrorMsg), kSampleTextBadAnswer);
    Tell(topic, &error, nullptr, task->requestID, 1);
    PartLoaded(part);
}

void SampleAdapter::Finish(SampleTopic topic, const TaskInfo* task, uint32_t part) {
    EndList(topic);
    TellSuccess(topic, nullptr, task->requestID, 1);
    PartLoaded(part);
}

void SampleAdapter::EndList(SampleTopic topic) {
    // The book's notices of these steps reach the host with queryLock held, as all do.
    CAutoLock lock(&queryLock);
    switch (topic) {
        case SampleTopic::kPositions:
            SortPositions();
            // The query emptied the positions and with them their stop settings: bring the
            // settings back from the stop files for the positions that are in.
            LoadStopOrder();
            OnAccountChanged();
            break;
        case SampleTopic::kOrders:
            SortOrders();
            // The query emptied the order list, pending orders included: reload those from
            // Pending.dat, then recompute what depends on the orders.
            LoadPendingOrder();
            CalcCancelTimes();
            if (LocalCalcSupported()) UpdateFrozen();
            OnOrdersChanged();
            break;
        case SampleTopic::kTrades:
            SortTrades();
            OnTradesChanged();
            break;
        case SampleTopic::kDetails:
            SortPositionDetails();
            if (PositionDetailSupported()) UpdateCloseProfit();
            break;
        case SampleTopic::kContracts:
            SortContracts();
            break;
        default:
            break;
    }
}

void SampleAdapter::QueryAccountResult(TaskInfo* task, const char* line) {
    SampleLine l;
    if (!BeginSingle(l, line, SampleTopic::kAccount, task, kLoadAccount)) return;
    SampleFunds f;
    if (int bad = ReadFunds(l, &f)) {
        Skip("account", bad, line);
        return TellBad(SampleTopic::kAccount, task, kLoadAccount);
    }
    {
        CAutoLock lock(&queryLock);
        // Balance and pre-balance are always the adapter's. The book computes margin, frozen
        // cash and commission with the margin-rate capability, the close profits with the
        // position-detail one; the server's figures fill what it does not compute.
        accountSummary.Balance = f.balance;
        accountSummary.PreBalance = f.preBalance;
        accountSummary.Slot3 = f.available;  // the host's slot for the available money
        if (!MarginRateSupported()) {
            accountSummary.Margin = f.margin;
            accountSummary.FrozenCash = f.frozenCash;
            accountSummary.Commission = f.commission;
        }
        if (!PositionDetailSupported()) {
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
    if (IsRecord(line)) StoreTradingCode(l, line);
    if (IsFinal(line)) Finish(SampleTopic::kTradingCodes, task, kLoadCodes);
}

void SampleAdapter::StoreTradingCode(const SampleLine& l, const char* line) {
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

// A list answer's record lines may also end the task (a 'P' line after an 'A' line of the
// same message): the record is stored first, then the list ends.
void SampleAdapter::QueryPositionResult(TaskInfo* task, const char* line) {
    SampleLine l;
    if (!Begin(l, line, SampleTopic::kPositions, task, kLoadPositions)) return;
    if (IsRecord(line)) StorePosition(l, line, task);
    if (IsFinal(line)) Finish(SampleTopic::kPositions, task, kLoadPositions);
}

void SampleAdapter::StorePosition(const SampleLine& l, const char* line, const TaskInfo* task) {
    CZqxPositionEx p;
    if (int bad = ReadPosition(l, &p)) return Skip("position", bad, line);
    // The stored record is the book's: the host reads it with the lock held.
    CAutoLock lock(&queryLock);
    if (CZqxPositionEx* stored = AddPosition(&p)) {
        TellSuccess(SampleTopic::kPositions, stored, task->requestID, 0);
    } else {
        OnOutOfMemory();
    }
}

void SampleAdapter::QueryOrderResult(TaskInfo* task, const char* line) {
    SampleLine l;
    if (!Begin(l, line, SampleTopic::kOrders, task, kLoadOrders)) return;
    if (IsRecord(line)) StoreOrder(l, line, task);
    if (IsFinal(line)) Finish(SampleTopic::kOrders, task, kLoadOrders);
}

void SampleAdapter::StoreOrder(const SampleLine& l, const char* line, const TaskInfo* task) {
    CZqxOrder o;
    if (int bad = ReadOrder(l, 4, &o)) return Skip("order", bad, line);
    CAutoLock lock(&queryLock);
    if (AddOrder(&o)) {
        TellSuccess(SampleTopic::kOrders, &o, task->requestID, 0);
    } else {
        OnOutOfMemory();
    }
}

void SampleAdapter::QueryTradeResult(TaskInfo* task, const char* line) {
    SampleLine l;
    if (!Begin(l, line, SampleTopic::kTrades, task, kLoadTrades)) return;
    if (IsRecord(line)) StoreTrade(l, line, task);
    if (IsFinal(line)) Finish(SampleTopic::kTrades, task, kLoadTrades);
}

void SampleAdapter::StoreTrade(const SampleLine& l, const char* line, const TaskInfo* task) {
    CZqxTrade t;
    if (int bad = ReadTrade(l, 4, &t)) return Skip("trade", bad, line);
    CAutoLock lock(&queryLock);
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
    if (IsRecord(line)) {
        CZqxTrade t;
        if (int bad = ReadTrade(l, 4, &t))
            Skip("trade by date", bad, line);
        else
            TellSuccess(SampleTopic::kTradesByDate, &t, task->requestID, 0);
    }
    if (IsFinal(line)) Finish(SampleTopic::kTradesByDate, task, 0);
}

void SampleAdapter::QueryMaxResult(TaskInfo* task, const char* line) {
    SampleLine l;
    if (!BeginSingle(l, line, SampleTopic::kMaxVolume, task, 0)) return;
    int32_t lots = 0;
    if (!l.Int(5, &lots) || lots < 0) {
        Skip("maximum volume", 5, line);
        return TellBad(SampleTopic::kMaxVolume, task, 0);
    }
    TellSuccess(SampleTopic::kMaxVolume, &lots, task->requestID, 1);
}

void SampleAdapter::OrderInsertResult(TaskInfo* task, const char* line) {
    SampleLine l;
    if (!BeginSingle(l, line, SampleTopic::kInsert, task, 0)) return;
    // The book learns of the order from its notices; the answer only names it.
    SampleOrderAnswer a;
    std::memset(&a, 0, sizeof(a));
    if (!l.Copy(5, a.OrderID, sizeof(a.OrderID)) || a.OrderID[0] == '\0' ||
        !l.Copy(6, a.OrderSysID, sizeof(a.OrderSysID)) ||
        !l.Copy(7, a.InsertTime, sizeof(a.InsertTime))) {
        Skip("insert", 5, line);
        return TellBad(SampleTopic::kInsert, task, 0);
    }
    TellSuccess(SampleTopic::kInsert, &a, task->requestID, 1);
}

void SampleAdapter::OrderActionResult(TaskInfo* task, const char* line) {
    SampleLine l;
    if (!BeginSingle(l, line, SampleTopic::kCancel, task, 0)) return;
    SampleOrderAnswer a;
    std::memset(&a, 0, sizeof(a));
    if (!l.Copy(5, a.OrderID, sizeof(a.OrderID)) || a.OrderID[0] == '\0') {
        Skip("cancel", 5, line);
        return TellBad(SampleTopic::kCancel, task, 0);
    }
    TellSuccess(SampleTopic::kCancel, &a, task->requestID, 1);
}

void SampleAdapter::ModifyPasswordResult(TaskInfo* task, const char* line) {
    SampleLine l;
    if (!BeginSingle(l, line, SampleTopic::kPassword, task, 0)) return;
    // The trading password (kind 0) is also what the automatic re-login sends: keep the new one.
    // One longer than the field is never kept cut (the library refuses such a change, but an
    // adapter's own operation may have sent it): the old one is dropped instead, so no
    // automatic login goes on sending a password the server no longer takes.
    if (task->taskType == ZQX_TASK_CHANGE_PASSWORD && task->values[0] == 0) {
        if (strnlen(task->params[1], sizeof(task->params[1])) < sizeof(password)) {
            CopyText(password, sizeof(password), task->params[1]);
        } else {
            std::memset(password, 0, sizeof(password));
        }
    }
    TellSuccess(SampleTopic::kPassword, nullptr, task->requestID, 1);
}

// Codes without an operation of their own come here, by the code the library routed them on;
// a login answer (6011) that reaches this point is not the login's (the login reads its own).
void SampleAdapter::RequestCommonResult(TaskInfo* task, const char* line) {
    SampleLine l;
    switch (line != nullptr ? GetFieldInt(line, 2, '|') : 0) {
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
    if (IsRecord(line)) {
        SampleContract c;
        if (int bad = ReadContract(l, &c)) {
            Skip("contract", bad, line);
        } else {
            StoreContract(c);
            TellSuccess(SampleTopic::kContracts, &c.contract, task->requestID, 0);
        }
    }
    if (IsFinal(line)) Finish(SampleTopic::kContracts, task, kLoadContracts);
}

void SampleAdapter::DetailsAnswer(const SampleLine& l, const char* line, const TaskInfo* task) {
    if (IsRecord(line)) {
        CZqxPositionDetailEx d;
        if (int bad = ReadDetail(l, &d)) {
            Skip("position detail", bad, line);
        } else {
            CAutoLock lock(&queryLock);
            if (AddPositionDetail(&d))
                TellSuccess(SampleTopic::kDetails, &d, task->requestID, 0);
            else
                OnOutOfMemory();
        }
    }
    if (IsFinal(line)) Finish(SampleTopic::kDetails, task, kLoadDetails);
}

// The transfers are the host's to show; the book keeps none of them.
void SampleAdapter::BankTransfersAnswer(const SampleLine&, const char* line, const TaskInfo* task) {
    if (IsRecord(line)) TellSuccess(SampleTopic::kBankTransfers, nullptr, task->requestID, 0);
    if (IsFinal(line)) Finish(SampleTopic::kBankTransfers, task, 0);
}
