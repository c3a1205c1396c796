// The order attributes that the maximum-volume and insert tasks carry in their extra bytes, and
// the shareholder fields of both requests.
#pragma once

#include <cstdint>
#include <cstring>

#include "ZqxTasks.h"

namespace zqx {

// Offsets in TaskInfo::extra.
constexpr size_t kOrderExtraInt1 = 80;   // 32-bit (6044)
constexpr size_t kOrderExtraChar = 111;  // one character (6021)
constexpr size_t kOrderExtraInt2 = 120;  // 32-bit (6021)
constexpr size_t kOrderExtraInt3 = 124;  // 32-bit (6021)

inline int32_t OrderExtraInt(const TaskInfo& task, size_t offset) {
    int32_t value;
    std::memcpy(&value, task.extra + offset, sizeof(value));
    return value;
}

// The character held in the low byte of a values entry.
inline char ValueChar(int32_t value) {
    return static_cast<char>(value & 0xFF);
}

// A one-character text; a zero character gives the empty text, so no NUL lands inside a line.
struct CharText {
    char text[2];
    explicit CharText(char c) : text{c, '\0'} {}
};

// The shareholder account and the extra code an order request carries; empty when unknown.
struct ShareholderFields {
    char shareholder[16];
    char extraCode[100];
};

// Takes the task's params[4] (at most 15 characters) as the shareholder when it is not empty
// and returns true; otherwise leaves both fields empty and returns false, and the caller looks
// the exchange up.
bool TakeShareholderOverride(const TaskInfo& task, ShareholderFields* fields);

}  // namespace zqx
