// Thread slots as POSIX keys, whose destructors run at thread exit.
#include <dlfcn.h>
#include <pthread.h>

#include "platform/zqx_thread_slot.h"

int ZqxNewThreadSlot(ZqxThreadSlotEnd end) {
    // The key's destructor is code of this module: it must stay mapped for as long as threads
    // may end, so the module is pinned first.
    Dl_info self;
    if (dladdr(reinterpret_cast<void*>(&ZqxNewThreadSlot), &self) != 0 && self.dli_fname)
        dlopen(self.dli_fname, RTLD_NOW | RTLD_NOLOAD | RTLD_NODELETE);
    pthread_key_t key;
    if (pthread_key_create(&key, end) != 0) return -1;
    return static_cast<int>(key);
}

void* ZqxThreadSlotValue(int slot) {
    return slot < 0 ? nullptr : pthread_getspecific(static_cast<pthread_key_t>(slot));
}

int ZqxSetThreadSlotValue(int slot, void* value) {
    if (slot < 0) return 0;
    return pthread_setspecific(static_cast<pthread_key_t>(slot), value) == 0 ? 1 : 0;
}
