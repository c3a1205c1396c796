// Open-triggered pending orders: the Pending.dat image, loading hand-made files, handing out due
// orders, deletion, a full disk, a book that cannot grow, and the messages at login completion.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "CRavuZaduve.h"
#include "ZqxTextFields.h"
#include "foundation/zqx_texts.h"
#include "platform/zqx_testhooks.h"
#include "platform/zqx_testprocess.h"
#include "support/capture_adapter.h"
#include "support/failed_growth.h"
#include "support/set_text.h"

namespace {

// GBK bytes of the system's texts.
const char kAuto[] = "\xd7\xd4\xb6\xaf";                // 自动
// Expected in the trigger event when the order was asked for with a null exchange; a named
// exchange gives kAuto.
const char kAfterLogin[] = "\xb5\xc7\xc2\xbc\xba\xf3";  // 登录后
// Expected when the write stops before all 6 bytes of the magic are out. From the sixth byte on,
// the expected text is kPartlySaved, even if no record followed.
const char kNotSaved[] =
    "\xd0\xb4\xce\xc4\xbc\xfe\xca\xa7\xb0\xdc\xa3\xac\xbf\xaa\xc5\xcc\xb4\xa5\xb7\xa2\xb5\xa5"
    "\xce\xde\xb7\xa8\xb1\xa3\xb4\xe6";  // 写文件失败，开盘触发单无法保存
const char kPartlySaved[] =
    "\xd0\xb4\xce\xc4\xbc\xfe\xca\xa7\xb0\xdc\xa3\xac\xbf\xaa\xc5\xcc\xb4\xa5\xb7\xa2\xb5\xa5"
    "\xce\xb4\xc4\xdc\xc8\xab\xb2\xbf\xb1\xa3\xb4\xe6";  // 写文件失败，开盘触发单未能全部保存

// Bytes per record in the file. It has to equal sizeof(CZqxOrder), because the tests compare the
// file with whole memory images and copy this many bytes into an order.
const size_t kRecord = 680;
const std::string kMagic = "ZQPO13";

// Builds a pending order by default; status '1', '2' or '3' makes one that the pending functions
// must leave alone. Zeroing the whole struct first gives unset fields and padding known contents,
// which the byte comparisons through Image depend on.
CZqxOrder MakeOrder(const char* orderID, const char* exchange = "SHFE", char status = 'p') {
    CZqxOrder o;
    std::memset(&o, 0, sizeof(o));
    Set(o.ExchangeID, exchange);
    Set(o.InstrumentID, "cu2405");
    Set(o.OrderID, orderID);
    o.Direction = '0';
    o.OffsetFlag = '0';
    o.HedgeFlag = '1';
    o.OrderStatus = status;
    o.PriceType = '0';
    o.VolumeTotal = 3;
    o.LimitPrice = 4512.5;
    return o;
}

// The order exactly as it should stand in the file, padding included.
std::string Image(const CZqxOrder& o) {
    return std::string(reinterpret_cast<const char*>(&o), sizeof(o));
}

// A trader whose account folder is a private temporary folder.
class PendingOrdersTest : public ::testing::Test {
protected:
    void SetUp() override {
        dir = ZqxTestMakeTempDir("zqx-pending");
        ASSERT_FALSE(dir.empty());
        folder = dir + "/hsf_10086";
        file = folder + "/Pending.dat";
        ASSERT_TRUE(std::filesystem::create_directory(folder));
        // The trader gets the parent folder and finds hsf_10086 below it by itself. That folder
        // has to exist already, as a save does not create it.
        trader.SetWorkingPath(dir.c_str());
    }
    void TearDown() override {
        // Both failure hooks are lifted, the one counting writes and the one counting bytes, so a
        // test that ended early leaves neither armed for the next.
        ZqxTestFailFileWritesAfter(-1);
        ZqxTestFailFileBytesAfter(-1);
        std::error_code ignored;
        std::filesystem::remove_all(dir, ignored);
    }
    // A file that does not exist or cannot be read comes back as an empty string, so tests that
    // care about the difference ask the filesystem as well.
    std::string Content() const {
        std::ifstream in(file, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    void Put(const std::string& bytes) const { std::ofstream(file, std::ios::binary) << bytes; }
    void Add(const CZqxOrder& o) { ASSERT_TRUE(trader.AddOrder(&o)); }
    // Calls twice: the first call, with no room, returns the count, and the second fills a vector
    // of exactly that size. A smaller buffer would receive nothing at all.
    std::vector<std::string> PendingIDs() {
        std::vector<CZqxOrder> out(trader.GetPendingOrderList(nullptr, 0));
        trader.GetPendingOrderList(out.data(), static_cast<unsigned>(out.size()));
        std::vector<std::string> ids;
        for (const CZqxOrder& o : out)
            ids.push_back(o.OrderID);
        return ids;
    }
    // Same two calls as PendingIDs, over the whole book and in its current order, so the result
    // also shows whether the book was sorted.
    std::vector<std::string> AllIDs() {
        std::vector<CZqxOrder> out(trader.GetOrderList(nullptr, 0));
        trader.GetOrderList(out.data(), static_cast<unsigned>(out.size()));
        std::vector<std::string> ids;
        for (const CZqxOrder& o : out)
            ids.push_back(o.OrderID);
        return ids;
    }
    // The OrderIDs of the records of the file, or "bad" entries for a wrong size or magic.
    std::vector<std::string> FileIDs() const {
        const std::string bytes = Content();
        // The length is tested first, because size() - 6 is unsigned and would wrap for a shorter
        // file. A file of 6 + 2 * 680 = 1366 bytes passes and gives two IDs; the magic alone
        // passes and gives none.
        if (bytes.size() < 6 || bytes.compare(0, 6, kMagic) != 0 ||
            (bytes.size() - 6) % kRecord != 0)
            return {"bad file of " + std::to_string(bytes.size()) + " bytes"};
        std::vector<std::string> ids;
        for (size_t at = 6; at < bytes.size(); at += kRecord) {
            CZqxOrder o;
            // Copied rather than cast, since a record starting at offset 6 is not aligned for the
            // doubles inside the struct.
            std::memcpy(&o, bytes.data() + at, kRecord);
            ids.push_back(o.OrderID);
        }
        return ids;
    }

    CaptureAdapter trader;
    std::string dir;
    std::string folder;
    std::string file;
};

TEST_F(PendingOrdersTest, SaveAndLoadCarryEveryByteOfTheRecords) {
    // Every byte distinct-ish, adapter areas and padding included.
    CZqxOrder a, b;
    unsigned char* pa = reinterpret_cast<unsigned char*>(&a);
    unsigned char* pb = reinterpret_cast<unsigned char*>(&b);
    // Different multipliers give the two records different patterns: a starts 1, 8, 15 and b
    // starts 5, 18, 31. A shifted, swapped or dropped byte therefore shows up in the comparison.
    for (size_t i = 0; i < sizeof(CZqxOrder); ++i) {
        pa[i] = static_cast<unsigned char>(i * 7 + 1);
        pb[i] = static_cast<unsigned char>(i * 13 + 5);
    }
    // Set after the pattern, which would otherwise leave arbitrary values here: the status makes
    // both orders pending, and the batch numbers fix their order when the load sorts the book.
    a.OrderStatus = b.OrderStatus = 'p';
    a.BatchID = 1;
    b.BatchID = 2;
    Add(a);
    Add(MakeOrder("w1", "SHFE", '1'));
    Add(b);

    trader.SavePendingOrder();
    // The working order w1 stands between the two in the book and must leave no gap in the file.
    EXPECT_EQ(Content(), kMagic + Image(a) + Image(b));

    // A full order query empties the list; the load brings the pending orders back.
    trader.ClearOrder();
    Add(MakeOrder("w2", "SHFE", '3'));
    trader.LoadPendingOrder();
    std::vector<CZqxOrder> out(3);
    ASSERT_EQ(trader.GetOrderList(out.data(), 3), 3u);
    std::vector<std::string> images;
    for (const CZqxOrder& o : out)
        images.push_back(Image(o));
    // Sorted by BatchID where both have one, else OrderID: a (1) and b (2) keep their order.
    EXPECT_NE(std::find(images.begin(), images.end(), Image(a)), images.end());
    EXPECT_NE(std::find(images.begin(), images.end(), Image(b)), images.end());
    // The working order was in the book before the load and must be there once, unchanged.
    EXPECT_EQ(std::count(images.begin(), images.end(), Image(MakeOrder("w2", "SHFE", '3'))), 1);
    // And the file is written anew with the same bytes.
    EXPECT_EQ(Content(), kMagic + Image(a) + Image(b));
}

TEST_F(PendingOrdersTest, LoadReadsFieldsAtTheirFileOffsets) {
    // Builds the record by hand instead of through CZqxOrder, so a change in the struct's layout
    // fails here even though save and load would still agree with each other.
    std::string record(kRecord, '\0');
    record.replace(0, 4, "CZCE");
    record.replace(12, 6, "SR405C");
    record[132] = '1';
    record[133] = '0';
    record[134] = '3';
    record[135] = 'p';
    record.replace(232, 2, "K7");
    // Four different bytes, so a wrong offset or width changes the number; in decimal it is
    // 16909060, as the event below prints it.
    const int32_t volume = 0x01020304;
    std::memcpy(&record[264], &volume, 4);
    const double price = 6012.25;
    std::memcpy(&record[296], &price, 8);
    record[679] = '\x5a';  // adapter bytes are carried
    Put(kMagic + record);

    trader.ClearEvents();
    trader.LoadPendingOrder();
    CZqxOrder o;
    ASSERT_EQ(trader.GetPendingOrderList(&o, 1), 1u);
    EXPECT_STREQ(o.ExchangeID, "CZCE");
    EXPECT_STREQ(o.InstrumentID, "SR405C");
    EXPECT_STREQ(o.OrderID, "K7");
    EXPECT_EQ(o.Direction, '1');
    EXPECT_EQ(o.HedgeFlag, '3');
    EXPECT_EQ(o.VolumeTotal, volume);
    EXPECT_EQ(o.LimitPrice, price);
    // Byte 679 is the last of the record, and index 171 of this array must land on it, which puts
    // the start of the array at 508.
    EXPECT_EQ(o.AdapterBytes3[171], '\x5a');
    // The rewrite after loading sends the list.
    EXPECT_EQ(trader.Events(), (std::vector<std::string>{
                                   "Log|3005|SR405C|6012.250|1|0|16909060|CZCE", "Log|3005|"}));
}

TEST_F(PendingOrdersTest, LoadOfHandMadeFiles) {
    const std::string one = Image(MakeOrder("f1"));
    const std::string two = Image(MakeOrder("f2", "CZCE"));
    struct Case {
        const char* name;
        std::string content;
        std::vector<std::string> loaded;
    };
    // Whole records are counted after the magic and a remainder is dropped: in the third case 680
    // + 679 bytes follow it, so one order loads. A wrong or incomplete magic loads nothing,
    // however many records come after it.
    const std::vector<Case> cases = {
        {"two records", kMagic + one + two, {"f1", "f2"}},
        {"trailing partial record", kMagic + one + two.substr(0, 100), {"f1"}},
        {"one byte short of two", kMagic + one + two.substr(0, kRecord - 1), {"f1"}},
        {"magic only", kMagic, {}},
        {"wrong magic", "ZQPO12" + one + two, {}},
        {"lower-case magic", "zqpo13" + one, {}},
        {"shorter than the magic", "ZQPO1", {}},
        {"empty", "", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Empties the book between cases but does not touch the file, which Put overwrites below.
        trader.ClearOrder();
        // Pending orders already in the book are replaced; the others stay.
        Add(MakeOrder("old", "SHFE", 'p'));
        Add(MakeOrder("w1", "SHFE", '1'));
        Put(c.content);
        trader.LoadPendingOrder();
        EXPECT_EQ(PendingIDs(), c.loaded);
        // The expected list is in sorted order. w1 was in the book before the loaded orders were
        // added, yet it must come last, so the load has to leave the book sorted.
        std::vector<std::string> all = c.loaded;
        all.push_back("w1");
        std::sort(all.begin(), all.end());
        EXPECT_EQ(AllIDs(), all);
        // The file is rewritten from the book: magic and the whole records only.
        EXPECT_EQ(FileIDs(), c.loaded);
        // Holds for the rejected files too: they are replaced by the 6 bytes of the magic, while
        // two loaded records give 1366 bytes.
        EXPECT_EQ(Content().size(), 6 + kRecord * c.loaded.size());
    }
}

TEST_F(PendingOrdersTest, LoadWithoutAFileDropsThePendingOrdersOnly) {
    Add(MakeOrder("old", "SHFE", 'p'));
    Add(MakeOrder("w1", "SHFE", '1'));
    trader.ClearEvents();
    trader.LoadPendingOrder();
    // A missing file is not treated like an empty one: the pending order is dropped, but no file
    // is created and no list is sent.
    EXPECT_EQ(AllIDs(), std::vector<std::string>{"w1"});
    EXPECT_FALSE(std::filesystem::exists(file));
    EXPECT_TRUE(trader.Events().empty());
}

TEST_F(PendingOrdersTest, TriggeredHandsOutOneDueOrderAtATime) {
    // Differs from the other orders in direction and offset, so the first event proves that these
    // fields come from the order handed out.
    CZqxOrder shfe1 = MakeOrder("p1", "SHFE");
    shfe1.Direction = '1';
    shfe1.OffsetFlag = '2';
    Add(MakeOrder("w1", "SHFE", '1'));
    Add(shfe1);
    Add(MakeOrder("p2", "CZCE"));
    Add(MakeOrder("p3", "SHFE"));
    trader.SavePendingOrder();

    struct Step {
        const char* exchange;
        int result;
        const char* orderID;
        std::string event;
        std::vector<std::string> left;
    };
    // The steps run on one book and build on each other. SHFE takes p1 before p3 because it stands
    // first; a null exchange then takes the first order of whatever exchange, here p2. SHF must
    // not match SHFE by its beginning, and an exchange with no pending order left gives 0.
    const std::vector<Step> steps = {
        {"SHFE",
         1,
         "p1",
         std::string("Log|3008|7|") + kAuto + "|p1|cu2405|4512.500|1|2|1|3|SHFE",
         {"p2", "p3"}},
        {nullptr,
         1,
         "p2",
         std::string("Log|3008|7|") + kAfterLogin + "|p2|cu2405|4512.500|0|0|1|3|CZCE",
         {"p3"}},
        {"CZCE", 0, "", "", {"p3"}},
        {"SHF", 0, "", "", {"p3"}},
        {"SHFE",
         1,
         "p3",
         std::string("Log|3008|7|") + kAuto + "|p3|cu2405|4512.500|0|0|1|3|SHFE",
         {}},
        {nullptr, 0, "", "", {}},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.exchange ? s.exchange : "NULL");
        trader.ClearEvents();
        CZqxOrder out;
        // Zeroed so that the empty OrderID expected from a step with result 0 proves nothing was
        // copied out.
        std::memset(&out, 0, sizeof(out));
        ASSERT_EQ(trader.GetPendingTriggered(s.exchange, &out), s.result);
        EXPECT_STREQ(out.OrderID, s.orderID);
        EXPECT_EQ(PendingIDs(), s.left);
        std::vector<std::string> events = trader.Events();
        if (s.result == 0) {
            EXPECT_TRUE(events.empty());
            continue;
        }
        // The event, then the save's list of what is left.
        ASSERT_FALSE(events.empty());
        EXPECT_EQ(events.front(), s.event);
        EXPECT_EQ(events.back(), "Log|3005|");
        // One trigger event, one line for each order left and the end marker: after p1 is handed
        // out two remain, which makes four.
        EXPECT_EQ(events.size(), s.left.size() + 2);
        // The save is part of handing out. An order already given to the caller must not stay in
        // the file, or the next load would bring it back.
        EXPECT_EQ(FileIDs(), s.left);
    }
    EXPECT_EQ(AllIDs(), std::vector<std::string>{"w1"});
}

TEST_F(PendingOrdersTest, ListCopiesOnlyWhenThereIsRoom) {
    trader.ClearEvents();
    trader.LogPendings();
    EXPECT_EQ(trader.Events(), std::vector<std::string>{"Log|3005|"});
    EXPECT_EQ(trader.IsAnyPendingOrder(), 0);

    Add(MakeOrder("p1"));
    Add(MakeOrder("w1", "SHFE", '2'));
    Add(MakeOrder("p2", "CZCE"));
    Add(MakeOrder("p3"));
    EXPECT_EQ(trader.IsAnyPendingOrder(), 1);

    std::vector<CZqxOrder> out(3);
    // A recognisable fill, compared as raw memory below, shows that a call with too little room
    // writes nothing instead of the orders that would fit.
    std::memset(out.data(), 0x5a, out.size() * sizeof(CZqxOrder));
    const std::vector<CZqxOrder> untouched = out;
    EXPECT_EQ(trader.GetPendingOrderList(out.data(), 0), 3u);
    // The return value is the number of pending orders, not the number copied, so a caller with
    // room for 2 learns that it needs 3.
    EXPECT_EQ(trader.GetPendingOrderList(out.data(), 2), 3u);
    EXPECT_EQ(std::memcmp(out.data(), untouched.data(), out.size() * sizeof(CZqxOrder)), 0);
    EXPECT_EQ(trader.GetPendingOrderList(out.data(), 3), 3u);
    EXPECT_STREQ(out[0].OrderID, "p1");
    EXPECT_STREQ(out[1].OrderID, "p2");
    EXPECT_STREQ(out[2].OrderID, "p3");

    trader.ClearEvents();
    trader.LogPendings();
    EXPECT_EQ(trader.Events(), (std::vector<std::string>{
                                   "Log|3005|cu2405|4512.500|0|0|3|SHFE",
                                   "Log|3005|cu2405|4512.500|0|0|3|CZCE",
                                   "Log|3005|cu2405|4512.500|0|0|3|SHFE",
                                   "Log|3005|",
                               }));
}

TEST_F(PendingOrdersTest, DeleteTakesOnlyAPendingOrderOfThatExactKey) {
    Add(MakeOrder("p1"));
    Add(MakeOrder("w1", "SHFE", '1'));
    Add(MakeOrder("p2"));
    trader.SavePendingOrder();
    const std::string saved = Content();

    // w1 exists but is not pending; p is the beginning of a key, p12 extends one and P1 differs in
    // case. With the empty and the null key, all are refused with 13 and must not cause a save.
    for (const char* key : {"w1", "p", "p12", "P1", "", static_cast<const char*>(nullptr)}) {
        SCOPED_TRACE(key ? key : "NULL");
        trader.ClearEvents();
        EXPECT_EQ(trader.DeletePendingOrder(key), 13);
        EXPECT_TRUE(trader.Events().empty());  // nothing saved, nothing sent
        EXPECT_EQ(Content(), saved);
    }
    // The earlier save left the book in the order of adding, with w1 still between the two, so
    // saving does not sort.
    EXPECT_EQ(AllIDs(), (std::vector<std::string>{"p1", "w1", "p2"}));

    EXPECT_EQ(trader.DeletePendingOrder("p1"), 0);
    EXPECT_EQ(AllIDs(), (std::vector<std::string>{"w1", "p2"}));
    EXPECT_EQ(FileIDs(), std::vector<std::string>{"p2"});
    // The same key a second time finds nothing, since the first call took the order out of the
    // book.
    EXPECT_EQ(trader.DeletePendingOrder("p1"), 13);
}

TEST_F(PendingOrdersTest, SavedFileFollowsTheSortedList) {
    Add(MakeOrder("p3"));
    Add(MakeOrder("w2", "SHFE", '1'));
    Add(MakeOrder("p1"));
    // Needed for the expected result: a save writes the orders as they stand in the book, which
    // would be p3 before p1 here.
    trader.SortOrders();
    trader.SavePendingOrder();
    EXPECT_EQ(FileIDs(), (std::vector<std::string>{"p1", "p3"}));
}

TEST_F(PendingOrdersTest, FullDiskKeepsThePreviousFileAndReportsWhereTheWriteStopped) {
    Add(MakeOrder("p1"));
    Add(MakeOrder("p2"));
    trader.SavePendingOrder();
    const std::string saved = Content();

    struct Case {
        const char* name;
        std::vector<const char*> pending;  // the book's pending orders at the failed save
        long long bytesOut;                // what the disk takes before it is full
        const char* message;
    };
    // The limits sit on both sides of the points that matter. The complete file would be 6 + 3 *
    // 680 = 2046 bytes, so 5 stops inside the magic, 6 just after it, 106 inside the first record
    // and 2045 one byte before the end.
    const std::vector<Case> cases = {
        {"nothing written", {"p1", "p2", "p3"}, 0, kNotSaved},
        {"part of the magic", {"p1", "p2", "p3"}, 5, kNotSaved},
        {"the magic, no record", {"p1", "p2", "p3"}, 6, kPartlySaved},
        {"inside the first record", {"p1", "p2", "p3"}, 6 + 100, kPartlySaved},
        {"one byte short of the end", {"p1", "p2", "p3"}, 6 + 3 * 680 - 1, kPartlySaved},
        {"no record to write, nothing written", {}, 0, kNotSaved},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        trader.ClearOrder();
        for (const char* id : c.pending)
            Add(MakeOrder(id));
        trader.ClearEvents();
        // Armed just before the save and lifted right after it, so the failure covers this one
        // save and not the checks or the next case.
        ZqxTestFailFileBytesAfter(c.bytesOut);
        trader.SavePendingOrder();
        ZqxTestFailFileBytesAfter(-1);

        // The file still holds p1 and p2 from the first save, whatever part of the new one was
        // written.
        EXPECT_EQ(Content(), saved);
        // A failure is reported twice, as a log line and through OnErrorMessage, and both come
        // before the list. The list is sent all the same, because it describes the book and not
        // the file.
        std::vector<std::string> expected = {std::string("Log|0|2|") + c.message,
                                             std::string("OnErrorMessage|1|") + c.message};
        for (size_t i = 0; i < c.pending.size(); ++i)
            expected.push_back("Log|3005|cu2405|4512.500|0|0|3|SHFE");
        expected.push_back("Log|3005|");
        EXPECT_EQ(trader.Events(), expected);
        // No temporary file is left beside it.
        EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder), {}), 1);
    }
}

TEST_F(PendingOrdersTest, OrdersGoneDuringFailedSavesStayGoneAtLoad) {
    struct Case {
        const char* name;
        // Lambdas without captures convert to this plain function pointer, so the trader has to be
        // passed in. An ASSERT inside one leaves just the lambda.
        void (*remove)(CaptureAdapter&);
    };
    const std::vector<Case> cases = {
        {"handed out",
         [](CaptureAdapter& t) {
             CZqxOrder out;
             ASSERT_EQ(t.GetPendingTriggered("SHFE", &out), 1);
             EXPECT_STREQ(out.OrderID, "p1");
         }},
        {"deleted", [](CaptureAdapter& t) { ASSERT_EQ(t.DeletePendingOrder("p1"), 0); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        trader.ClearOrder();
        Add(MakeOrder("p1"));
        Add(MakeOrder("p2", "CZCE"));
        trader.SavePendingOrder();
        ASSERT_EQ(FileIDs(), (std::vector<std::string>{"p1", "p2"}));

        // Has to come before the removal, whose own save must be the one that fails; otherwise the
        // file would already be without p1.
        ZqxTestFailFileWritesAfter(0);
        c.remove(trader);
        EXPECT_EQ(FileIDs(), (std::vector<std::string>{"p1", "p2"}));  // the old file stays
        // A full order query, then the load: p1 must not come back, not even while the disk
        // is still full and the load's own rewrite fails.
        for (int full = 1; full >= 0; --full) {
            SCOPED_TRACE(full ? "disk still full" : "disk writable again");
            if (!full) ZqxTestFailFileWritesAfter(-1);
            trader.ClearOrder();
            trader.LoadPendingOrder();
            EXPECT_EQ(PendingIDs(), std::vector<std::string>{"p2"});
        }
        EXPECT_EQ(FileIDs(), std::vector<std::string>{"p2"});

        // Once a save has reached the file, an order of that key is an order like any other.
        Add(MakeOrder("p1"));
        trader.SavePendingOrder();
        trader.ClearOrder();
        trader.LoadPendingOrder();
        EXPECT_EQ(PendingIDs(), (std::vector<std::string>{"p1", "p2"}));
    }
}

TEST_F(PendingOrdersTest, LoadWhoseRewriteFailsKeepsTheFileItLoaded) {
    const std::string content = kMagic + Image(MakeOrder("f1")) + Image(MakeOrder("f2"));
    // The four extra bytes are no whole record and a successful rewrite would drop them, so
    // finding them afterwards proves that the file was not replaced.
    Put(content + "tail");
    trader.ClearEvents();
    ZqxTestFailFileWritesAfter(0);
    trader.LoadPendingOrder();
    ZqxTestFailFileWritesAfter(-1);
    EXPECT_EQ(PendingIDs(), (std::vector<std::string>{"f1", "f2"}));
    EXPECT_EQ(Content(), content + "tail");
    // The disk took nothing, so not even the magic was saved.
    EXPECT_EQ(trader.EventsStartingWith("OnErrorMessage"),
              std::vector<std::string>{std::string("OnErrorMessage|1|") + kNotSaved});
}

// The book has no room for the file's orders: the file is what still holds them, so it is kept
// for the next load instead of being rewritten from the book.
TEST_F(PendingOrdersTest, LoadThatCannotAppendKeepsTheFile) {
    const std::string content = kMagic + Image(MakeOrder("f1")) + Image(MakeOrder("f2"));
    Put(content);
    Add(MakeOrder("old"));  // leaves one free item when the load drops it
    {
        // Growth of the book fails while this object lives; the closing brace ends that before the
        // second load.
        FailedGrowth failing(0);
        // Fills the book up to its capacity, where AddOrder first returns false. The bound just
        // keeps the loop finite should growth not fail.
        for (int i = 0; i < 100000; ++i) {
            const CZqxOrder o = MakeOrder(("w" + std::to_string(i)).c_str(), "SHFE", '1');
            if (!trader.AddOrder(&o)) break;
        }
        // Less one for the pending order old, which the load is going to drop.
        const size_t working = AllIDs().size() - 1;
        trader.ClearEvents();
        trader.LoadPendingOrder();

        EXPECT_EQ(Content(), content);
        EXPECT_EQ(AllIDs().size(), working);
        // The slot freed by old would hold f1, but not f2 as well. Neither may stay in the book,
        // so a load takes in all the records or none.
        EXPECT_TRUE(PendingIDs().empty());
        // No error about saving appears, since no rewrite is attempted; the list is just its end
        // marker.
        EXPECT_EQ(trader.Events(), (std::vector<std::string>{"OnOutOfMemory", "Log|3005|"}));
    }
    trader.LoadPendingOrder();
    EXPECT_EQ(PendingIDs(), (std::vector<std::string>{"f1", "f2"}));
    EXPECT_EQ(FileIDs(), (std::vector<std::string>{"f1", "f2"}));
}

// The orders prepared for the open then live in memory only: the host hears it as a save that
// wrote nothing. A missing account folder is named once, the first time (the host creates it).
TEST_F(PendingOrdersTest, SaveWhereNoFileCanBeCreatedReportsNothingSaved) {
    char missing[600];
    std::snprintf(missing, sizeof(missing), kZqxTextFolderMissingFormat, folder.c_str());
    const std::vector<std::string> notSaved = {std::string("Log|0|2|") + kNotSaved,
                                               std::string("OnErrorMessage|1|") + kNotSaved,
                                               "Log|3005|cu2405|4512.500|0|0|3|SHFE", "Log|3005|"};
    std::vector<std::string> firstTime = notSaved;
    firstTime.insert(firstTime.begin() + 1, std::string("Log|0|") + missing);
    const struct {
        const char* name;
        bool asFile;
        std::vector<std::string> events;
    } cases[] = {
        {"no account folder", false, firstTime},
        {"no account folder, again", false, notSaved},
        {"a file in its place", true, notSaved},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove_all(folder);
        if (c.asFile) std::ofstream(folder) << "x";
        trader.ClearOrder();
        Add(MakeOrder("p1"));
        trader.ClearEvents();
        trader.SavePendingOrder();
        EXPECT_EQ(std::filesystem::is_directory(folder), false);
        EXPECT_EQ(trader.Events(), c.events);
    }
}

// A crash between writing the temporary and renaming it leaves the temporary behind; the load
// removes those of Pending.dat, and only those, whether or not the file itself is there.
TEST_F(PendingOrdersTest, LoadRemovesTheStrayTemporariesOfPendingDatOnly) {
    const std::vector<std::string> strays = {"Pending.dat.a1B2c3", "Pending.dat.ZZZZZZ"};
    // The names miss the pattern in different ways. A temporary to be removed is Pending.dat, a
    // dot and exactly six more characters, with the case respected: bak has three, abcdefg has
    // seven.
    const std::vector<std::string> others = {
        "orders.ini.Ab12Cd",    // another file's temporary
        "pending.dat.abcdef",   // another name
        "Pending.dat.bak",      // not what the replacement appends
        "Pending.dat.abcdefg",  // nor this
        "Pending.datXabcdef",  "XPending.dat.abcdef",
    };
    for (bool withFile : {true, false}) {
        SCOPED_TRACE(withFile ? "with Pending.dat" : "without Pending.dat");
        // The load of the previous round rewrote the file, so it has to go before the round
        // without one.
        std::filesystem::remove(file);
        if (withFile) Put(kMagic + Image(MakeOrder("f1")));
        for (const std::string& name : strays)
            std::ofstream(folder + "/" + name) << kMagic;
        for (const std::string& name : others)
            std::ofstream(folder + "/" + name) << kMagic;
        trader.LoadPendingOrder();
        for (const std::string& name : strays)
            EXPECT_FALSE(std::filesystem::exists(folder + "/" + name)) << name;
        for (const std::string& name : others)
            EXPECT_TRUE(std::filesystem::exists(folder + "/" + name)) << name;
        // In the second round f1 is still in the book from the first and must be dropped, since no
        // file backs it any more.
        EXPECT_EQ(PendingIDs(),
                  withFile ? std::vector<std::string>{"f1"} : std::vector<std::string>{});
    }
}

TEST_F(PendingOrdersTest, UnreadableFileIsNeitherLoadedNorReplaced) {
    // A folder named Pending.dat opens but every read of it fails.
    ASSERT_TRUE(std::filesystem::create_directory(file));
    Add(MakeOrder("old", "SHFE", 'p'));
    Add(MakeOrder("w1", "SHFE", '1'));
    trader.ClearEvents();
    trader.LoadPendingOrder();
    EXPECT_EQ(AllIDs(), std::vector<std::string>{"w1"});
    // Unlike an empty file, which is rewritten with the magic, one that cannot be read sends no
    // list and reports no failed save, because no save is tried.
    EXPECT_TRUE(trader.Events().empty());
    EXPECT_TRUE(std::filesystem::is_directory(file));
}

TEST_F(PendingOrdersTest, TriggeredWithoutAnOutputTakesNothing) {
    Add(MakeOrder("p1"));
    Add(MakeOrder("p2", "CZCE"));
    trader.SavePendingOrder();
    const std::string saved = Content();
    for (const char* exchange : {"SHFE", static_cast<const char*>(nullptr)}) {
        SCOPED_TRACE(exchange ? exchange : "NULL");
        trader.ClearEvents();
        // Due orders exist for both arguments, so 0 here comes from the missing output. Taking an
        // order that cannot be handed over would lose it from the book and the file.
        EXPECT_EQ(trader.GetPendingTriggered(exchange, nullptr), 0);
        EXPECT_EQ(PendingIDs(), (std::vector<std::string>{"p1", "p2"}));
        EXPECT_EQ(Content(), saved);
        EXPECT_TRUE(trader.Events().empty());
    }
}

TEST_F(PendingOrdersTest, LoginCompletedSendsTheListsThenTheMarkers) {
    Add(MakeOrder("p1"));
    Add(MakeOrder("w1", "CZCE", '1'));
    Add(MakeOrder("p2", "CZCE"));
    // A trader counts as logging in from the start, until LoginCompleted clears the state.
    EXPECT_EQ(trader.IsLogging(), 1);
    trader.ClearEvents();
    trader.LoginCompleted();
    EXPECT_EQ(trader.IsLogging(), 0);
    EXPECT_EQ(trader.GetLogStatus(), ZQX_LOGIN_COMPLETED);

    // With no positions the stop list is its end marker alone, and it comes first.
    EXPECT_EQ(trader.Events(), (std::vector<std::string>{
                                   "Log|3006|",
                                   "Log|3005|cu2405|4512.500|0|0|3|SHFE",
                                   "Log|3005|cu2405|4512.500|0|0|3|CZCE",
                                   "Log|3005|",
                                   "OnAccountChanged",
                                   "Log|3008|4|",
                                   "Log|3009|4|",
                                   "Log|3010|4|",
                               }));
}

}  // namespace
