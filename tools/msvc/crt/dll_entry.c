/* Entry point of the DLLs: the module's constructors before its DllMain sees the process, its
 * destructors after DllMain has let it go. */
#include <windows.h>

#include "crt_internal.h"

BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID reserved);

BOOL WINAPI _DllMainCRTStartup(HINSTANCE instance, DWORD reason, LPVOID reserved) {
    if (reason == DLL_PROCESS_ATTACH && zqx_crt_run_initializers() != 0) return FALSE;
    const BOOL ok = DllMain(instance, reason, reserved);
    if (reason == DLL_PROCESS_DETACH || (reason == DLL_PROCESS_ATTACH && !ok))
        zqx_crt_run_exit_table();
    return ok;
}
