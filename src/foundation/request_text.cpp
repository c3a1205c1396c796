#include "foundation/request_text.h"

#include <cstring>

#include "ZqxTextFields.h"

namespace zqx {

bool RequestTextIsSafe(const char* field, size_t width) {
    if (field == nullptr) return true;
    const size_t length = strnlen(field, width);
    for (size_t i = 0; i < length; ++i) {
        const char c = field[i];
        if (c == '|' || c == '\r' || c == '\n') return false;
    }
    return true;
}

bool RequestTextIsPlain(const char* field, size_t width) {
    if (field == nullptr) return true;
    const size_t length = strnlen(field, width);
    for (size_t i = 0; i < length; ++i) {
        const unsigned char c = static_cast<unsigned char>(field[i]);
        if (c == '|' || c < 0x20 || c == 0x7f) return false;
    }
    return true;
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

void CopyBounded(char* out, const char* field, size_t width) {
    const size_t length = strnlen(field, width);
    std::memcpy(out, field, length);
    out[length] = '\0';
}

}  // namespace zqx
