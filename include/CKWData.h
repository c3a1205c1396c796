/// @file
/// CKWData: an ordered table of text records, each holding up to 256 fields addressed by a
/// one-byte field number, with a cursor through which all field access goes.
///
/// Values are byte strings (GBK text); numbers are kept in their decimal text form and the typed
/// getters convert on every read. A record whose allocation failed stays in the list as an empty
/// entry and reads as a record without fields. Not thread-safe: the owner serialises access.
#pragma once

#include <cstdint>

#include "TListBuffer.h"
#include "ZqxExport.h"

/// One record: field values 0 to 255, each a character buffer without a terminating NUL.
class ZQX_API CDataRecord {
public:
    /// Fields a record holds at most (numbers 0 to 255).
    static const int kMaxFields = 256;

    CDataRecord();
    virtual ~CDataRecord();
    CDataRecord(const CDataRecord&) = delete;
    CDataRecord& operator=(const CDataRecord&) = delete;

    /// Value of field 0 to 255, each a character buffer (item size 1, growth step 16) holding the
    /// value's bytes without a terminating NUL.
    TListBuffer fields[kMaxFields];
    /// A field number is readable only when it is below fieldCount.
    int32_t fieldCount;
};

/// A table of text records of up to 256 fields, with typed accessors and a cursor.
class ZQX_API CKWData {
public:
    CKWData();
    virtual ~CKWData();
    /// Two record sets must never own the same records; copies go through Set.
    ///@{
    CKWData(const CKWData&) = delete;
    CKWData& operator=(const CKWData&) = delete;
    ///@}

    /// Records and cursor.
    ///@{
    void Init();
    int Append();
    ///@}
    /// Appends a record parsed from the first len bytes of a '|'-separated row; returns its field
    /// count, or -1 (cursor cleared) when the record could not be allocated.
    ///@{
    int Append(const char* text, int len);
    int AppendNotNULL(const char* text, int len);
    int GetRecNum() const;
    int GetCurrRec() const;
    int Goto(int n);
    int GotoFirst();
    int GotoEnd();
    int GotoNext();
    int GotoPrev();
    ///@}
    /// Replaces this set's records with deep copies of the source's; returns GotoFirst().
    int Set(CKWData& source);

    /// Fields of the current record.
    ///@{
    int GetFieldValueString(unsigned char id, char* out, int size);
    int GetFieldValueINT(unsigned char id);
    int64_t GetFieldValueINT64(unsigned char id);
    double GetFieldValueDouble(unsigned char id);
    void SetFieldValueString(unsigned char id, const char* text);
    void SetFieldValueINT(unsigned char id, int value);
    void SetFieldValueINT(unsigned char id, int64_t value);
    ///@}
#if defined(__LP64__)
    /// int64_t is long here; a long long (the Windows __int64) takes the 64-bit form too.
    void SetFieldValueINT(unsigned char id, long long value) {
        SetFieldValueINT(id, static_cast<int64_t>(value));
    }
#endif
    /// Sets field id of the current record to the decimal text of value.
    void SetFieldValueINT(unsigned char id, char value);
    /// Sets field id of the current record to the text of value.
    void SetFieldValueDouble(unsigned char id, double value);

private:
    bool MakeList();
    CDataRecord* RecordAt(int n);
    CDataRecord* CurrentRecord();
    void DestroyRecords();
    /// Appends an entry for rec (which may be NULL); returns its index, or -1 if the list is full.
    int AddEntry(CDataRecord* rec);

    TListBuffer* records;
    int32_t current;
};
