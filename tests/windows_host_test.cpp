// A Windows host includes the system's headers first and then the library's, and starts each
// task thread with _beginthreadex: the public headers must take the system's own names (no
// second CRITICAL_SECTION) and TaskThread the calling convention that call expects.
#if defined(_WIN32)
#include <process.h>
#include <windows.h>
#include <winsock2.h>
#endif

#include <gtest/gtest.h>

#include <type_traits>

#include "RavuZaduve.h"
#include "support/capture_adapter.h"

namespace {

#if defined(_WIN32)
static_assert(sizeof(CRITICAL_SECTION) == 24, "the system's critical section");
static_assert(std::is_same<ZQX_HANDLE, HANDLE>::value, "events are system handles");
static_assert(std::is_same<ZQX_SYSTEMTIME, SYSTEMTIME>::value, "local time is SYSTEMTIME");

class SevenAdapter : public CaptureAdapter {
public:
    unsigned Run_NotTask() override { return 7; }
};

TEST(WindowsHost, TaskThreadRunsUnderBeginThreadEx) {
    SevenAdapter trader;
    const uintptr_t thread =
        _beginthreadex(nullptr, 0, &CRavuZaduve::TaskThread, &trader, 0, nullptr);
    ASSERT_NE(thread, 0u);
    HANDLE handle = reinterpret_cast<HANDLE>(thread);
    ASSERT_EQ(WaitForSingleObject(handle, 10000), WAIT_OBJECT_0);
    DWORD code = 0;
    EXPECT_TRUE(GetExitCodeThread(handle, &code));
    EXPECT_EQ(code, 7u);
    CloseHandle(handle);
}
#endif

}  // namespace
