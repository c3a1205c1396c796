// Profile files read whole into memory and rewritten whole. orders.ini stays small (one line per
// order), so a rewrite per write is cheap and gives the all-or-nothing replacement for free.
#include <cstring>
#include <mutex>
#include <string>

#include "platform/zqx_file.h"
#include "platform/zqx_ini.h"

namespace {

// Looks up and edits section and key text held in memory, and replaces the whole file when an edit
// changed something. Lookups and the editor share one path: NextLine cuts the text into lines and
// ParseLine classifies each. The resulting Spans point into that text without owning it, so a
// change to the buffer invalidates them. ZqxIniEditText touches only the string; the two file
// writers wrap it in a check or read, an edit and a replacement, all under g_writeLock. Reads take
// no lock.
struct Span {
    const char* p;
    size_t n;
};

bool IsBlank(char c) {
    return c == ' ' || c == '\t';
}

Span Trim(Span s) {
    while (s.n > 0 && IsBlank(*s.p)) {
        ++s.p;
        --s.n;
    }
    while (s.n > 0 && IsBlank(s.p[s.n - 1]))
        --s.n;
    return s;
}

char Lower(char c) {
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

// Case is ignored for A to Z only; all other bytes must be equal.
bool SameName(Span a, Span b) {
    if (a.n != b.n) return false;
    for (size_t i = 0; i < a.n; ++i)
        if (Lower(a.p[i]) != Lower(b.p[i])) return false;
    return true;
}

Span Name(const char* text) {
    return Trim(Span{text, std::strlen(text)});
}

// One line of the text: [begin, end) without its line break; next is where the next begins.
struct Line {
    size_t begin;
    size_t end;
    size_t next;
};

// For "a\r\nb", pos 0 gives begin 0, end 1, next 3; pos 3 gives begin 3, end 4, next 4, and pos 4
// ends the walk. A final line break therefore yields no extra empty line. The text needs no
// terminator, since only length bounds the search.
bool NextLine(const char* text, size_t length, size_t pos, Line* line) {
    if (pos >= length) return false;
    const void* nl = std::memchr(text + pos, '\n', length - pos);
    size_t stop = nl ? static_cast<size_t>(static_cast<const char*>(nl) - text) : length;
    line->begin = pos;
    line->next = nl ? stop + 1 : length;
    if (stop > pos && text[stop - 1] == '\r') --stop;
    line->end = stop;
    return true;
}

enum Kind { kOther, kSection, kKey };

struct Parsed {
    Kind kind;
    Span name;
    Span value;
};

Parsed ParseLine(const char* p, size_t n) {
    Parsed out{kOther, Span{p, 0}, Span{p, 0}};
    Span s = Trim(Span{p, n});
    if (s.n == 0) return out;
    if (s.p[0] == '[') {
        const void* close = std::memchr(s.p + 1, ']', s.n - 1);
        // Without a closing bracket the rest of the line is the name, so "[abc" still opens
        // section abc. Text after the bracket is ignored.
        size_t len =
            close ? static_cast<size_t>(static_cast<const char*>(close) - (s.p + 1)) : s.n - 1;
        out.kind = kSection;
        out.name = Trim(Span{s.p + 1, len});
        return out;
    }
    // The first '=' splits the line, so a value may itself contain '='. There is no comment
    // syntax: ";a=b" is a key named ";a".
    const void* eq = std::memchr(s.p, '=', s.n);
    if (!eq) return out;
    size_t keyLength = static_cast<size_t>(static_cast<const char*>(eq) - s.p);
    out.name = Trim(Span{s.p, keyLength});
    if (out.name.n == 0) return out;
    out.kind = kKey;
    out.value = Trim(Span{s.p + keyLength + 1, s.n - keyLength - 1});
    // As the profile functions do, one pair of matching quotes around a value is dropped.
    if (out.value.n >= 2 && (out.value.p[0] == '"' || out.value.p[0] == '\'') &&
        out.value.p[out.value.n - 1] == out.value.p[0]) {
        // The value was trimmed before this, so blanks inside the quotes survive.
        out.value = Span{out.value.p + 1, out.value.n - 2};
    }
    return out;
}

// Returns the characters stored, not counting the terminator, and cuts what does not fit: "abcdef"
// into size 4 stores "abc" and returns 3. Text also stops at an embedded NUL, so the count matches
// the length of the result.
uint32_t Store(char* out, uint32_t size, const char* text, size_t n) {
    if (!out || size == 0) return 0;
    const void* nul = std::memchr(text, '\0', n);
    if (nul) n = static_cast<size_t>(static_cast<const char*>(nul) - text);
    if (n > size - 1) n = size - 1;
    std::memcpy(out, text, n);
    out[n] = '\0';
    return static_cast<uint32_t>(n);
}

uint32_t StoreDefault(char* out, uint32_t size, const char* def) {
    if (!def) def = "";
    return Store(out, size, def, std::strlen(def));
}

bool HasLineBreak(const char* text) {
    return std::strpbrk(text, "\r\n") != nullptr;
}

// A ']' or a line break inside the name would make the written header read back as something else.
bool ValidSection(const char* section) {
    return section && !HasLineBreak(section) && !std::strchr(section, ']') && Name(section).n > 0;
}

// An '=' would move the split between key and value, and a leading '[' would turn the entry into a
// section header.
bool ValidKey(const char* key) {
    if (!key || HasLineBreak(key) || std::strchr(key, '=')) return false;
    Span name = Name(key);
    return name.n > 0 && name.p[0] != '[';
}

// One writer at a time in this process, so that two read-modify-write passes over one file
// never lose an update.
std::mutex g_writeLock;

}  // namespace

uint32_t ZqxIniFindString(const char* text, size_t length, const char* section, const char* key,
                          const char* def, char* out, uint32_t size) {
    if (!out || size == 0) return 0;
    if (text && section && key) {
        Span wantSection = Name(section);
        Span wantKey = Name(key);
        bool inSection = false;
        Line line;
        for (size_t pos = 0; NextLine(text, length, pos, &line); pos = line.next) {
            Parsed p = ParseLine(text + line.begin, line.end - line.begin);
            if (p.kind == kSection) {
                // Recomputed at every header, so sections repeated under one name are searched as
                // one, and the first matching key wins.
                inSection = SameName(p.name, wantSection);
            } else if (p.kind == kKey && inSection && SameName(p.name, wantKey)) {
                return Store(out, size, p.value.p, p.value.n);
            }
        }
    }
    return StoreDefault(out, size, def);
}

uint32_t ZqxIniReadString(const char* file, const char* section, const char* key, const char* def,
                          char* out, uint32_t size) {
    if (!out || size == 0) return 0;
    std::string content;
    // A file that is absent and one that cannot be read both give the default.
    if (!file || ZqxReadWholeFile(file, &content) != 1) return StoreDefault(out, size, def);
    return ZqxIniFindString(content.data(), content.size(), section, key, def, out, size);
}

void ZqxIniForEachKey(const char* text, size_t length, ZqxIniKeyFunc fn, void* context) {
    if (!text || !fn) return;
    bool inSection = false;
    Span section{text, 0};
    Line line;
    for (size_t pos = 0; NextLine(text, length, pos, &line); pos = line.next) {
        Parsed p = ParseLine(text + line.begin, line.end - line.begin);
        if (p.kind == kSection) {
            inSection = true;
            section = p.name;
        } else if (p.kind == kKey && inSection) {
            // The spans are not terminated, so the callback must use the lengths. Keys before the
            // first header are not reported.
            fn(context, section.p, section.n, p.name.p, p.name.n, p.value.p, p.value.n,
               text + line.begin, line.end - line.begin);
        }
    }
}

// Returns 0 for rejected arguments, 1 when the text was changed and 2 when the entry already
// stands there byte for byte. The text is modified only in the case of 1.
int ZqxIniEditText(std::string* text, const char* section, const char* key, const char* value) {
    if (!text || !ValidSection(section) || !ValidKey(key) || !value || HasLineBreak(value))
        return 0;
    std::string& content = *text;
    // Keep the line breaks the file already uses.
    size_t firstBreak = content.find('\n');
    const char* eol =
        (firstBreak != std::string::npos && firstBreak > 0 && content[firstBreak - 1] == '\r')
            ? "\r\n"
            : "\n";
    const std::string entry = std::string(key) + "=" + value;
    Span wantSection = Name(section);
    Span wantKey = Name(key);

    bool inSection = false;
    bool seenSection = false;  // the first matching section has been entered
    bool inFirst = false;
    // Stays npos until a matching section is entered, which later tells whether a header must be
    // added.
    size_t insertAt = std::string::npos;
    Line line;
    for (size_t pos = 0; NextLine(content.data(), content.size(), pos, &line); pos = line.next) {
        Parsed p = ParseLine(content.data() + line.begin, line.end - line.begin);
        if (p.kind == kSection) {
            inSection = SameName(p.name, wantSection);
            // An existing key is replaced in whichever matching section holds it, but a new key
            // goes only into the first one.
            inFirst = inSection && !seenSection;
            if (inFirst) {
                seenSection = true;
                insertAt = line.next;
            }
            continue;
        }
        if (inSection && p.kind == kKey && SameName(p.name, wantKey)) {
            // The same line again: nothing to write (order notices repeat their times).
            if (content.compare(line.begin, line.end - line.begin, entry) == 0) return 2;
            content.replace(line.begin, line.end - line.begin, entry);
            // The replacement may move the buffer and shift the offsets in line, so the scan must
            // not go on.
            return 1;
        }
        // A new key goes after the last non-blank line of the first matching section.
        if (inFirst && Trim(Span{content.data() + line.begin, line.end - line.begin}).n > 0)
            insertAt = line.next;
    }

    std::string addition;
    size_t at = insertAt != std::string::npos ? insertAt : content.size();
    // The last line may lack a break. Adding y=2 to section a of "[a]\nx=1" inserts at 7, where
    // this break keeps the new entry off the x=1 line.
    if (at > 0 && content[at - 1] != '\n') addition += eol;
    if (insertAt == std::string::npos) addition += "[" + std::string(section) + "]" + eol;
    addition += entry + eol;
    content.insert(at, addition);
    return 1;
}

int ZqxIniWriteString(const char* file, const char* section, const char* key, const char* value) {
    if (!file || !*file) return 0;
    std::lock_guard<std::mutex> hold(g_writeLock);
    std::string content;
    // An absent file returns 0 and is edited as empty text, which creates it. Only a read error
    // stops here, since carrying on would replace the file with just the new entry.
    if (ZqxReadWholeFile(file, &content) < 0) return 0;
    const int edited = ZqxIniEditText(&content, section, key, value);
    if (edited != 1) return edited == 2 ? 1 : 0;
    return ZqxReplaceFile(file, content.data(), content.size()) == 1 ? 1 : 0;
}

// The caller keeps text and identity as a pair: the text is reused without reading the file while
// the identity still matches. When reloaded comes back true, anything derived from the old text is
// out of date.
int ZqxIniWriteKept(const char* file, std::string* text, ZqxFileIdentity* identity, bool* reloaded,
                    const char* section, const char* key, const char* value) {
    *reloaded = false;
    if (!file || !*file) return 0;
    std::lock_guard<std::mutex> hold(g_writeLock);
    ZqxFileIdentity now;
    if (ZqxGetFileIdentity(file, &now) != 1) return 0;
    if (!ZqxSameFileIdentity(now, *identity)) {
        // Changed since it was kept (the host, or another trader): edit what is there now.
        *reloaded = true;
        if (ZqxReadWholeFile(file, text) < 0) return 0;
    }
    // Work on a copy, so that a failed replacement leaves the caller's text without the edit.
    std::string edited = *text;
    const int result = ZqxIniEditText(&edited, section, key, value);
    if (result != 1) {
        // After a reload the text is new even though nothing is written, so the identity has to be
        // taken again to match it.
        if (*reloaded && ZqxGetFileIdentity(file, identity) != 1) identity->exists = -1;
        return result == 2 ? 1 : 0;
    }
    if (ZqxReplaceFile(file, edited.data(), edited.size()) != 1) {
        identity->exists = -1;  // whatever is there now, the kept text may not match it
        return 0;
    }
    // The edit reaches the kept text only once the file holds it; the identity is then taken from
    // the replaced file.
    text->swap(edited);
    if (ZqxGetFileIdentity(file, identity) != 1) identity->exists = -1;
    return 1;
}

void ZqxIniSweepTemporaries(const char* file) {
    if (!file || !*file) return;
    const std::string path(file);
    const size_t slash = path.find_last_of('/');
    const std::string folder = slash == std::string::npos ? "." : path.substr(0, slash);
    const std::string base = slash == std::string::npos ? path : path.substr(slash + 1);
    // Under the writer lock: a write of this process is never caught between its temporary
    // and the rename.
    std::lock_guard<std::mutex> hold(g_writeLock);
    for (const std::string& name : ZqxListFiles(folder.c_str())) {
        if (name.size() == base.size() + ZQX_REPLACE_SUFFIX_LENGTH &&
            name.compare(0, base.size(), base) == 0 && ZqxIsReplaceTemporary(name.c_str()))
            ZqxDeleteFile((folder + "/" + name).c_str());
    }
}
