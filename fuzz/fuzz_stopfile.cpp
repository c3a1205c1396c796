// Reads arbitrary bytes as a stop file, then writes the records back. A file without the magic
// holds nothing; otherwise every whole record is read byte for byte, and the rewritten file is
// the magic followed by exactly the live records, unchanged, in their order.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "orders/stop_file.h"

namespace {

void Check(bool ok) {
    if (!ok) abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string content(reinterpret_cast<const char*>(data), size);
    size_t count = 0;
    const bool holds = zqx::StopFileRecords(content, &count);
    const bool magic =
        size >= zqx::kStopMagicSize && std::memcmp(data, zqx::kStopMagic, zqx::kStopMagicSize) == 0;
    Check(holds == magic);
    if (!holds) {
        Check(count == 0);
        return 0;
    }
    Check(count == (size - zqx::kStopMagicSize) / kZqxStopRecordSize);

    std::vector<CZqxStopEntry> entries(count);
    for (size_t i = 0; i < count; ++i) {
        zqx::ReadStopRecord(content, i, &entries[i]);
        Check(std::memcmp(&entries[i], data + zqx::kStopMagicSize + i * kZqxStopRecordSize,
                          kZqxStopRecordSize) == 0);
        entries[i].Next = i + 1 < count ? &entries[i + 1] : nullptr;
    }
    const std::string rewritten = zqx::BuildStopFile(count ? &entries[0] : nullptr);

    std::string expected(zqx::kStopMagic, zqx::kStopMagicSize);
    for (const CZqxStopEntry& e : entries)
        if (zqx::IsLiveStopEntry(e))
            expected.append(reinterpret_cast<const char*>(&e), kZqxStopRecordSize);
    Check(rewritten == expected);

    size_t again = 0;
    Check(zqx::StopFileRecords(rewritten, &again));
    Check(again == (rewritten.size() - zqx::kStopMagicSize) / kZqxStopRecordSize);
    Check((rewritten.size() - zqx::kStopMagicSize) % kZqxStopRecordSize == 0);
    for (size_t i = 0; i < again; ++i) {
        CZqxStopEntry e;
        zqx::ReadStopRecord(rewritten, i, &e);
        Check(zqx::IsLiveStopEntry(e));
    }
    return 0;
}
