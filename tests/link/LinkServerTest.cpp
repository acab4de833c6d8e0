// The link end to end: the real protocol library against a plm-server of the
// test's own on loopback. The test's thread is the window thread and serves
// the link's hand-offs while it waits.
#include "ClientThread.h"
#include "EventLog.h"
#include "ServeUntil.h"
#include "ServerProcess.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

class LinkServer : public ::testing::Test {
protected:
    void SetUp() override
    {
        server = std::make_unique<ServerProcess>();
        ASSERT_TRUE(server->running()) << serverProgram() << " did not start";
        client = std::make_unique<TClient>();
        logEvents(*client, events);
        client->SetServerAddress("127.0.0.1");
        client->ServerPort = server->port();
        client->PointCount = 62;
        client->ScaleSeconds = 3600;
    }
    void TearDown() override
    {
        if (client)
            client->Disconnect();
        client.reset();
        server.reset();
    }

    int count(const std::string &name) const
    {
        return int(std::count(events.begin(), events.end(), name));
    }
    // Events without the transfer notices, which depend on timing.
    Events withoutTransfers() const
    {
        Events e;
        for (const std::string &name : events)
            if (name != "Transmitting" && name != "Busy")
                e.push_back(name);
        return e;
    }
    // Connects and waits for the group list.
    void connectAndWaitForGroups()
    {
        events.clear();
        client->Connect();
        ASSERT_TRUE(serveUntil([&] { return count("Groups") == 1 && events.back() == "Done"; }))
            << testing::PrintToString(events);
        ASSERT_GE(events.size(), 5u);
        EXPECT_EQ((Events{events[0], events[1], events[2]}), (Events{"Connecting", "Busy", "Done"}));
        EXPECT_EQ(withoutTransfers(), (Events{"Connecting", "Done", "Groups", "Done"}));
        EXPECT_NE(client->ConnectionState(), 0);
    }

    std::unique_ptr<ServerProcess> server;
    std::unique_ptr<TClient> client;
    Events events;
};

} // namespace

TEST_F(LinkServer, ConnectGroupsStatisticsRulesDisconnectReconnect)
{
    connectAndWaitForGroups();
    const int groups = client->GroupCount();
    ASSERT_GT(groups, 0);
    int courses = 0;
    for (int g = 0; g < groups; ++g) {
        EXPECT_FALSE(client->GroupName(g).isEmpty()) << g;
        const int n = client->CourseCount(g);
        courses += n;
        for (int c = 0; c < n; ++c) {
            TCourseRecord rec;
            client->GetCourse(g, c, rec);
            EXPECT_FALSE(rec.Name.isEmpty()) << g << "/" << c;
            EXPECT_EQ(client->CourseName(g, c), rec.Name);
        }
        TCourseRecord missing{"stale", {1, 1}, {1, 1}, 1, 1};
        client->GetCourse(g, n, missing);
        EXPECT_TRUE(missing.Name.isEmpty());
        EXPECT_EQ(missing.Sent.Low | missing.Sent.High | missing.Received.Low | missing.Received.High, 0u);
        EXPECT_EQ(missing.SendSpeed | missing.ReceiveSpeed, 0);
    }
    ASSERT_GT(courses, 0);

    // ten statistics replies, one request outstanding at a time
    events.clear();
    for (int i = 1; i <= 10; ++i) {
        client->RequestStatistics();
        ASSERT_TRUE(serveUntil([&] { return count("Statistics") == i && events.back() == "Done"; }))
            << "reply " << i << ": " << testing::PrintToString(events);
    }
    EXPECT_EQ(count("Error(-4)") + count("Error(-5)"), 0);
    EXPECT_FALSE(client->PeriodEnd().isEmpty());

    // the rules of the first group's first course: asked again on every rules reply
    int group = 0;
    while (client->CourseCount(group) == 0)
        ++group;
    TStringList lines;
    events.clear();
    bool got = client->GetRules(group, 0, lines);
    for (int asked = 1; !got && asked < 5; ++asked) {
        ASSERT_TRUE(client->RetryArmed.load());
        ASSERT_TRUE(serveUntil([&] { return count("Rules") == asked && events.back() == "Done"; }))
            << testing::PrintToString(events);
        got = client->GetRules(group, 0, lines);
    }
    ASSERT_TRUE(got) << testing::PrintToString(events);
    EXPECT_GT(lines.Count(), 0);
    EXPECT_FALSE(client->RetryArmed.load());

    // disconnect: raised at once, in the caller
    events.clear();
    client->Disconnect();
    EXPECT_EQ(events, (Events{"Disconnected"}));
    EXPECT_EQ(client->ConnectionState(), 0);
    TStringList none;
    EXPECT_FALSE(client->GetRules(group, 0, none));
    client->Disconnect();
    EXPECT_EQ(events, (Events{"Disconnected"})) << "no second event without a connection";

    connectAndWaitForGroups();
    EXPECT_EQ(client->GroupCount(), groups);
    events.clear();
    client->RequestStatistics();
    ASSERT_TRUE(serveUntil([&] { return count("Statistics") == 1 && events.back() == "Done"; }));
}

TEST_F(LinkServer, AConnectToAPortWithoutServerIsReportedAndDisconnected)
{
    // a port that is bound but not listening refuses connections, and no
    // other test can take it meanwhile
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    ASSERT_GE(fd, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(bind(fd, reinterpret_cast<sockaddr *>(&address), sizeof address), 0);
    socklen_t length = sizeof address;
    ASSERT_EQ(getsockname(fd, reinterpret_cast<sockaddr *>(&address), &length), 0);
    client->ServerPort = ntohs(address.sin_port);
    events.clear();
    client->Connect();
    // the library keeps its state after a failed connect, so the error is reported
    ASSERT_TRUE(serveUntil([&] { return count("Disconnected") == 1; })) << testing::PrintToString(events);
    EXPECT_EQ(events, (Events{"Connecting", "Busy", "Done", "Error(-1)", "Disconnected"}));
    EXPECT_EQ(client->ConnectionState(), 0);
    close(fd);
}
