// The book's chains of pool blocks: positions (with their shared stop settings), position
// details and banks. A new node is filled before the lock is taken, so the lock is held only
// for the link.
#include <cstring>

#include "CRavuZaduve.h"
#include "book/book_index.h"
#include "book/book_state.h"
#include "foundation/field_text.h"
#include "orders/stop_file.h"

namespace {

// A pool block holding an unlinked copy of record; NULL without a record or a block.
template <typename Node>
Node* NewCopy(CRavuZaduve& trader, const Node* record) {
    if (record == nullptr) return nullptr;
    Node* node = static_cast<Node*>(trader.Alloc());
    if (node == nullptr) return nullptr;
    std::memcpy(node, record, sizeof(Node));
    node->Next = nullptr;
    return node;
}

// Links node at the tail of the chain found by walking it; the caller holds the lock.
template <typename Node>
void LinkAtTail(Node*& head, Node* node) {
    Node** link = &head;
    while (*link != nullptr)
        link = &(*link)->Next;
    *link = node;
}

// A copy of record linked at the tail of the chain under the lock (the copy is made before the
// lock is taken); NULL when the pool has no block.
template <typename Node>
Node* AppendCopy(CRavuZaduve& trader, CRITICAL_SECTION* lock, Node*& head, const Node* record) {
    Node* node = NewCopy(trader, record);
    if (node == nullptr) return nullptr;
    CAutoLock hold(lock);
    LinkAtTail(head, node);
    return node;
}

template <typename Node, typename Part>
unsigned CopyChain(const Node* head, Part* out, unsigned capacity) {
    unsigned count = 0;
    for (const Node* node = head; node != nullptr; node = node->Next)
        ++count;
    if (count == 0 || count > capacity || out == nullptr) return count;
    unsigned i = 0;
    for (const Node* node = head; node != nullptr; node = node->Next)
        std::memcpy(&out[i++], static_cast<const Part*>(node), sizeof(Part));
    return count;
}

}  // namespace

void CRavuZaduve::AddStopReference(CZqxStopSettings* settings) {
    if (settings != nullptr) ++settings->RefCount;
}

bool CRavuZaduve::ReleaseStopReference(CZqxStopSettings* settings) {
    if (settings == nullptr) return false;
    if (settings->RefCount > 0) --settings->RefCount;
    if (settings->RefCount != 0) return false;
    CZqxStopEntry* entry = settings->FirstEntry;
    while (entry != nullptr) {
        CZqxStopEntry* following = entry->Next;
        Free(entry);
        entry = following;
    }
    settings->FirstEntry = nullptr;
    return true;
}

void zqx::ReleaseStopSettings(CRavuZaduve& trader, CZqxPositionEx* position) {
    if (position->StopSettings != nullptr && trader.ReleaseStopReference(position->StopSettings))
        trader.Free(position->StopSettings);
    position->StopSettings = nullptr;
}

namespace {

// Drops the node's share of its stop settings, then the node.
void ReleasePosition(CRavuZaduve& trader, CZqxPositionEx* node) {
    zqx::ReleaseStopSettings(trader, node);
    trader.Free(node);
}

}  // namespace

void CRavuZaduve::ClearPosition() {
    CAutoLock lock(&queryLock);
    CZqxPositionEx* node = positions;
    positions = nullptr;
    while (node != nullptr) {
        CZqxPositionEx* following = node->Next;
        ReleasePosition(*this, node);
        node = following;
    }
}

namespace {

// Returns every node to the pool, each successor read before its node goes; the chain ends empty.
template <typename Node>
void FreeChain(CRavuZaduve& trader, Node*& head) {
    Node* node = head;
    head = nullptr;
    while (node != nullptr) {
        Node* following = node->Next;
        trader.Free(node);
        node = following;
    }
}

}  // namespace

void CRavuZaduve::ClearPositionDetail() {
    CAutoLock lock(&queryLock);
    FreeChain(*this, positionDetails);
    if (zqx::BookIndex* kept = zqx::KeptIndex(this)) kept->Details().Moved();
}

void CRavuZaduve::ClearBanks() {
    CAutoLock lock(&queryLock);
    FreeChain(*this, banks);
}

CZqxPositionEx* CRavuZaduve::AddPosition(CZqxPositionEx* position) {
    return AppendCopy(*this, &queryLock, positions, position);
}

// A pointer that is not a node of the chain is left alone: freeing it would hand the pool a
// block the book does not own.
void CRavuZaduve::RemovePosition(CZqxPositionEx* position) {
    if (position == nullptr) return;
    CAutoLock lock(&queryLock);
    for (CZqxPositionEx** link = &positions; *link != nullptr; link = &(*link)->Next) {
        if (*link == position) {
            *link = position->Next;
            ReleasePosition(*this, position);
            return;
        }
    }
}

// The chain's true end is walked to (a caller may have relinked it), which only follows the links;
// the index takes the new node when that end is the tail it knows, and proves the rest of the
// chain at its next use, so a detail query loaded node by node is not proved node by node.
int CRavuZaduve::AddPositionDetail(CZqxPositionDetailEx* detail) {
    CZqxPositionDetailEx* node = NewCopy(*this, detail);
    if (node == nullptr) return 0;
    CAutoLock hold(&queryLock);
    CZqxPositionDetailEx* last = nullptr;
    for (CZqxPositionDetailEx* d = positionDetails; d != nullptr; d = d->Next)
        last = d;
    (last != nullptr ? last->Next : positionDetails) = node;
    if (zqx::BookIndex* index = Index()) index->Details().AppendedAfter(last, node);
    return 1;
}

int CRavuZaduve::AddBank(CZqxBankEx* bank) {
    return AppendCopy(*this, &queryLock, banks, bank) != nullptr ? 1 : 0;
}

void CRavuZaduve::SetBankAccount(CZqxBank* bank) {
    if (bank == nullptr) return;
    CAutoLock lock(&queryLock);
    for (CZqxBankEx* node = banks; node != nullptr; node = node->Next) {
        if (zqx::CompareField(node->BankID, bank->BankID) == 0) {
            zqx::CopyField(node->BankAccount, bank->BankAccount);
            return;
        }
    }
}

unsigned CRavuZaduve::GetPositionList(CZqxPosition* out, unsigned capacity) {
    CAutoLock lock(&queryLock);
    return CopyChain(positions, out, capacity);
}

unsigned CRavuZaduve::GetPositionDetailList(CZqxPositionDetail* out, unsigned capacity) {
    CAutoLock lock(&queryLock);
    return CopyChain(positionDetails, out, capacity);
}

unsigned CRavuZaduve::GetBankList(CZqxBank* out, unsigned capacity) {
    CAutoLock lock(&queryLock);
    return CopyChain(banks, out, capacity);
}
