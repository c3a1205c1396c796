// The book after a login: the adapter queues the queries that fill it, and once every one of
// them has answered it calls LoginCompleted, which publishes the stop and pending lists and
// tells the host that the account is ready.
#include <cstdio>
#include <cstring>

#include "sample_adapter.h"

namespace {

// A wipe the compiler may not leave out as a store to a dead buffer.
void WipeBytes(char* bytes, size_t size) {
    volatile char* p = bytes;
    for (size_t i = 0; i < size; ++i)
        p[i] = 0;
}

}  // namespace

TaskInfo SampleAdapter::NewTask(ZQX_TASKTYPE type, int requestID) {
    return ZqxNewTask(*this, type, requestID);
}

void SampleAdapter::QueueTask(int type, int command) {
    TaskInfo task = NewTask(static_cast<ZQX_TASKTYPE>(type), 0);
    task.command = command;
    AddTask(&task);
}

void SampleAdapter::StartBookLoad() {
    // Contracts do not change during a session: query them only while the book has none.
    const bool haveContracts = GetContractList(nullptr, 0) > 0;
    uint32_t parts = kLoadCodes | kLoadAccount | kLoadPositions | kLoadDetails | kLoadOrders |
                     kLoadTrades | (haveContracts ? 0u : static_cast<uint32_t>(kLoadContracts));
    loadWaiting.store(parts);
    // Trading codes first (orders need them), contracts before anything that needs rates.
    QueueTask(ZQX_TASK_QUERY_TRADE_NUMBER, 0);
    if (!haveContracts) QueueTask(ZQX_TASK_COMMON_REQUEST, 6103);
    QueueTask(ZQX_TASK_QUERY_ACCOUNT, 0);
    QueueTask(ZQX_TASK_QUERY_POSITION, 0);
    QueueTask(ZQX_TASK_COMMON_REQUEST, 6106);
    QueueTask(ZQX_TASK_QUERY_ORDER, 0);
    QueueTask(ZQX_TASK_QUERY_TRADE, 0);
}

void SampleAdapter::PartLoaded(uint32_t part) {
    if (part == 0) return;
    const uint32_t before = loadWaiting.fetch_and(~part);
    if ((before & part) == 0 || (before & ~part) != 0) return;
    // The last part is in: bring the derived figures in line with what was loaded (the
    // book's funds need the margin-rate capability alone).
    if (MarginRateSupported()) UpdateTradeAccount();
    LoginCompleted();
    if (host != nullptr) host->OnBookLoaded();
}

TRT SampleAdapter::TaskNormalRequest(ZQX_SOCKET sock, TaskInfo* task, TListBuffer& rows, int code) {
    if (code != 6103 && code != 6106) return TRT_DONE;
    // The common request's text: field 1, when given, filters the contracts by exchange.
    char filter[32];
    GetField(task->extra, filter, sizeof(filter), 1, '|');
    {
        // A full query rebuilds what it answers; the result store is the adapter's to fill
        // (this adapter keeps its records in the book itself and leaves the store empty).
        CAutoLock lock(&queryLock);
        rows.Clear();
        if (code == 6106) ClearPositionDetail();
    }
    char summary[96];
    std::snprintf(summary, sizeof(summary), "R|%s|%d|%s|", accountInfo.AccountID, code, filter);
    Log(kSampleLogCode, summary);

    task->requestNo = GetRequestNo();
    char request[256];
    int length = std::snprintf(request, sizeof(request), "R|%s|%d|%d|||%s|%s|%s|", macAddr,
                               task->requestNo, code, accountInfo.AccountID, password, filter);
    TRT result = TRT_DONE;
    if (length >= 0 && length < static_cast<int>(sizeof(request)))
        result = SendRequest(sock, request, length);
    // The line holds the password: leave no copy of it on the stack.
    WipeBytes(request, sizeof(request));
    return result;
}
