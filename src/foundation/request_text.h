// Host texts on their way into a request line. A line carries its texts as they are, so a bar
// would shift every field after it and a line break would end the request early; a task with
// such a text is refused before anything is sent. A field is a fixed-width char array whose
// text ends at its first NUL or at its width, whichever comes first.
#pragma once

#include <cstddef>
#include <cstdint>
#include <initializer_list>

#include "ZqxTypes.h"

namespace zqx {

// One text of a request with the message that names it when it is refused.
struct RequestField {
    const char* text;     // the field (NULL: nothing to check)
    size_t width;         // bytes of the field; the text never reaches beyond them
    const char* message;  // GBK, e.g. "合约代码含有非法字符"
};

// true when the text of the field holds no '|', CR or LF.
bool RequestTextIsSafe(const char* field, size_t width);

// true when the text of the field holds no '|' and no control character (CR, LF among them).
bool RequestTextIsPlain(const char* field, size_t width);

// true when the field's text ends inside the field and holds no '|' and no control character:
// what the head fields of every line (the account ID, the MAC text) must be at each use, as
// the host may write them through the pointers it is given.
bool FieldIsTerminatedAndPlain(const char* field, size_t width);

// Why the account ID and the MAC text cannot open a request line, or NULL. The account ID
// that does not end inside its field is too long; one that holds a bar or a control
// character, like such a MAC text, is refused with its own message.
const char* RequestHeadRefusal(const char* accountID, size_t accountWidth, const char* macAddr,
                               size_t macWidth);

// The message of the first field whose text would break the request line, or NULL.
const char* FindUnsafeField(std::initializer_list<RequestField> fields);

// An outcome with the code and the message (cut to fit).
CZqxError MakeError(int32_t code, const char* message);

// The outcome of a refused task: code 1 and the message.
CZqxError RequestRefusal(const char* message);

// The length snprintf gave when the line fit its buffer, else -1 (SendRequest refuses it).
inline int FittedLength(int length, size_t size) {
    return length >= 0 && static_cast<size_t>(length) < size ? length : -1;
}

// A field's text copied NUL-terminated: at most width bytes of the field, up to its first NUL.
template <size_t N>
struct BoundedText {
    char text[N + 1];
    explicit BoundedText(const char (&field)[N]);
};

void CopyBounded(char* out, const char* field, size_t width);

template <size_t N>
BoundedText<N>::BoundedText(const char (&field)[N]) {
    CopyBounded(text, field, N);
}

}  // namespace zqx
