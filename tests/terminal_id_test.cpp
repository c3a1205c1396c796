// Terminal identification (local address, adapter MAC, disk serial), the naming tables, and the
// profile (INI) reader and writer behind ReadIniByNumber.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "connection/terminal_id.h"
#include "platform/zqx_adapters.h"
#include "platform/zqx_ini.h"
#include "platform/zqx_socket.h"
#include "platform/zqx_testprocess.h"

namespace {

// An identify block whose serial field (words 10 to 19) holds the 20 characters of serial in
// drive order: the first character of each pair in the high byte of its little-endian word.
std::vector<unsigned char> IdentifyBlock(const std::string& serial) {
    std::vector<unsigned char> block(512, 'Z');  // everything else must be ignored
    for (int i = 0; i < 20; ++i) {
        // A serial shorter than 20 characters is filled up with spaces, so the whole field is
        // always written.
        unsigned char c = i < static_cast<int>(serial.size()) ? serial[i] : ' ';
        // For i = 0 the word is 10 and the byte 21; for i = 1 it is byte 20 of the same word. "AB"
        // is thus stored as 'B', 'A', and the parser has to swap each pair back.
        int word = 10 + i / 2;
        block[2 * word + (i % 2 == 0 ? 1 : 0)] = c;
    }
    return block;
}

TEST(TerminalIdDiskTest, IdentifyBlockSerialField) {
    // Spaces and NUL bytes are dropped wherever they stand, not just at the ends. The row with
    // NULs passes explicit lengths to std::string, since a plain literal would stop at the first
    // NUL.
    const struct {
        std::string field;  // 20 characters as the drive sends them
        const char* serial;
    } cases[] = {
        {"    WD-WCC4N1234567 ", "WD-WCC4N1234567"},
        {"  S3Z9 NX0K 12345   ", "S3Z9NX0K12345"},
        {"ABCDEFGHIJKLMNOPQRST", "ABCDEFGHIJKLMNOPQRST"},
        {std::string("AB\0\0CD  EF", 10) + std::string(10, '\0'), "ABCDEF"},
        {std::string(20, ' '), ""},
    };
    for (const auto& c : cases) {
        std::vector<unsigned char> block = IdentifyBlock(c.field);
        char buf[32];
        std::memset(buf, 0x7F, sizeof(buf));
        EXPECT_EQ(ParseIdentifySerial(block.data(), buf, sizeof(buf)), 0);
        EXPECT_STREQ(buf, c.serial);
        // The rest of the buffer must be zero as well, not just one terminator. The 0x7F fill
        // above makes any byte that was left alone visible.
        for (size_t i = std::strlen(c.serial); i < sizeof(buf); ++i)
            ASSERT_EQ(buf[i], 0) << "byte " << i << " of " << c.serial;
    }
}

TEST(TerminalIdDiskTest, SerialCutToBuffer) {
    std::vector<unsigned char> block = IdentifyBlock(" 12 34 56 78 ");
    char buf[8];
    std::memset(buf, 0x7F, sizeof(buf));
    // Without its spaces the serial is "12345678". A size of 5 leaves room for four characters and
    // the terminator.
    ParseIdentifySerial(block.data(), buf, 5);
    EXPECT_STREQ(buf, "1234");
    EXPECT_EQ(buf[5], 0x7F);  // size bytes only
    // Size 0 writes nothing, not even a terminator, so the text of the previous call is still
    // there.
    ParseIdentifySerial(block.data(), buf, 0);
    EXPECT_STREQ(buf, "1234");
}

TEST(TerminalIdDiskTest, IdentifyRequestRegisters) {
    // In these cases bit 0x10 of the argument decides: 0x13 has it and gets 0xA1, the ATA command
    // for packet devices, while 0x20 does not and gets 0xEC.
    EXPECT_EQ(IdentifyCommandFor(0x00), 0xEC);
    EXPECT_EQ(IdentifyCommandFor(0x01), 0xEC);
    EXPECT_EQ(IdentifyCommandFor(0x20), 0xEC);
    EXPECT_EQ(IdentifyCommandFor(0x10), 0xA1);  // ATAPI device
    EXPECT_EQ(IdentifyCommandFor(0x13), 0xA1);
    // An ATA channel carries two drives, and bit 0x10 of this register selects the second. Odd
    // drive numbers therefore give 0xB0 and even ones 0xA0.
    EXPECT_EQ(DriveHeadFor(0), 0xA0);
    EXPECT_EQ(DriveHeadFor(1), 0xB0);
    EXPECT_EQ(DriveHeadFor(2), 0xA0);
    EXPECT_EQ(DriveHeadFor(3), 0xB0);
}

TEST(TerminalIdDiskTest, MachineDiskSerial) {
    char buf[64];
    std::memset(buf, 'x', sizeof(buf));
    int result = GetDiskSerial(buf, sizeof(buf), 0);
    // The outcome depends on the machine, so success and two failure codes are accepted. What is
    // checked is the contract: a terminated serial without spaces on success, an unchanged buffer
    // on failure.
    ASSERT_TRUE(result == 0 || result == -2 || result == -3) << result;
    if (result == 0) {
        EXPECT_EQ(std::strchr(buf, ' '), nullptr) << buf;
        EXPECT_LT(std::strlen(buf), sizeof(buf));
    } else {
        EXPECT_EQ(buf[0], 'x');  // untouched on failure
    }
    std::memset(buf, 'x', sizeof(buf));
    // Expects no machine to have a disk number 999. A negative number must be turned down too.
    EXPECT_NE(GetDiskSerial(buf, sizeof(buf), 999), 0);
    EXPECT_EQ(buf[0], 'x');
    EXPECT_NE(GetDiskSerial(buf, sizeof(buf), -1), 0);
}

TEST(TerminalIdNamesTest, PlatformNames) {
    // The named values form two ranges, 0 to 5 and 36 to 38. The values 6, 35, 39 and -1 lie just
    // outside them, where a table lookup without bounds checks would go wrong.
    const struct {
        int value;
        const char* name;
    } cases[] = {{0, "sfitf"},    {1, "jsdf"},     {2, "hsf"},     {3, "ddf"},      {4, "jsd2f"},
                 {5, "hs2f"},     {36, "STDS"},    {37, "STDQ"},   {38, "STDRZRQ"}, {6, "unknown"},
                 {35, "unknown"}, {39, "unknown"}, {-1, "unknown"}};
    for (const auto& c : cases)
        EXPECT_STREQ(GetPlatformName(static_cast<ZQX_PLATFORM>(c.value)), c.name) << c.value;
}

TEST(TerminalIdNamesTest, ExchangeTests) {
    // Both exchange tests compare the whole text: a different case, a trailing space, a prefix or
    // a longer name gives 0. Null is accepted and also gives 0.
    EXPECT_EQ(IsShfe("SHFE"), 1);
    for (const char* no : {"SHFE ", "SHFEX", "shfe", "SHF", "", "CFFEX"})
        EXPECT_EQ(IsShfe(no), 0) << no;
    EXPECT_EQ(IsShfe(nullptr), 0);
    for (const char* yes : {"SHSE-A", "SZSE-A", "SHSE-B", "SZSE-B"})
        EXPECT_EQ(IsStockExchange(yes), 1) << yes;
    for (const char* no : {"SHSE", "SZSE", "SHSE-C", "shse-a", "SHSE-A ", "SHFE", ""})
        EXPECT_EQ(IsStockExchange(no), 0) << no;
    EXPECT_EQ(IsStockExchange(nullptr), 0);
}

TEST(TerminalIdAddressTest, LocalAddressOfConnectedSocket) {
    uint16_t port = 0;
    ZQX_SOCKET listener = ZqxListenLoopback(&port, 1);
    ZQX_SOCKET client = ZqxTcpSocket();
    // The connect succeeds although nothing calls accept, because the system completes the
    // connection in the listener's backlog. The listener must exist first, as it supplies the
    // port.
    ASSERT_EQ(ZqxConnectIPv4(client, ZqxInetAddr("127.0.0.1"), port), 0);

    CLocalAddr local;
    EXPECT_EQ(local.Socket, ZQX_INVALID_SOCKET);
    // 16 bytes hold the longest dotted IPv4 text, 15 characters, and its terminator.
    char ip[16];
    std::memset(ip, 'x', sizeof(ip));
    EXPECT_EQ(local.GetIP(ip, sizeof(ip)), ip);
    EXPECT_STREQ(ip, "");  // no address before Attach

    local.Attach(client);
    EXPECT_EQ(local.Socket, client);
    // Family 2 is AF_INET. The port is the one the system chose for the client when it connected,
    // so the test can only require that it is not zero.
    EXPECT_EQ(local.Addr.sin_family, 2);
    EXPECT_NE(local.Addr.sin_port, 0);
    EXPECT_STREQ(local.GetIP(ip, sizeof(ip)), "127.0.0.1");

    local.Reset();
    EXPECT_EQ(local.Socket, ZQX_INVALID_SOCKET);
    EXPECT_STREQ(local.GetIP(ip, sizeof(ip)), "");
    EXPECT_EQ(ZqxSend(client, "x", 1), 1);  // Reset does not close the socket

    local.Attach(client);
    // Attaching an invalid socket must also drop the address of the earlier one; otherwise GetIP
    // would go on reporting a connection that is no longer attached.
    local.Attach(ZQX_INVALID_SOCKET);
    EXPECT_STREQ(local.GetIP(ip, sizeof(ip)), "");
    ZqxCloseSocket(client);
    ZqxCloseSocket(listener);
}

TEST(TerminalIdAddressTest, GetIPBounds) {
    CLocalAddr local;
    // The address is set by hand and no socket is attached, which shows that GetIP works from Addr
    // alone.
    local.Addr.sin_family = 2;
    const unsigned char address[4] = {192, 168, 100, 200};
    // Copying the bytes keeps network order on any host, so 192 is the first byte in memory and
    // the first number in the text.
    std::memcpy(&local.Addr.sin_addr, address, 4);

    char buf[20];
    std::memset(buf, 'x', sizeof(buf));
    EXPECT_EQ(local.GetIP(buf, 8), buf);
    EXPECT_STREQ(buf, "192.168");
    EXPECT_EQ(buf[8], 'x');  // only size bytes are touched
    EXPECT_STREQ(local.GetIP(buf, 16), "192.168.100.200");
    EXPECT_STREQ(local.GetIP(buf, 1), "");
    std::memset(buf, 'x', sizeof(buf));
    // A size of zero or less leaves the buffer alone but still returns it. A null buffer comes
    // back as null.
    EXPECT_EQ(local.GetIP(buf, 0), buf);
    EXPECT_EQ(local.GetIP(buf, -4), buf);
    EXPECT_EQ(buf[0], 'x');
    EXPECT_EQ(local.GetIP(nullptr, 16), nullptr);

    local.Addr.sin_family = 23;  // not IPv4
    // The four address bytes are still set, so the empty text comes from the family check alone.
    EXPECT_STREQ(local.GetIP(buf, 16), "");
}

TListBuffer* AdapterList(
    const std::vector<std::pair<std::vector<unsigned char>, std::string>>& adapters,
    TListBuffer* list) {
    // The vector's order becomes the list's order. That matters to FindMacForAddress, which takes
    // the first match and falls back to the first adapter.
    for (const auto& a : adapters) {
        ZqxAdapterItem item;
        // MakeAdapterItem gets a pointer without a length, so each address given here must have
        // six bytes.
        MakeAdapterItem(a.first.data(), a.second.c_str(), &item);
        list->AddItem(&item, 1);
    }
    return list;
}

TEST(TerminalIdAdapterTest, ItemFormat) {
    const unsigned char address[6] = {0x0a, 0x1b, 0x2c, 0xd3, 0xe4, 0xf5};
    ZqxAdapterItem item;
    std::memset(&item, 'x', sizeof(item));
    MakeAdapterItem(address, "10.0.0.7", &item);
    // Each byte becomes two upper-case digits with its leading zero kept, so 0x0A gives "0A" and
    // six bytes give 12 digits.
    EXPECT_STREQ(item.Mac, "0A1B2CD3E4F5");
    EXPECT_STREQ(item.IpAddress, "10.0.0.7");
    // The text ends at byte 12, so a zero in the last byte shows that the field is cleared beyond
    // the terminator and no 'x' is left there.
    EXPECT_EQ(item.Mac[31], 0);
    // An address text that is too long is cut to 31 characters and a terminator.
    MakeAdapterItem(address, std::string(40, '9').c_str(), &item);
    EXPECT_EQ(std::string(item.IpAddress), std::string(31, '9'));
}

TEST(TerminalIdAdapterTest, MacForAddress) {
    TListBuffer list(10, sizeof(ZqxAdapterItem), 10);
    AdapterList({{{0, 0x11, 0x22, 0x33, 0x44, 0x55}, "192.168.1.10"},
                 {{0xAA, 0xBB, 0xCC, 0xDD, 0xEE, 0xFF}, "10.8.0.2"},
                 {{1, 2, 3, 4, 5, 6}, "10.8.0.2"}},
                &list);
    // An unknown, partial, empty or null address is no error: the answer is the first adapter's
    // MAC. Size 5 gives "AABB", four digits and the terminator, and size 1 just the terminator.
    const struct {
        const char* ip;
        int size;
        const char* mac;
    } cases[] = {
        {"10.8.0.2", 16, "AABBCCDDEEFF"},  // the second adapter, and not the third
        {"192.168.1.10", 16, "001122334455"},
        {"172.16.0.9", 16, "001122334455"},  // no adapter has it: the first one's
        {"10.8.0.", 16, "001122334455"},     // exact text only
        {"", 16, "001122334455"},
        {nullptr, 16, "001122334455"},
        {"10.8.0.2", 5, "AABB"},
        {"10.8.0.2", 1, ""},
    };
    for (const auto& c : cases) {
        char out[20];
        std::memset(out, 'x', sizeof(out));
        EXPECT_EQ(FindMacForAddress(list, c.ip, out, c.size), out);
        EXPECT_STREQ(out, c.mac) << (c.ip ? c.ip : "NULL") << " size " << c.size;
    }
    char out[20] = "kept";
    EXPECT_EQ(FindMacForAddress(list, "10.8.0.2", out, 0), out);
    EXPECT_STREQ(out, "kept");
    EXPECT_EQ(FindMacForAddress(list, "10.8.0.2", nullptr, 16), nullptr);

    // With no adapters there is nothing to fall back to, so the old text must be replaced by an
    // empty string rather than kept.
    TListBuffer empty(10, sizeof(ZqxAdapterItem), 10);
    std::strcpy(out, "old");
    EXPECT_STREQ(FindMacForAddress(empty, "10.8.0.2", out, 16), "");
}

// The machine's adapters straight from the platform layer, for comparison.
std::vector<ZqxAdapterItem> MachineAdapters() {
    std::vector<ZqxAdapterItem> items;
    // The lambda captures nothing so that it can convert to a plain function pointer. The vector
    // reaches it through the context argument instead, and must be cast back to exactly the type
    // passed in.
    ZqxListAdapters(
        [](void* context, const ZqxAdapter* a) {
            ZqxAdapterItem item;
            // Uses the same formatting as the code under test, so the texts can be compared
            // directly.
            MakeAdapterItem(a->Address, a->IpAddress, &item);
            static_cast<std::vector<ZqxAdapterItem>*>(context)->push_back(item);
        },
        &items);
    return items;
}

TEST(TerminalIdAdapterTest, MachineAdapters) {
    std::vector<ZqxAdapterItem> adapters = MachineAdapters();
    // The counts agree only while the machine's adapters stay the same between the two calls.
    EXPECT_EQ(GetAdapterList(), static_cast<int>(adapters.size()));
    for (const ZqxAdapterItem& a : adapters) {
        EXPECT_EQ(std::strlen(a.Mac), 12u);
        EXPECT_NE(ZqxInetAddr(a.IpAddress), ZQX_INADDR_NONE) << a.IpAddress;
    }
    // An address no adapter carries (loopback is no adapter): the first one, or empty.
    char mac[16] = "old";
    GetMacForAddress("127.0.0.1", mac, sizeof(mac));
    EXPECT_STREQ(mac, adapters.empty() ? "" : adapters[0].Mac);
    for (const ZqxAdapterItem& a : adapters) {
        if (std::strcmp(a.IpAddress, "0.0.0.0") == 0) continue;
        // The first adapter that carries the address.
        const ZqxAdapterItem* first = &a;
        // Two adapters can carry the same address, and the lookup answers with the first.
        // Expecting a's own MAC would fail on such a machine for the later one.
        for (const ZqxAdapterItem& b : adapters) {
            if (std::strcmp(b.IpAddress, a.IpAddress) == 0) {
                first = &b;
                break;
            }
        }
        EXPECT_STREQ(GetMacForAddress(a.IpAddress, mac, sizeof(mac)), first->Mac);
    }
    char untouched[4] = "abc";
    EXPECT_EQ(GetMacForAddress("127.0.0.1", untouched, 0), untouched);
    EXPECT_STREQ(untouched, "abc");
}

TEST(TerminalIdThreadedTest, ConcurrentMacLookups) {
    std::vector<ZqxAdapterItem> adapters = MachineAdapters();
    const std::string expected = adapters.empty() ? "" : adapters[0].Mac;
    std::vector<std::thread> threads;
    // Each thread counts in its own slot, so the counters need no lock. They are read only after
    // the joins.
    std::vector<int> wrong(4, 0);
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([t, &wrong, &expected] {
            for (int i = 0; i < 200; ++i) {
                char mac[16];
                // Every fifth round, 40 of 200 per thread, calls GetAdapterList while other
                // threads may be in a lookup. A list seen half built could give an empty or wrong
                // MAC.
                if (i % 5 == 0) GetAdapterList();
                // The address is from a range reserved for documentation, so no adapter should
                // have it and the answer is the first MAC. Comparing with a std::string compares
                // the text, not the pointers.
                if (expected != GetMacForAddress("203.0.113.9", mac, sizeof(mac))) ++wrong[t];
            }
        });
    }
    for (std::thread& t : threads)
        t.join();
    EXPECT_EQ(wrong, std::vector<int>(4, 0));
}

// A private folder for profile files, removed at the end.
class TerminalIdIniTest : public ::testing::Test {
protected:
    void SetUp() override {
        dir = ZqxTestMakeTempDir("zqx-ini");
        // A fatal failure in SetUp skips the test body, so no test runs with a file path built
        // from an empty folder name.
        ASSERT_FALSE(dir.empty());
        file = dir + "/orders.ini";
    }
    void TearDown() override {
        // The overload with an error code does not throw on a file system error, so a failed
        // cleanup cannot fail the test.
        std::error_code ignored;
        std::filesystem::remove_all(dir, ignored);
    }
    std::string Read(const char* section, const char* key, const char* def = "",
                     uint32_t size = 64) {
        // The buffer is one byte larger than the size passed on and is filled with 'x', so the
        // text that comes back is ended by the reader and not by a fresh zeroed buffer.
        std::vector<char> out(size + 1, 'x');
        ZqxIniReadString(file.c_str(), section, key, def, out.data(), size);
        return std::string(out.data());
    }
    std::string Content() const {
        // Binary mode keeps line breaks as they are on every platform. The tests compare LF and
        // CRLF exactly, which text mode on Windows would blur.
        std::ifstream in(file, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    // The temporary stream is closed at the end of the statement, so the text is in the file
    // before the next call reads it.
    void Put(const std::string& text) const { std::ofstream(file, std::ios::binary) << text; }
    // Directory order is unspecified, so comparing the result directly works for a folder with a
    // single file.
    std::vector<std::string> Files() const {
        std::vector<std::string> names;
        for (const auto& e : std::filesystem::directory_iterator(dir))
            names.push_back(e.path().filename().string());
        return names;
    }
    std::string dir;
    std::string file;
};

TEST_F(TerminalIdIniTest, WritesAndReadsBack) {
    EXPECT_EQ(Read("Insert", "1001", "none"), "none");  // no file yet
    ASSERT_EQ(ZqxIniWriteString(file.c_str(), "Insert", "1001", "09:30:01"), 1);
    ASSERT_EQ(ZqxIniWriteString(file.c_str(), "Insert", "1002", "09:30:02"), 1);
    ASSERT_EQ(ZqxIniWriteString(file.c_str(), "Source", "7", "\xb2\xe2\xca\xd4"), 1);  // GBK
    // Section names match without regard to case. Key 1003 joins the existing [Insert] section,
    // ahead of [Source], and the next write replaces 1001 where it stands; the header keeps its
    // first spelling.
    ASSERT_EQ(ZqxIniWriteString(file.c_str(), "insert", "1003", "09:30:03"), 1);
    ASSERT_EQ(ZqxIniWriteString(file.c_str(), "INSERT", "1001", "10:00:00"), 1);
    EXPECT_EQ(
        Content(),
        "[Insert]\n1001=10:00:00\n1002=09:30:02\n1003=09:30:03\n[Source]\n7=\xb2\xe2\xca\xd4\n");
    EXPECT_EQ(Read("iNsErT", "1001"), "10:00:00");
    EXPECT_EQ(Read("Source", "7"), "\xb2\xe2\xca\xd4");
    EXPECT_EQ(Read("Insert", "1004", "dflt"), "dflt");
    EXPECT_EQ(Read("Other", "1001", "dflt"), "dflt");
    // A null default acts as an empty string.
    EXPECT_EQ(Read("Insert", "1004", nullptr), "");
    EXPECT_EQ(Files(), std::vector<std::string>{"orders.ini"});  // no temporary files left
}

TEST_F(TerminalIdIniTest, ValueCutToBuffer) {
    ASSERT_EQ(ZqxIniWriteString(file.c_str(), "Insert", "1", "09:30:01.123456"), 1);
    char out[12];
    std::memset(out, 'x', sizeof(out));
    // The value has 15 characters and the buffer 12 bytes, so 11 are copied. The return value
    // counts the copied characters without the terminator.
    EXPECT_EQ(ZqxIniReadString(file.c_str(), "Insert", "1", "", out, sizeof(out)), 11u);
    EXPECT_STREQ(out, "09:30:01.12");
    // The default goes through the same cut as a stored value: size 4 turns "default-long" into
    // "def" and returns 3.
    EXPECT_EQ(ZqxIniReadString(file.c_str(), "Insert", "2", "default-long", out, 4), 3u);
    EXPECT_STREQ(out, "def");
    std::memset(out, 'x', sizeof(out));
    // Size 0 leaves the buffer alone, while size 1 writes the terminator. Both return 0, so the
    // return value alone does not tell them apart.
    EXPECT_EQ(ZqxIniReadString(file.c_str(), "Insert", "1", "", out, 0), 0u);
    EXPECT_EQ(out[0], 'x');
    EXPECT_EQ(ZqxIniReadString(file.c_str(), "Insert", "1", "", out, 1), 0u);
    EXPECT_EQ(out[0], '\0');
}

TEST_F(TerminalIdIniTest, ReadsFilesWrittenElsewhere) {
    // What a host's own editor or another system may leave: CRLF, spaces around names and
    // values, lines that are no entries, sections repeated, an unterminated last line.
    Put("junk before any section\r\n"
        "1 = outside\r\n"
        "[ stop ]\r\n"
        "; a note\r\n"
        "  12 =  3500,0,3600  \r\n"
        "no equals sign\r\n"
        "=no key\r\n"
        "[Source]\r\n"
        "12=first batch\r\n"
        "[STOP]\r\n"
        "12=later duplicate\r\n"
        "13=\tsecond part\t\r\n"
        "15=\"quoted value\"\r\n"
        "16='single'\r\n"
        "17=\"unmatched\r\n"
        "[Insert\r\n"
        "5=unclosed header\r\n"
        "[Tail]\r\n"
        "last=no line break");
    // Names and values are trimmed, so "[ stop ]" and "  12 =" match. Key 12 appears again under
    // [STOP], but the first entry wins.
    EXPECT_EQ(Read("stop", "12"), "3500,0,3600");
    // Key 13 exists only in the second section of that name, so the search must go on past the
    // first one.
    EXPECT_EQ(Read("stop", "13"), "second part");
    // One pair of matching quotes is dropped, as the profile functions do.
    EXPECT_EQ(Read("stop", "15"), "quoted value");
    EXPECT_EQ(Read("stop", "16"), "single");
    // A quote without a partner belongs to the value and stays.
    EXPECT_EQ(Read("stop", "17"), "\"unmatched");
    // The key passed in is trimmed like the keys in the file.
    EXPECT_EQ(Read("stop", " 12 "), "3500,0,3600");
    // Key 1 stands before any section header, so it belongs to no section and cannot be found
    // under "stop".
    EXPECT_EQ(Read("stop", "1", "d"), "d");
    EXPECT_EQ(Read("Source", "12"), "first batch");
    // A header without its closing bracket still opens a section; otherwise key 5 would count as
    // part of [STOP].
    EXPECT_EQ(Read("Insert", "5"), "unclosed header");
    EXPECT_EQ(Read("Tail", "LAST"), "no line break");
    // An empty key finds nothing, even though the file has a line that starts with '='.
    EXPECT_EQ(Read("stop", "", "d"), "d");

    // A write keeps the rest of the file and its line breaks.
    ASSERT_EQ(ZqxIniWriteString(file.c_str(), "Stop", "14", "1,2,3"), 1);
    // The last line has no line break, so the writer must add one before the new entry. Without it
    // the two would merge into "last=no line breakmore=x".
    ASSERT_EQ(ZqxIniWriteString(file.c_str(), "Tail", "more", "x"), 1);
    // Key 13 is in the second [STOP] section and must be replaced there. Adding it to the first
    // would leave two entries.
    ASSERT_EQ(ZqxIniWriteString(file.c_str(), "stop", "13", "replaced"), 1);
    const std::string after = Content();
    // The new key 14 goes to the end of the first matching section, right before [Source]. The
    // spaces around key 12 and the lines that are no entries stay as they were.
    EXPECT_NE(after.find("  12 =  3500,0,3600  \r\nno equals sign\r\n=no key\r\n14=1,2,3\r\n"
                         "[Source]"),
              std::string::npos)
        << after;
    EXPECT_NE(after.find("\r\n13=replaced\r\n"), std::string::npos) << after;
    EXPECT_NE(after.find("last=no line break\r\nmore=x\r\n"), std::string::npos) << after;
    EXPECT_EQ(Read("stop", "14"), "1,2,3");
    EXPECT_EQ(Read("stop", "13"), "replaced");
}

TEST_F(TerminalIdIniTest, RefusesWhatWouldBreakTheFile) {
    ASSERT_EQ(ZqxIniWriteString(file.c_str(), "Insert", "1", "v"), 1);
    const std::string before = Content();
    // Each row would damage the file or could not be read back. A line break starts a new line,
    // "a=b" would read back as key "a", a key beginning with '[' looks like a header even after
    // spaces, and ']' ends a section name early. Blank or null names and a null value are refused
    // too.
    const struct {
        const char* section;
        const char* key;
        const char* value;
    } cases[] = {
        {"Insert", "2", "line\nbreak"},
        {"Insert", "2", "carriage\rreturn"},
        {"Insert", "a=b", "v"},
        {"Insert", "[2", "v"},
        {"Insert", "  [2", "v"},
        {"Insert", "2\n", "v"},
        {"Insert", "", "v"},
        {"Insert", "   ", "v"},
        {"Insert", nullptr, "v"},
        {"Insert", "2", nullptr},
        {"In]sert", "2", "v"},
        {"In\nsert", "2", "v"},
        {"", "2", "v"},
        {nullptr, "2", "v"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ZqxIniWriteString(file.c_str(), c.section, c.key, c.value), 0)
            << (c.section ? c.section : "NULL") << " / " << (c.key ? c.key : "NULL");
    }
    // A refused write must leave the file byte for byte as it was.
    EXPECT_EQ(Content(), before);
    EXPECT_EQ(ZqxIniWriteString(nullptr, "Insert", "2", "v"), 0);
    // A value may hold '=', '[' and ']'; a key may hold ']'.
    ASSERT_EQ(ZqxIniWriteString(file.c_str(), "Insert", "k]", "=[x]"), 1);
    // The line is "k]==[x]" and splits at the first '=', which leaves "=[x]" as the value.
    EXPECT_EQ(Read("Insert", "k]"), "=[x]");
}

TEST_F(TerminalIdIniTest, NeedsAnExistingFolderAndKeepsTheFileMode) {
    const std::string missing = dir + "/no-such-folder/orders.ini";
    // The writer creates a missing file but not a missing folder, and reports the failure with 0.
    EXPECT_EQ(ZqxIniWriteString(missing.c_str(), "Insert", "1", "v"), 0);
    EXPECT_FALSE(std::filesystem::exists(dir + "/no-such-folder"));

    Put("[Insert]\n");
#if !defined(_WIN32)  // Windows files have no mode bits to keep
    // The file exists with chosen permissions before the write. A writer that put a new file in
    // its place without copying the mode would usually lose them.
    std::filesystem::permissions(file, std::filesystem::perms(0640));
#endif
    ASSERT_EQ(ZqxIniWriteString(file.c_str(), "Insert", "1", "v"), 1);
#if !defined(_WIN32)
    EXPECT_EQ(std::filesystem::status(file).permissions() & std::filesystem::perms::all,
              std::filesystem::perms(0640));
#endif
    // The section was there but had no entries, so the new one goes directly below its header.
    EXPECT_EQ(Content(), "[Insert]\n1=v\n");
}

TEST_F(TerminalIdIniTest, InMemoryLookup) {
    const char raw[] = "[A]\nk=v1\n[B]\nk=v2\0tail\n";
    // The text holds a NUL in the middle, so its length comes from the array size less the closing
    // NUL. Building the string from the pointer alone would drop everything from that NUL on.
    const std::string text(raw, sizeof(raw) - 1);
    char out[16];
    EXPECT_EQ(ZqxIniFindString(text.data(), text.size(), "b", "K", "", out, sizeof(out)), 2u);
    EXPECT_STREQ(out, "v2");  // a NUL ends the value
    // The first 9 bytes are "[A]", a line break, "k=v1" and another line break. The search must
    // respect this length, as [B] follows directly in memory.
    EXPECT_EQ(ZqxIniFindString(text.data(), 9, "B", "k", "none", out, sizeof(out)), 4u);
    EXPECT_STREQ(out, "none");  // the text ends before section B
    // Null text with length 0 counts as an empty file and gives the default.
    EXPECT_EQ(ZqxIniFindString(nullptr, 0, "A", "k", "none", out, sizeof(out)), 4u);
    EXPECT_STREQ(out, "none");
}

TEST_F(TerminalIdIniTest, ReadIniByNumber) {
    // The number becomes the key as decimal text: 17 looks up "17", -3 keeps its minus sign, and 0
    // is an ordinary key.
    Put("[stop]\n17=3500,5,3700\n-3=negative\n0=zero\n");
    char out[256];
    ReadIniByNumber("stop", 17, "", out, sizeof(out), file.c_str());
    EXPECT_STREQ(out, "3500,5,3700");
    ReadIniByNumber("stop", -3, "", out, sizeof(out), file.c_str());
    EXPECT_STREQ(out, "negative");
    ReadIniByNumber("stop", 0, "", out, sizeof(out), file.c_str());
    EXPECT_STREQ(out, "zero");
    ReadIniByNumber("stop", 18, "absent", out, sizeof(out), file.c_str());
    EXPECT_STREQ(out, "absent");
    // Size 5 cuts the value to "3500", four characters and the terminator.
    ReadIniByNumber("stop", 17, "", out, 5, file.c_str());
    EXPECT_STREQ(out, "3500");
    // A file that does not exist acts like a missing key, so the default is returned.
    ReadIniByNumber("Source", 17, "", out, sizeof(out), (dir + "/missing.ini").c_str());
    EXPECT_STREQ(out, "");
    std::strcpy(out, "kept");
    // With size 0 neither the value nor a terminator is written, and the old text remains.
    ReadIniByNumber("stop", 17, "", out, 0, file.c_str());
    EXPECT_STREQ(out, "kept");
}

}  // namespace
