// A process that writes a settings file in a loop is killed at random
// moments, 200 times in a row: the file always parses, every key it did not
// touch is intact, and the key it writes holds a whole value, never older
// than the one seen before.
#include "ExtIniFiles.h"
#include "IniTestFiles.h"
#include "StringLists.h"

#include <QTemporaryDir>
#include <chrono>
#include <csignal>
#include <gtest/gtest.h>
#include <random>
#include <spawn.h>
#include <sys/wait.h>
#include <thread>

extern char **environ;

namespace {

pid_t startWriter(const QByteArray &file)
{
    const QByteArray program = INI_KILL_WRITER;
    char *argv[] = {const_cast<char *>(program.constData()), const_cast<char *>(file.constData()), nullptr};
    pid_t pid = -1;
    if (posix_spawn(&pid, program.constData(), nullptr, nullptr, argv, environ) != 0)
        return -1;
    return pid;
}

} // namespace

TEST(IniKill, FileSurvives200KillsOfItsWriter)
{
    QTemporaryDir dir;
    const QString name = dir.filePath("00000001.INI");
    {
        TIniFile ini(name);
        for (int i = 0; i < 100; ++i)
            ini.WriteString("fixed", QStringLiteral("key%1").arg(i), QStringLiteral("value %1").arg(i));
    }
    const unsigned seed = std::random_device{}();
    SCOPED_TRACE(testing::Message() << "seed " << seed);
    std::mt19937 random(seed);
    std::uniform_int_distribution<int> delayMicros(500, 25000);

    int last = 0;
    for (int round = 0; round < 200; ++round) {
        SCOPED_TRACE(testing::Message() << "round " << round);
        const pid_t pid = startWriter(QFile::encodeName(name));
        ASSERT_GT(pid, 0);
        std::this_thread::sleep_for(std::chrono::microseconds(delayMicros(random)));
        kill(pid, SIGKILL);
        int status = 0;
        waitpid(pid, &status, 0);
        ASSERT_TRUE(WIFSIGNALED(status)) << "the writer ended by itself";

        TIniFile ini(name);
        TStringList fixed;
        ini.ReadSectionValues("fixed", fixed);
        ASSERT_EQ(fixed.Count(), 100);
        for (int i = 0; i < 100; ++i)
            ASSERT_EQ(fixed.Strings(i), QStringLiteral("key%1=value %1").arg(i));
        const QString value = ini.ReadString("state", "value", "0:");
        const int n = value.section(u':', 0, 0).toInt();
        if (n > 0) {
            ASSERT_EQ(value, killTestValue(n));
        }
        ASSERT_GE(n, last);
        last = n;
    }
    EXPECT_GT(last, 200) << "the writer was killed before it wrote";
}
