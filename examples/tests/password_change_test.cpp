// The trading password changed through the task queue, end to end against the simulator with
// the sample adapter and a real task thread: a wrong current password is refused before
// anything goes out, and once changed, the new password is what the automatic re-login after
// a lost connection gives and the server accepts.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "session_fixture.h"

namespace {

constexpr uint32_t kWaitMs = 10000;
// Well under the 10 s re-login wait: a re-login within it came from the moved clock.
constexpr uint32_t kReloginWaitMs = 5000;
constexpr const char* kNewPassword = "pw888";

class ThreadedPasswordChange : public SessionTest {
protected:
    ThreadedPasswordChange() : SessionTest("zqx-password-change") {}

    // Queues a change of the trading password; the result's code, -1 when none came.
    int32_t Change(const char* current, const char* next) {
        TaskInfo task = session->NewTask(ZQX_TASK_CHANGE_PASSWORD);
        task.values[0] = 0;
        CopyText(task.params[0], sizeof(task.params[0]), current);
        CopyText(task.params[1], sizeof(task.params[1]), next);
        session->Trader().AddTask(&task);
        DiffHost::Result r;
        return session->Host().WaitResult(task.requestID, kWaitMs, &r) ? r.code : -1;
    }
    size_t ChangeRequestsReceived() {
        const std::vector<std::string> lines = session->Server().ReceivedLines();
        return static_cast<size_t>(std::count_if(
            lines.begin(), lines.end(),
            [](const std::string& l) { return l.find("|6023|") != std::string::npos; }));
    }
};

TEST_F(ThreadedPasswordChange, WrongCurrentIsRefusedLocallyAndTheNewOneServesTheRelogin) {
    DiffHost& host = session->Host();
    zqxsim::CSimServer& server = session->Server();

    EXPECT_EQ(3, Change("not-the-password", kNewPassword));
    // One the login would refuse never goes out: the account keeps a password it can log in with.
    EXPECT_EQ(1, Change(DiffSession::kPassword, std::string(40, 'p').c_str()));
    EXPECT_STREQ(DiffSession::kPassword, session->Trader().GetPassword());
    EXPECT_EQ(0, Change(DiffSession::kPassword, kNewPassword));
    // Only the accepted change reached the server: the refused one never went out.
    EXPECT_EQ(1u, ChangeRequestsReceived());
    EXPECT_STREQ(kNewPassword, session->Trader().GetPassword());

    // The server ends the connection; the trader logs in again by itself 10 s later.
    ASSERT_EQ(1, host.ConnectionsUp());
    ASSERT_TRUE(server.DropConnection(server.LatestConnection()));
    ASSERT_TRUE(host.WaitUntil([&] { return host.ConnectionsLost() == 1; }, kWaitMs));
    EXPECT_EQ(1, host.ConnectionsUp());  // nothing before the wait is over
    ZqxTestAdvanceTicks(10000);
    ASSERT_TRUE(host.WaitUntil([&] { return host.ConnectionsUp() == 2 && host.BooksLoaded() == 2; },
                               kReloginWaitMs))
        << "the automatic login with the new password was not accepted";
    EXPECT_EQ(2, server.ConnectionCount());

    // The requests of the new connection carry the new password, and the simulator takes them.
    TaskInfo query = session->NewTask(ZQX_TASK_QUERY_ACCOUNT);
    session->Trader().AddTask(&query);
    DiffHost::Result r;
    ASSERT_TRUE(host.WaitResult(query.requestID, kWaitMs, &r));
    EXPECT_EQ(0, r.code);
    EXPECT_EQ(0, host.Problems());
}

}  // namespace
