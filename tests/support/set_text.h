// Sets a record's fixed-size text field the way the library copies texts: bounded, the rest
// zero-filled.
#pragma once

#include <cstddef>

#include "ZqxTextFields.h"

template <size_t N>
void Set(char (&field)[N], const char* text) {
    CopyText(field, N, text);
}
