// A file system whose file times are whole seconds (ext3 with 128-byte inodes), loop-mounted for
// the length of a test, for the tests of what the book keeps of its files. Mounting needs root,
// mkfs.ext3 (e2fsprogs) and a loop device; where any is missing the folder stays empty and
// Reason() says why, so that the test can skip with it.
#pragma once

#include <string>

class WholeSecondFs {
public:
    WholeSecondFs();
    ~WholeSecondFs();
    WholeSecondFs(const WholeSecondFs&) = delete;
    WholeSecondFs& operator=(const WholeSecondFs&) = delete;

    // The mounted folder, or empty.
    const std::string& Folder() const { return folder; }
    const std::string& Reason() const { return reason; }

private:
    std::string root;
    std::string folder;
    std::string reason;
};

// Waits (well under a second) until a new second of the system clock has just begun, so that
// the next few steps fall within one second of the file times.
void StartOfSecond();
