// What a fuzz target's trader, kept across runs, forgets at the end of each.
#pragma once

#include "support/capture_adapter.h"

// The tasks a control line queued (the library's own re-queries), the events and the book.
inline void ForgetRun(CaptureAdapter& trader) {
    TaskInfo queued;
    while (trader.GetTask(queued)) {
    }
    trader.ClearEvents();
    trader.ClearOrder();
    trader.ClearTrade();
    trader.ClearPosition();
}
