// Disks on Windows: the identify block through the SMART interface of the physical drive.
#include <windows.h>
#include <winioctl.h>

#include <cstdio>
#include <cstring>

#include "platform/zqx_disk.h"

namespace {

// The SMART requests and records as the drive interface fixes them (ntdddisk.h).
const DWORD kSmartGetVersion = 0x00074080;
const DWORD kSmartReceiveDriveData = 0x0007C088;
// ATA command codes: this one is for packet devices such as optical drives, the next for ordinary
// disks.
const unsigned char kIdentifyPacketDevice = 0xA1;
const unsigned char kIdentifyDevice = 0xEC;

#pragma pack(push, 1)
// These records go to the driver byte for byte, so field order, widths and the packing of 1 are
// fixed.
struct SmartVersion {
    unsigned char bVersion;
    unsigned char bRevision;
    unsigned char bReserved;
    unsigned char bIDEDeviceMap;
    DWORD fCapabilities;
    DWORD dwReserved[4];
};
struct SmartRegisters {
    unsigned char bFeaturesReg;
    unsigned char bSectorCountReg;
    unsigned char bSectorNumberReg;
    unsigned char bCylLowReg;
    unsigned char bCylHighReg;
    unsigned char bDriveHeadReg;
    unsigned char bCommandReg;
    unsigned char bReserved;
};
struct SmartCommandIn {
    DWORD cBufferSize;
    SmartRegisters irDriveRegs;
    unsigned char bDriveNumber;
    unsigned char bReserved[3];
    DWORD dwReserved[4];
    // Stands for the start of a variable-length buffer; the identify request sends no data in it.
    unsigned char bBuffer[1];
};
struct SmartCommandOut {
    DWORD cBufferSize;
    unsigned char bDriverError;
    unsigned char bIDEError;
    unsigned char bReserved[2];
    DWORD dwReserved[2];
    unsigned char bBuffer[ZQX_IDENTIFY_BLOCK_BYTES];
};
#pragma pack(pop)
// The sizes are checked when compiling, since the driver goes by offsets: 4 single bytes, a 4-byte
// DWORD and 4 more DWORDs make 24 here, and 4 + 8 + 1 + 3 + 16 + 1 make 33 below.
static_assert(sizeof(SmartVersion) == 24, "GETVERSIONINPARAMS is 24 bytes");
static_assert(sizeof(SmartCommandIn) == 33, "SENDCMDINPARAMS is 32 bytes and its buffer");
static_assert(sizeof(SmartCommandOut) == 16 + ZQX_IDENTIFY_BLOCK_BYTES, "SENDCMDOUTPARAMS");

}  // namespace

// Returns 0 with block filled, -2 when the drive cannot be opened or does not answer the version
// request, and -3 when the identify request itself fails. On failure block is left untouched.
int ZqxReadDiskIdentify(int drive, unsigned char block[ZQX_IDENTIFY_BLOCK_BYTES]) {
    if (drive < 0) return -2;
    char path[32];
    std::snprintf(path, sizeof(path), "\\\\.\\PHYSICALDRIVE%d", drive);
    HANDLE device =
        CreateFileA(path, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                    OPEN_EXISTING, 0, nullptr);
    if (device == INVALID_HANDLE_VALUE) return -2;
    SmartVersion version;
    std::memset(&version, 0, sizeof(version));
    DWORD got = 0;
    // The version request comes first because its device map takes part in choosing the identify
    // command below.
    if (!DeviceIoControl(device, kSmartGetVersion, nullptr, 0, &version, sizeof(version), &got,
                         nullptr)) {
        CloseHandle(device);
        return -2;
    }
    SmartCommandIn in;
    std::memset(&in, 0, sizeof(in));
    in.cBufferSize = ZQX_IDENTIFY_BLOCK_BYTES;
    in.irDriveRegs.bSectorCountReg = 1;
    in.irDriveRegs.bSectorNumberReg = 1;
    // Bit 4 of this register picks the second device of a pair: drive 2 is even and gets 0xA0,
    // drive 3 is odd and gets 0xB0.
    in.irDriveRegs.bDriveHeadReg = (drive & 1) ? 0xB0 : 0xA0;
    in.irDriveRegs.bCommandReg =
        (version.bIDEDeviceMap & 0x10) ? kIdentifyPacketDevice : kIdentifyDevice;
    in.bDriveNumber = static_cast<unsigned char>(drive);
    SmartCommandOut out;
    std::memset(&out, 0, sizeof(out));
    // The input length leaves out the one-byte buffer: 33 - 1 = 32 bytes, the bare header.
    const BOOL ok = DeviceIoControl(device, kSmartReceiveDriveData, &in, sizeof(in) - 1, &out,
                                    sizeof(out), &got, nullptr);
    CloseHandle(device);
    if (!ok) return -3;
    // The identify data follows the 16-byte header of the reply, and only that part goes to the
    // caller.
    std::memcpy(block, out.bBuffer, ZQX_IDENTIFY_BLOCK_BYTES);
    return 0;
}

// The arguments are ignored and the caller's buffer is not written.
int ZqxReadDiskSerial(int, char*, uint32_t) {
    // The identify block is the only source of the serial here.
    return -1;
}
