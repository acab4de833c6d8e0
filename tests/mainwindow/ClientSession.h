// The whole client in the test process against a plm-server of its own,
// with a default profile for that server in a fresh home folder: the main
// window is shown as the program shows it (the default profile opens at the
// first idle moment) and closed as the user closes it (the profile is saved,
// the link goes).
#pragma once

#include "DialogRecorder.h"
#include "ExtIniFiles.h"
#include "FindCourse.h"
#include "Main.h"
#include "Profiles.h"
#include "ScreenPixels.h"
#include "ServerProfile.h"

#include <QSize>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

class ClientSession : public ::testing::Test {
protected:
    explicit ClientSession(std::vector<std::string> serverOptions = {}, const char *profileName = "Demo")
        : server(std::move(serverOptions)), m_profileName(profileName)
    {
    }

    void SetUp() override
    {
        ASSERT_TRUE(server.running());
        ProfilesInit();
        FindCourseInit();
        HomeDir = dir.path() + u'/';
        writeServerProfile(0, QString::fromUtf8(m_profileName), server);
    }

    void TearDown() override
    {
        closeClient();
        FindCourseExit();
        ProfilesExit();
    }

    // A key of the profile before the client opens it.
    void setKey(const QString &section, const QString &key, const QString &value)
    {
        TExtIniFile ini(ProfileFileName(0));
        ini.WriteString(section, key, value);
    }
    void setProfileKey(const QString &key, const QString &value) { setKey(QStringLiteral("profile"), key, value); }

    // Makes the main window and shows it, which makes the link; of the given
    // size when one is given.
    void showClient(QSize size = QSize())
    {
        form = std::make_unique<TFormMain>();
        FormMain = form.get();
        if (size.isValid())
            form->resize(size);
        form->show();
    }

    // After showClient: the window is active and exposed, and the default
    // profile opens.
    void waitForTheProfile()
    {
        form->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
        ASSERT_TRUE(waitFor([] { return CurrentProfile->Number == 0; })) << "the default profile";
    }

    // Closes the main window as the user does; the profile is saved.
    void closeClient()
    {
        if (!form)
            return;
        form->close();
        form.reset();
        FormMain = nullptr;
        FreeClient();
    }

    ServerProcess server;
    QTemporaryDir dir;
    DialogRecorder dialogs;
    std::unique_ptr<TFormMain> form;

private:
    const char *m_profileName;
};
