// A sum over a list's records, one kept value per record, equal bit for bit to adding the values
// one by one in list order from 0. Floating-point addition does not regroup, so the partial sums
// are kept along the list and only those from the first changed value on are formed again; a
// value of 0 changes no partial sum (the running sum starts at +0 and so is never -0), so only
// the records with a value take part.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

namespace zqx {

// Equal bit for bit (-0 is not +0, a NaN equals itself): what a kept value is held to.
inline bool SameBits(double a, double b) {
    return std::memcmp(&a, &b, sizeof(a)) == 0;
}

class KeptSum {
public:
    // count records, every value 0. false when memory runs out (the sum is empty then).
    bool Reset(int32_t count);
    // One more record at the end, value 0.
    bool Append();
    // The value of record at; false when memory runs out (the sum must be Reset then).
    bool Set(int32_t at, double value);
    double Value(int32_t at) const { return values[static_cast<size_t>(at)]; }
    // The sum in list order.
    double Sum();
    size_t MemoryBytes() const;

private:
    std::vector<double> values;   // per record
    std::vector<int32_t> live;    // records with a value other than 0, ascending
    std::vector<double> partial;  // partial[k]: the sum up to and including live[k]
    size_t validUpTo = 0;         // partial[0 .. validUpTo) are current
};

}  // namespace zqx
