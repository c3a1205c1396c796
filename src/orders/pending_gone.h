// The keys (OrderID) of pending orders that left the book since the last save that reached the
// file. Pending.dat may still hold them, so a load must not bring them back.
#pragma once

#include "TListBuffer.h"
#include "ZqxRecords.h"

class CRavuZaduve;

namespace zqx {

// The trader's noted keys (in its side record); NULL when it has none.
TListBuffer* GonePendingOf(const CRavuZaduve* trader);
// Notes the order's key once; false when it could not be stored (no memory, or no list).
bool RememberGonePending(TListBuffer* gone, const CZqxOrder& order);
// True when the key, the sizeof(CZqxOrder::OrderID) bytes of an OrderID field (not aligned, maybe
// without a NUL), is among the noted ones.
bool IsGonePending(TListBuffer* gone, const char* orderID);

}  // namespace zqx
