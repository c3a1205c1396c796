// The accepted login's answer reader on arbitrary text: every field lands in a bounded buffer,
// and the adapter still hears the four board clocks and the login's success.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "support/capture_adapter.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static CaptureAdapter* trader = new CaptureAdapter();
    const std::string answer(reinterpret_cast<const char*>(data), size);  // NUL-terminated copy
    TaskInfo task;
    std::memset(&task, 0, sizeof(task));
    task.taskType = ZQX_TASK_LOGIN;
    trader->ClearEvents();
    trader->LoginResult(&task, answer.c_str());
    if (trader->EventsStartingWith("On").size() != 5) std::abort();
    if (std::strlen(trader->GetAccountName()) >= 32) std::abort();
    return 0;
}
