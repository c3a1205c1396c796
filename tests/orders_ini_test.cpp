// The account's orders.ini: insertion times the library keeps, and the batch origins and stop
// settings the host writes in its own style.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>

#include "book/orders_ini.h"
#include "book/orders_ini_view.h"
#include "platform/zqx_testhooks.h"
#include "platform/zqx_testprocess.h"
#include "support/whole_second_fs.h"

namespace {

// Checks reading and writing of one account's ini file in temporary folders, through free
// functions that take the file's path on each call. The plain fixture passes no view and looks at
// parsing, cut lengths and failures. The second fixture hands one OrdersIniView to successive
// calls and changes the file behind it, so a kept copy that hid a host's edit would show up as an
// old value or a lost line. Both create the account folder first, because the library makes none,
// and delete their tree afterwards.
class OrdersIni : public ::testing::Test {
protected:
    void SetUp() override {
        root = ZqxTestMakeTempDir("zqx-orders");
        // Stops here on an empty root, as the folder below would otherwise be made directly under
        // "/".
        ASSERT_FALSE(root.empty());
        ASSERT_TRUE(std::filesystem::create_directory(root + "/hsf_10086"));
        path = zqx::OrdersIniPath(root.c_str(), ZQX_PLATFORM_HSF, "10086");
    }
    void TearDown() override {
        // Lifts the write failure hook whatever the test did, so it cannot reach the next test.
        ZqxTestFailFileWritesAfter(-1);
        std::error_code ignored;
        std::filesystem::remove_all(root, ignored);
    }
    // Binary mode keeps CRLF and GBK bytes as given. The temporary stream closes at the end of the
    // statement, so the text is on disk before anything reads it.
    void Put(const std::string& text) const { std::ofstream(path, std::ios::binary) << text; }
    std::string Insert(const char* orderID) const {
        char out[12];
        // The filler exposes a read that leaves the buffer untouched or without a terminator:
        // strnlen would then return up to 12 characters instead of the expected text.
        std::memset(out, 'x', sizeof(out));
        zqx::ReadInsertTime(path, orderID, out);
        return std::string(out, strnlen(out, sizeof(out)));
    }
    std::string Source(int32_t batchID) const {
        char out[24];
        std::memset(out, 'x', sizeof(out));
        zqx::ReadBatchSource(path, batchID, out);
        return std::string(out, strnlen(out, sizeof(out)));
    }

    std::string root;
    std::string path;
};

TEST_F(OrdersIni, PathIsTheAccountFolderOfThePlatform) {
    EXPECT_EQ(zqx::OrdersIniPath("/w", ZQX_PLATFORM_SFITF, "8001"), "/w/sfitf_8001/orders.ini");
    EXPECT_EQ(path, root + "/hsf_10086/orders.ini");
}

TEST_F(OrdersIni, InsertTimesRoundTripAndAreCutTo11Characters) {
    EXPECT_EQ(Insert("1001"), "");  // no file yet
    zqx::WriteInsertTime(path, "1001", "09:15:02");
    zqx::WriteInsertTime(path, "1002", "10:00:00");
    // 15 characters go in and 11 come back, which with the terminator fill the 12-byte buffer:
    // "21:05:33.12".
    zqx::WriteInsertTime(path, "1003", "21:05:33.123456");
    zqx::WriteInsertTime(path, "1001", "09:15:07");  // the newer time replaces the older
    EXPECT_EQ(Insert("1001"), "09:15:07");
    EXPECT_EQ(Insert("1002"), "10:00:00");
    EXPECT_EQ(Insert("1003"), "21:05:33.12");
    EXPECT_EQ(Insert("1004"), "");
    EXPECT_EQ(Insert(nullptr), "");
}

TEST_F(OrdersIni, FailedWritesAndMissingFolderAreSilent) {
    zqx::WriteInsertTime(path, "1001", "09:15:02");
    // With 0 the next write fails at once. The older time read back below shows that a failed
    // write neither truncates the file nor loses its entry.
    ZqxTestFailFileWritesAfter(0);
    zqx::WriteInsertTime(path, "1001", "11:11:11");
    ZqxTestFailFileWritesAfter(-1);
    EXPECT_EQ(Insert("1001"), "09:15:02");

    // No account folder: the library creates none, and every read gives the default.
    const std::string elsewhere = zqx::OrdersIniPath(root.c_str(), ZQX_PLATFORM_HSF, "99");
    zqx::WriteInsertTime(elsewhere, "1001", "09:15:02");
    EXPECT_FALSE(std::filesystem::exists(root + "/hsf_99"));
    zqx::CTradeStop stop;
    EXPECT_FALSE(zqx::ReadTradeStop(elsewhere, 7, &stop));
}

// The host's file: other letter case in section names, blanks around names and values, CRLF.
TEST_F(OrdersIni, HostWrittenSectionsAreReadInTheirOwnStyle) {
    Put("[SOURCE]\r\n"
        "  12 =  \xc5\xfa\xc1\xbf\xcf\xc2\xb5\xa5  \r\n"
        "-3=neg\r\n"
        "40=abcdefghijklmnopqrstuvwxyz\r\n"
        "[Stop]\r\n"
        "7 = 3900,5,4100\r\n"
        "[insert]\r\n"
        "A1=08:59:59\r\n");
    EXPECT_EQ(Source(12), "\xc5\xfa\xc1\xbf\xcf\xc2\xb5\xa5");  // GBK bytes untouched
    // A negative batch ID is looked up by its plain decimal text, "-3".
    EXPECT_EQ(Source(-3), "neg");
    EXPECT_EQ(Source(40), "abcdefghijklmnopqrstuvw");  // 23 characters
    EXPECT_EQ(Source(0), "");
    EXPECT_EQ(Insert("A1"), "08:59:59");

    // The library's write keeps the host's sections and entries.
    zqx::WriteInsertTime(path, "A2", "09:00:01");
    EXPECT_EQ(Insert("A2"), "09:00:01");
    EXPECT_EQ(Insert("A1"), "08:59:59");
    EXPECT_EQ(Source(12), "\xc5\xfa\xc1\xbf\xcf\xc2\xb5\xa5");
    zqx::CTradeStop stop;
    ASSERT_TRUE(zqx::ReadTradeStop(path, 7, &stop));
    EXPECT_DOUBLE_EQ(stop.stopLoss, 3900);
    EXPECT_DOUBLE_EQ(stop.trailing, 5);
    EXPECT_DOUBLE_EQ(stop.takeProfit, 4100);
}

TEST_F(OrdersIni, StopValues) {
    struct Case {
        const char* value;  // NULL: no key at all
        bool present;
        // Compared only where present is true; in the other rows they merely show what the text
        // would parse to.
        double stopLoss, trailing, takeProfit;
    };
    const Case cases[] = {
        {"3900,5,4100", true, 3900, 5, 4100},
        {"3500,0", false, 0, 0, 0},  // one comma: not a setting
        {"3500,0,0", true, 3500, 0, 0},
        {"0,5,0", false, 0, 5, 0},  // neither price set
        {"0.0001,1,0.0001", false, 0.0001, 1, 0.0001},
        {"0,0,4100.5", true, 0, 0, 4100.5},
        {"3900, 5,\t4100", true, 3900, 5, 4100},
        {"3900,5,4100,99", true, 3900, 5, 4100},
        {",,4100", true, 0, 0, 4100},
        {"x,y,z", false, 0, 0, 0},
        {"", false, 0, 0, 0},
        {nullptr, false, 0, 0, 0},
    };
    std::string text = "[stop]\n";
    // The row index is the batch ID, so row 0 becomes "0=3900,5,4100". Row 10 writes "10=" with an
    // empty value, while row 11 is null and writes no line; both must read as no setting.
    for (size_t i = 0; i < sizeof(cases) / sizeof(cases[0]); ++i)
        if (cases[i].value) text += std::to_string(i) + "=" + cases[i].value + "\n";
    Put(text);
    for (size_t i = 0; i < sizeof(cases) / sizeof(cases[0]); ++i) {
        const Case& c = cases[i];
        SCOPED_TRACE(c.value ? c.value : "(missing)");
        zqx::CTradeStop stop;
        // No row expects -1, so a field the reader failed to fill is noticed.
        stop.stopLoss = stop.trailing = stop.takeProfit = -1;
        EXPECT_EQ(zqx::ReadTradeStop(path, static_cast<int32_t>(i), &stop), c.present);
        if (c.present) {
            EXPECT_DOUBLE_EQ(stop.stopLoss, c.stopLoss);
            EXPECT_DOUBLE_EQ(stop.trailing, c.trailing);
            EXPECT_DOUBLE_EQ(stop.takeProfit, c.takeProfit);
        }
    }
}

// The kept copy of the file (the trader's) against a host that edits the file itself, on the
// usual file system and on one with whole-second file times, where an edit of the same length
// within the second leaves size and times as they were.
class KeptOrdersIni : public ::testing::TestWithParam<bool> {
protected:
    void SetUp() override {
        if (GetParam()) {
            wholeSecond.reset(new WholeSecondFs());
            // After a skip the test body does not run but TearDown does, with root still empty.
            if (wholeSecond->Folder().empty())
                GTEST_SKIP() << "no whole-second file system: " << wholeSecond->Reason();
            // A subfolder, so that TearDown removes the test's own tree and not the file system's
            // top folder.
            root = wholeSecond->Folder() + "/w";
            ASSERT_TRUE(std::filesystem::create_directory(root));
        } else {
            root = ZqxTestMakeTempDir("zqx-orders-kept");
            ASSERT_FALSE(root.empty());
        }
        ASSERT_TRUE(std::filesystem::create_directory(root + "/hsf_10086"));
        path = zqx::OrdersIniPath(root.c_str(), ZQX_PLATFORM_HSF, "10086");
    }
    void TearDown() override {
        std::error_code ignored;
        if (!root.empty()) std::filesystem::remove_all(root, ignored);
        // Released last, since the tree removed above lives on that file system.
        wholeSecond.reset();
    }
    // The host's edit in place: the same bytes count, the same file.
    void EditInPlace(const std::string& from, const std::string& to) const {
        ASSERT_EQ(from.size(), to.size());
        // Opening for both reading and writing does not truncate, so the bytes around the edit
        // stay in place.
        std::fstream file(path, std::ios::in | std::ios::out | std::ios::binary);
        std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
        const size_t at = text.find(from);
        ASSERT_NE(at, std::string::npos) << text;
        // A file stream needs a seek between reading and writing. The iterators above read the
        // buffer directly and set no end-of-file flag, so the seek works without clear().
        file.seekp(static_cast<std::streamoff>(at));
        file.write(to.data(), static_cast<std::streamsize>(to.size()));
    }
    std::string Text() const {
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }

    std::unique_ptr<WholeSecondFs> wholeSecond;
    std::string root;
    std::string path;
};

TEST_P(KeptOrdersIni, AHostEditWithinTheSecondIsReadAndKept) {
    zqx::OrdersIniView view;
    // The write and the edits below are meant to share one second; otherwise the file times would
    // differ and give the edit away.
    StartOfSecond();
    std::ofstream(path, std::ios::binary)
        << "[Insert]\n1=09:30:00\n[Source]\n7=alpha\n[stop]\n5=3500,0,3600\n";
    char insert[12], source[24];
    // These first reads come before the edits, so the view has already been used on the old
    // content.
    zqx::ReadBatchSource(path, 7, source, &view);
    EXPECT_STREQ(source, "alpha");
    zqx::CTradeStop stop;
    EXPECT_TRUE(zqx::ReadTradeStop(path, 5, &stop, &view));

    EditInPlace("1=09:30:00", "1=10:45:00");
    EditInPlace("7=alpha", "7=omega");
    // Same length, but both prices are now zero, which counts as no setting; hence the false
    // below.
    EditInPlace("5=3500,0,3600", "5=0000,0,0000");
    zqx::ReadInsertTime(path, "1", insert, &view);
    EXPECT_STREQ(insert, "10:45:00");
    zqx::ReadBatchSource(path, 7, source, &view);
    EXPECT_STREQ(source, "omega");
    EXPECT_FALSE(zqx::ReadTradeStop(path, 5, &stop, &view));

    // The book's next write keeps every edit of the host.
    zqx::WriteInsertTime(path, "2", "09:31:00", &view);
    // An edit between two library writes: the second write must start from the file as it is now,
    // or 09:31:00 would come back.
    EditInPlace("2=09:31:00", "2=09:32:00");
    zqx::WriteInsertTime(path, "3", "09:33:00", &view);
    // Comparing the whole text also fixes the layout: new times go to the end of [Insert], and the
    // other sections keep their place.
    EXPECT_EQ(Text(),
              "[Insert]\n1=10:45:00\n2=09:32:00\n3=09:33:00\n[Source]\n7=omega\n[stop]\n"
              "5=0000,0,0000\n");
}

// A write cut short leaves "orders.ini." and six characters; the first use sweeps those only.
TEST_P(KeptOrdersIni, StrayTemporariesAreSweptAtFirstUse) {
    const std::string folder = root + "/hsf_10086/";
    for (const char* name : {"orders.ini.Ab3xYz", "orders.ini.q1w2e3", "orders.ini.toolong1",
                             "orders.ini.bak", "Pending.dat.Ab3xYz", "other.ini.Ab3xYz"})
        std::ofstream(folder + name) << "x";
    std::ofstream(path) << "[Insert]\n1=09:30:00\n";
    zqx::OrdersIniView view;
    char insert[12];
    // The sweep happens within this read, which must still return the value from the real file.
    zqx::ReadInsertTime(path, "1", insert, &view);
    EXPECT_STREQ(insert, "09:30:00");
    for (const char* gone : {"orders.ini.Ab3xYz", "orders.ini.q1w2e3"})
        EXPECT_FALSE(std::filesystem::exists(folder + gone)) << gone;
    for (const char* kept : {"orders.ini", "orders.ini.toolong1", "orders.ini.bak",
                             "Pending.dat.Ab3xYz", "other.ini.Ab3xYz"})
        EXPECT_TRUE(std::filesystem::exists(folder + kept)) << kept;
}

INSTANTIATE_TEST_SUITE_P(FileSystems, KeptOrdersIni, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& p) {
                             // The names become part of the test names, where googletest accepts
                             // no blanks or dashes and needs each to be unique.
                             return std::string(p.param ? "WholeSecondTimes" : "UsualTimes");
                         });

}  // namespace
