// A host and an adapter of one's own, as the guides write them: the adapter derives from
// CZqxAdapterBase and overrides the two callbacks it uses and the one answer it reads; the host
// fills its tasks with the builders of ZqxTaskBuilders.h. It logs in, reads the balance from
// the account answer ("A|6012|<requestNo>|<status>|<pre-balance>|<balance>|..."), and stops.
//
//   zqx-quickstart HOST:PORT KEY.der ACCOUNT PASSWORD [WORKDIR]
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "RavuZaduve.h"

class QuickAdapter : public CZqxAdapterBase {
public:
    using CZqxAdapterBase::CZqxAdapterBase;

    // The outcome of the task with this requestID, once it is known: its code, or -1 on time-out.
    int Wait(int id) {
        std::unique_lock<std::mutex> lock(mutex);
        return changed.wait_for(lock, std::chrono::seconds(15), [&] { return done == id; }) ? code
                                                                                            : -1;
    }
    double balance = 0;

protected:
    void OnLoginResult(CZqxError* error, CZqxLoginInfo*, int id) override { Done(id, error); }
    // The account answer: field 4 "Y" (then field 6 is the balance) or "N" (then field 5 is
    // the server's error number).
    void QueryAccountResult(TaskInfo* task, const char* line) override {
        CZqxError error = {};
        char field[32];
        if (std::strcmp(GetField(line, field, sizeof(field), 4, '|'), "Y") == 0)
            balance = std::atof(GetField(line, field, sizeof(field), 6, '|'));
        else
            error.ErrorCode = GetFieldInt(line, 5, '|') != 0 ? GetFieldInt(line, 5, '|') : 1;
        Done(task->requestID, &error);
    }

private:
    void Done(int id, const CZqxError* error) {
        std::lock_guard<std::mutex> lock(mutex);
        done = id;
        code = error->ErrorCode;
        changed.notify_all();
    }
    std::mutex mutex;
    std::condition_variable changed;
    int done = 0, code = 0;
};

int main(int argc, char** argv) {
    if (argc < 5 || argc > 6)
        return std::fprintf(stderr, "usage: zqx-quickstart HOST:PORT KEY.der ACCOUNT PW [DIR]\n"),
               2;
    const std::filesystem::path work = argc == 6 ? argv[5] : ".";
    std::ifstream in(argv[2], std::ios::binary);
    const std::vector<unsigned char> key((std::istreambuf_iterator<char>(in)),
                                         std::istreambuf_iterator<char>());
    // The account's folders are the host's to make: <work>/<platform name>_<account>/stop.
    std::error_code ec;
    std::filesystem::create_directories(work / (std::string("hsf_") + argv[3]) / "stop", ec);

    EBufferPool* pool = ZqxCreatePool();
    int rc = 1;
    {
        CZqxLogger logger;
        logger.Open((work / "host.log").string().c_str(), ZQLOG_APPEND);
        CZqxOptions options = {};
        QuickAdapter trader(ZQX_PLATFORM_HSF, argv[3], ZQX_CAP_LOCAL_CALC, pool, &logger);
        trader.SetOptions(&options);
        trader.SetWorkingPath(work.string().c_str());
        trader.AddTradeServer((std::string("tcp://") + argv[1]).c_str());
        if (trader.SetLoginServerKey(key.data(), static_cast<int>(key.size()))) {
            std::thread taskThread(&CRavuZaduve::TaskThread, &trader);
            TaskInfo login = ZqxLoginTask(trader, 1, argv[4]);
            trader.AddTask(&login);
            if (trader.Wait(1) == 0) {
                TaskInfo account = ZqxQueryAccountTask(trader, 2);
                trader.AddTask(&account);
                if (trader.Wait(2) == 0) {
                    std::printf("logged in; balance %.2f\n", trader.balance);
                    rc = 0;
                }
            }
            trader.RequestStop();
            taskThread.join();
        }
        trader.Close();
    }
    ZqxDestroyPool(pool);
    std::printf("%s\n", rc == 0 ? "host finished" : "host FAILED");
    return rc;
}
