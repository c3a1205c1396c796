// A trader that ignores every callback: enough of an adapter for the logger tests, which look
// only at what reaches the logger library.
#pragma once

#include "support/silent_adapter.h"

class LoggerTestTrader : public SilentAdapter {
public:
    explicit LoggerTestTrader(CZqxLogger* logger)
        : SilentAdapter(ZQX_PLATFORM_HSF, "10086", 0, nullptr, logger) {}
};
