// Placeholders of the margin, commission and funds computations until they arrive.
#include "CRavuZaduve.h"

// Lets callers proceed without any rates: both readiness tests answer 1, while the check and set
// calls answer 0 and keep nothing of what they are given. Margin and commission come out as 0, and
// the update methods have empty bodies, so positions, orders and the account summary stay as they
// were.
int CRavuZaduve::IsMarginRateReady(const char*, const char*, char) {
    return 1;
}
int CRavuZaduve::IsCommissionRateReady(const char*, const char*) {
    return 1;
}
int CRavuZaduve::CheckMarginRate(char*, char*, char*) {
    return 0;
}
int CRavuZaduve::CheckCommissionRate(char*, char*) {
    return 0;
}
int CRavuZaduve::SetMarginRate(CZqxMarginRate*) {
    return 0;
}
int CRavuZaduve::SetCommissionRate(CZqxCommissionRate*) {
    return 0;
}
// The order is not looked at, so a null one is harmless, but both result pointers must be valid.
void CRavuZaduve::CalcOrderMarginAndComission(CZqxOrder*, double* margin, double* commission) {
    *margin = 0;
    *commission = 0;
}
void CRavuZaduve::CalcTradeComission(CZqxTrade*, double* commission) {
    *commission = 0;
}
void CRavuZaduve::CalcPositionDetailMargin(CZqxPositionDetailEx*) {}
void CRavuZaduve::CalcPositionMargin(CZqxPositionEx*) {}
void CRavuZaduve::CalcPositionMargin() {}
void CRavuZaduve::UpdateFrozenOnOrderChange(CZqxOrder*) {}
void CRavuZaduve::UpdateFrozen() {}
void CRavuZaduve::UpdateTradeAccount() {}
void CRavuZaduve::UpdateCloseProfit() {}
void CRavuZaduve::CalcCancelTimes() {}
void CRavuZaduve::CalcOrderTradePrice(CZqxOrder*) {}
void CRavuZaduve::CalcOrderTradePrice(const char*) {}
void CRavuZaduve::UpdateBalance() {}
void CRavuZaduve::UpdatePositionProfit(CZqxContract*) {}
