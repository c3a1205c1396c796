// An adapter that ignores every callback: the base for tests and benchmarks that look only at
// what reaches the logger, the wire or the book. It is the installed CZqxAdapterBase as it is,
// so every test built on it also checks that that class leaves nothing pure.
#pragma once

#include "ZqxAdapterBase.h"

class SilentAdapter : public CZqxAdapterBase {
public:
    using CZqxAdapterBase::CZqxAdapterBase;
};
