// Thread slots as fiber-local storage, whose callbacks run as a thread ends, before the
// runtime tears the thread's own storage down.
#include <windows.h>

#include "platform/zqx_thread_slot.h"

int ZqxNewThreadSlot(ZqxThreadSlotEnd end) {
    // The callback is code of this module: it must stay loaded for as long as threads may end.
    HMODULE self = nullptr;
    GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_PIN,
                       reinterpret_cast<LPCSTR>(&ZqxNewThreadSlot), &self);
    const DWORD slot = FlsAlloc(end);
    return slot == FLS_OUT_OF_INDEXES ? -1 : static_cast<int>(slot);
}

void* ZqxThreadSlotValue(int slot) {
    return slot < 0 ? nullptr : FlsGetValue(static_cast<DWORD>(slot));
}

int ZqxSetThreadSlotValue(int slot, void* value) {
    if (slot < 0) return 0;
    return FlsSetValue(static_cast<DWORD>(slot), value) ? 1 : 0;
}
