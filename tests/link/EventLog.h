// Records the names of the link's events in the order they are raised
// ("Connecting", "Error(-4)", ...), checking that each is raised with the
// link as Sender in the thread that wired it (the window thread).
#pragma once

#include "ClientThread.h"

#include <gtest/gtest.h>
#include <string>
#include <thread>
#include <vector>

using Events = std::vector<std::string>;

inline void logEvents(TClient &client, Events &events)
{
    const std::thread::id windowThread = std::this_thread::get_id();
    auto log = [&client, &events, windowThread](const char *name) {
        return [&client, &events, name, windowThread](TObject *sender) {
            EXPECT_EQ(sender, &client);
            EXPECT_EQ(std::this_thread::get_id(), windowThread);
            events.push_back(name);
        };
    };
    client.OnConnecting = log("Connecting");
    client.OnDisconnected = log("Disconnected");
    client.OnTransmitting = log("Transmitting");
    client.OnStatistics = log("Statistics");
    client.OnGroups = log("Groups");
    client.OnRules = log("Rules");
    client.OnBusy = log("Busy");
    client.OnDone = log("Done");
    client.OnError = [&client, &events, windowThread](TObject *sender, int32_t code) {
        EXPECT_EQ(sender, &client);
        EXPECT_EQ(std::this_thread::get_id(), windowThread);
        events.push_back("Error(" + std::to_string(code) + ")");
    };
}
