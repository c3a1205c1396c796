// Saving and loading Pending.dat. A save builds the whole file in memory and replaces the old one
// only once every byte is on disk, so a failed save (a full disk) leaves the previous file whole
// instead of a truncated one; the failure is still reported to the log and the host, after where
// the write stopped. A save that cannot create the file at all (no account folder) is reported
// as one that saved nothing: the orders prepared for the open live only in memory then.
#include <cstddef>
#include <cstdint>
#include <string>

#include "CRavuZaduve.h"
#include "ZqxTextFields.h"
#include "book/book_state.h"
#include "foundation/callback_barrier.h"
#include "foundation/zqx_texts.h"
#include "orders/pending_file.h"
#include "orders/pending_gone.h"
#include "platform/zqx_file.h"

namespace {

// Both texts start with the kind "2|"; the host's message is the text without it.
const char* WithoutKind(const char* text) {
    return text + 2;
}

// Deletes the temporaries a crash left between writing Pending.dat beside itself and renaming
// it into place: "Pending.dat." and the six characters the replacement appends. Only names
// listed in the account folder are deleted.
void RemoveStrayTemporaries(const std::string& folder) {
    const size_t base = sizeof(zqx::kPendingFileName) - 1;
    for (const std::string& name : ZqxListFiles(folder.c_str())) {
        if (name.size() == base + 7 && name.compare(0, base, zqx::kPendingFileName) == 0 &&
            ZqxIsReplaceTemporary(name.c_str()))
            ZqxDeleteFile((folder + "/" + name).c_str());
    }
}

}  // namespace

void CRavuZaduve::SavePendingOrder() try {
    CAutoLock lock(&queryLock);
    const std::string file = zqx::BuildPendingFile(
        zqx::Orders(orders), orders.GetNum() > 0 ? static_cast<size_t>(orders.GetNum()) : 0);
    const std::string path =
        zqx::PendingFilePath(workingPath, accountInfo.Platform, accountInfo.AccountID);
    size_t written = 0;
    const int result = ZqxReplaceFile(path.c_str(), file.data(), file.size(), &written);
    if (result == 1) {
        // The file now matches the book: nothing left in it that the book gave away.
        if (TListBuffer* gone = zqx::GonePendingOf(this)) gone->Clear();
    } else {
        // Short of the magic nothing was saved; past it, not every record was. A file of the
        // magic alone that still failed saved nothing either, nor did one never created.
        const char* text =
            result < 0 || written < zqx::kPendingMagicSize || file.size() == zqx::kPendingMagicSize
                ? kZqxTextPendingNotSaved
                : kZqxTextPendingPartlySaved;
        Log(0, text);
        if (result < 0)
            zqx::ReportMissingFolder(
                this, zqx::PendingFolder(workingPath, accountInfo.Platform, accountInfo.AccountID));
        CZqxError error = {};
        error.ErrorCode = 1;
        CopyText(error.ErrorMsg, sizeof(error.ErrorMsg), WithoutKind(text));
        zqx::Notify(*this, &CRavuZaduve::OnErrorMessage, &error);
    }
    LogPendings();
} catch (...) {
    zqx::CallFailed(*this);
}

void CRavuZaduve::LoadPendingOrder() try {
    CAutoLock lock(&queryLock);
    // The file replaces the pending orders of the book; the other orders keep their order.
    CZqxOrder* items = zqx::Orders(orders);
    int32_t kept = 0;
    for (int32_t i = 0; i < orders.GetNum(); ++i) {
        if (zqx::IsPendingOrder(items[i])) continue;
        if (kept != i) items[kept] = items[i];
        ++kept;
    }
    orders.DeleteToEnd(kept);

    const std::string folder =
        zqx::PendingFolder(workingPath, accountInfo.Platform, accountInfo.AccountID);
    RemoveStrayTemporaries(folder);
    const std::string path = folder + '/' + zqx::kPendingFileName;
    std::string content;
    // Missing, or unreadable anywhere in it: load nothing and leave the file as it is. A rewrite
    // from what was read before an error would destroy the records after it; the next load may
    // read them all.
    if (ZqxReadWholeFile(path.c_str(), &content) != 1) return;

    // Records handed out or deleted while a save failed are dropped: there the file is older
    // than the book.
    const size_t count = zqx::PendingRecordCount(content.data(), content.size());
    std::string loaded;
    const char* record = content.data() + zqx::kPendingMagicSize;
    TListBuffer* gone = zqx::GonePendingOf(this);
    for (size_t i = 0; i < count; ++i, record += zqx::kPendingRecordSize) {
        if (!zqx::IsGonePending(gone, record + offsetof(CZqxOrder, OrderID)))
            loaded.append(record, zqx::kPendingRecordSize);
    }
    const size_t adding = loaded.size() / zqx::kPendingRecordSize;
    if (adding > 0) {
        const int32_t before = orders.GetNum();
        const bool added = adding <= static_cast<size_t>(INT32_MAX) &&
                           orders.AddItem(loaded.data(), static_cast<int32_t>(adding)) > before;
        if (!added) {
            // Rewriting the file from a book that lacks its orders would destroy them on disk:
            // keep the file for the next load.
            zqx::Notify(*this, &CRavuZaduve::OnOutOfMemory);
            LogPendings();
            return;
        }
    }
    if (!SortOrders()) zqx::Notify(*this, &CRavuZaduve::OnOutOfMemory);
    // The save replaces the file whole (a wrong magic gives way to a file with the magic and no
    // records), so it is not deleted first: a failed rewrite keeps what was loaded.
    SavePendingOrder();
} catch (...) {
    zqx::CallFailed(*this);
}
