// plm-server: the traffic accounting server that the client talks to in
// the tests and in the demo. Options in server/README.md.

#include "Config.h"
#include "Server.h"
#include "Traffic.h"

#include <charconv>
#include <chrono>
#include <cstdio>
#include <iostream>
#include <optional>
#include <string>
#include <string_view>

namespace {

const char *const Usage =
    "usage: plm-server [--listen ADDR] [--port N] [--config FILE | --groups N --courses N]\n"
    "                  [--seed N] [--no-rules] [--max-clients N] [--stall-timeout MS]\n"
    "  --listen ADDR   address to listen on (default 127.0.0.1)\n"
    "  --port N        port to listen on (default 5460; 0 picks a free one)\n"
    "  --config FILE   groups, courses, traffic levels and rules to serve\n"
    "  --groups N --courses N\n"
    "                  serve N groups of N courses each, made up from the seed\n"
    "  --seed N        seed of the simulated traffic (default 1)\n"
    "  --no-rules      hold no rules: every rules request is answered \"no rules\"\n"
    "  --max-clients N peers served at once (default 1000); when full, a new one\n"
    "                  takes the place of the longest quiet peer that has not\n"
    "                  finished its hello or sits on half a frame\n"
    "  --stall-timeout MS\n"
    "                  drop a peer that stalls before its hello, in a frame or\n"
    "                  in taking its replies for MS milliseconds, or that\n"
    "                  trickles slower than 1024 bytes a second beyond them\n"
    "                  (default 5000)\n"
    "The address and port bound are printed on standard output as\n"
    "\"listening on ADDR:PORT\"; logs go to standard error.\n"
    "Exit status: 0 after SIGINT or SIGTERM (and for --help), 1 when it cannot\n"
    "listen (a port that is taken, an address it cannot resolve or bind) or\n"
    "its poll loop fails, 2 for bad options or a bad configuration.\n";

constexpr std::size_t MaxClientsLimit = 1000000;
constexpr std::int64_t MaxStallTimeoutMs = 600000;

// Accepts the text only when the whole of it is a number that fits T. With a 16-bit T, "5460"
// gives 5460, while "65536" is out of range and "80x" leaves a character over, so both give
// nullopt. Empty text and, for the unsigned types used here, a minus sign fail too.
template <typename T>
std::optional<T> number(std::string_view text)
{
    T value{};
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (ec != std::errc() || end != text.data() + text.size())
        return std::nullopt;
    return value;
}

// Returns the exit code 2, so main() can report and leave in one statement. A configuration that
// cannot be used ends with 2 as well, a failed start with 1.
int usageError(const std::string &message)
{
    std::cerr << "plm-server: " << message << "\n" << Usage;
    return 2;
}

} // namespace

int main(int argc, char **argv)
{
    ServerOptions options;
    std::string configFile;
    std::optional<std::uint32_t> groups, courses;
    std::uint64_t seed = 1;
    bool rules = true;

    for (int i = 1; i < argc; ++i) {
        std::string_view arg = argv[i];
        if (arg == "--help" || arg == "-h") {
            std::cout << Usage;
            return 0;
        }
        if (arg == "--no-rules") {
            rules = false;
            continue;
        }
        if (i + 1 >= argc)
            return usageError("missing value after " + std::string(arg));
        std::string_view value = argv[++i];
        if (arg == "--listen") {
            options.listen = value;
        } else if (arg == "--port") {
            auto port = number<std::uint16_t>(value);
            if (!port)
                return usageError("bad port " + std::string(value));
            options.port = *port;
        } else if (arg == "--config") {
            configFile = value;
        } else if (arg == "--groups" || arg == "--courses") {
            auto n = number<std::uint32_t>(value);
            if (!n)
                return usageError("bad count " + std::string(value));
            (arg == "--groups" ? groups : courses) = *n;
        } else if (arg == "--max-clients") {
            auto n = number<std::size_t>(value);
            if (!n || *n < 1 || *n > MaxClientsLimit)
                return usageError("bad client count " + std::string(value));
            options.maxClients = *n;
        } else if (arg == "--stall-timeout") {
            auto ms = number<std::int64_t>(value);
            if (!ms || *ms < 1 || *ms > MaxStallTimeoutMs)
                return usageError("bad stall timeout " + std::string(value));
            options.stallTimeout = std::chrono::milliseconds(*ms);
        } else if (arg == "--seed") {
            auto n = number<std::uint64_t>(value);
            if (!n)
                return usageError("bad seed " + std::string(value));
            seed = *n;
        } else {
            return usageError("unknown option " + std::string(arg));
        }
    }
    if (groups.has_value() != courses.has_value())
        return usageError("--groups and --courses go together");
    if (groups && !configFile.empty())
        return usageError("--config and --groups/--courses exclude each other");

    ServerConfig config;
    try {
        if (groups)
            config = syntheticConfig(*groups, *courses, seed);
        else if (!configFile.empty())
            config = loadConfig(configFile);
        else
            config = builtInConfig();
    } catch (const ConfigError &e) {
        std::cerr << "plm-server: " << e.what() << "\n";
        return 2;
    }
    if (!rules)
        config.dropRules();

    auto now = std::chrono::duration_cast<std::chrono::seconds>(
                   std::chrono::system_clock::now().time_since_epoch())
                   .count();
    Traffic traffic(std::move(config), seed, now);
    Server server(traffic, options);
    std::string error;
    if (!server.start(error)) {
        std::cerr << "plm-server: " << error << "\n";
        return 1;
    }
    std::cout << "listening on " << server.endpoint() << std::endl;
    std::cerr << "plm-server: serving " << traffic.config().groups.size() << " groups"
              << (rules ? "" : " without rules") << " on " << server.endpoint() << std::endl;
    return server.run();
}
