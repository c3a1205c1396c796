// logger_probe: binds a CZqxLogger to whatever logger library it finds (none lies beside the probe,
// so the module search path decides) and prints what happened, one line per event, for
// logger_test.cpp. Message boxes are recorded instead of shown. The logger variants print their own
// "lib ..." lines into the same output, so the output is the exact sequence of calls. Linked
// without the real logger and without a run path: the test decides, through the search path, which
// library this process finds.
#include <cinttypes>
#include <cstdint>
#include <cstdio>

#include "CZqxLogger.h"
#include "logger_test_trader.h"
#include "platform/zqx_testhooks.h"

namespace {

void PrintHandle(const char* what, int result, const CZqxLogger& logger) {
    std::printf("%s %d handle ", what, result);
    if (logger.handle) {
        std::printf("h%" PRIuPTR "\n", reinterpret_cast<uintptr_t>(logger.handle));
    } else {
        std::printf("null\n");
    }
}

void PrintBound(const CZqxLogger& logger) {
    std::printf("bound");
    if (logger.fnOpen) std::printf(" open");
    if (logger.fnClose) std::printf(" close");
    if (logger.fnGetErrorMsg) std::printf(" errmsg");
    if (logger.fnLog) std::printf(" log");
    if (logger.fnLogs) std::printf(" logs");
    std::printf("\n");
}

}  // namespace

int main() {
    ZqxTestCaptureMessageBoxes(true);
    {
        CZqxLogger logger;
        for (const ZqxTestMessageBox& box : ZqxTestCapturedMessageBoxes())
            std::printf("box %x [%s] [%s]\n", box.flags, box.caption.c_str(), box.text.c_str());
        PrintBound(logger);

        PrintHandle("open", logger.Open("first.log", 7), logger);
        PrintHandle("open", logger.Open("second.log", 8), logger);
        std::printf("log %d\n", logger.Log(3141, "R|0|", nullptr, 0));
        const char* texts[2] = {"2|", "reason"};
        std::printf("logs %d\n", logger.Logs(0, texts, 2, nullptr, 0));
        std::printf("errmsg [%s]\n", logger.GetErrorMsg(-2));
        {
            LoggerTestTrader trader(&logger);
            trader.Log(3072, "0|1");
            trader.Log2(0, "2|", "login refused");
            std::printf("trader done\n");
        }
        PrintHandle("close", logger.Close(), logger);
        PrintHandle("open", logger.Open("third.log", 0), logger);
        std::printf("end\n");
    }
    std::printf("destroyed\nboxes %zu\n", ZqxTestCapturedMessageBoxes().size());
    return 0;
}
