// The stop file format and the names of stop files.
#include "orders/stop_file.h"

#include <cstring>

#include "foundation/account_paths.h"
#include "foundation/field_text.h"

namespace zqx {

// The record is the entry's head copied as it lies in memory, so the file layout is the
// struct's: pin every offset the file fixes, and the byte order.
static_assert(__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__, "stop files are little-endian");
static_assert(sizeof(double) == 8 && sizeof(int32_t) == 4, "stop record field widths");
static_assert(offsetof(CZqxStopEntry, Reserved) == 0, "stop record layout");
static_assert(offsetof(CZqxStopEntry, Volume) == 8, "stop record layout");
static_assert(offsetof(CZqxStopEntry, StopLossPrice) == 16, "stop record layout");
static_assert(offsetof(CZqxStopEntry, TrailDistance) == 24, "stop record layout");
static_assert(offsetof(CZqxStopEntry, TakeProfitPrice) == 32, "stop record layout");
static_assert(offsetof(CZqxStopEntry, RefPrice) == 40, "stop record layout");
static_assert(offsetof(CZqxStopEntry, ValidDate) == 48, "stop record layout");
// The record ends exactly where Next begins, so the list pointer, meaningless outside this
// process, never reaches a file, and reading a record leaves the link untouched.
static_assert(kZqxStopRecordSize == 56 && offsetof(CZqxStopEntry, Next) == kZqxStopRecordSize,
              "stop record layout");

const char kStopMagic[kStopMagicSize] = {'z', 'q', 's', 't', 'o', 'p', '2', '\0'};

// Content of 130 bytes gives (130 - 8) / 56 = 2 records, with 10 bytes left over. The magic alone
// is valid with count 0, which tells an empty list from content in another format.
bool StopFileRecords(const std::string& content, size_t* count) {
    *count = 0;
    // The size test comes first because memcmp reads the full 8 bytes.
    if (content.size() < kStopMagicSize ||
        std::memcmp(content.data(), kStopMagic, kStopMagicSize) != 0)
        return false;
    *count = (content.size() - kStopMagicSize) / kZqxStopRecordSize;
    return true;
}

void ReadStopRecord(const std::string& content, size_t i, CZqxStopEntry* entry) {
    // Record 2 starts at 8 + 2 * 56 = 120. The index is not checked here, and the bytes are copied
    // because their place in a string need not be aligned for a double.
    std::memcpy(entry, content.data() + kStopMagicSize + i * kZqxStopRecordSize,
                kZqxStopRecordSize);
}

// The position date is not compared, so the today and yesterday records of a position match and
// their volumes count together.
bool SameStopKey(const CZqxPosition& a, const CZqxPosition& b) {
    return a.Direction == b.Direction && a.HedgeFlag == b.HedgeFlag &&
           CompareField(a.ExchangeID, b.ExchangeID) == 0 &&
           CompareField(a.InstrumentID, b.InstrumentID) == 0;
}

bool IsLiveStopEntry(const CZqxStopEntry& entry) {
    // Applied both when writing and when loading, so a record with zero or negative volume, or
    // with only a trail distance, drops out either way.
    return entry.Volume > 0 &&
           (IsPriceSet(entry.StopLossPrice) || IsPriceSet(entry.TakeProfitPrice));
}

// A null list gives just the 8-byte magic, so saving a position without stops replaces its old
// entries with none.
std::string BuildStopFile(const CZqxStopEntry* first) {
    std::string content(kStopMagic, kStopMagicSize);
    for (const CZqxStopEntry* entry = first; entry != nullptr; entry = entry->Next)
        if (IsLiveStopEntry(*entry))
            content.append(reinterpret_cast<const char*>(entry), kZqxStopRecordSize);
    return content;
}

std::string StopFolder(const char* workingPath, ZQX_PLATFORM platform, const char* accountID) {
    return AccountFolder(workingPath, platform, accountID) + "/stop";
}

namespace {

bool IsPlainNameByte(unsigned char c) {
    // The byte is unsigned so that values from 0x80 up pass; as negative chars they would fail the
    // first test.
    return c >= 0x20 && c != 0x7F && c != '/' && c != '\\';
}

}  // namespace

// Exchange "X", instrument "ab01", direction '0' and hedge '1' give "X_ab0101.sto".
// RemoveOrphanFiles reads the two flags back at 6 and 5 characters from the end, so the suffix
// length and their order must stay.
bool StopFileName(const CZqxPosition& position, std::string* name) {
    name->assign(position.ExchangeID,
                 FieldLength(position.ExchangeID, sizeof(position.ExchangeID)));
    *name += '_';
    name->append(position.InstrumentID,
                 FieldLength(position.InstrumentID, sizeof(position.InstrumentID)));
    *name += position.Direction;
    *name += position.HedgeFlag;
    bool plain = name->find("..") == std::string::npos;
    // The loop runs over the string's full length, so it also meets an embedded NUL, which would
    // cut the path short once passed as a C string.
    for (char c : *name)
        plain = plain && IsPlainNameByte(static_cast<unsigned char>(c));
    if (!plain) {
        name->clear();
        return false;
    }
    *name += ".sto";
    return true;
}

}  // namespace zqx
