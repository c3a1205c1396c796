// Requests sent and not yet fully answered, keyed by their request number.
#include <cstring>

#include "ZqxTasks.h"

namespace {

// Index of the first stored task with this request number, or -1.
int32_t FindRequest(TListBuffer& requests, int32_t requestNo) {
    const char* items = requests.GetPtr();
    const int32_t count = requests.GetNum();
    for (int32_t i = 0; i < count; ++i) {
        int32_t stored;
        // The items are raw bytes, so the number is copied out by its offset rather than read
        // through a cast pointer. The stride must equal the item size given to the constructor.
        std::memcpy(&stored, items + i * sizeof(TaskInfo) + offsetof(TaskInfo, requestNo),
                    sizeof(stored));
        if (stored == requestNo) return i;
    }
    return -1;
}

}  // namespace

CRequestManage::CRequestManage() : requests(8, sizeof(TaskInfo), 8) {}

CRequestManage::~CRequestManage() {}

void CRequestManage::AddRequest(const TaskInfo& task) {
    requests.AddItem(&task, 1);
}

bool CRequestManage::GetRequest(int32_t requestNo, TaskInfo& out) {
    // Every failed lookup leaves out as it was, so ProcessData zeroes the task before calling.
    if (requestNo == 0) return false;
    int32_t at = FindRequest(requests, requestNo);
    if (at < 0) return false;
    requests.GetItem(at, &out, 1);
    return true;
}

// Drops only the first match; an unknown number changes nothing.
void CRequestManage::RemoveRequest(int32_t requestNo) {
    if (requestNo == 0) return;
    int32_t at = FindRequest(requests, requestNo);
    if (at >= 0) requests.Delete(at, 1);
}

// Copies item 0 out before deleting it, so repeated calls drain the list until false.
bool CRequestManage::TakeOldest(TaskInfo& out) {
    if (requests.GetNum() == 0) return false;
    requests.GetItem(0, &out, 1);
    requests.Delete(0, 1);
    return true;
}
