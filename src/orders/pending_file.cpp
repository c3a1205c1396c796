// The Pending.dat format: the record image is the CZqxOrder itself, so its layout is pinned here
// field by field against the file's offsets.
#include "orders/pending_file.h"

#include <cstddef>
#include <cstring>

#include "foundation/account_paths.h"

// Records are written and read as raw struct bytes, so a changed struct would misread files
// already on disk; these checks stop the build instead.
static_assert(zqx::kPendingRecordSize == 680, "Pending.dat record size");
// Offsets count from the start of a record. In the file the 6-byte magic comes first, so the
// OrderID of the second record lies at 6 + 680 + 232 = 918.
static_assert(offsetof(CZqxOrder, ExchangeID) == 0, "Pending.dat record layout");
static_assert(offsetof(CZqxOrder, InstrumentID) == 12, "Pending.dat record layout");
static_assert(offsetof(CZqxOrder, CancelKey1) == 44, "Pending.dat record layout");
static_assert(offsetof(CZqxOrder, CancelKey2) == 52, "Pending.dat record layout");
static_assert(offsetof(CZqxOrder, StatusMsg) == 68, "Pending.dat record layout");
static_assert(offsetof(CZqxOrder, Direction) == 132, "Pending.dat record layout");
static_assert(offsetof(CZqxOrder, OffsetFlag) == 133, "Pending.dat record layout");
static_assert(offsetof(CZqxOrder, HedgeFlag) == 134, "Pending.dat record layout");
static_assert(offsetof(CZqxOrder, OrderStatus) == 135, "Pending.dat record layout");
static_assert(offsetof(CZqxOrder, PriceType) == 136, "Pending.dat record layout");
static_assert(offsetof(CZqxOrder, ExtraFlag) == 137, "Pending.dat record layout");
static_assert(offsetof(CZqxOrder, AdapterBytes1) == 138, "Pending.dat record layout");
static_assert(offsetof(CZqxOrder, InsertTime) == 140, "Pending.dat record layout");
static_assert(offsetof(CZqxOrder, TimeText2) == 152, "Pending.dat record layout");
static_assert(offsetof(CZqxOrder, OrderSysID) == 164, "Pending.dat record layout");
static_assert(offsetof(CZqxOrder, Source) == 188, "Pending.dat record layout");
static_assert(offsetof(CZqxOrder, CancelKey3) == 212, "Pending.dat record layout");
static_assert(offsetof(CZqxOrder, BatchID) == 228, "Pending.dat record layout");
static_assert(offsetof(CZqxOrder, OrderID) == 232, "Pending.dat record layout");
static_assert(offsetof(CZqxOrder, VolumeTotal) == 264, "Pending.dat record layout");
static_assert(offsetof(CZqxOrder, VolumeTraded) == 268, "Pending.dat record layout");
static_assert(offsetof(CZqxOrder, VolumeLeft) == 272, "Pending.dat record layout");
static_assert(offsetof(CZqxOrder, TickStamp) == 276, "Pending.dat record layout");
static_assert(offsetof(CZqxOrder, ExtraInt1) == 280, "Pending.dat record layout");
static_assert(offsetof(CZqxOrder, CancelKeyNo) == 284, "Pending.dat record layout");
static_assert(offsetof(CZqxOrder, ExtraInt2) == 288, "Pending.dat record layout");
static_assert(offsetof(CZqxOrder, LimitPrice) == 296, "Pending.dat record layout");
static_assert(offsetof(CZqxOrder, TradePrice) == 304, "Pending.dat record layout");
static_assert(offsetof(CZqxOrder, AdapterBytes2) == 312, "Pending.dat record layout");
static_assert(offsetof(CZqxOrder, GroupKey) == 504, "Pending.dat record layout");
static_assert(offsetof(CZqxOrder, AdapterBytes3) == 508, "Pending.dat record layout");
// An offset tells where a field starts, not how wide its number is, so the widths of the number
// types are pinned too.
static_assert(sizeof(int32_t) == 4 && sizeof(double) == 8, "Pending.dat field widths");

namespace zqx {

std::string PendingFolder(const char* workingPath, ZQX_PLATFORM platform, const char* accountID) {
    return AccountFolder(workingPath, platform, accountID);
}

// Built on PendingFolder, so the file is always looked for in the same folder that the load clears
// of stray temporaries.
std::string PendingFilePath(const char* workingPath, ZQX_PLATFORM platform, const char* accountID) {
    return PendingFolder(workingPath, platform, accountID) + '/' + kPendingFileName;
}

// The size test comes first: it keeps memcmp inside the content and the subtraction below from
// wrapping around.
size_t PendingRecordCount(const void* content, size_t size) {
    if (content == nullptr || size < kPendingMagicSize) return 0;
    if (std::memcmp(content, kPendingMagic, kPendingMagicSize) != 0) return 0;
    // The division drops a cut-off tail: 1466 bytes less the magic are 1460, which gives 2 records
    // and ignores the last 100 bytes.
    return (size - kPendingMagicSize) / kPendingRecordSize;
}

// With no pending order the result is the magic alone, never an empty string; SavePendingOrder
// compares the file size with the magic's to recognise that case. A count of 0 never touches
// orders.
std::string BuildPendingFile(const CZqxOrder* orders, size_t count) {
    // The length is passed explicitly because the magic has no NUL to end it.
    std::string file(kPendingMagic, kPendingMagicSize);
    // Orders of another status are skipped without leaving a gap: two pending orders among three
    // give 6 + 2 * 680 = 1366 bytes.
    for (size_t i = 0; i < count; ++i)
        if (IsPendingOrder(orders[i]))
            file.append(reinterpret_cast<const char*>(&orders[i]), kPendingRecordSize);
    return file;
}

}  // namespace zqx
