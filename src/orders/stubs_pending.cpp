// Placeholders of the pending orders until they arrive.
#include "CRavuZaduve.h"

// Answers the pending-order calls with fixed results and touches no state: no orders, none
// triggered, code 13 for every delete. Output buffers are left unwritten.
int CRavuZaduve::IsAnyPendingOrder() {
    return 0;
}
unsigned CRavuZaduve::GetPendingOrderList(CZqxOrder*, unsigned) {
    return 0;
}
ZQX_ERRCODE CRavuZaduve::DeletePendingOrder(const char*) {
    return 13;
}
int CRavuZaduve::GetPendingTriggered(const char*, CZqxOrder*) {
    return 0;
}
void CRavuZaduve::SavePendingOrder() {}
void CRavuZaduve::LoadPendingOrder() {}
void CRavuZaduve::LogPendings() {}
void CRavuZaduve::LoginCompleted() {}
