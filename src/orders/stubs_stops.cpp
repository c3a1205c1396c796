// Placeholders of the stop settings and the opening limits until they arrive.
#include "CRavuZaduve.h"

int CRavuZaduve::LoadStopOrder() {
    return 0;
}
int CRavuZaduve::SaveStopOrder(CZqxPositionEx*, int) {
    return 0;
}
int CRavuZaduve::CheckStopOrderVolume(CZqxPositionEx*) {
    return 0;
}
void CRavuZaduve::LogStops() {}
unsigned CRavuZaduve::GetStopList(const char*, const char*, char, CZqxStop*, unsigned) {
    return 0;
}
unsigned CRavuZaduve::GetConditionOrderList(CZqxConditionOrder*, unsigned) {
    return 0;
}
int CRavuZaduve::IsOpenLimited(CZqxOptions*, int, CZqxError*) {
    return 0;
}
