// Routing the lines of an answer message: each line goes, with a copy of the pending task that
// carries its request number, to the answer operation of its function code; the task leaves the
// pending list with its final line. A message is a run of NUL-terminated lines ended by an
// empty line (a second NUL).
#include <cstring>

#include "CRavuZaduve.h"
#include "ZqxTextFields.h"

namespace {

// Server control codes: no answer to any request.
constexpr int kServerNotice = 56001;
constexpr int kRequeryBook = 56002;

}  // namespace

int CRavuZaduve::ProcessData(CRequestManage& pending, TaskInfo* task, const char* answer) {
    if (!answer) return 0;
    TaskInfo own;
    if (!task) task = &own;
    int final = 0;
    for (const char* line = answer; *line != '\0'; line += std::strlen(line) + 1) {
        // Once a final line was seen, the following lines of the message count as final too.
        if (line[0] == 'A') final = 1;
        const int code = GetFieldInt(line, 2, '|');
        const int number = GetFieldInt(line, 3, '|');
        std::memset(task, 0, sizeof(*task));
        pending.GetRequest(number, *task);  // number 0 is never looked up

        switch (code) {
            // clang-format off
            case 6012: QueryAccountResult(task, line); break;
            case 6013: QueryTradeResult(task, line); break;
            case 6014: QueryPositionResult(task, line); break;
            case 6019: QueryOrderResult(task, line); break;
            case 6021: OrderInsertResult(task, line); break;
            case 6022: OrderActionResult(task, line); break;
            case 6023: ModifyPasswordResult(task, line); break;
            case 6044: QueryMaxResult(task, line); break;
            case 6053: QueryTradeByDateResult(task, line); break;
            case 6072: QueryMoneyHistoryResult(task, line); break;
            case 6071: QueryBankTransferDetailResult(task, line); break;
            case 6018: QueryContractResult(task, line); break;
            case 6040: QuerySeatResult(task, line); break;
            case 7000: QueryDataResult(task, line, task->taskType, &marginData[0]); break;
            case 7001: QueryDataResult(task, line, task->taskType, &marginData[1]); break;
            case 7002: QueryDataResult(task, line, task->taskType, &marginData[2]); break;
            // clang-format on
            case kServerNotice:
                OnServerNotice(nullptr);
                final = 0;
                continue;
            case kRequeryBook:
                if (!RequeryStillQueued()) {
                    Request_6019("");
                    Request_6014();
                    Request_6012();
                    Request_6013();
                }
                final = 0;
                continue;
            default:
                RequestCommonResult(task, line);
                break;
        }
        if (final) pending.RemoveRequest(number);
    }
    return final;
}
