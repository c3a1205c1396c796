// Disks on Linux: the physical disks are the entries of /sys/block backed by a device, in name
// order. The identify block comes from HDIO_GET_IDENTITY (ATA disks); disks that do not speak
// ATA (virtio, NVMe, most SCSI) still name their serial in sysfs.
#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <linux/hdreg.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "platform/zqx_disk.h"

namespace {

const char kSysBlock[] = "/sys/block";

bool IsPhysicalDisk(const char* name) {
    static const char* const kNotDisks[] = {"loop", "ram", "zram", "sr", "fd", "md", "dm-", "nbd"};
    if (name[0] == '.') return false;
    for (const char* prefix : kNotDisks)
        if (std::strncmp(name, prefix, std::strlen(prefix)) == 0) return false;
    std::string device = std::string(kSysBlock) + "/" + name + "/device";
    struct stat st;
    return stat(device.c_str(), &st) == 0;
}

// The block-device name of the drive ("sda", "vda"), empty when there is no such drive.
std::string DiskName(int drive) {
    if (drive < 0) return std::string();
    DIR* dir = opendir(kSysBlock);
    if (!dir) return std::string();
    std::vector<std::string> names;
    while (dirent* e = readdir(dir)) {
        if (IsPhysicalDisk(e->d_name)) names.emplace_back(e->d_name);
    }
    closedir(dir);
    std::sort(names.begin(), names.end());
    if (static_cast<size_t>(drive) >= names.size()) return std::string();
    return names[static_cast<size_t>(drive)];
}

// The first line of a small sysfs file, without its line break; empty when unreadable.
std::string ReadLine(const std::string& path) {
    FILE* f = std::fopen(path.c_str(), "re");
    if (!f) return std::string();
    char line[256];
    std::string text;
    if (std::fgets(line, sizeof(line), f)) text = line;
    std::fclose(f);
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r'))
        text.pop_back();
    return text;
}

}  // namespace

int ZqxReadDiskIdentify(int drive, unsigned char block[ZQX_IDENTIFY_BLOCK_BYTES]) {
    std::string name = DiskName(drive);
    if (name.empty()) return -2;
    std::string path = "/dev/" + name;
    int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return -2;
    unsigned char identify[ZQX_IDENTIFY_BLOCK_BYTES];
    int r;
    do {
        r = ioctl(fd, HDIO_GET_IDENTITY, identify);
    } while (r != 0 && errno == EINTR);
    int error = errno;
    close(fd);
    if (r != 0) {
        // No ATA identify interface at all, as opposed to a drive that refused the request.
        if (error == ENOTTY || error == EINVAL || error == ENOSYS || error == EOPNOTSUPP) return -2;
        return -3;
    }
    // The kernel hands the block over with its text fields (the serial number in words 10 to
    // 19 among them) already in reading order; put the serial back into the drive's own word
    // order, which is what an identify block holds and what the parser reads.
    for (size_t at = 20; at < 40; at += 2)
        std::swap(identify[at], identify[at + 1]);
    std::memcpy(block, identify, sizeof(identify));
    return 0;
}

int ZqxReadDiskSerial(int drive, char* out, uint32_t size) {
    if (!out || size == 0) return -1;
    std::string name = DiskName(drive);
    if (name.empty()) return -1;
    std::string base = std::string(kSysBlock) + "/" + name;
    std::string serial = ReadLine(base + "/serial");
    if (serial.empty()) serial = ReadLine(base + "/device/serial");
    if (serial.empty()) return -1;
    size_t n = std::min<size_t>(serial.size(), size - 1);
    std::memcpy(out, serial.data(), n);
    out[n] = '\0';
    return 0;
}
