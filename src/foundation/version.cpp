// The version the library was built as, for hosts that check what they loaded.
#include "ZqxVersion.h"

const char* ZqxGetVersion(int* major, int* minor, int* patch) {
    if (major) *major = ZQX_VERSION_MAJOR;
    if (minor) *minor = ZQX_VERSION_MINOR;
    if (patch) *patch = ZQX_VERSION_PATCH;
    return ZQX_VERSION_TEXT;
}
