// A logged-in session of the sample adapter against the simulator's default market, in an
// account folder of its own under the test's temporary folder; the clock offset the test moved
// is undone at the end.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

#include "differential_harness.h"
#include "platform/zqx_testhooks.h"
#include "sample_folder.h"

class SessionTest : public ::testing::Test {
protected:
    explicit SessionTest(const char* folderName)
        : folder(std::filesystem::path(::testing::TempDir()) / folderName) {}

    void SetUp() override {
        std::error_code ec;
        std::filesystem::remove_all(folder, ec);
        SampleMakeAccountFolder(folder, DiffSession::kAccount, ec);
        ASSERT_FALSE(ec) << folder;
        // The clock is taken over before any thread waits on it, so its moves end their waits.
        ZqxTestSetTickCount(ZqxGetTickCount());
        zqxsim::SimMarketConfig config = zqxsim::SimDefaultMarketConfig();
        config.accounts.push_back(
            zqxsim::SimDefaultAccount(DiffSession::kAccount, DiffSession::kPassword));
        session.reset(new DiffSession(config));
        ASSERT_TRUE(session->Start(folder.string()));
    }
    void TearDown() override {
        session.reset();
        ZqxTestResetTicks();
        std::error_code ec;
        std::filesystem::remove_all(folder, ec);
    }

    std::filesystem::path folder;
    std::unique_ptr<DiffSession> session;
};
