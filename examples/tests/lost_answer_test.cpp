// An order insert whose answer the connection loses, end to end against the simulator with the
// sample adapter and a real task thread: the server takes the order and the connection ends
// before the answer goes out. The host hears code 14 (the outcome is not known), and the book
// that the automatic re-login loads again holds the order the server took: nothing is lost.
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <vector>

#include "sample_list.h"
#include "session_fixture.h"

namespace {

constexpr uint32_t kWaitMs = 10000;

// Takes whatever the simulator would send and sends nothing.
class Swallow : public zqxsim::SimOutlet {
public:
    bool Send(int, const std::vector<std::string>&) override { return true; }
};

class ThreadedLostAnswer : public SessionTest {
protected:
    ThreadedLostAnswer() : SessionTest("zqx-lost-answer") {}

    std::vector<CZqxOrder> Orders() {
        return SampleList<CZqxOrder>(
            [&](CZqxOrder* out, unsigned n) { return session->Trader().GetOrderList(out, n); });
    }
};

TEST_F(ThreadedLostAnswer, InsertWhoseAnswerIsLostIsToldUnknownAndTheReloginBringsTheOrderBack) {
    DiffHost& host = session->Host();
    zqxsim::CSimServer& server = session->Server();
    zqxsim::CSimMarket& market = session->Market();
    std::atomic<bool> armed{true};
    server.SetRequestHandler([&](const zqxsim::SimRequest& request, zqxsim::SimOutlet& out) {
        if (request.code == 6021 && armed.exchange(false)) {
            Swallow swallow;
            market.Handle(request, swallow);  // the order is the server's now
            server.DropConnection(request.connection);
            return;
        }
        market.Handle(request, out);
    });
    const size_t before = Orders().size();

    TaskInfo task = session->NewTask(ZQX_TASK_INSERT_ORDER);
    CopyText(task.params[0], sizeof(task.params[0]), "SHFE");
    CopyText(task.params[1], sizeof(task.params[1]), "rb2505");
    CopyText(task.params[2], sizeof(task.params[2]), "0");
    task.values[0] = '0';
    task.values[1] = '0';
    task.values[2] = '1';
    task.values[4] = 2;
    session->Trader().AddTask(&task);
    DiffHost::Result r;
    ASSERT_TRUE(host.WaitResult(task.requestID, kWaitMs, &r)) << "the insert was never told";
    EXPECT_EQ(14, r.code);
    EXPECT_TRUE(r.orderID.empty());
    EXPECT_EQ(before, Orders().size());  // the order's notices went with the connection

    ZqxTestAdvanceTicks(10000);
    ASSERT_TRUE(host.WaitUntil([&] { return host.ConnectionsUp() == 2 && host.BooksLoaded() == 2; },
                               kWaitMs));
    const std::vector<CZqxOrder> after = Orders();
    ASSERT_EQ(before + 1, after.size());
    bool found = false;
    for (const CZqxOrder& o : after)
        found = found || (std::string(o.InstrumentID) == "rb2505" && o.VolumeTotal == 2);
    EXPECT_TRUE(found) << "the order the server took is not in the book";
}

}  // namespace
