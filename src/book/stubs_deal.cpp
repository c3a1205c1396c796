// Placeholders of the position update on deals and of orders.ini until they arrive.
#include "CRavuZaduve.h"
#include "book/orders_ini.h"

void CRavuZaduve::UpdatePositionOnOrderDeal(CZqxContract*, CZqxTrade*) {}
void CRavuZaduve::CalcPositionCost(CZqxContract*, CZqxPositionEx*) {}
void CRavuZaduve::CalcTodayOpen(const char*, const char*, char, char, int, CZqxPositionEx*,
                                int* volume, double* price) {
    *volume = 0;
    *price = 0;
}
// All four pointers are written without a test, so none may be null here.
void CRavuZaduve::CalcPosition(const char*, const char*, char, char, int* oldVolume,
                               int* oldAvailable, int* todayVolume, int* todayAvailable) {
    *oldVolume = *oldAvailable = *todayVolume = *todayAvailable = 0;
}

namespace zqx {
std::string OrdersIniPath(const char*, ZQX_PLATFORM, const char*) {
    return std::string();
}
void ReadInsertTime(const std::string&, const char*, char out[12]) {
    out[0] = 0;
}
void WriteInsertTime(const std::string&, const char*, const char*) {}
void ReadBatchSource(const std::string&, int32_t, char out[24]) {
    out[0] = 0;
}
// Resets out before returning false, so settings from an earlier call do not linger.
bool ReadTradeStop(const std::string&, int32_t, CTradeStop* out) {
    *out = CTradeStop();
    return false;
}
}  // namespace zqx
