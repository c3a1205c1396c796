// Small helpers shared by the book's lists and its margin, commission and frozen-volume
// computations: list access, the rate slot of a hedge flag, the side codes, bounded key copies
// and saturating volume sums.
#pragma once

#include <cstdint>
#include <cstring>

#include "TListBuffer.h"
#include "ZqxRecords.h"
#include "foundation/book_codes.h"
#include "foundation/exchange_names.h"
#include "foundation/field_text.h"

namespace zqx {

template <typename T>
T* ListItems(TListBuffer& list) {
    return reinterpret_cast<T*>(list.GetPtr());
}

// Index of the first order with that key, or -1.
inline int32_t FindOrder(TListBuffer& orders, const char* orderID) {
    const CZqxOrder* items = ListItems<CZqxOrder>(orders);
    for (int32_t i = 0; i < orders.GetNum(); ++i)
        if (FieldEquals(items[i].OrderID, orderID)) return i;
    return -1;
}

// '1' speculation -> 0, '3' hedge -> 1, '2' arbitrage -> 2; anything else shares slot 0.
inline int MarginSlot(char hedge) {
    if (hedge == kHedge) return 1;
    if (hedge == kArbitrage) return 2;
    return 0;
}

inline bool IsBuy(char direction) {
    return direction == kBuy;
}

// The other side; an unknown direction has none, so it matches no record.
inline char OppositeSide(char direction) {
    if (direction == kBuy) return kSell;
    if (direction == kSell) return kBuy;
    return '\0';
}

inline bool IsWorking(char status) {
    return status == '1' || status == '2';
}

inline bool IsCloseOffset(char offset) {
    return offset == kClose || offset == kCloseToday;
}

// A close-today order covers only the today record; a plain close covers every other record.
inline bool CloseMatchesDate(char offset, int8_t positionDate) {
    return offset == kCloseToday ? positionDate == kOpenedToday : positionDate != kOpenedToday;
}

// Same exchange and instrument in two records of the book (the fields have the same sizes).
template <typename A, typename B>
bool SameContract(const A& a, const B& b) {
    return CompareField(a.ExchangeID, b.ExchangeID) == 0 &&
           CompareField(a.InstrumentID, b.InstrumentID) == 0;
}

// NUL-terminated copies of a record's keys, for the host's GetQuote.
struct ContractKey {
    char exchange[12];
    char instrument[32];

    template <typename R>
    explicit ContractKey(const R& record) {
        CopyField(exchange, record.ExchangeID);
        CopyField(instrument, record.InstrumentID);
    }
};

// Sums of lots are formed in 64 bits; an absurd volume from the server saturates the record's
// 32-bit count instead of overflowing it.
inline int32_t ClampLots(int64_t lots) {
    if (lots > INT32_MAX) return INT32_MAX;
    if (lots < INT32_MIN) return INT32_MIN;
    return static_cast<int32_t>(lots);
}

// Adds lots to a volume field, saturating instead of overflowing on absurd inputs.
inline void AddVolume(int32_t& field, int64_t lots) {
    field = ClampLots(static_cast<int64_t>(field) + lots);
}

inline int64_t RestVolume(const CZqxOrder& order) {
    return static_cast<int64_t>(order.VolumeTotal) - order.VolumeTraded;
}

}  // namespace zqx
