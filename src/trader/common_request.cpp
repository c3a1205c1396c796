// Completing the text of a common request. Fields are read with GetField (from 1, at most 31
// characters, trimmed); each field of the new text is followed by a bar.
#include "trader/common_request.h"

#include <cstdio>

#include "ZqxTextFields.h"

namespace zqx {
namespace {

struct Field {
    char text[kCommonFieldSize];
};

// Both texts start zeroed, so a lookup that writes nothing still gives two empty fields.
struct Shareholder {
    char account[kCommonFieldSize] = {};
    char extraCode[kCommonFieldSize] = {};
};

Field Read(const char* extra, int index) {
    Field f;
    GetField(extra, f.text, sizeof(f.text), index, '|');
    return f;
}

Shareholder Look(CShareholderLookup& lookup, const char* exchange) {
    Shareholder s;
    lookup.Find(exchange, s.account, s.extraCode);
    // Whatever the lookup wrote, the texts stay within their 31 characters.
    s.account[kCommonFieldSize - 1] = '\0';
    s.extraCode[kCommonFieldSize - 1] = '\0';
    return s;
}

}  // namespace

// The fields are read into copies before snprintf writes over extra, because reading and writing
// the same buffer in one call is undefined. The longest result, seven fields of 31 characters with
// their bars, takes 224 characters and fits kCommonTextSize.
ZqxCommonKind CompleteCommonRequest(int32_t command, char* extra, CShareholderLookup& lookup) {
    switch (command) {
        case 6101: {
            const Field f1 = Read(extra, 1), f2 = Read(extra, 2);
            const Shareholder s = Look(lookup, f2.text);
            // With extra code X, "a|b|" becomes "a|b|X||"; the account is looked up but not sent.
            std::snprintf(extra, kCommonTextSize, "%s|%s|%s|%s|", f1.text, f2.text, s.extraCode,
                          "");
            return ZQX_COMMON_CODE;
        }
        case 6102: {
            const Field f1 = Read(extra, 1), f2 = Read(extra, 2);
            const Shareholder s = Look(lookup, f2.text);
            std::snprintf(extra, kCommonTextSize, "%s|%s|%s|%s|", f1.text, f2.text, s.account,
                          s.extraCode);
            return ZQX_COMMON_CODE;
        }
        // The extra code replaces field 1, which is never read, and the account is added fifth:
        // "a|b|c|d|" becomes "X|b|c|d|S|" for account S.
        case 6104: {
            const Field f2 = Read(extra, 2), f3 = Read(extra, 3), f4 = Read(extra, 4);
            const Shareholder s = Look(lookup, f2.text);
            std::snprintf(extra, kCommonTextSize, "%s|%s|%s|%s|%s|", s.extraCode, f2.text, f3.text,
                          f4.text, s.account);
            return ZQX_COMMON_CODE;
        }
        // Here field 1 names the exchange. Incoming fields 4 and 5 are dropped for the account and
        // extra code: "a|b|c|d|e|f|g|" becomes "a|b|c|S|X|f|g|".
        case 6100:
        case 6105: {
            const Field f1 = Read(extra, 1), f2 = Read(extra, 2), f3 = Read(extra, 3);
            const Field f6 = Read(extra, 6), f7 = Read(extra, 7);
            const Shareholder s = Look(lookup, f1.text);
            std::snprintf(extra, kCommonTextSize, "%s|%s|%s|%s|%s|%s|%s|", f1.text, f2.text,
                          f3.text, s.account, s.extraCode, f6.text, f7.text);
            return ZQX_COMMON_CODE;
        }
        case 6103:
            return ZQX_COMMON_6103;
        case 6106:
            return ZQX_COMMON_6106;
        default:
            return ZQX_COMMON_NONE;
    }
}

}  // namespace zqx
