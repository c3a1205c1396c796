/*
 * Turns the command line into a DemoOptions and refuses what the demo could not use before
 * anything is started. The getopt loop stores the texts as given; the checks that need more than
 * one option, or the finished text, come after it, so options may stand in any order.
 * ParseDemoProxy splits and checks the proxy text and fills the record the trader is later given,
 * and DemoProxyText turns such a record back into words. Each refusal ends in Refuse, whose result
 * becomes the exit status.
 */
#include "demo_options.h"

#include <getopt.h>

#include <cstdio>
#include <cstring>
#include <vector>

#include "zqx_cli.h"

namespace {

const char kTool[] = "zqx-demo";

// Dotted-decimal IPv4, four numbers of 0 to 255: the only form the library takes a proxy in.
bool IsIPv4Text(const std::string& text) {
    int parts = 0;
    size_t at = 0;
    while (parts < 4) {
        size_t digits = 0;
        int value = 0;
        // Up to four digits are read, one more than allowed, so that "1270" is seen as too long.
        // The bound also keeps value at 9999 or less, however long the text is.
        while (at < text.size() && text[at] >= '0' && text[at] <= '9' && digits < 4) {
            value = value * 10 + (text[at] - '0');
            ++at;
            ++digits;
        }
        if (digits == 0 || digits > 3 || value > 255) return false;
        ++parts;
        if (parts < 4) {
            if (at >= text.size() || text[at] != '.') return false;
            ++at;
        }
    }
    return at == text.size();
}

const char kHelp[] =
    "usage: zqx-demo [--server HOST:PORT --key-file DER] [--proxy TYPE:HOST:PORT[:USER:PASSWORD]]\n"
    "                [--account ID] [--password PW] [--steps N] [--quiet] [--log FILE]\n"
    "\n"
    "The demo host: one trader with the sample adapter logs in, loads the book, trades, and\n"
    "prints the book. Without --server it runs the trading simulator on 127.0.0.1.\n"
    "\n"
    "  --server HOST:PORT    log in to this trade server instead (needs --key-file)\n"
    "  --key-file DER        the server's RSA public key (zqx-sim writes it)\n"
    "  --proxy TYPE:HOST:PORT[:USER:PASSWORD]\n"
    "                        through a proxy; TYPE is socks4, socks5 or http\n"
    "  --account ID          the account (default 8800123), 1 to 31 characters\n"
    "  --password PW         its password (default demo-pass), at most 31 characters\n"
    "  --steps N             N random orders more, 0 to 10000 (default 0)\n"
    "  --quiet               print only the closing line (and any failure)\n"
    "  --log FILE            the log file (default zqx-demo.log); the account's files go to\n"
    "                        zqx-demo-data beside it\n"
    "  --help, --version\n";

int Refuse(const std::string& why) {
    return zqxcli::BadUsage(kTool, why);
}

}  // namespace

// Options not given keep the defaults of DemoOptions, and an option given twice keeps its last
// value. On a refusal *o may already hold some of the new values.
int ParseDemoOptions(int argc, char** argv, DemoOptions* o) {
    // The values start above the range of a character, so no long option can be mistaken for 'h'
    // or for the ':' and '?' that getopt_long returns on errors.
    enum { kServer = 1000, kKeyFile, kProxy, kAccount, kPassword, kSteps, kQuiet, kLog, kVersion };
    static const option kLong[] = {{"server", required_argument, nullptr, kServer},
                                   {"key-file", required_argument, nullptr, kKeyFile},
                                   {"proxy", required_argument, nullptr, kProxy},
                                   {"account", required_argument, nullptr, kAccount},
                                   {"password", required_argument, nullptr, kPassword},
                                   {"steps", required_argument, nullptr, kSteps},
                                   {"quiet", no_argument, nullptr, kQuiet},
                                   {"log", required_argument, nullptr, kLog},
                                   {"version", no_argument, nullptr, kVersion},
                                   {"help", no_argument, nullptr, 'h'},
                                   {nullptr, 0, nullptr, 0}};
    // getopt prints nothing itself; with the leading ':' in the option string a missing argument
    // comes back as ':' and an unknown option as '?', and both reach the default case.
    opterr = 0;
    std::string why;
    long long n = 0;
    for (int c; (c = getopt_long(argc, argv, ":h", kLong, nullptr)) != -1;) {
        switch (c) {
            case kServer:
                o->server = optarg;
                break;
            case kKeyFile:
                o->keyFile = optarg;
                break;
            case kProxy:
                o->proxy = optarg;
                break;
            case kAccount:
                o->account = optarg;
                break;
            case kPassword:
                o->password = optarg;
                break;
            case kSteps:
                if (!zqxcli::ParseInteger("--steps", optarg, 0, 10000, &n, &why))
                    return Refuse(why);
                o->steps = static_cast<int>(n);
                break;
            case kQuiet:
                o->quiet = true;
                break;
            case kLog:
                o->log = optarg;
                break;
            case kVersion:
                zqxcli::PrintVersion(kTool);
                // Ends the parsing at once, so options after this one are not looked at; main
                // turns the negative value into exit status 0.
                return -1;
            case 'h':
                std::fputs(kHelp, stdout);
                return -1;
            default:
                return Refuse(zqxcli::GetoptProblem(c, argv));
        }
    }
    if (optind < argc) return Refuse(std::string("unexpected argument \"") + argv[optind] + "\"");
    if (!o->server.empty() && o->keyFile.empty())
        return Refuse("--server needs --key-file with the server's key");
    if (!o->server.empty()) {
        // The last colon splits host and port. DemoLoginFailure splits the text the same way and
        // hands the port to std::stoi unchecked, so a text without a colon or with a port outside
        // 1 to 65535 must not get past here.
        const size_t colon = o->server.rfind(':');
        if (colon == std::string::npos || colon == 0 ||
            !zqxcli::ParseInteger("the port of --server", o->server.c_str() + colon + 1, 1, 65535,
                                  &n, &why))
            return Refuse(colon == std::string::npos || colon == 0
                              ? "--server takes HOST:PORT, not \"" + o->server + "\""
                              : why);
    }
    // Checked here, before anything starts: a bad proxy is a bad command line.
    if (!o->proxy.empty() && !ParseDemoProxy(o->proxy, &o->proxySettings, &why))
        return Refuse("--proxy: " + why);
    // size() counts bytes, so a character outside ASCII uses up more than one of the 31.
    if (o->account.empty() || o->account.size() > 31)
        return Refuse("--account takes 1 to 31 characters");
    if (o->password.size() > 31) return Refuse("--password takes at most 31 characters");
    return 0;
}

// The record is cleared first, so the user and password stay empty when the text has none. After a
// false return it may be partly filled, for example with the type but no host.
bool ParseDemoProxy(const std::string& text, CZqxProxy* proxy, std::string* why) {
    std::memset(proxy, 0, sizeof(*proxy));
    std::vector<std::string> p;
    size_t start = 0;
    for (size_t at; (at = text.find(':', start)) != std::string::npos; start = at + 1)
        p.push_back(text.substr(start, at - start));
    p.push_back(text.substr(start));
    if (p.size() != 3 && p.size() != 5) {
        *why = "takes TYPE:HOST:PORT or TYPE:HOST:PORT:USER:PASSWORD";
        return false;
    }
    if (p[0] == "socks4") {
        proxy->ProxyType = ZQX_PROXY_SOCKS4;
    } else if (p[0] == "socks5") {
        proxy->ProxyType = ZQX_PROXY_SOCKS5;
    } else if (p[0] == "http") {
        proxy->ProxyType = ZQX_PROXY_HTTP;
    } else {
        *why = "the type is socks4, socks5 or http, not \"" + p[0] + "\"";
        return false;
    }
    // One byte of the field is kept for the terminating zero, hence >= here and for the user and
    // password below.
    if (p[1].empty() || p[1].size() >= sizeof(proxy->ProxyHost)) {
        *why =
            "the host takes 1 to " + std::to_string(sizeof(proxy->ProxyHost) - 1) + " characters";
        return false;
    }
    if (!IsIPv4Text(p[1])) {
        *why = "the host \"" + p[1] +
               "\" is no IPv4 address: the library takes a proxy by its address only "
               "(such as 127.0.0.1), never by name";
        return false;
    }
    long long port = 0;
    if (!zqxcli::ParseInteger("the port", p[2].c_str(), 1, 65535, &port, why)) return false;
    CopyText(proxy->ProxyHost, sizeof(proxy->ProxyHost), p[1].c_str());
    proxy->ProxyPort = static_cast<int32_t>(port);
    if (p.size() == 5) {
        if (p[3].size() >= sizeof(proxy->ProxyUser) ||
            p[4].size() >= sizeof(proxy->ProxyPassword)) {
            *why = "the user or password is too long";
            return false;
        }
        CopyText(proxy->ProxyUser, sizeof(proxy->ProxyUser), p[3].c_str());
        CopyText(proxy->ProxyPassword, sizeof(proxy->ProxyPassword), p[4].c_str());
    }
    return true;
}

std::string DemoProxyText(const CZqxProxy& proxy) {
    const char* type = proxy.ProxyType == ZQX_PROXY_SOCKS4   ? "socks4"
                       : proxy.ProxyType == ZQX_PROXY_SOCKS5 ? "socks5"
                                                             : "http";
    std::string text =
        std::string(type) + " proxy " + proxy.ProxyHost + ":" + std::to_string(proxy.ProxyPort);
    if (proxy.ProxyUser[0]) text += std::string(" as ") + proxy.ProxyUser;
    return text;
}
