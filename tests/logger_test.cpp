// The logger bridge: binding to variants of the logger library (each in a process of its own,
// through logger_probe), and messages through the real reference logger into its files.
//
// Binding happens once per process and the module stays loaded, so every binding case runs
// the probe in a child process whose module search path holds only that variant. The tests in
// this process load the real logger library by its full path before they construct a
// CZqxLogger, so the bridge takes that already loaded module.
#include <gtest/gtest.h>

#include <algorithm>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <set>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "CZqxLogger.h"
#include "foundation/zqx_texts.h"
#include "logger_test_trader.h"
#include "platform/zqx_module.h"
#include "platform/zqx_testhooks.h"
#include "platform/zqx_testprocess.h"

namespace {

// ---- Binding, one child process per variant.

// The box for one of the two templates, filled with the module's file name here; the missing
// module's box ends with the places it was looked for.
std::string Box(const char* format, const std::string& places = "") {
    char file[64];
    ZqxModuleFileName("zqlogger.dll", CZqxLogger::kInterfaceVersion, file, sizeof(file));
    char text[256];
    std::snprintf(text, sizeof(text), format, file);
    return std::string("box 40010 [") + kZqxTextErrorCaption + "] [" + text + places + "]\n";
}

// The loader's words for the missing module, looked for beside the library (the probe links it
// in, and lies in this program's folder), then by the system's search.
std::string MissingPlaces() {
    char folder[1024];
    EXPECT_TRUE(ZqxLibraryFolder(folder, sizeof(folder)));
#if defined(_WIN32)
    const std::string beside = "Module not found";
    const std::string search = "Module not found";
#else
    const std::string beside =
        std::string(folder) +
        "libzqlogger.so.1: cannot open shared object file: No such file or directory";
    const std::string search =
        "libzqlogger.so.1: cannot open shared object file: No such file or directory";
#endif
    return "(looked in " + std::string(folder) + ": " + beside +
           "; then on the system's library search path: " + search + ")";
}

// What the probe prints after an inert binding (no "lib" line: nothing reaches a library).
const char kInertRun[] =
    "bound\n"
    "open -1 handle null\n"
    "open -1 handle null\n"
    "log 0\n"
    "logs 0\n"
    "errmsg []\n"
    "trader done\n"
    "close 0 handle null\n"
    "open -1 handle null\n"
    "end\n"
    "destroyed\n"
    "boxes 1\n";

// What the probe prints bound to the variant that exports everything.
const char kFullRun[] =
    "lib GetDllVersion -> 1\n"
    "bound open close errmsg log logs\n"
    "lib Open first.log 7 -> h1\n"
    "open 0 handle h1\n"
    // A second Open closes the first handle before it opens the next one.
    "lib Close h1\n"
    "lib Open second.log 8 -> h2\n"
    "open 0 handle h2\n"
    "lib Log h2 3141 [R|0|] null 0\n"
    "log 11\n"
    "lib Logs h2 0 [2|] [reason] null 0\n"
    "logs 12\n"
    "lib GetErrorMsg -2\n"
    "errmsg [variant error -2]\n"
    "lib Log h2 3072 [0|1] null 0\n"
    // Log2: one call of two texts, "2|" first, no data.
    "lib Logs h2 0 [2|] [login refused] null 0\n"
    "trader done\n"
    "lib Close h2\n"
    "close 5 handle null\n"
    "lib Open third.log 0 -> h3\n"
    "open 0 handle h3\n"
    "end\n"
    "lib Close h3\n"
    "destroyed\n"
    "boxes 0\n";

TEST(LoggerBinding, EachVariantInItsOwnProcess) {
    const struct {
        const char* variant;  // directory below logger_variants/
        std::string expected;
    } cases[] = {
        {"full", kFullRun},
        {"version2", "lib GetDllVersion -> 2\n" + Box(kZqxTextLoggerMismatchFormat) + kInertRun},
        {"no_version", Box(kZqxTextLoggerMismatchFormat) + kInertRun},
        {"missing", Box(kZqxTextLoggerMissingFormat, MissingPlaces()) + kInertRun},
        {"open_log_only",
         "lib GetDllVersion -> 1\n"
         "bound open log\n"
         "lib Open first.log 7 -> h1\n"
         "open 0 handle h1\n"
         // No Close to call: the handle is only forgotten.
         "lib Open second.log 8 -> h2\n"
         "open 0 handle h2\n"
         "lib Log h2 3141 [R|0|] null 0\n"
         "log 11\n"
         "logs 0\n"
         "errmsg []\n"
         "lib Log h2 3072 [0|1] null 0\n"
         "trader done\n"
         "close 0 handle null\n"
         "lib Open third.log 0 -> h3\n"
         "open 0 handle h3\n"
         "end\n"
         "destroyed\n"
         "boxes 0\n"},
        {"no_open_no_log",
         "lib GetDllVersion -> 1\n"
         "bound close errmsg logs\n"
         "open -1 handle null\n"
         "open -1 handle null\n"
         "log 0\n"
         "lib Logs null 0 [2|] [reason] null 0\n"
         "logs 12\n"
         "lib GetErrorMsg -2\n"
         "errmsg [variant error -2]\n"
         "lib Logs null 0 [2|] [login refused] null 0\n"
         "trader done\n"
         "lib Close null\n"
         "close 5 handle null\n"
         "open -1 handle null\n"
         "end\n"
         "destroyed\n"
         "boxes 0\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.variant);
        const std::string dir = std::string(ZQX_LOGGER_VARIANTS_DIR) + "/" + c.variant;
        std::string output;
        ASSERT_EQ(ZqxTestRunProgram(ZQX_LOGGER_PROBE, {}, dir.c_str(), &output), 0);
#if defined(_WIN32)
        // The probe's standard output is in text mode there: its lines end in CR LF.
        output.erase(std::remove(output.begin(), output.end(), '\r'), output.end());
#endif
        EXPECT_EQ(output, c.expected);
    }
}

// A host whose run path does not lead to the logger still finds the one installed beside the
// library: here the probe (which links the library in) moved into a folder with the logger, its
// search path holding none.
TEST(LoggerBinding, FindsTheLoggerBesideTheLibraryFirst) {
    namespace fs = std::filesystem;
    const fs::path dir =
        fs::path(::testing::TempDir()) / ("zqx_beside_" + std::to_string(std::random_device()()));
    fs::create_directories(dir);
    const fs::path probe = fs::path(ZQX_LOGGER_PROBE);
    char file[64];
    ZqxModuleFileName("zqlogger.dll", CZqxLogger::kInterfaceVersion, file, sizeof(file));
    fs::copy_file(probe, dir / probe.filename());
    fs::copy_file(fs::path(ZQX_LOGGER_VARIANTS_DIR) / "full" / file, dir / file);
    const std::string missing = std::string(ZQX_LOGGER_VARIANTS_DIR) + "/missing";
    std::string output;
    ASSERT_EQ(
        ZqxTestRunProgram((dir / probe.filename()).string().c_str(), {}, missing.c_str(), &output),
        0);
    output.erase(std::remove(output.begin(), output.end(), '\r'), output.end());
    EXPECT_EQ(output, kFullRun);
    std::error_code ignored;
    fs::remove_all(dir, ignored);
}

// ---- The real reference logger.

// zqlogger.h: Open options (the installed ZqxLoggerOptions.h) and error codes.
constexpr int kAppend = ZQLOG_APPEND;
constexpr int kTruncate = ZQLOG_TRUNCATE;
constexpr int kBadArgument = -1;
constexpr int kCannotOpen = -2;
constexpr int kNoOpenLog = -3;

struct LogLine {
    unsigned thread;
    unsigned code;
    std::string text;
};

bool AllDigits(const std::string& text, size_t from, size_t count) {
    if (from + count > text.size() || count == 0) return false;
    for (size_t i = from; i < from + count; ++i)
        if (text[i] < '0' || text[i] > '9') return false;
    return true;
}

// Reads the decimal digits at *at and moves past them; false when there are none.
bool TakeNumber(const std::string& text, size_t* at, unsigned long* value) {
    size_t end = *at;
    while (end < text.size() && text[end] >= '0' && text[end] <= '9')
        ++end;
    if (end == *at) return false;
    *value = std::stoul(text.substr(*at, end - *at));
    *at = end;
    return true;
}

// "YYYY-MM-DD HH:MM:SS.mmm <thread> <code> <text>", the text without CR or LF.
bool ParseLogLine(const std::string& line, LogLine* out) {
    static const char kShape[] = "dddd-dd-dd dd:dd:dd.ddd ";
    if (line.size() < sizeof(kShape) - 1) return false;
    for (size_t i = 0; i + 1 < sizeof(kShape); ++i) {
        if (kShape[i] == 'd' ? !AllDigits(line, i, 1) : line[i] != kShape[i]) return false;
    }
    size_t at = sizeof(kShape) - 1;
    unsigned long thread = 0, code = 0;
    if (!TakeNumber(line, &at, &thread) || at >= line.size() || line[at++] != ' ') return false;
    if (!TakeNumber(line, &at, &code) || at >= line.size() || line[at++] != ' ') return false;
    out->thread = static_cast<unsigned>(thread);
    out->code = static_cast<unsigned>(code);
    out->text = line.substr(at);
    return out->text.find_first_of("\r\n") == std::string::npos;
}

// Every line must have the documented form; one that does not is a failure of its own.
std::vector<LogLine> ReadLog(const std::string& path) {
    std::vector<LogLine> lines;
    std::ifstream in(path, std::ios::binary);
    std::string line;
    while (std::getline(in, line)) {
        LogLine parsed;
        if (!ParseLogLine(line, &parsed)) {
            ADD_FAILURE() << "malformed line: " << line;
            continue;
        }
        lines.push_back(parsed);
    }
    return lines;
}

std::vector<std::pair<unsigned, std::string>> CodesAndTexts(const std::vector<LogLine>& lines) {
    std::vector<std::pair<unsigned, std::string>> out;
    for (const LogLine& l : lines)
        out.emplace_back(l.code, l.text);
    return out;
}

class RealLogger : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_NE(ZqxLoadModule(ZQX_REAL_LOGGER), nullptr);
        ZqxTestCaptureMessageBoxes(true);
        std::random_device random;
        base = ::testing::TempDir() + "zqx_logger_" + std::to_string(random()) + "_";
    }
    void TearDown() override {
        EXPECT_TRUE(ZqxTestCapturedMessageBoxes().empty());
        ZqxTestCaptureMessageBoxes(false);
        for (const std::string& f : files)
            std::remove(f.c_str());
    }
    std::string File(const char* name) {
        files.push_back(base + name);
        return files.back();
    }

    std::string base;
    std::vector<std::string> files;
};

TEST_F(RealLogger, EachMessageIsOneLineWithItsCode) {
    CZqxLogger logger;
    EXPECT_TRUE(logger.fnOpen && logger.fnClose && logger.fnGetErrorMsg && logger.fnLog &&
                logger.fnLogs);
    const std::string path = File("trader.log");
    ASSERT_EQ(logger.Open(path.c_str(), kTruncate), 0);
    ASSERT_NE(logger.handle, nullptr);
    {
        LoggerTestTrader trader(&logger);
        trader.Log(3072, "0|1");
        // A reason with a line break: still one line, the break written as \r\n.
        trader.Log2(0, "2|", "\xb5\xc7\xc2\xbc\r\nrefused");
        trader.Log(3009, kZqxTextStopEventAutomatic);
        // GBK bytes as given: a trail byte 0x5c is not an escape.
        trader.Log(3141, "R|\x81\x5cn|");
        trader.Log2(3006, "", "");
    }
    unsigned char data[] = {0x00, 0xff};
    EXPECT_EQ(logger.Log(7, "d", data, sizeof(data)), 0);
    EXPECT_EQ(logger.Close(), 0);

    const std::vector<std::pair<unsigned, std::string>> expected = {
        {3072, "0|1"},
        {0, "2|\xb5\xc7\xc2\xbc\\r\\nrefused"},
        {3009, kZqxTextStopEventAutomatic},
        {3141, "R|\x81\x5cn|"},
        {3006, ""},
        {7, "d <data:00ff>"},
    };
    EXPECT_EQ(CodesAndTexts(ReadLog(path)), expected);
}

TEST_F(RealLogger, OpenAgainMovesToTheNextFile) {
    CZqxLogger logger;
    const std::string first = File("first.log");
    const std::string second = File("second.log");
    ASSERT_EQ(logger.Open(first.c_str(), kTruncate), 0);
    logger.Log(1, "one", nullptr, 0);
    ASSERT_EQ(logger.Open(second.c_str(), kTruncate), 0);
    logger.Log(2, "two", nullptr, 0);
    ASSERT_EQ(logger.Open(first.c_str(), kAppend), 0);
    logger.Log(3, "three", nullptr, 0);
    EXPECT_EQ(logger.Close(), 0);
    EXPECT_EQ(logger.handle, nullptr);

    using Lines = std::vector<std::pair<unsigned, std::string>>;
    EXPECT_EQ(CodesAndTexts(ReadLog(first)), (Lines{{1, "one"}, {3, "three"}}));
    EXPECT_EQ(CodesAndTexts(ReadLog(second)), (Lines{{2, "two"}}));
}

TEST_F(RealLogger, FailuresComeBackAsTheLoggersCodes) {
    CZqxLogger logger;
    const std::string nowhere = base + "no_such_dir/x.log";
    EXPECT_EQ(logger.Open(nowhere.c_str(), kAppend), kCannotOpen);
    EXPECT_EQ(logger.handle, nullptr);
    EXPECT_STREQ(logger.GetErrorMsg(kCannotOpen), "cannot open the log file");
    const std::string path = File("bad_option.log");
    EXPECT_EQ(logger.Open(path.c_str(), 9), kBadArgument);
    // With no open log the logger refuses, and a trader's messages change nothing.
    EXPECT_EQ(logger.Log(5, "x", nullptr, 0), kNoOpenLog);
    LoggerTestTrader trader(&logger);
    trader.Log(5, "x");
    trader.Log2(0, "2|", "x");
    EXPECT_EQ(logger.Close(), kNoOpenLog);
}

TEST_F(RealLogger, ThreadedTradersShareOneFileWithoutTornLines) {
    CZqxLogger logger;
    const std::string path = File("threads.log");
    ASSERT_EQ(logger.Open(path.c_str(), kTruncate), 0);
    constexpr int kThreads = 8;
    constexpr int kMessages = 400;
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&logger, t] {
            LoggerTestTrader trader(&logger);
            // Long enough that a torn write would show; Log and Log2 alternate.
            const std::string padding(300, static_cast<char>('a' + t));
            for (int i = 0; i < kMessages; ++i) {
                const std::string text =
                    std::to_string(t) + "|" + std::to_string(i) + "|" + padding + "|";
                if (i % 2) {
                    trader.Log2(0, "2|", (text + "\n").c_str());
                } else {
                    trader.Log(3142 + t, text.c_str());
                }
            }
        });
    }
    for (std::thread& th : threads)
        th.join();
    EXPECT_EQ(logger.Close(), 0);

    const std::vector<LogLine> lines = ReadLog(path);
    EXPECT_EQ(lines.size(), static_cast<size_t>(kThreads * kMessages));
    std::set<std::pair<int, int>> seen;
    std::map<int, unsigned> threadIds;  // each caller's lines carry its own thread id
    for (const LogLine& line : lines) {
        // "[2|]<thread>|<index>|<letters>|[\\n]": the two-text form starts with "2|" and
        // ends with an escaped line feed.
        const std::string& text = line.text;
        // Only the two-text form ends with the escaped line feed, so that decides the form
        // (a first field of "2" alone does not).
        const bool prefixed = text.size() >= 2 && text.compare(text.size() - 2, 2, "\\n") == 0;
        size_t at = 0;
        if (prefixed) {
            ASSERT_EQ(text.compare(0, 2, "2|"), 0) << text;
            at = 2;
        }
        unsigned long t = 0, i = 0;
        ASSERT_TRUE(TakeNumber(text, &at, &t) && at < text.size() && text[at++] == '|' &&
                    TakeNumber(text, &at, &i) && at < text.size() && text[at++] == '|')
            << text;
        const size_t bar = text.find('|', at);
        ASSERT_NE(bar, std::string::npos) << text;
        const std::string letters = text.substr(at, bar - at);
        const std::string tail = text.substr(bar + 1);
        ASSERT_TRUE(tail.empty() || tail == "\\n") << text;
        ASSERT_TRUE(t < static_cast<unsigned long>(kThreads) &&
                    i < static_cast<unsigned long>(kMessages))
            << text;
        const bool two = (i % 2) != 0;
        EXPECT_EQ(prefixed, two) << text;
        EXPECT_EQ(!tail.empty(), two) << text;
        EXPECT_EQ(line.code, two ? 0u : 3142u + static_cast<unsigned>(t));
        EXPECT_EQ(letters, std::string(300, static_cast<char>('a' + t)));
        EXPECT_TRUE(seen.insert({static_cast<int>(t), static_cast<int>(i)}).second)
            << "twice: " << text;
        EXPECT_EQ(threadIds.emplace(static_cast<int>(t), line.thread).first->second, line.thread);
    }
    EXPECT_EQ(seen.size(), static_cast<size_t>(kThreads * kMessages));
}

}  // namespace
