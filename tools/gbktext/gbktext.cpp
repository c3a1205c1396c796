// zqx_gbktext: turns the text table (lines "ZQX_TEXT(name, "text")" in UTF-8) into a C++ header
// of GBK byte literals, one `inline constexpr char name[]` per text.
//
// The library's texts must be GBK bytes whatever the compiler; clang has no GBK execution
// character set, so the conversion happens here, with iconv, and the header holds only escapes.
//
// Usage: zqx_gbktext <input.def>... <output.h>. Exits 1 (and writes nothing) on a malformed line,
// a repeated name or a text that has no GBK form.
#include <iconv.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

struct Text {
    std::string name;
    std::string utf8;
    std::string gbk;
};

bool Fail(const std::string& where, const std::string& what) {
    std::fprintf(stderr, "zqx_gbktext: %s: %s\n", where.c_str(), what.c_str());
    return false;
}

void SkipSpaces(const std::string& s, size_t& i) {
    while (i < s.size() && (s[i] == ' ' || s[i] == '\t' || s[i] == '\r'))
        ++i;
}

bool IsIdentChar(char c, bool first) {
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_') return true;
    return !first && c >= '0' && c <= '9';
}

// Parses one "ZQX_TEXT(name, "text")" line; blank lines and // comments give no text.
bool ParseLine(const std::string& line, const std::string& where, bool* isText, Text* out) {
    size_t i = 0;
    SkipSpaces(line, i);
    *isText = false;
    if (i == line.size() || line.compare(i, 2, "//") == 0) return true;
    static const char kMacro[] = "ZQX_TEXT(";
    if (line.compare(i, sizeof(kMacro) - 1, kMacro) != 0)
        return Fail(where, "expected ZQX_TEXT(name, \"text\")");
    i += sizeof(kMacro) - 1;
    SkipSpaces(line, i);
    size_t start = i;
    while (i < line.size() && IsIdentChar(line[i], i == start))
        ++i;
    if (i == start) return Fail(where, "missing name");
    out->name = line.substr(start, i - start);
    SkipSpaces(line, i);
    if (i == line.size() || line[i] != ',') return Fail(where, "expected ',' after the name");
    ++i;
    SkipSpaces(line, i);
    if (i == line.size() || line[i] != '"') return Fail(where, "expected a string literal");
    ++i;
    out->utf8.clear();
    for (;;) {
        if (i == line.size()) return Fail(where, "unterminated string literal");
        char c = line[i++];
        if (c == '"') break;
        if (c == '\\') {
            if (i == line.size() || (line[i] != '"' && line[i] != '\\'))
                return Fail(where, "only \\\" and \\\\ are recognised as escapes");
            c = line[i++];
        }
        out->utf8 += c;
    }
    SkipSpaces(line, i);
    if (i == line.size() || line[i] != ')') return Fail(where, "expected ')'");
    ++i;
    SkipSpaces(line, i);
    if (i != line.size() && line.compare(i, 2, "//") != 0)
        return Fail(where, "unexpected text after ')'");
    *isText = true;
    return true;
}

bool ToGbk(iconv_t cd, const std::string& utf8, std::string* gbk) {
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
    std::vector<char> in(utf8.begin(), utf8.end());
    std::vector<char> outBuf(utf8.size() * 2 + 16);
    char* src = in.data();
    size_t srcLeft = in.size();
    char* dst = outBuf.data();
    size_t dstLeft = outBuf.size();
    if (iconv(cd, &src, &srcLeft, &dst, &dstLeft) == static_cast<size_t>(-1)) return false;
    if (iconv(cd, nullptr, nullptr, &dst, &dstLeft) == static_cast<size_t>(-1)) return false;
    gbk->assign(outBuf.data(), static_cast<size_t>(dst - outBuf.data()));
    return true;
}

bool IsHexDigit(char c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

// A C++ string literal of the bytes: printable ASCII as is, everything else as \xNN. A hex
// digit right after an \x escape would extend it, so the literal is split there.
std::string Literal(const std::string& bytes) {
    std::string out = "\"";
    bool afterHex = false;
    for (unsigned char c : bytes) {
        if (c >= 0x20 && c < 0x7f) {
            if (afterHex && IsHexDigit(static_cast<char>(c))) out += "\" \"";
            if (c == '"' || c == '\\') out += '\\';
            if (c == '?') {
                out += "\\?";  // no trigraph can form
            } else {
                out += static_cast<char>(c);
            }
            afterHex = false;
        } else {
            char hex[8];
            std::snprintf(hex, sizeof(hex), "\\x%02x", c);
            out += hex;
            afterHex = true;
        }
    }
    out += '"';
    return out;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: zqx_gbktext <input.def>... <output.h>\n");
        return 1;
    }
    iconv_t cd = iconv_open("GBK", "UTF-8");
    if (cd == reinterpret_cast<iconv_t>(-1)) {
        Fail("iconv_open", std::strerror(errno));
        return 1;
    }
    std::vector<Text> texts;
    std::set<std::string> names;
    std::string sources;
    bool ok = true;
    for (int arg = 1; ok && arg < argc - 1; ++arg) {
        std::ifstream input(argv[arg]);
        if (!input) {
            ok = Fail(argv[arg], std::strerror(errno));
            break;
        }
        std::string source = argv[arg];
        sources += (sources.empty() ? "" : ", ") + source.substr(source.find_last_of('/') + 1);
        std::string line;
        for (int lineNo = 1; ok && std::getline(input, line); ++lineNo) {
            std::string where = std::string(argv[arg]) + ":" + std::to_string(lineNo);
            bool isText = false;
            Text text;
            ok = ParseLine(line, where, &isText, &text);
            if (!ok || !isText) continue;
            if (!names.insert(text.name).second) {
                ok = Fail(where, "repeated name " + text.name);
            } else if (!ToGbk(cd, text.utf8, &text.gbk)) {
                ok = Fail(where, "text has no GBK form");
            } else {
                texts.push_back(text);
            }
        }
    }
    iconv_close(cd);
    if (!ok) return 1;

    std::ostringstream header;
    header << "// Generated by zqx_gbktext from " << sources
           << "; edit those, not this file.\n"
              "// The system's texts as GBK bytes, each with its readable form above it.\n"
              "#pragma once\n";
    for (const Text& t : texts) {
        header << "\n// \"" << t.utf8 << "\"\n"
               << "inline constexpr char " << t.name << "[] = " << Literal(t.gbk) << ";\n";
    }
    std::ofstream output(argv[argc - 1], std::ios::binary | std::ios::trunc);
    output << header.str();
    output.close();
    if (!output) {
        Fail(argv[argc - 1], "cannot write");
        std::remove(argv[argc - 1]);
        return 1;
    }
    return 0;
}
