// Saving and loading Pending.dat. A save builds the whole file in memory and replaces the old one
// only once every byte is on disk, so a failed save (a full disk) leaves the previous file whole
// instead of a truncated one; the failure is still reported to the log and the host.
#include <cstdint>
#include <string>

#include "CRavuZaduve.h"
#include "ZqxTextFields.h"
#include "foundation/zqx_texts.h"
#include "orders/pending_file.h"
#include "platform/zqx_file.h"

namespace {

CZqxOrder* Orders(TListBuffer& list) {
    return reinterpret_cast<CZqxOrder*>(list.GetPtr());
}

// Both texts start with the kind "2|"; the host's message is the text without it.
const char* WithoutKind(const char* text) {
    return text + 2;
}

}  // namespace

void CRavuZaduve::SavePendingOrder() {
    CAutoLock lock(&queryLock);
    const std::string folder =
        zqx::PendingFolder(workingPath, accountInfo.Platform, accountInfo.AccountID);
    // The library creates no folder: without one the file cannot be created, which is not
    // reported (the account has never been set up on this computer).
    if (ZqxIsFolder(folder.c_str())) {
        const std::string file = zqx::BuildPendingFile(
            Orders(orders), orders.GetNum() > 0 ? static_cast<size_t>(orders.GetNum()) : 0);
        const std::string path = folder + "/Pending.dat";
        if (ZqxReplaceFile(path.c_str(), file.data(), file.size()) != 1) {
            // Nothing of the new content reached the file. With no record to write that is the
            // magic failing; otherwise the records could not all be saved.
            const char* text = file.size() == zqx::kPendingMagicSize ? kZqxTextPendingNotSaved
                                                                     : kZqxTextPendingPartlySaved;
            Log(0, text);
            CZqxError error = {};
            error.ErrorCode = 1;
            CopyText(error.ErrorMsg, sizeof(error.ErrorMsg), WithoutKind(text));
            OnErrorMessage(&error);
        }
    }
    LogPendings();
}

void CRavuZaduve::LoadPendingOrder() {
    CAutoLock lock(&queryLock);
    // The file replaces the pending orders of the book; the other orders keep their order.
    CZqxOrder* items = Orders(orders);
    int32_t kept = 0;
    for (int32_t i = 0; i < orders.GetNum(); ++i) {
        if (items[i].OrderStatus == 'p') continue;
        if (kept != i) items[kept] = items[i];
        ++kept;
    }
    orders.DeleteToEnd(kept);

    const std::string path =
        zqx::PendingFilePath(workingPath, accountInfo.Platform, accountInfo.AccountID);
    std::string content;
    if (ZqxReadWholeFile(path.c_str(), &content) != 1) return;

    const size_t count = zqx::PendingRecordCount(content.data(), content.size());
    if (count > 0) {
        const int32_t before = orders.GetNum();
        const bool added = count <= static_cast<size_t>(INT32_MAX) &&
                           orders.AddItem(content.data() + zqx::kPendingMagicSize,
                                          static_cast<int32_t>(count)) > before;
        if (!added) {
            // Rewriting the file from a book that lacks its orders would destroy them on disk:
            // keep the file for the next load.
            OnOutOfMemory();
            LogPendings();
            return;
        }
    }
    if (!SortOrders()) OnOutOfMemory();
    // The save replaces the file whole (a wrong magic gives way to a file with the magic and no
    // records), so it is not deleted first: a failed rewrite keeps what was loaded.
    SavePendingOrder();
}
