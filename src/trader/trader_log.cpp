// The trader's messages to the logger library. A trader without a logger, or with an inert
// one, logs nothing; the logger's results never change what the trader does.
#include "CRavuZaduve.h"

void CRavuZaduve::Log(int code, const char* text) {
    if (!logger || !logger->fnLog) return;
    logger->Log(static_cast<unsigned>(code), text, nullptr, 0);
}

void CRavuZaduve::Log2(int code, const char* first, const char* second) {
    if (!logger || !logger->fnLogs) return;
    // One message of two texts, in this order.
    const char* texts[2] = {first, second};
    logger->Logs(static_cast<unsigned>(code), texts, 2, nullptr, 0);
}
