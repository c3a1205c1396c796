// For the scope of one test: heap blocks grow `successes` more times, then every growth fails
// as on an exhausted heap; the failure is lifted again at the end of the scope.
#pragma once

#include "platform/zqx_testhooks.h"

class FailedGrowth {
public:
    explicit FailedGrowth(int successes) { ZqxTestFailBlockGrowthAfter(successes); }
    ~FailedGrowth() { ZqxTestFailBlockGrowthAfter(-1); }
    FailedGrowth(const FailedGrowth&) = delete;
    FailedGrowth& operator=(const FailedGrowth&) = delete;
};
