// Stop settings of positions: loading them from the stop files (dropping the files of positions
// that are gone), saving them, keeping the covered lots within the position, and their order.
#include <cstdint>
#include <cstdio>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "CRavuZaduve.h"
#include "book/book_state.h"
#include "foundation/book_codes.h"
#include "foundation/callback_barrier.h"
#include "foundation/field_text.h"
#include "foundation/zqx_texts.h"
#include "orders/stop_file.h"
#include "platform/zqx_file.h"

namespace {

// Takes up to excess lots from the entries that take, in list order; an entry left with no lots
// is unlinked and goes back to the pool. true when an entry changed.
template <typename Takes>
bool TakeExcess(CRavuZaduve& trader, CZqxStopSettings* settings, int64_t excess, Takes takes) {
    bool changed = false;
    CZqxStopEntry** link = &settings->FirstEntry;
    while (*link != nullptr && excess > 0) {
        CZqxStopEntry* entry = *link;
        if (!takes(*entry)) {
            link = &entry->Next;
            continue;
        }
        const int64_t take = entry->Volume < excess ? entry->Volume : excess;
        entry->Volume = static_cast<int32_t>(entry->Volume - take);
        excess -= take;
        changed = true;
        if (entry->Volume == 0) {
            *link = entry->Next;
            trader.Free(entry);
        } else {
            link = &entry->Next;
        }
    }
    return changed;
}

bool HasLoss(const CZqxStopEntry& e) {
    return zqx::IsPriceSet(e.StopLossPrice);
}
bool HasProfit(const CZqxStopEntry& e) {
    return zqx::IsPriceSet(e.TakeProfitPrice);
}
bool HasProfitOnly(const CZqxStopEntry& e) {
    return HasProfit(e) && !HasLoss(e);
}

template <typename Counts>
int64_t SumVolume(const CZqxStopSettings* settings, Counts counts) {
    int64_t sum = 0;
    for (const CZqxStopEntry* e = settings->FirstEntry; e != nullptr; e = e->Next)
        if (counts(*e)) sum += e->Volume;
    return sum;
}

bool EndsWithStoNoCase(const std::string& name) {
    static const char kSuffix[] = ".sto";
    if (name.size() < 4) return false;
    for (size_t i = 0; i < 4; ++i) {
        char c = name[name.size() - 4 + i];
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        if (c != kSuffix[i]) return false;
    }
    return true;
}

bool EqualsNoCase(const std::string& a, const std::string& b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        char x = a[i];
        char y = b[i];
        if (x >= 'A' && x <= 'Z') x = static_cast<char>(x - 'A' + 'a');
        if (y >= 'A' && y <= 'Z') y = static_cast<char>(y - 'A' + 'a');
        if (x != y) return false;
    }
    return true;
}

std::string BaseName(const CZqxPosition& p) {
    std::string base(p.ExchangeID, zqx::FieldLength(p.ExchangeID, sizeof(p.ExchangeID)));
    base += '_';
    base.append(p.InstrumentID, zqx::FieldLength(p.InstrumentID, sizeof(p.InstrumentID)));
    return base;
}

// A temporary file that a crash left between writing a stop file and renaming it into place:
// "<name>.sto." and the six characters the replacement appends.
bool IsStrayTemporary(const std::string& name) {
    return name.size() >= 11 && name.compare(name.size() - 11, 4, ".sto") == 0 &&
           ZqxIsReplaceTemporary(name.c_str());
}

// Deletes the stop files of the folder that no position of the book has any more, each with a
// notice, and the stray temporaries. Only names listed in the folder are deleted, so nothing
// outside it is touched. Returns the stop files that were kept.
std::vector<std::string> RemoveOrphanFiles(CRavuZaduve& trader, const std::string& folder) {
    std::vector<std::string> kept;
    for (const std::string& name : ZqxListFiles(folder.c_str())) {
        if (IsStrayTemporary(name)) {
            ZqxDeleteFile((folder + "/" + name).c_str());
            continue;
        }
        if (name.size() < 11 || !EndsWithStoNoCase(name)) continue;
        const char direction = name[name.size() - 6];
        const char hedge = name[name.size() - 5];
        const std::string base = name.substr(0, name.size() - 6);
        bool held = false;
        for (CZqxPositionEx* p = trader.GetPositions(); p != nullptr && !held; p = p->Next)
            held = p->Direction == direction && p->HedgeFlag == hedge &&
                   EqualsNoCase(BaseName(*p), base);
        if (held) {
            kept.push_back(name);
            continue;
        }
        const char* side = direction == zqx::kBuy ? kZqxTextStopSideBuy : kZqxTextStopSideSell;
        const char* flag = hedge == zqx::kHedge       ? kZqxTextStopHedgeHedge
                           : hedge == zqx::kArbitrage ? kZqxTextStopHedgeArbitrage
                                                      : kZqxTextStopHedgeSpeculation;
        char text[512];
        std::snprintf(text, sizeof(text), kZqxTextStopDeletedNoPosition, base.c_str(), side, flag);
        trader.Log(0, text);
        ZqxDeleteFile((folder + "/" + name).c_str());
    }
    return kept;
}

// What a load learnt of one stop file (by its exact name), for the rewrite that ends it.
struct LoadedStopFile {
    // The file (or its stand-in) exists but could not be read: it is left as it is, since
    // rewriting it would put an empty file in place of settings that may be there.
    bool readFailed = false;
    // content is what the file holds now, so writing content again can be skipped.
    bool holdsContent = false;
    std::string content;
    // The file of another letter case the settings came from; it goes once the exact name
    // is written.
    std::string otherCase;
};

struct StopLoad {
    std::string folder;
    std::vector<std::string> kept;     // the stop files left after the removal
    std::set<std::string> exactNames;  // the file names of the book's positions
    std::map<std::string, LoadedStopFile> files;
};

// The one kept file whose name equals name but for letter case and which no other position
// could claim: not another position's own file, and no other position's name in another case.
// Empty when there is none, or more than one and so no telling which.
std::string FindOtherCase(const StopLoad& load, const std::string& name) {
    for (const std::string& other : load.exactNames)
        if (other != name && EqualsNoCase(other, name)) return std::string();
    std::string found;
    int count = 0;
    for (const std::string& candidate : load.kept) {
        if (candidate == name || !EqualsNoCase(candidate, name)) continue;
        found = candidate;
        ++count;
    }
    return count == 1 ? found : std::string();
}

// Reads the stop file of name, or, when it is missing, the one file that names it in another
// letter case (the files may come from a system whose names ignore case).
LoadedStopFile& ReadStopFile(StopLoad& load, const std::string& name) {
    auto found = load.files.find(name);
    if (found != load.files.end()) return found->second;
    LoadedStopFile& file = load.files[name];
    int read = ZqxReadWholeFile((load.folder + "/" + name).c_str(), &file.content);
    if (read == 1) file.holdsContent = true;
    if (read == 0) {
        const std::string other = FindOtherCase(load, name);
        if (!other.empty()) {
            read = ZqxReadWholeFile((load.folder + "/" + other).c_str(), &file.content);
            if (read == 1) file.otherCase = other;
        }
    }
    if (read != 1) file.content.clear();
    file.readFailed = read < 0;
    return file;
}

// A fresh settings object for position from its stop file; the file's expired and dead records
// are left out. 1 when the pool ran out (for the object or a record), else 0.
int ReadSettings(CRavuZaduve& trader, CZqxPositionEx* position, StopLoad& load) {
    std::string name;
    if (!zqx::StopFileName(*position, &name)) return 0;
    const std::string& content = ReadStopFile(load, name).content;
    size_t count = 0;
    if (!zqx::StopFileRecords(content, &count)) return 0;
    CZqxStopSettings* settings = static_cast<CZqxStopSettings*>(trader.Alloc());
    if (settings == nullptr) return 1;
    settings->FirstEntry = nullptr;
    settings->RefCount = 1;
    position->StopSettings = settings;
    int result = 0;
    CZqxStopEntry** tail = &settings->FirstEntry;
    for (size_t i = 0; i < count; ++i) {
        CZqxStopEntry record;
        zqx::ReadStopRecord(content, i, &record);
        record.Next = nullptr;
        if (record.ValidDate != 0 && record.ValidDate < trader.GetTradeDate()) continue;
        if (!zqx::IsLiveStopEntry(record)) continue;
        CZqxStopEntry* entry = static_cast<CZqxStopEntry*>(trader.Alloc());
        if (entry == nullptr) {
            result = 1;
            continue;
        }
        // Every byte of the record, the carried ones between the fields included.
        *entry = record;
        *tail = entry;
        tail = &entry->Next;
    }
    return result;
}

// Writes the stop file of position into folder unless skip(name, content) says not to. Written
// beside the old file and renamed over it, so a failure keeps the old one. 1 written, 0 skipped,
// -1 when the name would leave the folder (never written) or the write failed.
template <typename Skip>
int WriteStopFile(const CZqxPositionEx& position, const std::string& folder, Skip skip) {
    std::string name;
    if (!zqx::StopFileName(position, &name)) return -1;
    const std::string content =
        zqx::BuildStopFile(position.StopSettings ? position.StopSettings->FirstEntry : nullptr);
    if (skip(name, content)) return 0;
    const int replaced =
        ZqxReplaceFile((folder + "/" + name).c_str(), content.data(), content.size());
    return replaced == 1 ? 1 : -1;
}

// The skip of a plain save: none.
bool WriteAlways(const std::string&, const std::string&) {
    return false;
}

// true when a record before p in the chain has p's key and p's settings object (the today and
// yesterday records of a position): its file, the same one, already got the same bytes.
bool WrittenEarlier(const CZqxPositionEx* first, const CZqxPositionEx* p) {
    for (const CZqxPositionEx* earlier = first; earlier != p; earlier = earlier->Next)
        if (earlier->StopSettings == p->StopSettings && zqx::SameStopKey(*earlier, *p)) return true;
    return false;
}

// The rewrite at the end of a load: what SaveStopOrder(position, 0) writes, except that a file
// that could not be read is left alone and a file that already holds these bytes is not
// replaced (the same bytes either way, and each replacement waits for the disk).
void RewriteStopFile(const CZqxPositionEx& position, StopLoad& load) {
    LoadedStopFile* file = nullptr;
    std::string written;
    auto skip = [&](const std::string& name, const std::string& content) {
        file = &ReadStopFile(load, name);
        if (file->readFailed || (file->holdsContent && file->content == content)) return true;
        written = content;
        return false;
    };
    if (WriteStopFile(position, load.folder, skip) != 1) return;
    file->content = std::move(written);
    file->holdsContent = true;
    // Only now that the exact name holds the settings may their old file go.
    if (!file->otherCase.empty() && ZqxDeleteFile((load.folder + "/" + file->otherCase).c_str()))
        file->otherCase.clear();
}

}  // namespace

namespace zqx {

// Entries with a stop-loss price first, the one nearest the market first (long: the highest);
// then those without, the take-profit price nearest the market first (long: the lowest).
static int CompareEntries(const CZqxStopEntry& a, const CZqxStopEntry& b, char direction) {
    const bool aLoss = zqx::IsPriceSet(a.StopLossPrice);
    const bool bLoss = zqx::IsPriceSet(b.StopLossPrice);
    if (aLoss != bLoss) return aLoss ? -1 : 1;
    const bool longSide = direction == zqx::kBuy;
    const bool higherFirst = aLoss ? longSide : !longSide;
    const double x = aLoss ? a.StopLossPrice : a.TakeProfitPrice;
    const double y = aLoss ? b.StopLossPrice : b.TakeProfitPrice;
    if (x > y) return higherFirst ? -1 : 1;
    if (x < y) return higherFirst ? 1 : -1;
    return 0;
}

// Orders the list in place, stably: each entry moves towards the front past every entry that
// compares greater than it. That is what swapping the first out-of-order adjacent pair until
// none is left comes to, so equal entries keep their order.
void OrderStopEntries(CZqxStopSettings* settings, char direction) {
    CZqxStopEntry* sorted = nullptr;
    CZqxStopEntry* rest = settings->FirstEntry;
    while (rest != nullptr) {
        CZqxStopEntry* entry = rest;
        rest = rest->Next;
        // Before the run of greater entries that ends the ordered part, else at its end.
        CZqxStopEntry** runStart = nullptr;
        CZqxStopEntry** at = &sorted;
        for (; *at != nullptr; at = &(*at)->Next) {
            if (CompareEntries(**at, *entry, direction) > 0) {
                if (runStart == nullptr) runStart = at;
            } else {
                runStart = nullptr;
            }
        }
        CZqxStopEntry** link = runStart != nullptr ? runStart : at;
        entry->Next = *link;
        *link = entry;
    }
    settings->FirstEntry = sorted;
}

}  // namespace zqx

int CRavuZaduve::LoadStopOrder() try {
    CAutoLock lock(&queryLock);
    StopLoad load;
    load.folder = zqx::StopFolder(workingPath, accountInfo.Platform, accountInfo.AccountID);
    load.kept = RemoveOrphanFiles(*this, load.folder);
    for (const CZqxPositionEx* p = positions; p != nullptr; p = p->Next) {
        std::string name;
        if (zqx::StopFileName(*p, &name)) load.exactNames.insert(name);
    }

    int result = 0;
    for (CZqxPositionEx* p = positions; p != nullptr; p = p->Next) {
        zqx::ReleaseStopSettings(*this, p);
        CZqxPositionEx* earlier = positions;
        while (earlier != p && !zqx::SameStopKey(*earlier, *p))
            earlier = earlier->Next;
        if (earlier != p) {
            p->StopSettings = earlier->StopSettings;
            AddStopReference(p->StopSettings);
            continue;
        }
        if (ReadSettings(*this, p, load) != 0) result = 1;
    }

    for (CZqxPositionEx* p = positions; p != nullptr; p = p->Next) {
        if (p->StopSettings != nullptr) zqx::OrderStopEntries(p->StopSettings, p->Direction);
        CheckStopOrderVolume(p);
        RewriteStopFile(*p, load);
    }
    LogStops();
    return result;
} catch (...) {
    zqx::CallFailed(*this);
    return 1;
}

int CRavuZaduve::SaveStopOrder(CZqxPositionEx* position, int logAfter) try {
    CAutoLock lock(&queryLock);
    const std::string folder =
        zqx::StopFolder(workingPath, accountInfo.Platform, accountInfo.AccountID);
    int result = 0;
    for (CZqxPositionEx* p = positions; p != nullptr; p = p->Next) {
        if (position != nullptr && p != position) continue;
        if (position == nullptr && WrittenEarlier(positions, p)) continue;
        if (WriteStopFile(*p, folder, WriteAlways) != 1) {
            result = 1;
            zqx::ReportMissingFolder(this, folder);
        }
        if (position != nullptr) break;
    }
    if (logAfter != 0) LogStops();
    return result;
} catch (...) {
    zqx::CallFailed(*this);
    return 1;
}

int CRavuZaduve::CheckStopOrderVolume(CZqxPositionEx* position) {
    CAutoLock lock(&queryLock);
    if (position == nullptr || position->StopSettings == nullptr ||
        position->StopSettings->FirstEntry == nullptr)
        return 0;
    CZqxStopSettings* settings = position->StopSettings;
    int64_t held = 0;
    for (const CZqxPositionEx* p = positions; p != nullptr; p = p->Next)
        if (zqx::SameStopKey(*p, *position)) held += p->Volume;

    bool changed = false;
    const int64_t loss = SumVolume(settings, HasLoss);
    if (loss > held) changed = TakeExcess(*this, settings, loss - held, HasLoss);
    const int64_t profit = SumVolume(settings, HasProfit);
    if (profit > held)
        changed = TakeExcess(*this, settings, profit - held, HasProfitOnly) || changed;
    return changed ? 1 : 0;
}

unsigned CRavuZaduve::GetStopList(const char*, const char*, char, CZqxStop*, unsigned) {
    CAutoLock lock(&queryLock);
    return 0;
}

unsigned CRavuZaduve::GetConditionOrderList(CZqxConditionOrder*, unsigned) {
    CAutoLock lock(&queryLock);
    return 0;
}
