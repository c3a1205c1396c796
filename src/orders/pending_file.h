// Pending.dat, the account's open-triggered pending orders: the magic "ZQPO13" (no NUL), then
// one 680-byte CZqxOrder image per pending order, in list order. Integers and doubles are
// stored as this little-endian machine holds them, so a record is the struct's bytes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "TListBuffer.h"
#include "ZqxRecords.h"
#include "ZqxTypes.h"

namespace zqx {

constexpr char kPendingMagic[6] = {'Z', 'Q', 'P', 'O', '1', '3'};
constexpr size_t kPendingMagicSize = sizeof(kPendingMagic);
constexpr size_t kPendingRecordSize = sizeof(CZqxOrder);

// The status of an open-triggered pending order.
constexpr char kPendingStatus = 'p';

inline bool IsPendingOrder(const CZqxOrder& order) {
    return order.OrderStatus == kPendingStatus;
}

// The items of a list of CZqxOrder.
inline CZqxOrder* Orders(TListBuffer& list) {
    return reinterpret_cast<CZqxOrder*>(list.GetPtr());
}

constexpr char kPendingFileName[] = "Pending.dat";

// "<workingPath>/<platform name>_<account>", the folder the file lives in.
std::string PendingFolder(const char* workingPath, ZQX_PLATFORM platform, const char* accountID);
// The folder, '/' and kPendingFileName.
std::string PendingFilePath(const char* workingPath, ZQX_PLATFORM platform, const char* accountID);

// The number of whole records in a file's content: 0 when it is shorter than the magic or the
// magic differs; a trailing part shorter than a record does not count. The records start at
// content + kPendingMagicSize (not aligned for CZqxOrder: copy them out).
size_t PendingRecordCount(const void* content, size_t size);

// The file content for the orders of status 'p' among count orders, in their order.
std::string BuildPendingFile(const CZqxOrder* orders, size_t count);

}  // namespace zqx
