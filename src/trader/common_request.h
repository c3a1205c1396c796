// The common request (task type 2000): the fields of its text that the adapter's
// TaskNormalRequest expects, completed with the shareholder account and extra code of the
// exchange that one of the fields names.
#pragma once

#include <cstdint>

namespace zqx {

// Size of a field of the common request's text and of the looked-up texts (31 characters).
constexpr int kCommonFieldSize = 32;
// Size of the task's extra text.
constexpr int kCommonTextSize = 512;

// Finds the shareholder account and extra code of an exchange; both are left empty when the
// trader has no account there.
class CShareholderLookup {
public:
    virtual ~CShareholderLookup() = default;
    virtual void Find(const char* exchange, char shareholder[kCommonFieldSize],
                      char extraCode[kCommonFieldSize]) = 0;
};

enum ZqxCommonKind : int32_t {
    ZQX_COMMON_NONE = 0,  // an unknown command: nothing is called
    ZQX_COMMON_CODE = 1,  // the text was completed; the code form of TaskNormalRequest
    ZQX_COMMON_6103 = 2,  // unchanged; the row form with the 6103 rows
    ZQX_COMMON_6106 = 3,  // unchanged; the row form with the 6106 rows
};

// Completes extra (kCommonTextSize bytes, NUL-terminated) for command and says which form of
// TaskNormalRequest takes it.
ZqxCommonKind CompleteCommonRequest(int32_t command, char* extra, CShareholderLookup& lookup);

}  // namespace zqx
