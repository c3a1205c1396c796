// The sample adapter's parsing of every answer and notice on arbitrary server text, without a
// socket: the input's lines go to ProcessData (answers, routed to tasks pending under the
// numbers 1 to 13, one per answered task type; the sample's override marks the final lines
// first) or to ProcessNotify (notices). Whatever arrives,
// nothing may crash or write out of bounds, and every stored text stays inside its field.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "RavuZaduve.h"
#include "ZqxHostPool.h"
#include "sample_adapter.h"

namespace {

const ZQX_TASKTYPE kPendingTypes[] = {
    ZQX_TASK_QUERY_ACCOUNT,    ZQX_TASK_QUERY_POSITION,      ZQX_TASK_QUERY_ORDER,
    ZQX_TASK_QUERY_TRADE,      ZQX_TASK_QUERY_TRADE_BY_DATE, ZQX_TASK_QUERY_TRADE_NUMBER,
    ZQX_TASK_QUERY_MAX_VOLUME, ZQX_TASK_INSERT_ORDER,        ZQX_TASK_CANCEL_ORDER,
    ZQX_TASK_CHANGE_PASSWORD,  ZQX_TASK_QUERY_BANK_TRANSFER, ZQX_TASK_COMMON_REQUEST,
    ZQX_TASK_COMMON_REQUEST,
};

bool Terminated(const char* text, size_t size) {
    return std::memchr(text, '\0', size) != nullptr;
}

void CheckBook(SampleAdapter* trader) {
    static std::vector<CZqxOrder> orders(64);
    unsigned n = trader->GetOrderList(orders.data(), static_cast<unsigned>(orders.size()));
    if (n > orders.size()) return;
    for (unsigned i = 0; i < n; ++i) {
        const CZqxOrder& o = orders[i];
        if (!Terminated(o.OrderID, sizeof(o.OrderID)) ||
            !Terminated(o.ExchangeID, sizeof(o.ExchangeID)) ||
            !Terminated(o.InstrumentID, sizeof(o.InstrumentID)) ||
            !Terminated(o.StatusMsg, sizeof(o.StatusMsg)) ||
            (o.OrderStatus != 'p' && o.VolumeTotal < 1))
            std::abort();
    }
    CZqxExchangeAccount a;
    if (trader->GetExchangeAccount("SHFE", &a) &&
        (!Terminated(a.ShareholderID, sizeof(a.ShareholderID)) ||
         !Terminated(a.ExtraCode, sizeof(a.ExtraCode))))
        std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static EBufferPool* pool = ZqxCreatePool();
    static SampleAdapter* trader = [] {
        auto* t = new SampleAdapter(ZQX_PLATFORM_HSF, "8800123", ZQX_CAP_LOCAL_CALC, pool, nullptr,
                                    nullptr);
        // No per-account folder exists there, so the book's files are never written.
        t->SetWorkingPath("/nonexistent/zqx-fuzz-adapter");
        return t;
    }();

    // Lines are '\n'-separated in the input; a message is NUL-separated lines.
    std::string message(reinterpret_cast<const char*>(data), size);
    for (char& c : message)
        if (c == '\n') c = '\0';
    message.push_back('\0');

    if (!message.empty() && (message[0] == 'N' || message[0] == 'I')) {
        for (size_t at = 0; at < size && message[at] != '\0'; at += std::strlen(&message[at]) + 1)
            trader->ProcessNotify(&message[at]);
    } else {
        CRequestManage pending;
        for (int32_t i = 0;
             i < static_cast<int32_t>(sizeof(kPendingTypes) / sizeof(kPendingTypes[0])); ++i) {
            TaskInfo task;
            std::memset(&task, 0, sizeof(task));
            task.taskType = kPendingTypes[i];
            task.requestNo = i + 1;
            task.requestID = 100 + i;
            task.command = i == 12 ? 6106 : 6103;
            pending.AddRequest(task);
        }
        TaskInfo work;
        std::memset(&work, 0, sizeof(work));
        trader->ProcessData(pending, &work, message.c_str());
    }
    CheckBook(trader);
    // Keep the book small across runs; contracts stay (a repeated key is replaced).
    trader->ClearOrder();
    trader->ClearTrade();
    trader->ClearPosition();
    trader->ClearPositionDetail();
    return 0;
}
