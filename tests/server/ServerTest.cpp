// plm-server as a process: many clients, a misbehaving one, its options,
// its configuration file and its end on signals.

#include "Plm.h"
#include "RawPeers.h"
#include "Replies.h"
#include "ServerProcess.h"
#include "Wire.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

using Clock = std::chrono::steady_clock;

namespace {

// Waits until the program ends, so it suits only arguments that make the server exit by itself;
// one that starts serving would block the test. Gives -1 when the program did not exit normally.
int exitCodeOf(const std::string &arguments)
{
    int status = std::system((std::string(serverProgram()) + " " + arguments + " >/dev/null 2>&1").c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

} // namespace

TEST(PlmServer, ServesManyClientsAndDropsOnlyTheOneThatBreaksTheProtocol)
{
    ServerProcess server;
    ASSERT_TRUE(server.running());
    // The 30 clients connect before the bad one and read their replies after it was dropped, so a
    // server that closed the wrong connection, or ended, would fail the waits below.
    std::vector<PlmHandle> clients(30);
    for (PlmHandle &h : clients) {
        h = PlmCreate();
        ASSERT_EQ(PlmConnect(h, server.address().c_str(), server.port(), 5), 0);
    }
    int bad = rawConnect(server.port());
    std::string garbage = "GET / HTTP/1.1\r\n\r\n";
    ::send(bad, garbage.data(), garbage.size(), MSG_NOSIGNAL);
    EXPECT_TRUE(closedByPeer(bad));
    ::close(bad);

    for (PlmHandle h : clients) {
        EXPECT_EQ(waitForReply(h, PLM_REPLY_GROUPS), 0);
        // The requests go out in this first loop and the replies are awaited in the next, so
        // requests of several clients can be open at the server together.
        PlmSend(h, "STAT");
    }
    for (PlmHandle h : clients) {
        EXPECT_EQ(waitForReply(h, PLM_REPLY_STATISTICS), 0);
        EXPECT_EQ(PlmGroupCount(h), 3);
        PlmDestroy(h);
    }
}

// One handle is connected three times. The group list must arrive after each connect without a
// request, also when the handle was used before.
TEST(PlmServer, GroupListFollowsEveryConnect)
{
    ServerProcess server;
    PlmHandle h = PlmCreate();
    for (int i = 0; i < 3; ++i) {
        ASSERT_EQ(PlmConnect(h, server.address().c_str(), server.port(), 5), 0);
        EXPECT_EQ(waitForReply(h, PLM_REPLY_GROUPS), 0);
        PlmDisconnect(h);
    }
    PlmDestroy(h);
}

TEST(PlmServer, ServesSyntheticDataAtScale)
{
    ServerProcess server({"--groups", "100", "--courses", "1000", "--seed", "3"});
    ASSERT_TRUE(server.running());
    PlmHandle h = PlmCreate();
    ASSERT_EQ(PlmConnect(h, server.address().c_str(), server.port(), 5), 0);
    ASSERT_EQ(waitForReply(h, PLM_REPLY_GROUPS), 0);
    ASSERT_EQ(PlmGroupCount(h), 100);
    int32_t courses = 0;
    EXPECT_STREQ(PlmGroup(h, 99, &courses), "Group 100");
    EXPECT_EQ(courses, 1000);
    PlmSend(h, "STAT");
    ASSERT_EQ(waitForReply(h, PLM_REPLY_STATISTICS), 0);
    int32_t sendSpeed = 0, receiveSpeed = 0;
    // Asks for the last of 100 x 1000 courses: indexes 99 and 999 are named from 1 as "Course
    // 100.1000". Null stands for the two outputs that the test does not need.
    EXPECT_STREQ(PlmCourse(h, 99, 999, nullptr, nullptr, &sendSpeed, &receiveSpeed), "Course 100.1000");
    EXPECT_GT(receiveSpeed, 0);
    PlmDestroy(h);
}

TEST(PlmServer, ServesItsConfigurationFile)
{
    char dir[] = "/tmp/plm-server-test-XXXXXX";
    ASSERT_NE(::mkdtemp(dir), nullptr);
    std::string path = std::string(dir) + "/served.conf";
    // The unnamed stream is closed at the end of the statement, so the file is complete before the
    // server reads it.
    std::ofstream(path) << "group \"Only\"\nrules \"R\"\ncourse \"one\" 1000\n";
    ServerProcess server({"--config", path});
    ASSERT_TRUE(server.running());
    PlmHandle h = PlmCreate();
    ASSERT_EQ(PlmConnect(h, server.address().c_str(), server.port(), 5), 0);
    ASSERT_EQ(waitForReply(h, PLM_REPLY_GROUPS), 0);
    int32_t courses = 0;
    EXPECT_STREQ(PlmGroup(h, 0, &courses), "Only");
    EXPECT_EQ(courses, 1);
    PlmDestroy(h);

    // Opening the file again empties it first. The course now lacks its number, which the parser
    // refuses.
    std::ofstream(path) << "group \"Only\"\ncourse \"one\"\n";
    EXPECT_EQ(exitCodeOf("--port 0 --config " + path), 2) << "a broken file";
    ::unlink(path.c_str());
    ::rmdir(dir);
    EXPECT_EQ(exitCodeOf("--port 0 --config " + path), 2) << "a missing file";
}

TEST(PlmServer, RefusesBadOptions)
{
    for (const char *args : {"--bogus", "--port 70000", "--port", "--groups 3", "--groups 2 --courses x",
                             "--groups 1 --courses 1 --config x", "--max-clients 0", "--max-clients -1",
                             "--max-clients 10x", "--max-clients", "--stall-timeout 0", "--stall-timeout 5s",
                             "--stall-timeout -100", "--stall-timeout 600001", "--stall-timeout"})
        EXPECT_EQ(exitCodeOf("--port 0 " + std::string(args)), 2) << args;
    EXPECT_EQ(exitCodeOf("--help"), 0);
}

TEST(PlmServer, HelpListsTheLimitsAndTheExitStatuses)
{
    std::string help;
    {
        FILE *out = ::popen((std::string(serverProgram()) + " --help").c_str(), "r");
        ASSERT_NE(out, nullptr);
        char buffer[4096];
        while (std::size_t n = std::fread(buffer, 1, sizeof buffer, out))
            help.append(buffer, n);
        ::pclose(out);
    }
    for (const char *text : {"--max-clients N", "(default 1000)", "--stall-timeout MS", "(default 5000)",
                             "Exit status: 0", " 1 when it cannot", " 2 for bad options"})
        EXPECT_NE(help.find(text), std::string::npos) << text;
}

TEST(PlmServer, APortThatIsTakenEndsItWithExitCode1)
{
    int taken = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof addr;
    ASSERT_EQ(::bind(taken, reinterpret_cast<sockaddr *>(&addr), sizeof addr), 0);
    ASSERT_EQ(::listen(taken, 1), 0);
    ASSERT_EQ(::getsockname(taken, reinterpret_cast<sockaddr *>(&addr), &len), 0);
    const std::string port = std::to_string(ntohs(addr.sin_port));
    EXPECT_EQ(exitCodeOf("--port " + port), 1) << "listening";
    EXPECT_EQ(exitCodeOf("--listen 192.0.2.1 --port 0"), 1) << "an address this machine does not have";
    ::close(taken);
}

TEST(PlmServer, StopsCleanlyOnSigintAndSigterm)
{
    for (int signal : {SIGINT, SIGTERM}) {
        ServerProcess server;
        ASSERT_TRUE(server.running());
        PlmHandle h = PlmCreate();
        ASSERT_EQ(PlmConnect(h, server.address().c_str(), server.port(), 5), 0);
        int status = server.stop(signal);
        // A normal exit with code 0 shows that the server handled the signal; one killed by it
        // would not pass WIFEXITED.
        EXPECT_TRUE(WIFEXITED(status)) << signal;
        EXPECT_EQ(WEXITSTATUS(status), 0) << signal;
        // Its clients see the link end.
        EXPECT_EQ(waitForReply(h, PLM_REPLY_STATISTICS), PLM_E_RECEIVE);
        PlmDestroy(h);
    }
}
