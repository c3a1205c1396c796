// Drives a TListBuffer through arbitrary sequences of its operations next to a plain string doing
// the same: removals at the front and anywhere, additions, insertions, copies from itself and
// from another list, clearing, freeing and growing the block. After every step the list must hold
// what the string holds, with zero bytes from its content's end to GetBufferSize (the sanitizers
// check that every byte written or read lies in the block).
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "TListBuffer.h"

namespace {

void Check(bool ok) {
    if (!ok) std::abort();
}

class Reader {
public:
    Reader(const uint8_t* data, size_t size) : p(data), end(data + size) {}
    bool More() const { return p < end; }
    // Takes one byte modulo below, so a result lies in 0 to below - 1 and never exceeds 255.
    // Callers must pass at least 1, since 0 would divide by zero. Once the input is used up it
    // gives 0, so a step cut short still finishes with valid values.
    int32_t Next(int32_t below) { return More() ? static_cast<int32_t>(*p++ % below) : 0; }

private:
    const uint8_t* p;
    const uint8_t* end;
};

// Fills each item with a single value from 1 to 250, so content can't be mistaken for the zero
// tail. The caller's counter runs on across calls, which makes neighbouring new items differ:
// counter 249 gives 250, counter 250 gives 1 again.
std::string Items(int32_t itemSize, int32_t count, int32_t& next) {
    std::string items;
    for (int32_t k = 0; k < count; ++k, ++next)
        items.append(static_cast<size_t>(itemSize), static_cast<char>(1 + next % 250));
    return items;
}

void Verify(TListBuffer& list, const std::string& model, int32_t itemSize) {
    Check(list.GetNum() == static_cast<int32_t>(model.size() / itemSize));
    // Without a block there is nothing to compare, so the list must be empty with size 0;
    // returning here also keeps the null pointer out of memcmp.
    if (list.GetPtr() == nullptr) {
        Check(model.empty() && list.GetBufferSize() == 0);
        return;
    }
    Check(std::memcmp(list.GetPtr(), model.data(), model.size()) == 0);
    for (int32_t i = static_cast<int32_t>(model.size()); i < list.GetBufferSize(); ++i)
        Check(list.GetPtr()[i] == 0);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Reader in(data, size);
    const int32_t sizes[] = {1, 2, 3, 4, 8, 64, 1672};
    const int32_t itemSize = sizes[in.Next(7)];
    const int32_t step = 1 + in.Next(20);
    TListBuffer list(in.Next(8), itemSize, step);
    std::string model;
    TListBuffer other(0, itemSize, 3);
    std::string otherModel;
    int32_t next = 0;
    // The step limit bounds the time one long input can take.
    for (int steps = 0; in.More() && steps < 400; ++steps) {
        const int32_t num = static_cast<int32_t>(model.size() / itemSize);
        const int32_t count = 1 + in.Next(6);
        switch (in.Next(12)) {
            case 0:
            case 1: {
                const std::string items = Items(itemSize, count, next);
                list.AddItem(items.data(), count);
                model += items;
                break;
            }
            case 2:
            case 3: {
                // Delete gets the uncut count and must itself stop at the list's end: with 2 items
                // and count 5, the model loses 2.
                const int32_t n = count < num ? count : num;
                list.Delete(0, count);
                model.erase(0, static_cast<size_t>(n) * itemSize);
                break;
            }
            case 4: {
                // The + 1 lets an insertion land behind the last item, and keeps the modulus above
                // zero for an empty list.
                const int32_t pos = in.Next(num + 1);
                const std::string items = Items(itemSize, count, next);
                list.Insert(pos, const_cast<char*>(items.data()), count);
                model.insert(static_cast<size_t>(pos) * itemSize, items);
                break;
            }
            case 5: {
                // An empty list has no position to pick, and Next(0) would divide by zero.
                if (num == 0) break;
                const int32_t pos = in.Next(num);
                // With 5 items, pos 3 and count 6, only 2 items are left to remove.
                const int32_t n = count < num - pos ? count : num - pos;
                list.Delete(pos, count);
                model.erase(static_cast<size_t>(pos) * itemSize, static_cast<size_t>(n) * itemSize);
                break;
            }
            case 6: {
                if (num == 0) break;
                const int32_t pos = in.Next(num);
                const std::string item =
                    model.substr(static_cast<size_t>(pos) * itemSize, itemSize);
                // The source lies inside the list's own block, so the right bytes must arrive even
                // if the addition has to move that block.
                list.AddItem(list.GetPtr() + static_cast<size_t>(pos) * itemSize, 1);
                model += item;
                break;
            }
            case 7:
                list.AddList(&list);
                model += model;
                break;
            case 8: {
                // The other list, taken from at its front too, is copied in or takes this one.
                const std::string items = Items(itemSize, count, next);
                other.AddItem(items.data(), count);
                otherModel += items;
                // At least one item was just added, so there is always one to remove; this can
                // leave the other list empty before the copy.
                other.Delete(0, 1);
                otherModel.erase(0, static_cast<size_t>(itemSize));
                if (in.Next(2)) {
                    list.AddList(&other);
                    model += otherModel;
                } else {
                    other.SetList(&list);
                    otherModel = model;
                }
                break;
            }
            case 9:
                if (in.Next(2)) {
                    list.Clear();
                } else {
                    list.Free();
                }
                model.clear();
                break;
            case 10:
                // The growth of 0 to 199 bytes need not be a multiple of the item size. The model
                // stays as it is, so the content must survive.
                list.SetBufferSize(list.GetBufferSize() + in.Next(200));
                break;
            default:
                list.FreeUpperSize(in.Next(4) * 1000);
                // Whether the block was released is read from the list; if it is still there, the
                // content must be unchanged.
                if (list.GetPtr() == nullptr) model.clear();
                break;
        }
        Verify(list, model, itemSize);
        Verify(other, otherModel, itemSize);
        // Adding the list to itself doubles it, so repeated steps would soon exhaust memory
        // without this cap.
        if (model.size() > (1u << 20)) {
            list.Clear();
            model.clear();
        }
    }
    return 0;
}
