// plm-server beside peers that hold a place without speaking: a real client
// (the library) is served at once, the held peers are dropped by the stall
// rule and logged once each, and the server's memory stays small.

#include "Plm.h"
#include "RawPeers.h"
#include "Replies.h"
#include "ServerProcess.h"
#include "Wire.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

namespace {

constexpr int StallMs = 3000;
constexpr long MemoryBoundKb = 100 * 1024;

std::string nameOf(int fd)
{
    sockaddr_in addr{};
    socklen_t len = sizeof addr;
    ::getsockname(fd, reinterpret_cast<sockaddr *>(&addr), &len);
    return "127.0.0.1:" + std::to_string(ntohs(addr.sin_port));
}

// A raw peer a test holds open, with what it has sent.
struct Peer {
    explicit Peer(int fd) : fd(fd), name(fd >= 0 ? nameOf(fd) : std::string()) {}
    int fd;
    std::string name; // as the server logs it: "127.0.0.1:PORT"
    std::size_t sent = 0;
};

bool sendAll(Peer &peer, std::string_view bytes)
{
    ssize_t n = ::send(peer.fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
    if (n > 0)
        peer.sent += static_cast<std::size_t>(n);
    return n == static_cast<ssize_t>(bytes.size());
}

void closeAll(std::vector<Peer> &peers)
{
    for (Peer &p : peers)
        if (p.fd >= 0)
            ::close(p.fd);
    peers.clear();
}

std::size_t countHungUp(const std::vector<Peer> &peers)
{
    std::size_t n = 0;
    for (const Peer &p : peers)
        n += hungUp(p.fd);
    return n;
}

// Waits (up to a bound that only catches a hang) until the server has
// closed every peer; the number it closed.
std::size_t awaitAllHungUp(const std::vector<Peer> &peers, milliseconds bound)
{
    std::size_t closed = 0;
    for (auto end = Clock::now() + bound; Clock::now() < end;) {
        closed = countHungUp(peers);
        if (closed == peers.size())
            break;
        std::this_thread::sleep_for(milliseconds(50));
    }
    return closed;
}

std::string readFile(const std::string &path)
{
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// The lines the server logged about each peer other than its connect.
std::map<std::string, std::vector<std::string>> goneLines(const std::string &log)
{
    std::map<std::string, std::vector<std::string>> lines;
    std::istringstream in(log);
    for (std::string line; std::getline(in, line);) {
        const std::string prefix = "plm-server: client ";
        if (line.rfind(prefix, 0) != 0)
            continue;
        std::size_t end = line.find(' ', prefix.size());
        std::string name = line.substr(prefix.size(), end - prefix.size());
        if (line.compare(end, std::string::npos, " connected") != 0)
            lines[name].push_back(line.substr(end + 1));
    }
    return lines;
}

class TempDir {
public:
    TempDir()
    {
        char pattern[] = "/tmp/plm-slow-peers-XXXXXX";
        if (::mkdtemp(pattern))
            path_ = pattern;
    }
    ~TempDir()
    {
        if (!path_.empty())
            std::system(("rm -rf '" + path_ + "'").c_str());
    }
    const std::string &path() const { return path_; }

private:
    std::string path_;
};

// A client of the library: connects, reads the group list and statistics.
// 0 when it was served, else the first code that failed.
int32_t servedClient(PlmHandle h, std::uint16_t port)
{
    if (int32_t code = PlmConnect(h, "127.0.0.1", port, 5); code != 0)
        return code;
    if (int32_t code = waitForReply(h, PLM_REPLY_GROUPS, 30000); code != 0)
        return code;
    PlmSend(h, "STAT");
    return waitForReply(h, PLM_REPLY_STATISTICS, 30000);
}

// What each of the held peers does after its connect.
enum class Holding {
    Nothing,     // connects and sends nothing
    OneByte,     // one byte of a Hello, then nothing
    Trickle,     // a Hello at one byte a second
    HalfRequest, // a whole Hello, then half a request
};

struct HeldCase {
    const char *name;
    Holding holding;
    const char *reason; // what the server logs when it drops one
};

void PrintTo(const HeldCase &c, std::ostream *out) { *out << c.name; }

class HeldPeers : public ::testing::TestWithParam<HeldCase> {};

} // namespace

TEST_P(HeldPeers, ARealClientIsServedAtOnceAndTheHeldPeersAreDroppedOnceEach)
{
    constexpr std::size_t PeerCount = 1000;
    std::string why;
    if (!raiseFileLimit(PeerCount + 200, why))
        GTEST_SKIP() << "1000 peers need more open files than this process may have: " << why;
    const HeldCase &c = GetParam();
    TempDir dir;
    ASSERT_FALSE(dir.path().empty());
    const std::string logPath = dir.path() + "/server.log";
    // At most 1000 peers: the real client comes when the server is full.
    ServerProcess server({"--stall-timeout", std::to_string(StallMs), "--max-clients", "1000"}, logPath);
    ASSERT_TRUE(server.running());

    const std::string hello = plmwire::encodeFrame(plmwire::FrameType::Hello, {});
    const std::string stat = plmwire::encodeFrame(plmwire::FrameType::Request, "STAT");
    std::vector<Peer> peers;
    for (std::size_t i = 0; i < PeerCount; ++i) {
        peers.emplace_back(rawConnect(server.port()));
        ASSERT_GE(peers.back().fd, 0) << "peer " << i;
        Peer &peer = peers.back();
        switch (c.holding) {
        case Holding::Nothing: break;
        case Holding::OneByte:
        case Holding::Trickle: ASSERT_TRUE(sendAll(peer, hello.substr(0, 1))); break;
        case Holding::HalfRequest: ASSERT_TRUE(sendAll(peer, hello + stat.substr(0, stat.size() / 2))); break;
        }
    }
    // The trickle goes on beside the client: a byte a second never leaves
    // a peer quiet for the stall timeout, so only the minimum rate ends it.
    std::atomic<bool> trickling{c.holding == Holding::Trickle};
    std::thread trickle([&] {
        for (std::size_t next = 1; trickling && next < hello.size(); ++next) {
            for (auto end = Clock::now() + std::chrono::seconds(1); trickling && Clock::now() < end;)
                std::this_thread::sleep_for(milliseconds(20));
            for (Peer &p : peers)
                if (trickling && !hungUp(p.fd))
                    sendAll(p, hello.substr(next, 1));
        }
    });

    PlmHandle h = PlmCreate();
    const auto begin = Clock::now();
    const int32_t served = servedClient(h, server.port());
    const auto took = std::chrono::duration_cast<milliseconds>(Clock::now() - begin).count();
    const std::size_t closedWhenServed = countHungUp(peers);
    EXPECT_EQ(served, 0) << "the client was served";
    EXPECT_LE(closedWhenServed, 1u) << "served while the held peers still held their places (one made room), "
                                    << "after " << took << " ms";
    EXPECT_LT(took, StallMs + 1000);

    EXPECT_EQ(awaitAllHungUp(peers, milliseconds(StallMs + 30000)), PeerCount) << "every held peer was dropped";
    trickling = false;
    trickle.join();
    PlmSend(h, "STAT");
    EXPECT_EQ(waitForReply(h, PLM_REPLY_STATISTICS, 30000), 0) << "the client is still served";
    PlmDestroy(h);

    const long peakKb = residentPeakKb(server.pid());
    EXPECT_GT(peakKb, 0);
    EXPECT_LT(peakKb, MemoryBoundKb) << "the server's peak resident memory in kB";
    server.stop(SIGTERM);

    const auto lines = goneLines(readFile(logPath));
    std::size_t madeRoom = 0;
    for (const Peer &p : peers) {
        auto found = lines.find(p.name);
        ASSERT_TRUE(found != lines.end()) << p.name << " is logged when it goes";
        ASSERT_EQ(found->second.size(), 1u) << p.name << ": " << found->second.front();
        const std::string &line = found->second.front();
        if (line.rfind("dropped: made room for a new client", 0) == 0) {
            ++madeRoom;
            continue;
        }
        EXPECT_EQ(line.rfind(c.reason, 0), 0u) << p.name << ": " << line;
        if (c.holding == Holding::Trickle) {
            EXPECT_GE(p.sent, 2u) << p.name << " kept sending until the minimum rate dropped it";
        }
    }
    EXPECT_EQ(madeRoom, 1u) << "the real client took the place of one held peer";
    closeAll(peers);
}

INSTANTIATE_TEST_SUITE_P(
    PlmServer, HeldPeers,
    ::testing::Values(HeldCase{"ThatSendNothing", Holding::Nothing, "dropped: stalled before its hello"},
                      HeldCase{"ThatSendOneByte", Holding::OneByte, "dropped: stalled before its hello"},
                      HeldCase{"ThatTrickleAByteASecond", Holding::Trickle, "dropped: stalled before its hello"},
                      HeldCase{"ThatSendHalfARequestAfterTheirHello", Holding::HalfRequest,
                               "dropped: stalled in the middle of a frame"}),
    [](const ::testing::TestParamInfo<HeldCase> &info) { return std::string(info.param.name); });

TEST(PlmServer, WhenFullANewClientTakesThePlaceOfTheLongestQuietPeerThatDoesNotSpeak)
{
    TempDir dir;
    ASSERT_FALSE(dir.path().empty());
    const std::string logPath = dir.path() + "/server.log";
    // No peer stalls within this test: places change hands only to make room.
    ServerProcess server({"--max-clients", "4", "--stall-timeout", "600000"}, logPath);
    ASSERT_TRUE(server.running());
    const std::string hello = plmwire::encodeFrame(plmwire::FrameType::Hello, {});

    PlmHandle a = PlmCreate();
    ASSERT_EQ(servedClient(a, server.port()), 0);
    // Three that do not speak: the oldest sent nothing, the next a byte, the
    // last half a request after its Hello; a byte from the oldest makes it
    // the most recently heard of the three.
    Peer silent(rawConnect(server.port())), oneByte(rawConnect(server.port())),
        halfRequest(rawConnect(server.port()));
    ASSERT_TRUE(silent.fd >= 0 && oneByte.fd >= 0 && halfRequest.fd >= 0);
    ASSERT_TRUE(sendAll(oneByte, hello.substr(0, 1)));
    ASSERT_TRUE(sendAll(halfRequest, hello + plmwire::encodeFrame(plmwire::FrameType::Request, "STAT").substr(0, 5)));
    // Its Welcome shows that the server has heard the two; the oldest is
    // heard after them.
    char welcome[plmwire::HeaderSize];
    ASSERT_EQ(::recv(halfRequest.fd, welcome, sizeof welcome, MSG_WAITALL), static_cast<ssize_t>(sizeof welcome));
    ASSERT_TRUE(sendAll(silent, hello.substr(0, 1)));

    struct Step {
        const char *who;
        Peer *goes; // the peer that makes room, nil when none does
    };
    const Step steps[] = {{"B", &oneByte}, {"C", &halfRequest}, {"D", &silent}};
    std::vector<PlmHandle> served{a};
    for (const Step &step : steps) {
        PlmHandle h = PlmCreate();
        EXPECT_EQ(servedClient(h, server.port()), 0) << step.who;
        served.push_back(h);
        EXPECT_TRUE(closedByPeer(step.goes->fd)) << step.who << " took the place of " << step.goes->name;
    }
    // Four clients that speak: the next one is refused, and none of them
    // loses its place.
    PlmHandle refused = PlmCreate();
    EXPECT_LT(PlmConnect(refused, "127.0.0.1", server.port(), 5), 0) << "refused when every peer speaks";
    PlmDestroy(refused);
    for (PlmHandle h : served) {
        PlmSend(h, "STAT");
        EXPECT_EQ(waitForReply(h, PLM_REPLY_STATISTICS, 30000), 0);
        PlmDestroy(h);
    }
    server.stop(SIGTERM);
    const std::string log = readFile(logPath);
    EXPECT_NE(log.find("too many clients"), std::string::npos) << log;
    ::close(silent.fd);
    ::close(oneByte.fd);
    ::close(halfRequest.fd);
}

TEST(PlmServer, PeersThatAskWithoutReadingKeepTheMemoryBoundedAndAreDropped)
{
    // Each "RULE 0 0" of 20 bytes asks for a reply of 30 kB; a peer that
    // sends them as fast as the server takes them and reads nothing must
    // not make the server hold its replies.
    TempDir dir;
    ASSERT_FALSE(dir.path().empty());
    const std::string config = dir.path() + "/long-rules.conf";
    std::ofstream(config) << "group \"G\"\ncourse \"c\" 1000\nrules \"" << std::string(30000, 'r') << "\"\n";
    const std::string logPath = dir.path() + "/server.log";
    ServerProcess server({"--config", config, "--stall-timeout", std::to_string(StallMs)}, logPath);
    ASSERT_TRUE(server.running());

    constexpr int PeerCount = 4;
    constexpr std::size_t RequestsEach = 20000; // 400 kB of requests, 600 MB of replies
    std::string requests = plmwire::encodeFrame(plmwire::FrameType::Hello, {});
    for (std::size_t i = 0; i < RequestsEach; ++i)
        requests += plmwire::encodeFrame(plmwire::FrameType::Request, "RULE 0 0");
    std::vector<Peer> peers;
    std::vector<std::size_t> offsets(PeerCount, 0);
    for (int i = 0; i < PeerCount; ++i) {
        peers.emplace_back(rawConnect(server.port(), 4096));
        const int fd = peers.back().fd;
        ASSERT_GE(fd, 0);
        ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
    }
    // Push requests until the server takes no more of them for half a
    // second (or all are sent).
    for (auto quietUntil = Clock::now() + milliseconds(500); Clock::now() < quietUntil;) {
        bool moved = false;
        for (int i = 0; i < PeerCount; ++i) {
            if (offsets[i] == requests.size())
                continue;
            ssize_t n = ::send(peers[i].fd, requests.data() + offsets[i], requests.size() - offsets[i], MSG_NOSIGNAL);
            if (n > 0) {
                offsets[i] += static_cast<std::size_t>(n);
                moved = true;
            }
        }
        if (moved)
            quietUntil = Clock::now() + milliseconds(500);
        std::this_thread::sleep_for(milliseconds(10));
    }
    PlmHandle h = PlmCreate();
    EXPECT_EQ(servedClient(h, server.port()), 0) << "a client is served beside them";
    PlmDestroy(h);
    const long peakKb = residentPeakKb(server.pid());
    EXPECT_GT(peakKb, 0);
    EXPECT_LT(peakKb, MemoryBoundKb) << "the server's peak resident memory in kB";
    EXPECT_EQ(awaitAllHungUp(peers, milliseconds(StallMs + 30000)), peers.size())
        << "peers that take none of their replies are dropped";
    server.stop(SIGTERM);
    const auto lines = goneLines(readFile(logPath));
    for (const Peer &p : peers) {
        auto found = lines.find(p.name);
        ASSERT_TRUE(found != lines.end()) << p.name << " is logged when it goes";
        ASSERT_EQ(found->second.size(), 1u) << p.name;
        EXPECT_EQ(found->second.front().rfind("dropped: does not read its replies", 0), 0u) << found->second.front();
    }
    closeAll(peers);
}
