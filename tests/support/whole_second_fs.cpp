// The loop-mounted whole-second file system; see whole_second_fs.h.
#include "support/whole_second_fs.h"

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <thread>

#include "platform/zqx_testprocess.h"

namespace {

// Callers test the result only against 0, since what std::system returns for a failed command
// depends on the platform.
int Run(const std::string& command) {
    return std::system((command + " >/dev/null 2>&1").c_str());
}

}  // namespace

WholeSecondFs::WholeSecondFs() {
#if defined(_WIN32)
    reason = "no loop mounts on Windows";
#else
    if (!ZqxTestIsAdministrator()) {
        reason = "not running as root";
        return;
    }
    if (Run("command -v mkfs.ext3") != 0 || Run("command -v mount") != 0) {
        reason = "mkfs.ext3 or mount is not installed (e2fsprogs, mount)";
        return;
    }
    // Set before the steps that can fail, so the destructor removes the folder even after an early
    // return.
    root = ZqxTestMakeTempDir("zqx-ext3");
    if (root.empty()) {
        reason = "no temporary folder";
        return;
    }
    const std::string image = root + "/fs.img", mount = root + "/mnt";
    // An error here needs no check: without the mount point the mount below fails and gives the
    // reason.
    std::error_code ignored;
    std::filesystem::create_directory(mount, ignored);
    // Inodes of 128 bytes have no room for ext3's sub-second time fields. -F makes mkfs accept a
    // plain file without asking.
    if (Run("truncate -s 16M '" + image + "'") != 0 ||
        Run("mkfs.ext3 -q -F -I 128 '" + image + "'") != 0) {
        reason = "mkfs.ext3 -I 128 failed";
        return;
    }
    if (Run("mount -o loop '" + image + "' '" + mount + "'") != 0) {
        reason = "the image could not be loop-mounted (no loop device here?)";
        return;
    }
    // Set only once the mount has succeeded, so a non-empty folder also tells the destructor that
    // there is something to unmount.
    folder = mount;
#endif
}

WholeSecondFs::~WholeSecondFs() {
    // Unmounting comes first, otherwise remove_all would walk into the mounted file system and
    // could not delete the busy mount point.
    if (!folder.empty()) Run("umount '" + folder + "'");
    if (!root.empty()) {
        std::error_code ignored;
        std::filesystem::remove_all(root, ignored);
    }
}

void StartOfSecond() {
    using namespace std::chrono;
    const auto now = system_clock::now().time_since_epoch();
    // The part of the current second already gone: at 12.300 s it is 0.300 s, so the sleep is
    // 0.702 s and ends just past 13 s.
    const auto into = now - duration_cast<seconds>(now);
    std::this_thread::sleep_for(seconds(1) - into + milliseconds(2));
}
