// The system's message box, modal, with no owner window.
#include <windows.h>

#include "platform/zqx_module.h"

void ZqxSystemMessageBox(const char* text, const char* caption, unsigned flags) {
    MessageBoxA(nullptr, text ? text : "", caption ? caption : "", flags);
}
