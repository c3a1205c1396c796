// The socket layer's own rules: which texts are addresses, and a peer's close never raising a
// signal in the process.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>

#include "platform/zqx_socket.h"

namespace {

TEST(SocketAddressText, ReadsAsInetAddrDoes) {
    const uint32_t loopback = ZqxInetAddr("127.0.0.1");
    ASSERT_NE(loopback, ZQX_INADDR_NONE);
    const struct {
        const char* text;
        bool address;  // an address equal to 127.0.0.1 when true
    } cases[] = {
        {"127.0.0.1", true},  {"127.1", true}, {"0x7f000001", true},  {"0177.0.0.1", true},
        {"localhost", false}, {"", false},     {"127.0.0.1x", false}, {"1.2.3.4.5", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(ZqxInetAddr(c.text), c.address ? loopback : ZQX_INADDR_NONE);
    }
    EXPECT_EQ(ZqxInetAddr(nullptr), ZQX_INADDR_NONE);
    EXPECT_EQ(ZqxInetAddr("255.255.255.255"), ZQX_INADDR_NONE);  // as inet_addr reads it
}

#ifndef _WIN32
// The texts read back through the Winsock numbering: a reset is told as a reset, not as the
// errno that 10054 - 10000 happens to be.
TEST(SocketErrorText, NamesTheErrorsFailReports) {
    const struct {
        int code;
        int errnoValue;
    } cases[] = {
        {ZQX_WOULD_BLOCK, EAGAIN},
        {ZQX_CONNECTION_RESET, ECONNRESET},
        {10000 + ECONNREFUSED, ECONNREFUSED},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.code);
        char text[128];
        ZqxSocketErrorText(c.code, text, sizeof(text));
        EXPECT_STREQ(text, std::strerror(c.errnoValue));
    }
}
#endif

}  // namespace

// The task thread tells "the wait failed" from "nothing to read": a handle that is no longer
// an open socket fails the wait instead of reading as readable.
TEST(SocketWait, ClosedHandleFailsTheWait) {
    ZQX_SOCKET pair[2];
    ASSERT_EQ(ZqxSocketPair(pair), 0);
    EXPECT_EQ(ZqxWaitReadable(pair[0], 0), 0);
    ZqxCloseSocket(pair[1]);
    EXPECT_EQ(ZqxWaitReadable(pair[0], 0), 1);  // the peer's close is data (end of stream)
    ZqxCloseSocket(pair[0]);
    // (Not pair[0] itself: another thread may have been given that number again.)
    EXPECT_EQ(ZqxWaitReadable(1 << 20, 0), -1);
}
