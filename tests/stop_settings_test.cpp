// Stop settings of positions: the stop file format, loading (with the removal of files whose
// position is gone, expiry and sharing), trimming to the position, ordering, saving (also on a
// full disk and for names that would leave the stop folder) and the stop list.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "CRavuZaduve.h"
#include "EBufferPool.h"
#include "ZqxHostPool.h"
#include "ZqxTextFields.h"
#include "foundation/zqx_texts.h"
#include "platform/zqx_testhooks.h"
#include "platform/zqx_testprocess.h"
#include "support/capture_adapter.h"

namespace {

namespace fs = std::filesystem;

// Whether two names that differ only in letter case are two files (not so on Windows).
#if defined(_WIN32)
constexpr bool kCaseDistinctNames = false;
#else
// Where this is false, the two tests about letter case are skipped and the test of the removals
// leaves out its second spelling of the same name.
constexpr bool kCaseDistinctNames = true;
#endif

// Lets a test set the trade date, which decides the records that have expired when stop files are
// loaded.
class StopTrader : public CaptureAdapter {
public:
    explicit StopTrader(EBufferPool* blockPool) : CaptureAdapter(blockPool) {}
    void SetTradeDate(int32_t date) { tradeDate = date; }
};

// One stop record as the file holds it, encoded field by field at its offsets.
struct Rec {
    // The members are in the order handy for writing test data, not in the file's order; Encode
    // gives each one its offset. Records written with three values have no date limit, no trail
    // and no reference price.
    int32_t volume;
    double stopLoss;
    double takeProfit;
    // A date as year, month and day in one number, with 0 for no limit. The record still counts on
    // that day itself: with the trade date 20240105, 20240105 stays and 20240104 goes.
    int32_t validDate = 0;
    double trail = 0;
    double ref = 0;
};

template <typename T>
void Put(std::string& bytes, size_t at, T value) {
    // The width written is that of T, so the caller's type must match the field exactly, and at
    // plus that width must not pass the end of the string. The bytes are in the machine's own
    // order.
    std::memcpy(&bytes[at], &value, sizeof(T));
}

// The carried bytes (Reserved and the two uninterpreted words) are filled with a pattern that
// depends on the record, so a test sees whether they survive.
std::string Encode(const Rec& r) {
    // A record takes 56 bytes. The first 56 bytes of a CZqxStopEntry in memory have the same
    // layout, which is why Attach can copy this string straight into an entry and tests can
    // compare the two directly.
    std::string bytes(56, '\0');
    // Volume 3 gives "DEFGHIJK" and volume 2 gives "CDEFGHIJ", so records that were mixed up show
    // as well as bytes that were lost.
    for (int i = 0; i < 8; ++i)
        bytes[i] = static_cast<char>('A' + i + r.volume);
    Put(bytes, 8, r.volume);
    Put(bytes, 12, static_cast<uint32_t>(0xC0DE0000u + r.volume));
    Put(bytes, 16, r.stopLoss);
    Put(bytes, 24, r.trail);
    Put(bytes, 32, r.takeProfit);
    Put(bytes, 40, r.ref);
    Put(bytes, 48, r.validDate);
    Put(bytes, 52, static_cast<uint32_t>(0xFEED0000u + r.volume));
    return bytes;
}

// The length is given because the eighth byte is a zero that belongs to the magic; built from the
// literal alone, the string would stop after seven.
const std::string kMagic("zqstop2\0", 8);

// Eight bytes of magic and 56 for each record, with no count and no checksum: two records make 120
// bytes. The number of records follows from the size of the file alone.
std::string FileOf(const std::vector<Rec>& records) {
    std::string bytes = kMagic;
    for (const Rec& r : records)
        bytes += Encode(r);
    return bytes;
}

// Direction and hedge flag end up as the last two characters of the stop file's name, so '0' and
// '1' give "SHFE_cu140101.sto". The position date is not part of the name, and records that differ
// only in it share one file.
CZqxPositionEx MakePosition(const char* exchange, const char* instrument, char direction,
                            int32_t volume, int8_t date = 0, char hedge = '1') {
    CZqxPositionEx p;
    std::memset(&p, 0, sizeof(p));
    CopyText(p.ExchangeID, sizeof(p.ExchangeID), exchange);
    CopyText(p.InstrumentID, sizeof(p.InstrumentID), instrument);
    p.Direction = direction;
    p.HedgeFlag = hedge;
    p.PositionDate = date;
    p.Volume = volume;
    return p;
}

// "volume@stopLoss/takeProfit" for each entry, in list order.
std::string Entries(const CZqxPositionEx* p) {
    std::string out;
    // Keeps "no settings object" apart from an object with an empty list, which gives an empty
    // string. The tests depend on the difference: a file with a bad magic leaves the first, a file
    // of magic alone the second.
    if (p->StopSettings == nullptr) return "none";
    for (const CZqxStopEntry* e = p->StopSettings->FirstEntry; e != nullptr; e = e->Next) {
        if (!out.empty()) out += ' ';
        out += std::to_string(e->Volume) + "@" +
               std::to_string(static_cast<int>(e->StopLossPrice)) + "/" +
               std::to_string(static_cast<int>(e->TakeProfitPrice));
    }
    return out;
}

// Adds up the free counts of all slabs. Tests compare two readings to see how many blocks were
// taken or given back, which holds as long as the pool gains no slab between them.
uint32_t FreeBlocks(EBufferPool* pool) {
    EBufferSlab** slabs = reinterpret_cast<EBufferSlab**>(pool->slabs.GetPtr());
    uint32_t free = 0;
    for (int32_t i = 0; i < pool->slabs.GetNum(); ++i)
        free += slabs[i]->freeCount;
    return free;
}

// The deletion notice in GBK: "1|由于没有持仓，删除" base side hedge "止损设置".
std::string DeletionNotice(const std::string& base, const char* side, const char* hedge) {
    // The file name "SHFE_cu140111.sto" is told as base "SHFE_cu1401", side '1' and hedge '1'. The
    // text is spelled as GBK bytes, so it does not depend on how this source is encoded.
    return std::string(
               "Log|0|1|\xd3\xc9\xd3\xda\xc3\xbb\xd3\xd0\xb3\xd6\xb2\xd6\xa3\xac\xc9\xbe"
               "\xb3\xfd") +
           base + side + hedge + "\xd6\xb9\xcb\xf0\xc9\xe8\xd6\xc3";
}
// In the file names side '0' is told as kBuy and '1' as kSell; hedge '1' is kSpeculation, '2'
// kArbitrage and '3' kHedge.
const char kBuy[] = "\xc2\xf2";
const char kSell[] = "\xc2\xf4";
const char kHedge[] = "\xb1\xa3\xd6\xb5";
const char kArbitrage[] = "\xcc\xd7\xc0\xfb";
const char kSpeculation[] = "\xcd\xb6\xbb\xfa";

// Gives each test a temporary folder with an account and its stop folder, a pool of its own, and a
// trader working in that folder on the trade date 20240105.
class StopSettings : public ::testing::Test {
protected:
    void SetUp() override {
        dir = ZqxTestMakeTempDir("zqx-stop");
        ASSERT_FALSE(dir.empty());
        // The same two parts, hsf and 10086, stand at the end of the stop list's lines, so the
        // folder and the trader's account have to agree.
        account = dir + "/hsf_10086";
        folder = account + "/stop";
        fs::create_directories(folder);
        pool = ZqxCreatePool();
        ASSERT_NE(pool, nullptr);
        trader = std::make_unique<StopTrader>(pool);
        trader->SetWorkingPath(dir.c_str());
        trader->SetTradeDate(20240105);
    }
    void TearDown() override {
        // Comes first and runs even when a test stopped at a failed assertion, so a simulated full
        // disk does not carry over into the next test.
        ZqxTestFailFileWritesAfter(-1);
        // The trader goes before the pool, because its positions and stop entries lie in the
        // pool's blocks.
        trader.reset();
        ZqxDestroyPool(pool);
        std::error_code ignored;
        // The error code form does not throw, so a folder that cannot be removed does not fail a
        // test that passed.
        fs::remove_all(dir, ignored);
    }

    CZqxPositionEx* Add(const char* exchange, const char* instrument, char direction,
                        int32_t volume, int8_t date = 0, char hedge = '1') {
        CZqxPositionEx p = MakePosition(exchange, instrument, direction, volume, date, hedge);
        // Tests must go on with the returned record and not with the local one: it is the one in
        // the trader's book, which loading and trimming change.
        return trader->AddPosition(&p);
    }

    // Gives the position a settings object of its own holding these entries, in this order.
    void Attach(CZqxPositionEx* p, const std::vector<Rec>& records) {
        // The blocks come from the trader's own Alloc, so that the trader can return them to the
        // same pool when the position goes.
        auto* settings = static_cast<CZqxStopSettings*>(trader->Alloc());
        ASSERT_NE(settings, nullptr);
        // This position is the one holder; releasing it must free the object and its entries.
        settings->RefCount = 1;
        settings->FirstEntry = nullptr;
        // Points at the link to fill next, first FirstEntry and then the Next of the last entry,
        // which keeps the given order without a special case for the first one.
        CZqxStopEntry** tail = &settings->FirstEntry;
        for (const Rec& r : records) {
            auto* e = static_cast<CZqxStopEntry*>(trader->Alloc());
            ASSERT_NE(e, nullptr);
            std::memcpy(e, Encode(r).data(), 56);
            // Set after the copy, which covers the 56 bytes of the file record; the link is not
            // part of those.
            e->Next = nullptr;
            *tail = e;
            tail = &e->Next;
        }
        p->StopSettings = settings;
    }

    void Write(const std::string& name, const std::string& bytes) const {
        // The stream is a temporary and closes at the end of the statement, so the bytes are in
        // the file before the test goes on. Binary mode keeps them unchanged on every platform.
        std::ofstream(folder + "/" + name, std::ios::binary) << bytes;
    }
    // A file that is missing or cannot be opened reads as an empty string, so a comparison with at
    // least the magic also proves that the file is there.
    std::string Read(const std::string& path) const {
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    std::string ReadStop(const std::string& name) const { return Read(folder + "/" + name); }
    std::vector<std::string> Files(const std::string& in) const {
        std::vector<std::string> names;
        for (const auto& e : fs::directory_iterator(in))
            names.push_back(e.path().filename().string());
        // A directory is listed in no fixed order, so the names are sorted for comparison. Folders
        // are listed as well as files.
        std::sort(names.begin(), names.end());
        return names;
    }
    // The list ends with a bare "Log|3006|" line, so its size is the number of listed entries plus
    // one: two entries give 3.
    std::vector<std::string> StopLog() const { return trader->EventsStartingWith("Log|3006|"); }

    std::string dir, account, folder;
    EBufferPool* pool = nullptr;
    std::unique_ptr<StopTrader> trader;
};

// ---- The file format

TEST_F(StopSettings, SavedFileIsMagicThenTheLiveRecordsByteForByte) {
    CZqxPositionEx* p = Add("SHFE", "cu1401", '0', 20);
    const Rec loss{3, 3500, 0, 20240110, 5, 3480};
    const Rec dead{4, 0.0001, 0.0001};  // neither price set: not saved
    const Rec both{2, 3400, 3700, 0, 0, 3480};
    // The two live records already have the order of a long position, the higher stop-loss first,
    // so the load below has no reason to move them and the bytes can be compared as they are.
    Attach(p, {loss, dead, both});

    EXPECT_EQ(trader->SaveStopOrder(p, 0), 0);
    EXPECT_EQ(ReadStop("SHFE_cu140101.sto"), FileOf({loss, both}));
    EXPECT_TRUE(StopLog().empty());  // logAfter 0

    // Read back: every field and carried byte, and the same bytes written again.
    ASSERT_EQ(trader->LoadStopOrder(), 0);
    // There is one position in the book, so the head of the list is the one that was loaded.
    p = trader->GetPositions();
    ASSERT_NE(p->StopSettings, nullptr);
    const CZqxStopEntry* e = p->StopSettings->FirstEntry;
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(e), 56), Encode(loss));
    EXPECT_EQ(e->Volume, 3);
    EXPECT_EQ(e->TrailDistance, 5);
    EXPECT_EQ(e->RefPrice, 3480);
    EXPECT_EQ(e->ValidDate, 20240110);
    ASSERT_NE(e->Next, nullptr);
    EXPECT_EQ(e->Next->TakeProfitPrice, 3700);
    EXPECT_EQ(e->Next->Next, nullptr);
    EXPECT_EQ(ReadStop("SHFE_cu140101.sto"), FileOf({loss, both}));
}

// Without a full and correct magic nothing is loaded and no object is made. With it, whole records
// are taken and a rest of fewer than 56 bytes is dropped, even when just one byte is missing. In
// each case the file afterwards holds exactly what was loaded.
TEST_F(StopSettings, HandMadeFilesLoadTheirWholeRecordsOnly) {
    const Rec a{3, 3500, 0};
    const Rec b{2, 3400, 0};
    struct Case {
        const char* name;
        std::string bytes;
        const char* entries;  // after the load
        std::string rewritten;
    };
    const Case cases[] = {
        {"empty file", "", "none", kMagic},
        {"shorter than the magic", std::string("zqsto"), "none", kMagic},
        {"wrong magic", std::string("zqstop1\0", 8) + Encode(a), "none", kMagic},
        {"magic without the zero byte", std::string("zqstop2x") + Encode(a), "none", kMagic},
        {"magic only", kMagic, "", kMagic},
        {"two records", FileOf({a, b}), "3@3500/0 2@3400/0", FileOf({a, b})},
        {"trailing partial record", FileOf({a, b}) + Encode(a).substr(0, 55), "3@3500/0 2@3400/0",
         FileOf({a, b})},
        {"partial record only", kMagic + Encode(a).substr(0, 20), "", kMagic},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Also drops the settings of the case before, so "none" cannot be mistaken for something
        // left over.
        trader->ClearPosition();
        Add("SHFE", "cu1401", '0', 10);
        Write("SHFE_cu140101.sto", c.bytes);
        EXPECT_EQ(trader->LoadStopOrder(), 0);
        EXPECT_EQ(Entries(trader->GetPositions()), c.entries);
        EXPECT_EQ(ReadStop("SHFE_cu140101.sto"), c.rewritten);
    }
}

// ---- Load: files without a position

TEST_F(StopSettings, LoadDeletesTheFilesOfPositionsThatAreGoneWithANotice) {
    // Its file is "SHFE_cu140101.sto". Every other stop file name written below is judged against
    // this single position.
    Add("SHFE", "cu1401", '0', 1);
    Write("SHFE_cu140101.sto", kMagic);  // its position: kept
    if (kCaseDistinctNames)
        Write("shfe_CU140101.sto", kMagic);  // the same position in other letter case: kept
    Write("SHFE_cu140111.sto", kMagic);      // the other side: gone
    Write("SHFE_al140103.STO", kMagic);      // gone, whatever the case of the extension
    Write("DCE_m140102.sto", kMagic);        // gone
    Write("a_b0101.sto", kMagic);            // 11 characters: gone
    Write("a_b101.sto", kMagic);             // shorter than 11: left alone
    Write("SHFE_cu140101.txt", kMagic);      // not a stop file
    // A folder must survive even though its name has the form of a stop file without a position.
    fs::create_directories(folder + "/CZCE_SR40501.sto");  // a folder, not a file
    // Temporaries a crash left behind go silently, whether or not their position is there.
    Write("SHFE_cu140101.sto.a1B2c3", kMagic);
    Write("SHFE_zn140101.sto.XXXXXX", kMagic);
    Write("SHFE_cu140101.sto.abcde", kMagic);    // five characters: not a temporary
    Write("SHFE_cu140101.sto.abcdefg", kMagic);  // seven: neither

    EXPECT_EQ(trader->LoadStopOrder(), 0);

    // Written in sorted order, with capitals before small letters. The name added below starts
    // with 's' and so belongs at the end.
    std::vector<std::string> left = {"CZCE_SR40501.sto",        "SHFE_cu140101.sto",
                                     "SHFE_cu140101.sto.abcde", "SHFE_cu140101.sto.abcdefg",
                                     "SHFE_cu140101.txt",       "a_b101.sto"};
    if (kCaseDistinctNames) left.push_back("shfe_CU140101.sto");
    EXPECT_EQ(Files(folder), left);
    // The notices come in the order in which the folder is read, so both lists are sorted.
    // Equality also shows that the two temporaries went without a notice.
    std::vector<std::string> notices = trader->EventsStartingWith("Log|0|");
    std::sort(notices.begin(), notices.end());
    std::vector<std::string> want = {
        DeletionNotice("SHFE_cu1401", kSell, kSpeculation),
        DeletionNotice("SHFE_al1401", kBuy, kHedge),
        DeletionNotice("DCE_m1401", kBuy, kArbitrage),
        DeletionNotice("a_b01", kBuy, kSpeculation),
    };
    std::sort(want.begin(), want.end());
    EXPECT_EQ(notices, want);
}

// The book is empty here. The load must still clear the folder and still send the line that ends
// the stop list, after the notice.
TEST_F(StopSettings, AFileWithoutItsPositionIsDeletedWithANoticeAndTheEndLine) {
    Write("SHFE_cu140101.sto", FileOf({{3, 3500, 0}}));
    EXPECT_EQ(trader->LoadStopOrder(), 0);
    EXPECT_FALSE(fs::exists(folder + "/SHFE_cu140101.sto"));
    EXPECT_EQ(
        trader->Events(),
        (std::vector<std::string>{DeletionNotice("SHFE_cu1401", kBuy, kSpeculation), "Log|3006|"}));
}

// The files may come from a system whose names ignore letter case: a file that names a position
// in another case carries its settings until the exact name holds them.
TEST_F(StopSettings, AFileInAnotherLetterCaseBringsItsSettingsAndMakesWayForTheExactName) {
    if (!kCaseDistinctNames) GTEST_SKIP() << "names that differ only in letter case are one file";
    const Rec a{3, 3500, 0};
    const Rec b{2, 3400, 0};
    struct Case {
        const char* name;
        std::vector<const char*> instruments;  // SHFE positions, long, speculation
        std::vector<std::pair<const char*, std::string>> files;
        std::vector<const char*> entries;  // per position, after the load
        // Exact names appear here even where nothing was loaded, because a load leaves each
        // position a file of its own. A file that was passed over remains beside it.
        std::vector<std::string> after;    // the folder, sorted
    };
    const Case cases[] = {
        {"other case is loaded, renamed",
         {"cu1401"},
         {{"shfe_CU140101.STO", FileOf({a, b})}},
         {"3@3500/0 2@3400/0"},
         {"SHFE_cu140101.sto"}},
        {"the exact name wins",
         {"cu1401"},
         {{"SHFE_cu140101.sto", FileOf({b})}, {"shfe_cu140101.sto", FileOf({a})}},
         {"2@3400/0"},
         {"SHFE_cu140101.sto", "shfe_cu140101.sto"}},
        {"two candidates: no telling which",
         {"cu1401"},
         {{"shfe_cu140101.sto", FileOf({a})}, {"SHFE_CU140101.sto", FileOf({b})}},
         {"none"},
         {"SHFE_CU140101.sto", "SHFE_cu140101.sto", "shfe_cu140101.sto"}},
        {"another position's own file is not taken",
         {"cu1401", "CU1401"},
         {{"SHFE_cu140101.sto", FileOf({a})}},
         {"3@3500/0", "none"},
         {"SHFE_CU140101.sto", "SHFE_cu140101.sto"}},
        {"a file two positions could claim stays",
         {"cu1401", "CU1401"},
         {{"shfe_Cu140101.sto", FileOf({a})}},
         {"none", "none"},
         {"SHFE_CU140101.sto", "SHFE_cu140101.sto", "shfe_Cu140101.sto"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        trader->ClearPosition();
        // A new folder for each case, since a spelling left from the case before would become one
        // more candidate.
        fs::remove_all(folder);
        fs::create_directories(folder);
        std::vector<CZqxPositionEx*> positions;
        for (const char* instrument : c.instruments)
            positions.push_back(Add("SHFE", instrument, '0', 10));
        for (const auto& file : c.files)
            Write(file.first, file.second);

        trader->ClearEvents();
        EXPECT_EQ(trader->LoadStopOrder(), 0);
        for (size_t i = 0; i < positions.size(); ++i)
            EXPECT_EQ(Entries(positions[i]), c.entries[i]) << c.instruments[i];
        EXPECT_EQ(Files(folder), c.after);
        // Neither taking over a file nor leaving an ambiguous one counts as a deletion, so the
        // user gets no notice.
        EXPECT_TRUE(trader->EventsStartingWith("Log|0|").empty());
        // The first position is cu1401 in each case. Its file must hold exactly the entries now in
        // memory, or the magic alone when none were loaded.
        std::string exact = kMagic;
        if (positions[0]->StopSettings != nullptr)
            for (const CZqxStopEntry* e = positions[0]->StopSettings->FirstEntry; e; e = e->Next)
                exact.append(reinterpret_cast<const char*>(e), 56);
        EXPECT_EQ(ReadStop("SHFE_cu140101.sto"), exact);
    }
}

TEST_F(StopSettings, AnOtherCaseFileStaysUntilTheExactNameIsWritten) {
    if (!kCaseDistinctNames) GTEST_SKIP() << "names that differ only in letter case are one file";
    CZqxPositionEx* p = Add("SHFE", "cu1401", '0', 10);
    Write("shfe_CU140101.sto", FileOf({{3, 3500, 0}}));
    // From here on file writes fail at once, so the exact name cannot be written. The settings are
    // still loaded, and the file in the other spelling must stay, as it is the only copy on disk.
    ZqxTestFailFileWritesAfter(0);
    EXPECT_EQ(trader->LoadStopOrder(), 0);
    EXPECT_EQ(Entries(p), "3@3500/0");
    EXPECT_EQ(Files(folder), (std::vector<std::string>{"shfe_CU140101.sto"}));

    // With writing possible again, the second load finishes the change: the exact name holds the
    // record, and then the other file goes.
    ZqxTestFailFileWritesAfter(-1);
    EXPECT_EQ(trader->LoadStopOrder(), 0);
    EXPECT_EQ(Files(folder), (std::vector<std::string>{"SHFE_cu140101.sto"}));
    EXPECT_EQ(ReadStop("SHFE_cu140101.sto"), FileOf({{3, 3500, 0}}));
}

TEST_F(StopSettings, AFileThatCannotBeReadIsNotReplaced) {
#if defined(_WIN32)
    GTEST_SKIP() << "symbolic links need a right that Windows gives administrators only";
#endif
    CZqxPositionEx* unreadable = Add("SHFE", "cu1401", '0', 10);
    CZqxPositionEx* other = Add("SHFE", "al1401", '0', 10);
    // A link to itself cannot be opened, whoever runs the test.
    fs::create_symlink("SHFE_cu140101.sto", folder + "/SHFE_cu140101.sto");
    // Its record expired before the trade date 20240105, so this file has to change. That shows
    // whether the load goes on after the file it could not read.
    Write("SHFE_al140101.sto", FileOf({{3, 3500, 0, 20240101}}));

    EXPECT_EQ(trader->LoadStopOrder(), 0);
    EXPECT_EQ(unreadable->StopSettings, nullptr);
    // Writing an empty list over a file that could not be read would lose whatever it holds, so
    // the link must still be there.
    EXPECT_TRUE(fs::is_symlink(folder + "/SHFE_cu140101.sto"));
    EXPECT_EQ(Entries(other), "");
    EXPECT_EQ(ReadStop("SHFE_al140101.sto"), kMagic);  // the others are rewritten
}

// A rewrite that would put the same bytes back is skipped: a hard link beside the file shows
// whether it was replaced (a replacement is a new file renamed into place).
TEST_F(StopSettings, LoadReplacesOnlyFilesWhoseContentChanges) {
    struct Case {
        const char* name;
        std::string file;
        bool replaced;
    };
    const Case cases[] = {
        {"already as saved", FileOf({{3, 3500, 0}, {2, 3400, 0}}), false},
        {"magic only", kMagic, false},
        {"out of order", FileOf({{2, 3400, 0}, {3, 3500, 0}}), true},
        {"expired record", FileOf({{3, 3500, 0}, {2, 3400, 0, 20240104}}), true},
        {"trailing partial record", FileOf({{3, 3500, 0}}) + "x", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        trader->ClearPosition();
        Add("SHFE", "cu1401", '0', 10, 1);
        Add("SHFE", "cu1401", '0', 10, 2);  // shares the file: no second write either
        Write("SHFE_cu140101.sto", c.file);
        const std::string link = account + "/link";
        // Takes away the link of the case before; in the first case there is none, which is no
        // error.
        fs::remove(link);
        fs::create_hard_link(folder + "/SHFE_cu140101.sto", link);
        if (fs::hard_link_count(link) != 2) GTEST_SKIP() << "this file system counts no links";

        EXPECT_EQ(trader->LoadStopOrder(), 0);
        // A replaced file leaves the link alone with the old content, so its count falls to 1. An
        // untouched file is still shared by both names and counts 2.
        EXPECT_EQ(fs::hard_link_count(link), c.replaced ? 1u : 2u);
        if (!c.replaced) {
            // A count of 2 would also result from writing into the file in place, so the content
            // is compared as well.
            EXPECT_EQ(Read(link), c.file);
        }
    }
}

// ---- Load: which records stay

TEST_F(StopSettings, ExpiredAndDeadRecordsAreDroppedAndGoneFromTheFile) {
    // Far more lots than the records ask for, so that nothing is trimmed and a missing record can
    // only have been dropped for itself.
    CZqxPositionEx* p = Add("SHFE", "cu1401", '0', 100);
    const Rec yesterday{1, 3500, 0, 20240104};
    const Rec noLimit{2, 3490, 0, 0};
    const Rec today{3, 3480, 0, 20240105};
    const Rec later{4, 3470, 0, 20240301};
    const Rec noLots{0, 3460, 0};
    const Rec negativeLots{-6, 3450, 0};
    // Prices this small count as not set, although they are not zero.
    const Rec noPrices{7, 0.0001, 0.0001};
    const Rec profitOnly{8, 0, 3600};
    Write("SHFE_cu140101.sto",
          FileOf({yesterday, noLimit, today, later, noLots, negativeLots, noPrices, profitOnly}));

    EXPECT_EQ(trader->LoadStopOrder(), 0);
    EXPECT_EQ(Entries(p), "2@3490/0 3@3480/0 4@3470/0 8@0/3600");
    EXPECT_EQ(ReadStop("SHFE_cu140101.sto"), FileOf({noLimit, today, later, profitOnly}));
}

TEST_F(StopSettings, AfterALoadEveryPositionHasAFile) {
    Add("SHFE", "cu1401", '0', 1);
    // Side '1' and hedge '3' give the ending "13" of the file name.
    Add("CFFEX", "IF1401", '1', 1, 0, '3');
    EXPECT_EQ(trader->LoadStopOrder(), 0);
    EXPECT_EQ(Files(folder), (std::vector<std::string>{"CFFEX_IF140113.sto", "SHFE_cu140101.sto"}));
    EXPECT_EQ(ReadStop("CFFEX_IF140113.sto"), kMagic);
}

TEST_F(StopSettings, YesterdayAndTodayShareOneObjectListedOnce) {
    CZqxPositionEx* old = Add("SHFE", "cu1401", '0', 2, 1);
    CZqxPositionEx* now = Add("SHFE", "cu1401", '0', 3, 2);
    // A settings object left from before is released, not leaked.
    Attach(old, {{9, 100, 0}});
    // Read while four blocks are held: the two positions, the old object and its entry. The counts
    // below are relative to this moment.
    const uint32_t freeBefore = FreeBlocks(pool);
    Write("SHFE_cu140101.sto", FileOf({{3, 3500, 0, 0, 0, 3480}, {1, 0, 3600, 20240106}}));

    EXPECT_EQ(trader->LoadStopOrder(), 0);
    ASSERT_NE(old->StopSettings, nullptr);
    // Both records must point at the same object: a change made through one is then seen through
    // the other, and the shared file has one source.
    EXPECT_EQ(old->StopSettings, now->StopSettings);
    EXPECT_EQ(old->StopSettings->RefCount, 2);
    // Old object and entry back, new object and two entries taken.
    EXPECT_EQ(FreeBlocks(pool), freeBefore + 2 - 3);
    EXPECT_EQ(StopLog(), (std::vector<std::string>{
                             "Log|3006|cu1401|0|1|3|3500.000|0.000|0.000|3480.000|0|SHFE|hsf|10086",
                             "Log|3006|cu1401|0|1|1|0.000|0.000|3600.000|0.000|20240106|SHFE|hsf|"
                             "10086",
                             "Log|3006|"}));

    // One release keeps the entries for the other record; the second frees them.
    trader->RemovePosition(now);
    ASSERT_NE(old->StopSettings, nullptr);
    EXPECT_EQ(old->StopSettings->RefCount, 1);
    EXPECT_EQ(Entries(old), "3@3500/0 1@0/3600");
    trader->ClearEvents();
    trader->LogStops();
    EXPECT_EQ(StopLog().size(), 3u);  // listed with the record that is left
    trader->RemovePosition(old);
    // Everything that was held at the first reading is back, as are the object and the two entries
    // that the load took.
    EXPECT_EQ(FreeBlocks(pool), freeBefore + 2 + 2);  // both positions, object, two entries
}

TEST_F(StopSettings, ARecordWithoutAPoolBlockIsSkippedAndReported) {
    // One lane of four blocks and no further slab: the position, the object and two entries.
    EBufferPool* tiny = ZqxCreatePool(kZqxDefaultBlockSize, 4, kZqxDefaultAlignment, 1);
    ASSERT_NE(tiny, nullptr);
    // The pool cannot get memory for another slab from here on, so the fifth request for a block
    // fails: the position, the object and the first two records use up the four.
    ZqxTestFailPageAllocAfter(0);
    {
        // The inner scope ends the trader before its pool is destroyed.
        StopTrader small(tiny);
        small.SetWorkingPath(dir.c_str());
        CZqxPositionEx record = MakePosition("SHFE", "cu1401", '0', 10);
        CZqxPositionEx* p = small.AddPosition(&record);
        ASSERT_NE(p, nullptr);
        Write("SHFE_cu140101.sto", FileOf({{1, 3500, 0}, {2, 3400, 0}, {3, 3300, 0}}));
        // The result is 1 because a record was lost, but the two that found room are kept and
        // usable.
        EXPECT_EQ(small.LoadStopOrder(), 1);
        EXPECT_EQ(Entries(p), "1@3500/0 2@3400/0");
        small.ClearPosition();
        EXPECT_EQ(FreeBlocks(tiny), 4u);
    }
    ZqxTestFailPageAllocAfter(-1);
    ZqxDestroyPool(tiny);
}

// ---- Ordering and trimming

TEST_F(StopSettings, LoadOrdersEntriesBySideThenTrimsFromTheFront) {
    struct Case {
        const char* name;
        char direction;
        int32_t held;
        std::vector<Rec> file;
        const char* entries;
    };
    const std::vector<Rec> mixed = {
        {1, 0, 3700}, {1, 3400, 0}, {1, 0, 3600}, {1, 3500, 0}, {2, 3500, 0}};
    const Case cases[] = {
        {"long orders", '0', 100, mixed, "1@3500/0 2@3500/0 1@3400/0 1@0/3600 1@0/3700"},
        {"short orders", '1', 100, mixed, "1@3400/0 1@3500/0 2@3500/0 1@0/3700 1@0/3600"},
        // Long: the highest stop-loss goes first.
        {"long trims", '0', 5, {{10, 3400, 0}, {3, 3500, 0}}, "5@3400/0"},
        // Short: the lowest stop-loss goes first.
        {"short trims", '1', 5, {{3, 3500, 0}, {10, 3400, 0}}, "2@3400/0 3@3500/0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        trader->ClearPosition();
        CZqxPositionEx* p = Add("SHFE", "cu1401", c.direction, c.held);
        // The direction is part of the file name, so the short cases must write
        // "SHFE_cu140111.sto" to be found.
        const std::string name = std::string("SHFE_cu1401") + c.direction + "1.sto";
        Write(name, FileOf(c.file));
        EXPECT_EQ(trader->LoadStopOrder(), 0);
        EXPECT_EQ(Entries(p), c.entries);
        // The file holds the ordered, trimmed list.
        std::string want = kMagic;
        for (const CZqxStopEntry* e = p->StopSettings->FirstEntry; e != nullptr; e = e->Next)
            want.append(reinterpret_cast<const char*>(e), 56);
        EXPECT_EQ(ReadStop(name), want);
    }
}

// Two limits are checked in turn. Entries with a stop-loss are cut from the front until they fit
// the lots held. Then all entries with a take-profit must fit, but only those without a stop-loss
// give way: with 2 held and take-profits of 2, 3 and 1, the excess is 4, and the 3 and the 1 go
// while the first entry stays. The result is 1 when something was cut.
TEST_F(StopSettings, CheckStopOrderVolumeTrimsStopLossThenTakeProfitOnly) {
    struct Case {
        const char* name;
        std::vector<int32_t> parts;  // volumes of the position's records (yesterday, today)
        std::vector<Rec> entries;    // already in order
        int result;
        const char* after;
    };
    const Case cases[] = {
        {"excess taken from the front", {5}, {{3, 3500, 0}, {10, 3400, 0}}, 1, "5@3400/0"},
        {"front entry keeps a lot", {5}, {{10, 3500, 0}, {4, 3400, 0}}, 1, "1@3500/0 4@3400/0"},
        {"take-profit-only absorbs",
         {5},
         {{3, 3500, 3700}, {8, 0, 3600}},
         1,
         "3@3500/3700 2@0/3600"},
        {"profit pass skips entries with a stop-loss",
         {2},
         {{2, 3500, 3700}, {3, 0, 3600}, {1, 0, 3700}},
         1,
         "2@3500/3700"},
        {"both parts of a split position count",
         {2, 3},
         {{4, 3500, 0}, {1, 3400, 0}},
         0,
         "4@3500/0 1@3400/0"},
        {"within the position", {5}, {{5, 3500, 3600}}, 0, "5@3500/3600"},
        {"nothing held", {0}, {{5, 3500, 0}, {2, 0, 3600}}, 1, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        trader->ClearPosition();
        CZqxPositionEx* first = nullptr;
        for (size_t i = 0; i < c.parts.size(); ++i) {
            // A single part gets date 0; two parts get 1 and 2, as when a position is split into
            // yesterday's and today's lots.
            CZqxPositionEx* p = Add("SHFE", "cu1401", '0', c.parts[i],
                                    static_cast<int8_t>(c.parts.size() == 1 ? 0 : i + 1));
            if (first == nullptr) first = p;
        }
        // If these 100 lots were counted, no case would have an excess and the trimming cases
        // would fail.
        Add("SHFE", "cu1401", '1', 100);  // the other side does not count
        // Only the first record gets the entries. In the split case the second one's 3 lots must
        // count all the same, since 4 and 1 fit 5 lots but not 2.
        Attach(first, c.entries);
        EXPECT_EQ(trader->CheckStopOrderVolume(first), c.result);
        EXPECT_EQ(Entries(first), c.after);
    }
    EXPECT_EQ(trader->CheckStopOrderVolume(nullptr), 0);
    trader->ClearPosition();
    CZqxPositionEx* bare = Add("SHFE", "cu1401", '0', 0);
    // Holding nothing is no excess when there are no settings: nothing to cut gives 0.
    EXPECT_EQ(trader->CheckStopOrderVolume(bare), 0);
}

// ---- Save

TEST_F(StopSettings, SaveWritesTheGivenOrEveryPositionAndLogsWhenAsked) {
    CZqxPositionEx* a = Add("SHFE", "cu1401", '0', 5);
    Add("SHFE", "al1401", '1', 5);
    Attach(a, {{2, 3500, 0}});

    CZqxPositionEx outside = MakePosition("SHFE", "zn1401", '0', 5);
    // Asking for the log works even when nothing is written: the two lines are the one entry of
    // cu1401 and the end line.
    EXPECT_EQ(trader->SaveStopOrder(&outside, 1), 0);  // not in the book: nothing written
    EXPECT_TRUE(Files(folder).empty());
    EXPECT_EQ(StopLog().size(), 2u);

    trader->ClearEvents();
    EXPECT_EQ(trader->SaveStopOrder(a, 0), 0);
    EXPECT_EQ(Files(folder), (std::vector<std::string>{"SHFE_cu140101.sto"}));
    EXPECT_TRUE(StopLog().empty());

    // A null position means all of them. The one without settings gets a file of magic alone.
    EXPECT_EQ(trader->SaveStopOrder(nullptr, 0), 0);
    EXPECT_EQ(Files(folder), (std::vector<std::string>{"SHFE_al140111.sto", "SHFE_cu140101.sto"}));
    EXPECT_EQ(ReadStop("SHFE_al140111.sto"), kMagic);

    // No stop folder: the library creates none and reports the failure, and tells the user
    // of the folder once (two positions, two saves: one message).
    fs::remove_all(folder);
    trader->ClearEvents();
    // Two positions fail here and the result is still 1: it tells that something failed, not how
    // much.
    EXPECT_EQ(trader->SaveStopOrder(nullptr, 0), 1);
    EXPECT_EQ(trader->SaveStopOrder(a, 0), 1);
    EXPECT_FALSE(fs::exists(folder));
    char missing[600];
    std::snprintf(missing, sizeof(missing), kZqxTextFolderMissingFormat, folder.c_str());
    EXPECT_EQ(trader->EventsStartingWith("Log|0|"),
              std::vector<std::string>{std::string("Log|0|") + missing});
    // A full disk is no missing folder: nothing more is said.
    fs::create_directories(folder);
    ZqxTestFailFileWritesAfter(0);
    EXPECT_EQ(trader->SaveStopOrder(a, 0), 1);
    ZqxTestFailFileWritesAfter(-1);
    // The events were not cleared since the missing folder, so the count of 1 is that earlier
    // message.
    EXPECT_EQ(trader->EventsStartingWith("Log|0|").size(), 1u);
}

TEST_F(StopSettings, AFullDiskLeavesThePreviousFileWhole) {
    CZqxPositionEx* p = Add("SHFE", "cu1401", '0', 10);
    Attach(p, {{2, 3500, 0}, {3, 3400, 0}});
    ASSERT_EQ(trader->SaveStopOrder(p, 0), 0);
    const std::string before = ReadStop("SHFE_cu140101.sto");

    // The list in memory must differ from the file, or a write that wrongly went through would
    // leave the same bytes and go unnoticed.
    p->StopSettings->FirstEntry->Volume = 9;
    ZqxTestFailFileWritesAfter(0);
    EXPECT_EQ(trader->SaveStopOrder(p, 1), 1);
    EXPECT_EQ(StopLog().size(), 3u);  // the list is sent all the same
    // Saving all positions has to report the failure just as saving one does.
    EXPECT_EQ(trader->SaveStopOrder(nullptr, 0), 1);
    EXPECT_EQ(ReadStop("SHFE_cu140101.sto"), before);
    EXPECT_EQ(Files(folder), (std::vector<std::string>{"SHFE_cu140101.sto"}));  // no temp left

    ZqxTestFailFileWritesAfter(-1);
    EXPECT_EQ(trader->SaveStopOrder(p, 0), 0);
    EXPECT_NE(ReadStop("SHFE_cu140101.sto"), before);
}

TEST_F(StopSettings, NamesThatCouldLeaveTheStopFolderAreNeverUsed) {
    struct Case {
        const char* name;
        const char* exchange;
        const char* instrument;
        char direction;
        char hedge;
    };
    const Case cases[] = {
        {"parent folder", "SHFE", "/../../x", '0', '1'},
        {"slash", "SHFE", "a/b", '0', '1'},
        {"backslash", "SHFE", "a\\b", '0', '1'},
        {"dots alone", "..", "", '0', '1'},
        {"dots inside a code", "SH..FE", "cu1401", '0', '1'},
        {"control character", "SHFE", "cu\x01", '0', '1'},
        {"delete character", "SHFE", "cu\x7f", '0', '1'},
        {"NUL side", "SHFE", "cu1401", '\0', '1'},
        {"line feed hedge", "SHFE", "cu1401", '0', '\n'},
    };
    // A valid stop file where "SHFE_/../../x01.sto" leads, which must be neither read nor
    // replaced.
    fs::create_directories(folder + "/SHFE_");
    const std::string bait = account + "/x01.sto";
    std::ofstream(bait, std::ios::binary) << FileOf({{1, 3500, 0}});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        trader->ClearPosition();
        // An ordinary position in the same book, to show that a refused name does not keep the
        // others from being saved and loaded.
        CZqxPositionEx* good = Add("SHFE", "cu1401", '0', 5);
        CZqxPositionEx record = MakePosition(c.exchange, c.instrument, c.direction, 5, 0, c.hedge);
        CZqxPositionEx* bad = trader->AddPosition(&record);
        ASSERT_NE(bad, nullptr);
        // Gives the save something to write, and lets the check after the load tell whether the
        // old settings were dropped.
        Attach(bad, {{1, 3500, 0}});

        // A refused name is reported as a failed save. The load further down returns 0 for the
        // same position and leaves it without settings.
        EXPECT_EQ(trader->SaveStopOrder(bad, 0), 1);
        EXPECT_EQ(trader->SaveStopOrder(nullptr, 0), 1);  // the others are still written
        EXPECT_EQ(trader->LoadStopOrder(), 0);
        EXPECT_EQ(bad->StopSettings, nullptr);
        EXPECT_NE(good->StopSettings, nullptr);
        // Nothing but the folder made above and the good position's file: no refused name left a
        // file here, and the next line checks the folder above.
        EXPECT_EQ(Files(folder), (std::vector<std::string>{"SHFE_", "SHFE_cu140101.sto"}));
        EXPECT_EQ(Files(account), (std::vector<std::string>{"stop", "x01.sto"}));
        EXPECT_EQ(Read(bait), FileOf({{1, 3500, 0}}));
    }
}

TEST_F(StopSettings, StopAndConditionListsDeliverNothing) {
    CZqxPositionEx* p = Add("SHFE", "cu1401", '0', 5);
    Attach(p, {{2, 3500, 0}});
    // Filled with a known byte, so the count at the end shows whether either call wrote into the
    // buffer although it reported no items.
    std::vector<char> room(4096, 'x');
    EXPECT_EQ(
        trader->GetStopList("SHFE", "cu1401", '0', reinterpret_cast<CZqxStop*>(room.data()), 10),
        0u);
    // Null names and a null buffer of size 0 are accepted and give 0 as well.
    EXPECT_EQ(trader->GetStopList(nullptr, nullptr, 0, nullptr, 0), 0u);
    EXPECT_EQ(trader->GetConditionOrderList(reinterpret_cast<CZqxConditionOrder*>(room.data()), 10),
              0u);
    EXPECT_EQ(std::count(room.begin(), room.end(), 'x'), 4096);
}

}  // namespace
