#include "zqx_options.h"

#include <cstring>

namespace zqxcli {

OptionParser::OptionParser(int argc, char** argv, const char* shortFlags,
                           const LongOption* longOptions, size_t longCount)
    : argc_(argc),
      argv_(argv),
      shortFlags_(shortFlags),
      long_(longOptions),
      longCount_(longCount) {}

int OptionParser::Bad(std::string why) {
    problem_ = std::move(why);
    return kBad;
}

int OptionParser::Next() {
    value_ = nullptr;
    if (cluster_ && *cluster_) {
        const char c = *cluster_++;
        if (c == ':' || !std::strchr(shortFlags_, c))
            return Bad(std::string("unknown option -") + c);
        return static_cast<unsigned char>(c);
    }
    cluster_ = nullptr;
    while (next_ < argc_) {
        const char* arg = argv_[next_++];
        if (std::strcmp(arg, "--") == 0) {
            while (next_ < argc_)
                operands_.push_back(argv_[next_++]);
            break;
        }
        if (arg[0] == '-' && arg[1] == '-') return Long(arg);
        if (arg[0] == '-' && arg[1] != '\0') {
            cluster_ = arg + 1;
            return Next();
        }
        operands_.push_back(arg);  // "-" alone is an argument too
    }
    return kEnd;
}

int OptionParser::Long(const char* arg) {
    const char* name = arg + 2;
    const char* eq = std::strchr(name, '=');
    const size_t length = eq ? static_cast<size_t>(eq - name) : std::strlen(name);
    // The exact name, else the one option the text is a prefix of.
    const LongOption* found = nullptr;
    size_t matches = 0;
    for (size_t i = 0; i < longCount_; ++i) {
        if (std::strncmp(long_[i].name, name, length) != 0) continue;
        if (long_[i].name[length] == '\0') {
            found = &long_[i];
            matches = 1;
            break;
        }
        if (!found || found->id != long_[i].id) ++matches;
        found = &long_[i];
    }
    if (!found || matches != 1) return Bad(std::string("unknown option ") + arg);
    if (!found->takesValue) {
        if (eq) return Bad(std::string(arg, static_cast<size_t>(eq - arg)) + " takes no value");
        return found->id;
    }
    if (eq) {
        value_ = eq + 1;
    } else {
        if (next_ >= argc_) return Bad(std::string(arg) + " needs a value");
        value_ = argv_[next_++];
    }
    return found->id;
}

}  // namespace zqxcli
