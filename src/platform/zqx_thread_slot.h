// A pointer kept per thread, released by a function that runs on the thread itself as it ends,
// while the thread and the module are still whole. (A thread_local object with a destructor is
// not that on every system: under mingw's thread runtime its storage is already gone when the
// destructor runs.)
#pragma once

#if defined(_WIN32)
#define ZQX_SLOT_END_CALL __stdcall
#else
#define ZQX_SLOT_END_CALL
#endif

typedef void(ZQX_SLOT_END_CALL* ZqxThreadSlotEnd)(void* value);

// A new slot whose non-NULL values end with end; -1 when the system has no slot left. Slots
// live as long as the process (the module that made one stays loaded from then on).
int ZqxNewThreadSlot(ZqxThreadSlotEnd end);
// The calling thread's value of the slot; NULL until it sets one.
void* ZqxThreadSlotValue(int slot);
// Sets the calling thread's value; 1 on success.
int ZqxSetThreadSlotValue(int slot, void* value);
