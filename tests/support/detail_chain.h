// Relinks the position-detail chain the way an adapter may, behind the book's back.
#pragma once

#include "ZqxRecords.h"

// The first node moves to the end; false (and nothing moved) for a chain of fewer than two.
inline bool MoveFirstNodeToEnd(CZqxPositionDetailEx*& head) {
    if (head == nullptr || head->Next == nullptr) return false;
    CZqxPositionDetailEx* first = head;
    CZqxPositionDetailEx* last = first->Next;
    while (last->Next != nullptr)
        last = last->Next;
    head = first->Next;
    last->Next = first;
    first->Next = nullptr;
    return true;
}
