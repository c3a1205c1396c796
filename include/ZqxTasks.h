/// @file
/// Tasks: what the host (or the library) asks a trader's task thread to do, and the list of
/// requests that await their answers.
#pragma once

#include <cstdint>

#include "TListBuffer.h"
#include "ZqxExport.h"
#include "ZqxRecords.h"
#include "ZqxTypes.h"

/// The task types: what a task asks the task thread to do.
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
    ZQX_TASK_MARGIN_QUERY = 1000,    ///< + 0 to 9: the ten margin-account queries
    ZQX_TASK_NORMAL_REQUEST = 1010,  ///< + 0 to 4: codes 7100 to 7104
    ZQX_TASK_COMMON_REQUEST = 2000,
};

/// Result of a task operation.
enum TRT : int32_t {
    TRT_ERROR = 0,  ///< not sent; the connection is lost
    TRT_WAIT = 1,   ///< sent; the answer is awaited
    TRT_DONE = 2,   ///< finished; no answer awaited
};

/// One task for a trader's task thread: what to do and with which fields (see ZqxTaskBuilders.h for
/// the common tasks by name).
struct TaskInfo {
    /// Platform and account identifier of the trader the task belongs to. The library fills it from
    /// the trader's accountInfo when it makes a task itself.
    CAccountInfo account;
    /// Selects the task operation; see the table of task types.
    ZQX_TASKTYPE taskType;
    /// Carried with the task; the library does not read it.
    int32_t reserved;
    int32_t requestID;  ///< the host's id, handed back to the outcome's callback
    int32_t requestNo;  ///< wire request number; the key of the pending list
    /// Text parameters; their meaning depends on the task type.
    char params[6][64];
    /// Integer parameters, by task type; some task types store a single character in the low byte.
    int32_t values[6];
    /// Price parameter of order tasks.
    double price;
    /// An order record; the order to cancel for a cancel task.
    CZqxOrder order;
    int32_t command;  ///< sub-command of a common request
    /// Further parameters: for task type 2000 a text of fields separated by the bar character; for
    /// order tasks some further attributes.
    char extra[512];
};

/// The requests sent and not yet fully answered; owned by the task thread.
class ZQX_API CRequestManage {
public:
    CRequestManage();
    virtual ~CRequestManage();
    CRequestManage(const CRequestManage&) = delete;
    CRequestManage& operator=(const CRequestManage&) = delete;

    /// Stores a copy of task under its request number.
    void AddRequest(const TaskInfo& task);
    /// Copies the first task stored with this request number; false (out untouched) when there
    /// is none or the number is 0.
    ///@{
    bool GetRequest(int32_t requestNo, TaskInfo& out);
    void RemoveRequest(int32_t requestNo);
    ///@}
    /// Moves the oldest stored task into out; false (out untouched) when none is stored.
    ///@{
    bool TakeOldest(TaskInfo& out);
    void Clear() { requests.Clear(); }
    int32_t GetNum() const { return requests.GetNum(); }
    ///@}

private:
    TListBuffer requests;
};
