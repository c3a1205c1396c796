#include "connection/login_servers.h"

#include <cstdio>
#include <cstring>

#include "ZqxTextFields.h"
#include "foundation/zqx_texts.h"

namespace {

bool IsControl(unsigned char c) {
    return c < 0x20 || c == 0x7f;
}

// The port text between its blanks: decimal digits only, 1 to 65535; 0 otherwise.
int32_t ReadPort(const char* text) {
    while (*text == ' ')
        ++text;
    int32_t port = 0;
    const char* digits = text;
    for (; *text >= '0' && *text <= '9'; ++text) {
        port = port * 10 + (*text - '0');
        if (port > 65535) return 0;
    }
    if (text == digits) return 0;
    while (*text == ' ')
        ++text;
    return *text == '\0' ? port : 0;
}

}  // namespace

ZqxServerVerdict ZqxReadServerText(const char* text, size_t width, ZqxLoginServer* out) {
    if (text == nullptr || width == 0 || text[0] == '\0') return ZQX_SERVER_EMPTY;
    const size_t length = strnlen(text, width);
    if (length >= width) return ZQX_SERVER_BAD_TEXT;
    // It goes to a name look-up and into a proxy's request line: a line break there would
    // end that line early and start another.
    for (size_t i = 0; i < length; ++i)
        if (IsControl(static_cast<unsigned char>(text[i]))) return ZQX_SERVER_BAD_TEXT;
    char entry[64];
    CopyText(entry, sizeof(entry), text);
    const char* at = entry;
    if (std::strncmp(at, "tcp://", 6) == 0) at += 6;
    ZqxLoginServer server;
    const char* rest = NextFieldSep(at, ':', server.host, sizeof(server.host));
    if (server.host[0] == '\0') return ZQX_SERVER_EMPTY;
    if (std::strchr(server.host, ' ') != nullptr) return ZQX_SERVER_BAD_TEXT;
    server.port = ReadPort(rest);
    if (server.port == 0) return ZQX_SERVER_BAD_PORT;
    if (out) *out = server;
    return ZQX_SERVER_USABLE;
}

int ZqxParseTradeServers(const char (*texts)[64], int count, ZqxLoginServer* out,
                         ZqxServerProblem* problem) {
    int usable = 0;
    for (int i = 0; i < count && i < 8; ++i) {
        const ZqxServerVerdict verdict =
            ZqxReadServerText(texts[i], sizeof(texts[i]), &out[usable]);
        if (verdict == ZQX_SERVER_USABLE) {
            ++usable;
        } else if (verdict != ZQX_SERVER_EMPTY && problem &&
                   problem->verdict == ZQX_SERVER_USABLE) {
            problem->verdict = verdict;
            CopyText(problem->text, sizeof(problem->text), texts[i]);
        }
    }
    return usable;
}

uint32_t ZqxLoginRandom(uint32_t seed) {
    // One round of a 32-bit integer hash: well spread even for neighbouring tick counts.
    uint32_t x = seed + 0x9E3779B9u;
    x ^= x >> 16;
    x *= 0x7FEB352Du;
    x ^= x >> 15;
    x *= 0x846CA68Bu;
    x ^= x >> 16;
    return x;
}

void ZqxBadPortMessage(const char* server, char (&message)[kZqxBadPortMessageSize]) {
    std::snprintf(message, sizeof(message), kZqxTextBadServerPort, server ? server : "");
}
