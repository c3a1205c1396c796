// The stop file of one position (contract, side and hedge flag): an 8-byte magic, then one
// 56-byte record per entry, the head of CZqxStopEntry as it lies in memory (little-endian).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "ZqxRecords.h"
#include "ZqxTypes.h"
#include "foundation/book_codes.h"

class CRavuZaduve;

namespace zqx {

constexpr size_t kStopMagicSize = 8;
// "zqstop2" and its terminating zero byte.
extern const char kStopMagic[kStopMagicSize];

// true when the content holds settings (the magic comes first), with the number of whole records
// in count; a trailing partial record is not counted. false (count 0) for content shorter than
// the magic or with another magic.
bool StopFileRecords(const std::string& content, size_t* count);
// Record i (below the count) copied into the first 56 bytes of entry; Next is left alone.
void ReadStopRecord(const std::string& content, size_t i, CZqxStopEntry* entry);

// Same contract, side and hedge flag: the records that share one stop file and one object.
bool SameStopKey(const CZqxPosition& a, const CZqxPosition& b);

// An entry worth keeping: some lots and a stop-loss or take-profit price.
bool IsLiveStopEntry(const CZqxStopEntry& entry);

// The content of a stop file for a list of entries: the magic, then every live entry in list
// order.
std::string BuildStopFile(const CZqxStopEntry* first);

// The account's stop folder: "<workingPath>/<platform name>_<account>/stop".
std::string StopFolder(const char* workingPath, ZQX_PLATFORM platform, const char* accountID);

// The file name of a position's stop file, "<exchange>_<instrument><direction><hedge>.sto", in
// name. false (name empty) when the name could leave the stop folder or is no plain file name:
// it would hold a path separator, "..", a control character or a NUL side or hedge character.
// The two codes come from the server, so they are never trusted to be plain.
bool StopFileName(const CZqxPosition& position, std::string* name);

// Orders a position's stop entries: those with a stop-loss price first, the one nearest the
// market first (long: the highest), then the take-profit entries nearest the market first. The
// trimming of covered lots relies on this order.
void OrderStopEntries(CZqxStopSettings* settings, char direction);

// Drops the position's share of its stop settings, returning them to the trader's pool with the
// last share; the position is left with none.
void ReleaseStopSettings(CRavuZaduve& trader, CZqxPositionEx* position);

}  // namespace zqx
