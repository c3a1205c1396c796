// No exception crosses the library's boundary: a callback that throws ends the process where
// the library called it, on the thread that raised the notice as on the task thread, and the
// caller of the library (the host) never sees the exception.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <thread>

#include "support/capture_adapter.h"

namespace {

// Throws from the chosen callback; the others record as usual.
class ThrowingAdapter : public CaptureAdapter {
public:
    enum class Where { kOrdersChanged, kLoginResult, kOwnLoop };
    explicit ThrowingAdapter(Where at) : where(at) {}

    void OnOrdersChanged() override {
        if (where == Where::kOrdersChanged) throw std::runtime_error("adapter");
        CaptureAdapter::OnOrdersChanged();
    }
    void OnLoginResult(CZqxError* error, CZqxLoginInfo* info, int id) override {
        if (where == Where::kLoginResult) throw std::runtime_error("adapter");
        CaptureAdapter::OnLoginResult(error, info, id);
    }
    unsigned Run_NotTask() override {
        if (where == Where::kOwnLoop) throw 7;
        return CaptureAdapter::Run_NotTask();
    }

private:
    const Where where;
};

// What the host does: calls the library, or runs the task thread and waits for it, ready to
// catch anything. An exception that reached it would end the child with status 0 and a note,
// which is no death.
void HostCalls(ThrowingAdapter::Where where) {
    ThrowingAdapter trader(where);
    try {
        if (where == ThrowingAdapter::Where::kOrdersChanged) {
            CZqxOrder order;
            std::memset(&order, 0, sizeof(order));
            std::strcpy(order.OrderID, "1");
            std::strcpy(order.ExchangeID, "SHFE");
            std::strcpy(order.InstrumentID, "cu2501");
            order.OrderStatus = '1';
            order.VolumeTotal = 1;
            trader.OrderChangeNotice(&order);
        } else {
            // A login with no trade server is refused at once through OnLoginResult.
            TaskInfo login;
            std::memset(&login, 0, sizeof(login));
            login.taskType = ZQX_TASK_LOGIN;
            trader.AddTask(&login);
            std::thread loop([&] { CRavuZaduve::TaskThread(&trader); });
            loop.join();
        }
    } catch (...) {
        std::fprintf(stderr, "the exception reached the host\n");
        std::fflush(stderr);
        std::_Exit(0);
    }
    std::fprintf(stderr, "the call returned\n");
    std::fflush(stderr);
    std::_Exit(0);
}

TEST(ExceptionPolicyDeathTest, ACallbackThatThrowsEndsTheProcessWhereTheLibraryCalledIt) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const struct {
        const char* name;
        ThrowingAdapter::Where where;
    } cases[] = {
        {"book notice on the caller's thread", ThrowingAdapter::Where::kOrdersChanged},
        {"callback on the task thread", ThrowingAdapter::Where::kLoginResult},
        {"the adapter's own task loop", ThrowingAdapter::Where::kOwnLoop},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_DEATH(HostCalls(c.where), "");
    }
}

}  // namespace
