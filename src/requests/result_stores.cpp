// The host's reads of the margin-account results and of the rows of the common requests 6103
// and 6106; each copy is made under queryLock, against the adapter's writes.
#include <cstring>

#include "CRavuZaduve.h"

#define ZQX_MARGIN_READ(name, index)                               \
    unsigned CRavuZaduve::name(CKWData* out) {                     \
        if (out == nullptr) return 0;                              \
        CAutoLock lock(&queryLock);                                \
        return static_cast<unsigned>(out->Set(marginData[index])); \
    }
ZQX_MARGIN_READ(MARGIN_GetPawnStock, 0)
ZQX_MARGIN_READ(MARGIN_GetSubjectStock, 1)
ZQX_MARGIN_READ(MARGIN_GetFinanceCredit, 2)
ZQX_MARGIN_READ(MARGIN_GetTicketCredit, 3)
ZQX_MARGIN_READ(MARGIN_GetFinanceAndTicketAmount, 4)
ZQX_MARGIN_READ(MARGIN_GetFinanceList, 5)
ZQX_MARGIN_READ(MARGIN_GetTicketList, 6)
ZQX_MARGIN_READ(MARGIN_GetDebtList, 7)
ZQX_MARGIN_READ(MARGIN_GetCreditStock, 8)
ZQX_MARGIN_READ(MARGIN_GetAssetLiability, 9)
#undef ZQX_MARGIN_READ

unsigned CRavuZaduve::GetData_Common(int code, void* destination, int rowSize, int maxRows) {
    CAutoLock lock(&queryLock);
    TListBuffer* source = nullptr;
    if (code == 6103) source = &commonData6103;
    if (code == 6106) source = &commonData6106;
    if (source == nullptr) return 0;

    const int32_t stored = source->GetNum();
    // Without a destination or a positive row size there is nowhere to copy to.
    if (destination == nullptr || rowSize <= 0 || maxRows <= 0)
        return static_cast<unsigned>(stored);
    const size_t rows = static_cast<size_t>(maxRows < stored ? maxRows : stored);
    const size_t itemSize = static_cast<size_t>(source->GetItemSize());
    const size_t rowBytes = static_cast<size_t>(rowSize);
    const char* from = source->GetPtr();
    char* to = static_cast<char*>(destination);
    if (rowBytes == itemSize) {
        if (rows > 0) std::memcpy(to, from, rows * itemSize);
    } else {
        // Each row cut to, or left beyond, the smaller of the two sizes.
        const size_t part = rowBytes < itemSize ? rowBytes : itemSize;
        for (size_t i = 0; i < rows; ++i)
            std::memcpy(to + i * rowBytes, from + i * itemSize, part);
    }
    return static_cast<unsigned>(stored);
}
