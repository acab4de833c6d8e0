// What the tests and the pictures against plm-server share: a default
// profile for a running server, and waiting on the event loop.
#pragma once

#include "ExtIniFiles.h"
#include "Profiles.h"
#include "ServerProcess.h"

#include <QApplication>
#include <QElapsedTimer>
#include <functional>

inline void writeServerProfile(int number, const QString &name, const ServerProcess &server)
{
    TExtIniFile ini(ProfileFileName(number));
    ini.WriteString("profile", "name", name);
    ini.WriteString("profile", "address", QString::fromStdString(server.address()));
    ini.WriteInteger("profile", "port", server.port());
    ini.WriteInteger("profile", "scaletime", 1);
    ini.WriteInteger("profile", "updatetime", 1);
    ini.WriteBool("profile", "default", true);
}

// Serves events until done or ms have passed; answers done().
inline bool waitFor(const std::function<bool()> &done, int ms = 5000)
{
    QElapsedTimer t;
    t.start();
    while (!done() && t.elapsed() < ms)
        QApplication::processEvents(QEventLoop::AllEvents, 20);
    return done();
}
