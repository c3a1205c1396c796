// The names the book, the stop and pending files and the login share: the per-account folder
// prefix of each platform and the exchanges whose rules differ (SHFE keeps today's lots apart,
// the stock boards freeze what was bought today, CFFEX alone may count cancels).
#pragma once

#include <cstddef>

#include "ZqxTypes.h"
#include "foundation/field_text.h"

constexpr char kZqxShfe[] = "SHFE";
constexpr char kZqxCffex[] = "CFFEX";
constexpr char kZqxCzce[] = "CZCE";
// The stock boards, whose lots bought today stay frozen.
constexpr const char* kZqxStockBoards[] = {"SHSE-A", "SZSE-A", "SHSE-B", "SZSE-B"};

// The name of the platform's per-account folder prefix ("sfitf", ..., "unknown").
const char* GetPlatformName(ZQX_PLATFORM platform);
// 1 when exchange is exactly "SHFE".
int IsShfe(const char* exchange);
// 1 when exchange is exactly one of the stock boards "SHSE-A", "SZSE-A", "SHSE-B", "SZSE-B".
int IsStockExchange(const char* exchange);

namespace zqx {

// The same tests on a record's field (never read past it).
template <size_t N>
bool IsShfe(const char (&exchange)[N]) {
    return FieldEquals(exchange, kZqxShfe);
}

template <size_t N>
bool IsCffex(const char (&exchange)[N]) {
    return FieldEquals(exchange, kZqxCffex);
}

template <size_t N>
bool IsStockExchange(const char (&exchange)[N]) {
    for (const char* board : kZqxStockBoards)
        if (FieldEquals(exchange, board)) return true;
    return false;
}

}  // namespace zqx
