// Numbered keys of the per-account profile files.
#include <cstdio>

#include "connection/terminal_id.h"
#include "platform/zqx_ini.h"

// Uses number in decimal as the key, so 12 reads key "12"; without room in out, nothing is read or
// written.
void ReadIniByNumber(const char* section, int number, const char* def, char* out, int size,
                     const char* file) {
    if (!out || size <= 0) return;
    char key[16];
    std::snprintf(key, sizeof(key), "%i", number);
    ZqxIniReadString(file, section, key, def, out, static_cast<uint32_t>(size));
}
