// A process that writes a settings file in a loop is killed at random
// moments of its writing, 200 times in a row: the file always parses, every
// key it did not touch is intact, and the key it writes holds a whole
// value, never older than the one seen before; a writer that writes in
// batches leaves each batch in the file whole or not at all. The moment is
// counted from the writer's word that its loop begins, so that a loaded
// machine, which may take longer to start the writer than the longest
// delay, does not turn the kills into kills of a process that has not
// written yet.
#include "ExtIniFiles.h"
#include "IniTestFiles.h"
#include "StringLists.h"

#include <QTemporaryDir>
#include <chrono>
#include <csignal>
#include <functional>
#include <gtest/gtest.h>
#include <random>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char **environ;

namespace {

// Starts the writer (with mode, or none) and waits (up to a bound that only
// catches a hang) until it says its loop begins; -1 when it does not.
pid_t startWriter(const QByteArray &file, const char *mode = nullptr)
{
    const QByteArray program = INI_KILL_WRITER;
    char *argv[] = {const_cast<char *>(program.constData()), const_cast<char *>(file.constData()),
                    const_cast<char *>(mode), nullptr};
    int word[2];
    if (::pipe2(word, O_CLOEXEC) != 0)
        return -1;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, word[1], STDOUT_FILENO);
    pid_t pid = -1;
    const int rc = posix_spawn(&pid, program.constData(), &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(word[1]);
    char byte = 0;
    pollfd p{word[0], POLLIN, 0};
    const bool started = rc == 0 && ::poll(&p, 1, 60000) > 0 && ::read(word[0], &byte, 1) == 1;
    ::close(word[0]);
    if (rc == 0 && !started) {
        kill(pid, SIGKILL);
        waitpid(pid, nullptr, 0);
    }
    return started ? pid : -1;
}

// Kills the writer (started with mode, or none) at a random moment of its
// work, 200 times in a row. After each kill the file's 100 fixed keys are
// intact, its "value" holds a whole value never older than the one before,
// and check(ini, n) passes for the n of that value (n > 0). Gives the last n.
int killWriter200Times(const char *mode, const std::function<void(TIniFile &, int)> &check)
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
        const pid_t pid = startWriter(QFile::encodeName(name), mode);
        EXPECT_GT(pid, 0);
        if (pid <= 0)
            return last;
        std::this_thread::sleep_for(std::chrono::microseconds(delayMicros(random)));
        kill(pid, SIGKILL);
        int status = 0;
        waitpid(pid, &status, 0);
        EXPECT_TRUE(WIFSIGNALED(status)) << "the writer ended by itself";

        TIniFile ini(name);
        TStringList fixed;
        ini.ReadSectionValues("fixed", fixed);
        EXPECT_EQ(fixed.Count(), 100);
        for (int i = 0; i < 100 && i < fixed.Count(); ++i)
            EXPECT_EQ(fixed.Strings(i), QStringLiteral("key%1=value %1").arg(i));
        const QString value = ini.ReadString("state", "value", "0:");
        const int n = value.section(u':', 0, 0).toInt();
        if (n > 0) {
            EXPECT_EQ(value, killTestValue(n));
            check(ini, n);
        }
        EXPECT_GE(n, last);
        last = n;
        if (::testing::Test::HasFailure())
            return last;
    }
    return last;
}

} // namespace

TEST(IniKill, FileSurvives200KillsOfItsWriter)
{
    const int last = killWriter200Times(nullptr, [](TIniFile &, int) {});
    EXPECT_GT(last, 200) << "the writer was killed before it wrote";
}

// The same with a writer whose every step is one batch of 24 writes: after
// each kill the batch is in the file whole or not at all.
TEST(IniKill, ABatchIsInTheFileWholeOrNotAtAllAfterItsWriterIsKilled)
{
    const int last = killWriter200Times("batch", [](TIniFile &ini, int n) {
        EXPECT_EQ(ini.ReadInteger("batch", "n", 0), n);
        EXPECT_EQ(ini.ReadInteger(QStringLiteral("$group%1").arg(n % 50), "n", 0), n);
        TStringList bulk;
        ini.ReadSectionValues("bulk", bulk);
        EXPECT_EQ(bulk.Count(), 20);
        for (int k = 0; k < 20 && k < bulk.Count(); ++k)
            EXPECT_EQ(bulk.Strings(k), QStringLiteral("k%1=%2").arg(k).arg(n));
    });
    EXPECT_GT(last, 200) << "the writer was killed before it wrote";
}
