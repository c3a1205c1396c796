// Tasks: what the host (or the library) asks a trader's task thread to do, and the list of
// requests that await their answers.
#pragma once

#include <cstdint>

#include "TListBuffer.h"
#include "ZqxExport.h"
#include "ZqxRecords.h"
#include "ZqxTypes.h"

enum ZQX_TASKTYPE : int32_t {
    ZQX_TASK_NONE = 0,
    ZQX_TASK_LOGIN = 1,
    ZQX_TASK_QUERY_NOTICE = 4,
    ZQX_TASK_QUERY_SETTLE = 5,
    ZQX_TASK_CONFIRM_SETTLE = 6,
    ZQX_TASK_QUERY_CONTRACTS = 7,
    ZQX_TASK_QUERY_TRADE_NUMBER = 8,
    ZQX_TASK_QUERY_ORDER = 10,
    ZQX_TASK_QUERY_TRADE = 11,
    ZQX_TASK_QUERY_TRADE_BY_DATE = 12,
    ZQX_TASK_QUERY_POSITION = 13,
    ZQX_TASK_QUERY_POSITION_DETAIL = 14,
    ZQX_TASK_QUERY_ACCOUNT = 15,
    ZQX_TASK_QUERY_TRADE_PARAM = 16,
    ZQX_TASK_QUERY_MARGIN_RATE = 17,
    ZQX_TASK_QUERY_COMMISSION_RATE = 18,
    ZQX_TASK_QUERY_BANK = 19,
    ZQX_TASK_QUERY_CFMMC = 21,
    ZQX_TASK_QUERY_MAX_VOLUME = 22,
    ZQX_TASK_INSERT_ORDER = 23,
    ZQX_TASK_CANCEL_ORDER = 25,
    ZQX_TASK_CHANGE_PASSWORD = 27,
    ZQX_TASK_QUERY_BANK_BALANCE = 28,
    ZQX_TASK_QUERY_BANK_TRANSFER = 29,
    ZQX_TASK_BANK_TRANSFER = 30,
    ZQX_TASK_MARGIN_QUERY = 1000,    // + 0 to 9: the ten margin-account queries
    ZQX_TASK_NORMAL_REQUEST = 1010,  // + 0 to 4: codes 7100 to 7104
    ZQX_TASK_COMMON_REQUEST = 2000,
};

// Result of a task operation.
enum TRT : int32_t {
    TRT_ERROR = 0,  // not sent; the connection is lost
    TRT_WAIT = 1,   // sent; the answer is awaited
    TRT_DONE = 2,   // finished; no answer awaited
};

struct TaskInfo {
    CAccountInfo account;
    ZQX_TASKTYPE taskType;
    int32_t reserved;
    int32_t requestID;  // the host's id, handed back to the outcome's callback
    int32_t requestNo;  // wire request number; the key of the pending list
    char params[6][64];
    int32_t values[6];
    double price;
    CZqxOrder order;
    int32_t command;  // sub-command of a common request
    char extra[512];
};

// The requests sent and not yet fully answered; owned by the task thread.
class ZQX_API CRequestManage {
public:
    CRequestManage();
    virtual ~CRequestManage();
    CRequestManage(const CRequestManage&) = delete;
    CRequestManage& operator=(const CRequestManage&) = delete;

    void AddRequest(const TaskInfo& task);
    // Copies the first task stored with this request number; false (out untouched) when there
    // is none or the number is 0.
    bool GetRequest(int32_t requestNo, TaskInfo& out);
    void RemoveRequest(int32_t requestNo);
    // Moves the oldest stored task into out; false (out untouched) when none is stored.
    bool TakeOldest(TaskInfo& out);
    void Clear() { requests.Clear(); }
    int32_t GetNum() const { return requests.GetNum(); }

private:
    TListBuffer requests;
};
