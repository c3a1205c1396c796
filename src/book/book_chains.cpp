// The book's chains of pool blocks: positions (with their shared stop settings), position
// details and banks. A new node is filled before the lock is taken, so the lock is held only
// for the link.
#include <cstring>

#include "CRavuZaduve.h"
#include "book/book_text.h"

namespace {

template <typename Node>
void AppendAtTail(Node*& head, Node* node) {
    Node** link = &head;
    while (*link != nullptr)
        link = &(*link)->Next;
    *link = node;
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

namespace {

// Drops the node's share of its stop settings, freeing them with the last share, then the node.
void ReleasePosition(CRavuZaduve& trader, CZqxPositionEx* node) {
    if (node->StopSettings != nullptr && trader.ReleaseStopReference(node->StopSettings))
        trader.Free(node->StopSettings);
    node->StopSettings = nullptr;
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

void CRavuZaduve::ClearPositionDetail() {
    CAutoLock lock(&queryLock);
    CZqxPositionDetailEx* node = positionDetails;
    positionDetails = nullptr;
    while (node != nullptr) {
        CZqxPositionDetailEx* following = node->Next;
        Free(node);
        node = following;
    }
}

CZqxPositionEx* CRavuZaduve::AddPosition(CZqxPositionEx* position) {
    if (position == nullptr) return nullptr;
    CZqxPositionEx* node = static_cast<CZqxPositionEx*>(Alloc());
    if (node == nullptr) return nullptr;
    std::memcpy(node, position, sizeof(CZqxPositionEx));
    node->Next = nullptr;
    CAutoLock lock(&queryLock);
    AppendAtTail(positions, node);
    return node;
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

int CRavuZaduve::AddPositionDetail(CZqxPositionDetailEx* detail) {
    if (detail == nullptr) return 0;
    CZqxPositionDetailEx* node = static_cast<CZqxPositionDetailEx*>(Alloc());
    if (node == nullptr) return 0;
    std::memcpy(node, detail, sizeof(CZqxPositionDetailEx));
    node->Next = nullptr;
    CAutoLock lock(&queryLock);
    AppendAtTail(positionDetails, node);
    return 1;
}

int CRavuZaduve::AddBank(CZqxBankEx* bank) {
    if (bank == nullptr) return 0;
    CZqxBankEx* node = static_cast<CZqxBankEx*>(Alloc());
    if (node == nullptr) return 0;
    std::memcpy(node, bank, sizeof(CZqxBankEx));
    node->Next = nullptr;
    CAutoLock lock(&queryLock);
    AppendAtTail(banks, node);
    return 1;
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
