// Placeholder of the task-thread loop and the answer routing until they arrive.
#include "CRavuZaduve.h"

unsigned CRavuZaduve::Run_NotTask() {
    return 0;
}

int CRavuZaduve::ProcessData(CRequestManage&, TaskInfo*, const char*) {
    return 0;
}
