// The kept orders.ini; see orders_ini_view.h.
#include "book/orders_ini_view.h"

#include <cstring>
#include <new>

#include "platform/zqx_ini.h"

namespace zqx {

namespace {

bool IsBlank(char c) {
    return c == ' ' || c == '\t';
}

char Lower(char c) {
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

// Names compare as the profile reader compares them: blanks around them dropped, ASCII letters
// in either case.
void AppendName(std::string* out, const char* name, size_t length) {
    while (length > 0 && IsBlank(*name)) {
        ++name;
        --length;
    }
    while (length > 0 && IsBlank(name[length - 1]))
        --length;
    for (size_t i = 0; i < length; ++i)
        out->push_back(Lower(name[i]));
}

// The newline keeps section and key apart, so "ab" with "c" and "a" with "bc" stay different
// entries. Section "Insert" with key " A17 " becomes "insert", a newline and "a17".
std::string EntryKey(const char* section, size_t sectionLength, const char* key, size_t keyLength) {
    std::string out;
    AppendName(&out, section, sectionLength);
    out.push_back('\n');
    AppendName(&out, key, keyLength);
    return out;
}

// size must be at least 1, since size - 1 would wrap at 0; Read turns that case away. The text
// ends at its first NUL or at the room given: 14 characters into 12 bytes keep 11.
void Store(char* out, uint32_t size, const char* text, size_t n) {
    const void* nul = std::memchr(text, '\0', n);
    if (nul) n = static_cast<size_t>(static_cast<const char*>(nul) - text);
    if (n > size - 1) n = size - 1;
    std::memcpy(out, text, n);
    out[n] = '\0';
}

}  // namespace

OrdersIniView::OrdersIniView() {
    std::memset(&identity, 0, sizeof(identity));
    // -1 marks that no usable copy is kept, so the first call of Current loads the file.
    identity.exists = -1;
}

void OrdersIniView::AddEntry(void* view, const char* section, size_t sectionLength, const char* key,
                             size_t keyLength, const char* value, size_t valueLength,
                             const char* line, size_t lineLength) {
    // The parser hands back the pointer that Parse gave it. Each entry owns a copy of its line and
    // an offset into it, so later changes to text cannot leave it dangling: for "A17=09:30:00" the
    // value is at 4 with length 8.
    OrdersIniView* self = static_cast<OrdersIniView*>(view);
    // The first line of a key counts, as in the reader.
    self->entries.emplace(EntryKey(section, sectionLength, key, keyLength),
                          Entry{std::string(line, lineLength), static_cast<uint32_t>(value - line),
                                static_cast<uint32_t>(valueLength)});
}

void OrdersIniView::Parse() {
    entries.clear();
    ZqxIniForEachKey(text.data(), text.size(), AddEntry, this);
}

bool OrdersIniView::Current(const std::string& file) {
    try {
        if (file != path) {
            path = file;
            identity.exists = -1;
            ZqxIniSweepTemporaries(path.c_str());
        }
        // The clock before the file is looked at: what is read is at least as new as this.
        const long long clock = ZqxFileTimeNow();
        ZqxFileIdentity now;
        if (ZqxGetFileIdentity(path.c_str(), &now) != 1) return false;
        const bool same = identity.exists != -1 && ZqxSameFileIdentity(now, identity);
        if (same && proven) return true;
        // Within the file times' grain an edit can keep them as they are: the text is read
        // again and compared. It counts only when the file did not change while it was read.
        identity.exists = -1;
        std::string fresh;
        if (ZqxReadWholeFile(path.c_str(), &fresh) < 0) return false;
        ZqxFileIdentity after;
        if (ZqxGetFileIdentity(path.c_str(), &after) != 1 || !ZqxSameFileIdentity(now, after))
            return false;
        if (!same || fresh != text) {
            text.swap(fresh);
            Parse();
        }
        identity = now;
        proven = ZqxIdentityIsProof(now, clock);
        return true;
    } catch (const std::bad_alloc&) {
        entries.clear();
        identity.exists = -1;
        return false;
    }
}

void OrdersIniView::Read(const std::string& file, const char* section, const char* key, char* out,
                         uint32_t size) {
    if (out == nullptr || size == 0) return;
    if (section == nullptr || key == nullptr) {
        out[0] = '\0';
        return;
    }
    if (!Current(file)) {
        ZqxIniReadString(file.c_str(), section, key, "", out, size);
        return;
    }
    std::string name;
    try {
        // Building the name may fail for lack of memory although the copy is current; the value
        // then comes straight from the file.
        name = EntryKey(section, std::strlen(section), key, std::strlen(key));
    } catch (const std::bad_alloc&) {
        ZqxIniReadString(file.c_str(), section, key, "", out, size);
        return;
    }
    const auto it = entries.find(name);
    if (it == entries.end()) {
        out[0] = '\0';
        return;
    }
    const Entry& e = it->second;
    Store(out, size, e.line.data() + e.valueAt, e.valueLength);
}

int OrdersIniView::Write(const std::string& file, const char* section, const char* key,
                         const char* value) {
    if (section == nullptr || key == nullptr || value == nullptr) return 0;
    try {
        const std::string name = EntryKey(section, std::strlen(section), key, std::strlen(key));
        const std::string line = std::string(key) + "=" + value;
        if (Current(file)) {
            // The very line is there: nothing to write, as the profile writer decides too.
            const auto it = entries.find(name);
            if (it != entries.end() && it->second.line == line) return 1;
        }
        bool reloaded = false;
        const long long clock = ZqxFileTimeNow();
        const int result =
            ZqxIniWriteKept(path.c_str(), &text, &identity, &reloaded, section, key, value);
        // The file as written (or found) now: proof only once its times are a grain old.
        proven = ZqxIdentityIsProof(identity, clock);
        if (identity.exists == -1) {
            entries.clear();
        } else if (reloaded) {
            Parse();
        } else if (result == 1) {
            // Only this key's first line changed (or came): the same line as the file has now.
            const std::string one = "[s]\n" + line;
            Entry entry{line, 0, 0};
            struct Found {
                Entry* entry;
                const char* line;
            } found{&entry, one.data() + 4};
            ZqxIniForEachKey(
                one.data(), one.size(),
                [](void* context, const char*, size_t, const char*, size_t, const char* v,
                   size_t vn, const char*, size_t) {
                    Found* f = static_cast<Found*>(context);
                    f->entry->valueAt = static_cast<uint32_t>(v - f->line);
                    f->entry->valueLength = static_cast<uint32_t>(vn);
                },
                &found);
            entries[name] = entry;
        }
        return result;
    } catch (const std::bad_alloc&) {
        entries.clear();
        identity.exists = -1;
        return ZqxIniWriteString(file.c_str(), section, key, value);
    }
}

// An estimate: one pointer per bucket and two more per node. String capacity is added only above
// 15, as shorter texts are taken to fit inside the string object, which sizeof already counts.
size_t OrdersIniView::MemoryBytes() const {
    size_t bytes = text.capacity() + entries.bucket_count() * sizeof(void*);
    for (const auto& e : entries)
        bytes += sizeof(e) + 2 * sizeof(void*) +
                 (e.first.capacity() > 15 ? e.first.capacity() : 0) +
                 (e.second.line.capacity() > 15 ? e.second.line.capacity() : 0);
    return bytes;
}

}  // namespace zqx
