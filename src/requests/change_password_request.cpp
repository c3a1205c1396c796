// Request 6023: password change. The trading password (kind 0) is checked against the one the
// trader logged in with before anything goes out, and a new one the login could not send whole
// is refused; other kinds are the server's to check. The trader's stored password is not
// changed here.
#include <openssl/crypto.h>

#include <cstdio>
#include <cstring>

#include "CRavuZaduve.h"
#include "foundation/request_text.h"
#include "foundation/zqx_texts.h"

namespace {

// Clears a buffer that held a password when the scope ends, on every way out, with a store the
// compiler keeps.
class WipedOnExit {
public:
    WipedOnExit(void* data, size_t size) : data_(data), size_(size) {}
    ~WipedOnExit() { OPENSSL_cleanse(data_, size_); }
    WipedOnExit(const WipedOnExit&) = delete;
    WipedOnExit& operator=(const WipedOnExit&) = delete;

private:
    void* data_;
    size_t size_;
};

}  // namespace

TRT CRavuZaduve::TaskChangePassword(ZQX_SOCKET sock, TaskInfo* task) {
    if (task == nullptr || RefuseForRequestHead(task)) return TRT_DONE;
    zqx::BoundedText<64> current(task->params[0]);
    zqx::BoundedText<64> replacement(task->params[1]);
    char request[1024];
    const WipedOnExit wipeCurrent(current.text, sizeof(current.text));
    const WipedOnExit wipeReplacement(replacement.text, sizeof(replacement.text));
    const WipedOnExit wipeRequest(request, sizeof(request));

    const size_t storedLength = strnlen(password, sizeof(password));
    if (task->values[0] == 0 && (std::strlen(current.text) != storedLength ||
                                 std::memcmp(current.text, password, storedLength) != 0)) {
        CZqxError error = zqx::MakeError(3, kZqxTextWrongCurrentPassword);
        OnChangePasswordResult(&error, task->requestID);
        return TRT_DONE;
    }
    const char* bad = zqx::FindUnsafeField({
        {task->params[0], sizeof(task->params[0]), kZqxTextBadCurrentPassword},
        {task->params[1], sizeof(task->params[1]), kZqxTextBadNewPassword},
    });
    // The new trading password is the one every later login sends: one the login would refuse
    // would leave an account that can no longer log in through this trader.
    if (!bad && task->values[0] == 0 && std::strlen(replacement.text) >= sizeof(password))
        bad = kZqxTextNewPasswordTooLong;
    if (bad) {
        CZqxError error = zqx::RequestRefusal(bad);
        OnChangePasswordResult(&error, task->requestID);
        return TRT_DONE;
    }

    char summary[128];
    std::snprintf(summary, sizeof(summary), "R|%s|%u|", accountInfo.AccountID,
                  static_cast<unsigned>(task->values[0]));
    Log(3156, summary);

    task->requestNo = GetRequestNo();
    const int length = std::snprintf(request, sizeof(request), "R|%s|%d|6023|||%s|%s|%s|%s|%d|",
                                     macAddr, task->requestNo, accountInfo.AccountID, current.text,
                                     current.text, replacement.text, task->values[0]);
    return SendRequest(sock, request, zqx::FittedLength(length, sizeof(request)));
}
