// The tools' command-line options, parsed the way GNU getopt_long does for them (which not every
// C runtime has): "--name VALUE", "--name=VALUE", a unique prefix of a long name, short flags
// ("-h"), "--" to end the options, and arguments that are not options set aside in order.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace zqxcli {

struct LongOption {
    const char* name;  // without the leading "--"
    bool takesValue;
    int id;  // what Next() returns for it
};

class OptionParser {
public:
    // shortFlags: the one-letter options, none of which takes a value ("h"); each returns its
    // letter. The arrays must outlive the parser.
    OptionParser(int argc, char** argv, const char* shortFlags, const LongOption* longOptions,
                 size_t longCount);

    // The next option's id; kEnd when no options are left, kBad for one that cannot be taken
    // (Problem() says why).
    int Next();
    // The value of the option Next() returned last (nullptr when it takes none).
    const char* Value() const { return value_; }
    // Why the last option was refused: "unknown option --x", "--port needs a value",
    // "--quiet takes no value".
    const std::string& Problem() const { return problem_; }
    // The arguments that are not options, in order (valid once Next() returned kEnd).
    const std::vector<const char*>& Operands() const { return operands_; }

    static constexpr int kEnd = -1;
    static constexpr int kBad = '?';

private:
    int Long(const char* arg);
    int Bad(std::string why);

    int argc_;
    char** argv_;
    const char* shortFlags_;
    const LongOption* long_;
    size_t longCount_;
    int next_ = 1;                   // the argument to look at next
    const char* cluster_ = nullptr;  // the rest of a group of short flags ("-hq")
    const char* value_ = nullptr;
    std::string problem_;
    std::vector<const char*> operands_;
};

}  // namespace zqxcli
