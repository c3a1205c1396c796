#include "foundation/request_text.h"

#include <cstring>

#include "ZqxTextFields.h"
#include "foundation/zqx_texts.h"

namespace zqx {

namespace {

// true when no byte of the field's text is one that bad() picks.
template <class Bad>
bool NoByte(const char* field, size_t width, Bad bad) {
    if (field == nullptr) return true;
    const size_t length = strnlen(field, width);
    for (size_t i = 0; i < length; ++i)
        if (bad(static_cast<unsigned char>(field[i]))) return false;
    return true;
}

}  // namespace

bool RequestTextIsSafe(const char* field, size_t width) {
    return NoByte(field, width, [](unsigned char c) { return c == '|' || c == '\r' || c == '\n'; });
}

// The unsigned byte matters: a GBK byte such as 0xB0 would be negative as a signed char and count
// as below 0x20.
bool RequestTextIsPlain(const char* field, size_t width) {
    return NoByte(field, width, [](unsigned char c) { return c == '|' || c < 0x20 || c == 0x7f; });
}

bool FieldIsTerminatedAndPlain(const char* field, size_t width) {
    return field != nullptr && strnlen(field, width) < width && RequestTextIsPlain(field, width);
}

const char* RequestHeadRefusal(const char* accountID, size_t accountWidth, const char* macAddr,
                               size_t macWidth) {
    if (strnlen(accountID, accountWidth) >= accountWidth) return kZqxTextAccountIDTooLong;
    if (!RequestTextIsPlain(accountID, accountWidth)) return kZqxTextBadAccountID;
    if (!FieldIsTerminatedAndPlain(macAddr, macWidth)) return kZqxTextBadMacAddr;
    return nullptr;
}

const char* FindUnsafeField(std::initializer_list<RequestField> fields) {
    for (const RequestField& field : fields)
        if (!RequestTextIsSafe(field.text, field.width)) return field.message;
    return nullptr;
}

CZqxError MakeError(int32_t code, const char* message) {
    CZqxError error;
    error.ErrorCode = code;
    CopyText(error.ErrorMsg, sizeof(error.ErrorMsg), message);
    return error;
}

CZqxError RequestRefusal(const char* message) {
    return MakeError(1, message);
}

// out needs width + 1 bytes: a full 12-byte field puts its NUL at out[12].
void CopyBounded(char* out, const char* field, size_t width) {
    const size_t length = strnlen(field, width);
    std::memcpy(out, field, length);
    out[length] = '\0';
}

}  // namespace zqx
