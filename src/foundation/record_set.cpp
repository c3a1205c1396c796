// CKWData record set and its CDataRecord; see CKWData.h.
#include "CKWData.h"

#include <cstdio>
#include <cstring>
#include <new>

#include "foundation/decimal_text.h"

namespace {

// Room of the record list when it is made, and its growth step, in records.
const int32_t kListItems = 256;
// Size of the area the typed getters read a value into and the numeric setters format into.
const int kNumberArea = 100;

// Replaces the value held in field with n bytes. The room is made before the old value is
// dropped, so a failed allocation leaves the field as it was (and returns false).
bool StoreValue(TListBuffer& field, const char* bytes, size_t n) {
    if (n > static_cast<size_t>(INT32_MAX - 32)) return false;
    const int32_t len = static_cast<int32_t>(n);
    // A character buffer needs one byte more than its content (see TListBuffer's growth rule).
    if (field.GetBufferSize() <= len) {
        const int32_t want = (len > 16 ? len : 16) + 10;
        if (field.SetBufferSize(want) <= len) return false;
    }
    field.Clear();
    if (len > 0) field.AddItem(bytes, len);
    return true;
}

}  // namespace

CDataRecord::CDataRecord() : fieldCount(0) {
    for (TListBuffer& field : fields) {
        field.SetItemSize(1);
        field.SetAddNum(16);
    }
}

CDataRecord::~CDataRecord() {}

CKWData::CKWData() : records(nullptr), current(-1) {}

CKWData::~CKWData() {
    DestroyRecords();
    delete records;
    records = nullptr;
    current = -1;
}

bool CKWData::MakeList() {
    if (records == nullptr) {
        records = new (std::nothrow)
            TListBuffer(kListItems, static_cast<int32_t>(sizeof(CDataRecord*)), kListItems);
    }
    return records != nullptr;
}

CDataRecord* CKWData::RecordAt(int n) {
    CDataRecord* rec = nullptr;
    if (records != nullptr && n >= 0 && n < records->GetNum()) records->GetItem(n, &rec, 1);
    return rec;
}

CDataRecord* CKWData::CurrentRecord() {
    return RecordAt(current);
}

void CKWData::DestroyRecords() {
    if (records == nullptr) return;
    const int count = records->GetNum();
    for (int i = 0; i < count; ++i)
        delete RecordAt(i);
    records->Clear();
}

int CKWData::AddEntry(CDataRecord* rec) {
    if (records == nullptr) return -1;
    const int before = records->GetNum();
    if (records->AddItem(&rec, 1) == before) return -1;
    return before;
}

void CKWData::Init() {
    MakeList();
    current = -1;
    DestroyRecords();
}

int CKWData::Append() {
    if (!MakeList()) {
        current = -1;
        return -1;
    }
    // A record that cannot be allocated still takes its place in the list, as an empty entry.
    CDataRecord* rec = new (std::nothrow) CDataRecord;
    const int index = AddEntry(rec);
    if (index < 0) {
        delete rec;
        current = -1;
        return -1;
    }
    current = index;
    return index;
}

int CKWData::Append(const char* text, int len) {
    const int index = Append();
    CDataRecord* rec = index < 0 ? nullptr : RecordAt(index);
    if (rec == nullptr) {
        current = -1;
        return -1;
    }
    if (text == nullptr) return 0;

    int start = 0;
    for (int i = 0; i < len && rec->fieldCount < CDataRecord::kMaxFields; ++i) {
        const char c = text[i];
        if (c != '|' && c != '\0') continue;
        // A NUL ends the row; the bytes before it make a last field only if there are any.
        if (c == '\0' && i == start) break;
        TListBuffer& field = rec->fields[rec->fieldCount];
        const int n = i - start;
        if (n > 0 && field.AddItem(text + start, n) != n) break;  // out of memory: row ends here
        ++rec->fieldCount;
        if (c == '\0') break;
        start = i + 1;
    }
    return rec->fieldCount;
}

int CKWData::AppendNotNULL(const char* text, int len) {
    if (len <= 0) return current;
    return Append(text, len);
}

int CKWData::GetRecNum() const {
    return records == nullptr ? 0 : records->GetNum();
}

int CKWData::GetCurrRec() const {
    return current;
}

int CKWData::Goto(int n) {
    if (n >= 0 && n < GetRecNum()) {
        current = n;
        return n;
    }
    current = -1;
    return -1;
}

int CKWData::GotoFirst() {
    return Goto(0);
}

int CKWData::GotoEnd() {
    return Goto(GetRecNum() - 1);
}

int CKWData::GotoNext() {
    return Goto(current + 1);
}

int CKWData::GotoPrev() {
    return Goto(current - 1);
}

int CKWData::Set(CKWData& source) {
    // Copying a set onto itself would destroy what it is about to copy.
    if (&source == this) return GotoFirst();
    MakeList();
    DestroyRecords();
    const int count = source.GetRecNum();
    bool complete = true;
    for (int i = 0; i < count && complete; ++i) {
        CDataRecord* rec = new (std::nothrow) CDataRecord;
        if (AddEntry(rec) < 0) {
            delete rec;
            complete = false;
            break;
        }
        CDataRecord* from = source.RecordAt(i);
        if (from == nullptr) continue;  // an empty entry copies as one
        if (rec == nullptr) {
            complete = false;
            break;
        }
        for (int k = 0; k < from->fieldCount && complete; ++k) {
            TListBuffer& value = from->fields[k];
            complete =
                StoreValue(rec->fields[k], value.GetPtr(), static_cast<size_t>(value.GetNum()));
        }
        rec->fieldCount = from->fieldCount;
    }
    // A copy that ran out of memory would read as a complete one with values missing: the
    // result is an empty set and -1 instead.
    if (!complete) {
        DestroyRecords();
        current = -1;
        return -1;
    }
    return GotoFirst();
}

int CKWData::GetFieldValueString(unsigned char id, char* out, int size) {
    // With no room there is nothing to write, not even the terminating NUL.
    if (out == nullptr || size <= 0) return -1;
    memset(out, 0, static_cast<size_t>(size));
    CDataRecord* rec = CurrentRecord();
    if (rec == nullptr || id >= rec->fieldCount) return -1;
    TListBuffer& value = rec->fields[id];
    const int n = value.GetNum() < size - 1 ? value.GetNum() : size - 1;
    if (n > 0) memcpy(out, value.GetPtr(), static_cast<size_t>(n));
    return n;
}

int CKWData::GetFieldValueINT(unsigned char id) {
    return zqx::SaturateInt32(GetFieldValueINT64(id));
}

int64_t CKWData::GetFieldValueINT64(unsigned char id) {
    char area[kNumberArea];
    GetFieldValueString(id, area, sizeof(area));
    return zqx::ParseLeadingInt64(area);
}

double CKWData::GetFieldValueDouble(unsigned char id) {
    char area[kNumberArea];
    GetFieldValueString(id, area, sizeof(area));
    return zqx::ParseLeadingDouble(area);
}

void CKWData::SetFieldValueString(unsigned char id, const char* text) {
    MakeList();
    CDataRecord* rec = CurrentRecord();
    if (rec == nullptr || text == nullptr) return;
    if (!StoreValue(rec->fields[id], text, strlen(text))) return;
    if (id >= rec->fieldCount) rec->fieldCount = id + 1;
}

void CKWData::SetFieldValueINT(unsigned char id, int value) {
    char area[kNumberArea];
    snprintf(area, sizeof(area), "%d", value);
    SetFieldValueString(id, area);
}

void CKWData::SetFieldValueINT(unsigned char id, int64_t value) {
    char area[kNumberArea];
    snprintf(area, sizeof(area), "%lld", static_cast<long long>(value));
    SetFieldValueString(id, area);
}

void CKWData::SetFieldValueINT(unsigned char id, char value) {
    char area[kNumberArea];
    snprintf(area, sizeof(area), "%d", static_cast<int>(static_cast<signed char>(value)));
    SetFieldValueString(id, area);
}

void CKWData::SetFieldValueDouble(unsigned char id, double value) {
    char area[kNumberArea];
    snprintf(area, sizeof(area), "%.2f", value);
    SetFieldValueString(id, area);
}
