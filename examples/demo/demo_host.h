// The demo's side of the sample adapter: it records what the adapter tells it and lets the
// demo's steps wait for it, each wait with a time limit.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "sample_host.h"

struct DemoResult {
    SampleTopic topic;
    int id;
    int32_t code;
    std::string message;  // UTF-8
    std::string orderID;  // insert and cancel answers
    int32_t lots;         // maximum volume
};

class DemoHost : public SampleHost {
public:
    void OnResult(SampleTopic topic, const CZqxError& error, const void* data, int id,
                  int last) override;
    void OnConnection(bool up) override;
    void OnBookLoaded() override;
    void OnBookChanged(SampleBookPart part) override;
    void OnProblem(const CZqxError& error) override;

    // The final result of the task with this requestID, within ms.
    bool WaitResult(int id, uint32_t ms, DemoResult* out);
    bool WaitBookLoaded(int count, uint32_t ms);
    // How often the book finished loading: at the login and at every automatic re-login.
    int BooksLoaded();
    // Waits until check() holds, looking again after every book change. check runs without
    // the host's lock held, so it may read the trader's book.
    bool WaitUntil(const std::function<bool()>& check, uint32_t ms);
    std::vector<std::string> Problems();

private:
    std::mutex mutex;
    std::condition_variable changed;
    std::vector<DemoResult> results;
    std::vector<std::string> problems;
    int booksLoaded = 0;
    uint64_t changes = 0;
};
