// The tools' option parsing: the command lines GNU getopt_long took for them read the same, and
// each bad one is refused with its reason.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "zqx_options.h"

namespace {

enum { kPort = 1000, kQuiet, kHelp = 'h' };
const zqxcli::LongOption kOptions[] = {
    {"port", true, kPort}, {"quiet", false, kQuiet}, {"help", false, kHelp}};

// Parses argv (after the program name) and tells what came out, one word per option:
// "port=V", "quiet", "h", "bad:WHY", then "args:A,B" for the arguments that are not options.
std::string Parse(std::vector<std::string> args) {
    args.insert(args.begin(), "tool");
    std::vector<char*> argv;
    for (std::string& a : args)
        argv.push_back(&a[0]);
    zqxcli::OptionParser parser(static_cast<int>(argv.size()), argv.data(), "h", kOptions,
                                sizeof kOptions / sizeof kOptions[0]);
    std::string out;
    for (int c; (c = parser.Next()) != zqxcli::OptionParser::kEnd;) {
        if (!out.empty()) out += ' ';
        if (c == kPort)
            out += std::string("port=") + parser.Value();
        else if (c == kQuiet)
            out += "quiet";
        else if (c == kHelp)
            out += "h";
        else
            return out + "bad:" + parser.Problem();
    }
    if (!parser.Operands().empty()) {
        out += out.empty() ? "args:" : " args:";
        for (size_t i = 0; i < parser.Operands().size(); ++i)
            out += (i ? "," : "") + std::string(parser.Operands()[i]);
    }
    return out;
}

TEST(CliOptions, CommandLinesReadAsGetoptLongReadThem) {
    const struct {
        std::vector<std::string> args;
        const char* parsed;
    } cases[] = {
        {{}, ""},
        {{"--port", "7001", "--quiet"}, "port=7001 quiet"},
        {{"--port=7001"}, "port=7001"},
        {{"--port="}, "port="},  // an empty value is a value (the number check refuses it)
        {{"--port", "--quiet"}, "port=--quiet"},  // the next argument is the value, whatever
        {{"--po", "1", "--q"}, "port=1 quiet"},   // a unique prefix names the option
        {{"-h"}, "h"},
        {{"-hh"}, "h h"},
        {{"a", "--quiet", "b"}, "quiet args:a,b"},  // arguments are set aside in order
        {{"--", "--quiet", "-h"}, "args:--quiet,-h"},
        {{"-"}, "args:-"},
        {{"--port"}, "bad:--port needs a value"},
        {{"--quiet=1"}, "bad:--quiet takes no value"},
        {{"--q=1"}, "bad:--q takes no value"},
        {{"--bogus"}, "bad:unknown option --bogus"},
        {{"--bogus=1"}, "bad:unknown option --bogus=1"},
        {{"--=x"}, "bad:unknown option --=x"},
        {{"-x"}, "bad:unknown option -x"},
        {{"-hx"}, "h bad:unknown option -x"},
        {{"--quiet", "--port"}, "quiet bad:--port needs a value"},
    };
    for (const auto& c : cases) {
        std::string line;
        for (const std::string& a : c.args)
            line += " " + a;
        EXPECT_EQ(Parse(c.args), c.parsed) << "tool" << line;
    }
}

// Options that share a prefix: the prefix alone names none of them, a whole name its own.
TEST(CliOptions, APrefixOfTwoOptionsIsUnknownAndAWholeNameIsExact) {
    const zqxcli::LongOption options[] = {{"step", true, 1}, {"steps", true, 2}};
    const struct {
        std::string arg;
        int result;
    } cases[] = {{"--ste", zqxcli::OptionParser::kBad}, {"--step", 1}, {"--steps", 2}};
    for (const auto& c : cases) {
        std::string arg = c.arg, value = "5";
        char tool[] = "tool";
        char* argv[] = {tool, &arg[0], &value[0]};
        zqxcli::OptionParser parser(3, argv, "", options, 2);
        EXPECT_EQ(parser.Next(), c.result) << c.arg;
        if (c.result == zqxcli::OptionParser::kBad)
            EXPECT_EQ(parser.Problem(), "unknown option " + c.arg);
        else
            EXPECT_STREQ(parser.Value(), "5") << c.arg;
    }
}

}  // namespace
