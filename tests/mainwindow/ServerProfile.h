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

// Serves events until done() holds or ms have passed; answers whether it
// held. done() is not asked again once it held: what it looks at may change
// without an event (the link thread fills the library's tables before the
// window thread hears of them), and a condition that held is what counts.
inline bool waitFor(const std::function<bool()> &done, int ms = 5000)
{
    QElapsedTimer t;
    t.start();
    for (;;) {
        if (done())
            return true;
        if (t.elapsed() >= ms)
            return false;
        QApplication::processEvents(QEventLoop::AllEvents, 20);
    }
}
