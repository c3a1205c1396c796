// Physical disks, as the terminal identification needs them: the drive's identify block and
// the serial number the system keeps for it. Drive 0 is the first physical disk.
#pragma once

#include <cstdint>

constexpr int ZQX_IDENTIFY_BLOCK_BYTES = 512;

// Reads the identify block of the drive (256 little-endian 16-bit words, as the drive sent it).
// 0 on success; -2 when the drive is missing, cannot be opened or has no identify interface;
// -3 when it refused the identify request.
int ZqxReadDiskIdentify(int drive, unsigned char block[ZQX_IDENTIFY_BLOCK_BYTES]);

// The drive's serial number as the system reports it, NUL-terminated and cut to size - 1
// characters. 0 on success, -1 when there is none (out is then left as it was).
int ZqxReadDiskSerial(int drive, char* out, uint32_t size);
