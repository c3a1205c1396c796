// A copy of one of the book's lists: get(out, capacity) is a list getter such as
// CRavuZaduve::GetOrderList, which gives the number of records it holds and copies them only
// when they fit.
#pragma once

#include <algorithm>
#include <cstddef>
#include <vector>

// Sizes the array with a first call of capacity 0 (and room for a few more), then copies.
template <typename T, typename F>
std::vector<T> SampleList(F get) {
    std::vector<T> items(get(nullptr, 0u) + 8);
    items.resize(
        std::min<size_t>(items.size(), get(items.data(), static_cast<unsigned>(items.size()))));
    return items;
}
