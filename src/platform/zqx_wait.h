// One wait for a thread that serves a connection: until its socket can be read, or its event is
// set, or the time is up. The task thread sleeps here between passes, and the login's receives
// wait here, so that a queued task or a stop request wakes them at once.
//
// Backends: POSIX polls the socket together with the eventfd behind the auto-reset event;
// Win32 selects the socket's read and close events into an event object (WSAEventSelect) and
// waits on it and the auto-reset event with one WaitForMultipleObjects, socket first.
#pragma once

#include <cstdint>

#include "ZqxPlatform.h"

enum ZQX_WAIT_RESULT {
    ZQX_WAIT_READABLE,  // the socket can be read: data, the peer's close, or a pending error
    ZQX_WAIT_EVENT,     // the event was set; the signal is taken, as its own Wait takes it
    ZQX_WAIT_TIMEOUT,   // the time is up
    ZQX_WAIT_FAILED,    // the socket is no open socket, the event no event, or the wait failed
};

// No limit on the wait.
constexpr uint32_t ZQX_WAIT_FOREVER = 0xFFFFFFFFu;

// Waits until the socket is readable, or the event is set, or ms milliseconds have passed on the
// platform clock (ZqxGetTickCount); ms 0 only looks, ZQX_WAIT_FOREVER waits without limit.
// - sock may be ZQX_INVALID_SOCKET and event NULL: that side is then not waited on.
// - A readable socket wins: when the event is set as well it stays set for a later wait.
// - Readiness is level-triggered: a socket with unread bytes reports readable at every wait,
//   whether or not the caller read everything after the last one.
// - The socket's blocking mode is the same after the wait as before it.
// - The event keeps every rule of an auto-reset event: a signal taken here is taken for every
//   other waiter; a signal given while nobody waits is kept for the next wait of either kind.
// - Tests move the platform clock (zqx_testhooks.h); a wait in progress then measures its time
//   against the moved clock. A frozen clock never lets a timed wait run out.
// - FAILED sets the socket's last error (ZqxSocketLastError) when the socket was the cause.
ZQX_WAIT_RESULT ZqxWaitSocketOrEvent(ZQX_SOCKET sock, ZQX_HANDLE event, uint32_t ms);

// Connects sock (a fresh TCP socket) to address:port (network byte order, port in host order),
// waiting for the outcome together with the event, at most ms on the platform clock:
// ZQX_WAIT_READABLE connected; ZQX_WAIT_EVENT the event was set first (the connect is
// abandoned, the caller closes the socket); ZQX_WAIT_TIMEOUT no outcome in time;
// ZQX_WAIT_FAILED refused or failed (the socket's last error says why). event may be NULL. The
// socket's blocking mode is the same afterwards.
ZQX_WAIT_RESULT ZqxConnectOrEvent(ZQX_SOCKET sock, uint32_t address, uint16_t port,
                                  ZQX_HANDLE event, uint32_t ms);

// For the backends' test-clock hooks: after every move of the clock, the waits in progress
// re-check their time. The hooks call it; nothing else does.
void ZqxWakeClockSleepers();
