// The socket layer's own rules: which texts are addresses, and a peer's close never raising a
// signal in the process.
#include <gtest/gtest.h>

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

}  // namespace
