// The shareholder account that an order on an exchange carries, from the exchange accounts the
// trading-code query filled.
#include <cstring>

#include "CRavuZaduve.h"
#include "foundation/request_text.h"

namespace {

// CopyUntil's cut to size - 1, reading the source never beyond its own field.
template <size_t N>
void CopyCut(char* out, int size, const char (&field)[N]) {
    const size_t room = static_cast<size_t>(size - 1);
    zqx::CopyBounded(out, field, room < N ? room : N);
}

}  // namespace

bool CRavuZaduve::QueryGDZH(const char* exchange, char* shareholder, int shareholderSize,
                            char* extraCode, int extraCodeSize) {
    if (shareholder && shareholderSize > 0)
        std::memset(shareholder, 0, static_cast<size_t>(shareholderSize));
    if (extraCode && extraCodeSize > 0)
        std::memset(extraCode, 0, static_cast<size_t>(extraCodeSize));
    if (exchange == nullptr) return false;
    const size_t keyLength = std::strlen(exchange);
    for (const CZqxExchangeAccount& account : exchangeAccounts) {
        // The key may fill its field without a NUL; it is never read beyond the field.
        const size_t length = strnlen(account.ExchangeID, sizeof(account.ExchangeID));
        if (length != keyLength || std::memcmp(account.ExchangeID, exchange, length) != 0) continue;
        if (shareholder && shareholderSize > 0)
            CopyCut(shareholder, shareholderSize, account.ShareholderID);
        if (extraCode && extraCodeSize > 0) CopyCut(extraCode, extraCodeSize, account.ExtraCode);
        return true;
    }
    return false;
}
