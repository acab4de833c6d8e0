// Settings files: the value forms, the rectangle text, files we did not
// write, several objects on one file, and the open and write errors.
#include "Errors.h"
#include "ExtIniFiles.h"
#include "IniTestFiles.h"
#include "StringLists.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <chrono>
#include <climits>
#include <csignal>
#include <fcntl.h>
#include <functional>
#include <future>
#include <gtest/gtest.h>
#include <optional>
#include <sys/file.h>
#include <sys/inotify.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace {

// googletest builds a fresh fixture for each test, so each one gets its own temporary folder,
// which QTemporaryDir removes with the fixture. path() only builds a name inside that folder; the
// file exists once a test writes it or opens it through an ini object.
class IniFileTest : public ::testing::Test {
protected:
    QString path(const QString &name = QStringLiteral("00000001.INI")) const { return dir.filePath(name); }
    QTemporaryDir dir;
};

// One stored text and what becomes of it. Without an expected rectangle, StrToRect has to throw
// and ReadRect has to fall back to its default.
struct RectCase {
    const char *text;
    std::optional<TRect> expected;   // none: the parse fails
};

// Four numbers are needed and what follows a fourth comma is ignored. An empty field or a lone "-"
// counts as 0, but not at the end of the text: "1,,3,4" parses while "1,2,3," fails. Blanks, a
// plus sign and other characters fail. Numbers keep their low 32 bits, so 4294967297, which is
// 2^32 + 1, gives 1.
const RectCase RectCases[] = {
    {"10,20,630,470", TRect{10, 20, 630, 470}},
    {"-4,-4,1283,1027", TRect{-4, -4, 1283, 1027}},
    {"1,2,3,4,5,6", TRect{1, 2, 3, 4}},
    {"1,2,3,4,", TRect{1, 2, 3, 4}},
    {"1,,3,4", TRect{1, 0, 3, 4}},
    {"1,-,3,4", TRect{1, 0, 3, 4}},
    {"4294967297,0,0,-4294967297", TRect{1, 0, 0, -1}},   // 32-bit wrap, no error
    {"1,2,3", std::nullopt},
    {"1,2,3,", std::nullopt},
    {"", std::nullopt},
    {"1,2,3,4x", std::nullopt},
    {"1,2,3,4 ", std::nullopt},
    {" 1,2,3,4", std::nullopt},
    {"+1,2,3,4", std::nullopt},
    {"1,--2,3,4", std::nullopt},
    {"1,2-,3,4", std::nullopt},
};

} // namespace

// Runs each text along two paths: straight through StrToRect, which reports a bad text by
// throwing, and through a stored value and ReadRect, which turns the same failure into the
// default. Both must agree on which texts are valid.
TEST_F(IniFileTest, RectangleTextsParseAsTabled)
{
    // No row of the table expects 7,7,7,7, so getting it back can only mean that the default was
    // used.
    const TRect fallback{7, 7, 7, 7};
    TExtIniFile ini(path());
    for (const RectCase &c : RectCases) {
        SCOPED_TRACE(c.text);
        ini.WriteString("profile", "mainwin_pos", c.text);
        const TRect read = ini.ReadRect("profile", "mainwin_pos", fallback);
        if (c.expected) {
            EXPECT_EQ(StrToRect(c.text), *c.expected);
            EXPECT_EQ(read, *c.expected);
        } else {
            try {
                StrToRect(c.text);
                // ADD_FAILURE records the failure without leaving the test, so the ReadRect check
                // below still runs for this text.
                ADD_FAILURE() << "no conversion error";
            } catch (const EConvertError &e) {
                // The message is compared letter for letter and ends with the rejected text: for
                // "1,2,3" it closes with "rect 1,2,3".
                EXPECT_EQ(e.Message(), QStringLiteral("Error conver string to values of rect ") + c.text);
            }
            EXPECT_EQ(read, fallback);
        }
    }
    EXPECT_EQ(ini.ReadRect("profile", "missing", fallback), fallback);
}

// Checks the stored text itself as well as the round trip, since two matching errors in writing
// and reading would cancel out in a round trip alone.
TEST_F(IniFileTest, RectanglesRoundTripAsFourCommaSeparatedIntegers)
{
    TExtIniFile ini(path());
    ini.WriteRect("profile", "r", TRect{10, 20, 630, 470});
    EXPECT_EQ(ini.ReadString("profile", "r", ""), "10,20,630,470");
    // INT_MIN and INT_MAX are the ends of the range. They must come back unchanged even though the
    // parser wraps larger numbers instead of rejecting them.
    for (const TRect &r : {TRect{-4, -4, 1283, 1027}, TRect{INT_MIN, INT_MAX, 0, -1}}) {
        EXPECT_EQ(StrToRect(RectToStr(r)), r);
        ini.WriteRect("profile", "r", r);
        EXPECT_EQ(ini.ReadRect("profile", "r", TRect{}), r);
    }
}

// The fixed part of the message has 38 characters, so with 300 more the full text would be 338
// long. The cut at 255 leaves 217 of the x characters, and the beginning of the message survives.
TEST_F(IniFileTest, ConversionErrorIsCutAt255Characters)
{
    const QString text = QString(300, u'x');
    try {
        StrToRect(text);
        FAIL();
    } catch (const EConvertError &e) {
        EXPECT_EQ(e.Message().size(), 255);
        EXPECT_TRUE(e.Message().startsWith("Error conver string to values of rect xxx"));
    }
}

// Booleans are stored as the integers 1 and 0, and a stored 5 also reads as true. A key with an
// empty value counts as present: it reads as "" and not as the default, which is used for a
// missing key.
TEST_F(IniFileTest, ValueFormsReadBackAsWritten)
{
    TIniFile ini(path());
    ini.WriteString("s", "empty", "");
    EXPECT_EQ(ini.ReadString("s", "empty", "default"), "");
    EXPECT_EQ(ini.ReadString("s", "missing", "default"), "default");
    ini.WriteBool("s", "flag", true);
    EXPECT_EQ(ini.ReadInteger("s", "flag", 9), 1);
    ini.WriteBool("s", "flag", false);
    EXPECT_EQ(ini.ReadString("s", "flag", ""), "0");
    ini.WriteInteger("s", "five", 5);
    EXPECT_TRUE(ini.ReadBool("s", "five", false));
    EXPECT_TRUE(ini.ReadBool("s", "missing", true));
    EXPECT_FALSE(ini.ReadBool("s", "missing", false));
    ini.WriteInteger("s", "neg", -42);
    EXPECT_EQ(ini.ReadString("s", "neg", ""), "-42");
}

// Unlike the rectangle parser, the integer reader does not wrap: 2147483648 is one above INT_MAX
// and gives the default. A leading zero does not mean octal, so "0080" is 80. Blanks, a plus sign,
// hex and trailing characters give the default too.
TEST_F(IniFileTest, IntegerReadTakesOnlyDecimalIntegers)
{
    struct Case {
        const char *stored;
        int expected;
    };
    // The rows that expect -1 are the rejected ones, because -1 is the default passed to
    // ReadInteger. No row stores a valid "-1", which could not be told apart from a rejection.
    const Case cases[] = {
        {"12", 12}, {"-7", -7}, {"0080", 80}, {"2147483647", INT_MAX}, {"-2147483648", INT_MIN},
        {"2147483648", -1}, {" 1", -1}, {"1 ", -1}, {"+1", -1}, {"1x", -1}, {"-", -1}, {"", -1},
        {"0x10", -1},
    };
    TIniFile ini(path());
    for (const Case &c : cases) {
        SCOPED_TRACE(c.stored);
        ini.WriteString("s", "k", c.stored);
        EXPECT_EQ(ini.ReadInteger("s", "k", -1), c.expected);
    }
}

// Holds values that clash with the file's own syntax: quotes, brackets, equals signs, line breaks,
// comment marks and blanks at the ends. Whatever form the writer stores, the reader has to undo it
// exactly.
TEST_F(IniFileTest, TextsRoundTripWhateverTheyHold)
{
    const QString values[] = {
        "  blanks around  ", "a=b=c", "\"quoted\"", "\"", "back\\slash\\n", "line\nbreak", "cr\r",
        "tab\there", "[x]", "; not a comment", "Grüße, 日本", QString(255, u'v'),
    };
    TIniFile ini(path());
    for (const QString &v : values) {
        SCOPED_TRACE(v.toStdString());
        ini.WriteString("s", "k", v);
        // Section and key names need the same protection as values. Written raw, the line break
        // would split the key over two lines and the brackets would garble the header.
        ini.WriteString("[odd] \"section\"", "key = with\nbreak", v);
        EXPECT_EQ(ini.ReadString("s", "k", "?"), v);
        EXPECT_EQ(ini.ReadString("[odd] \"section\"", "key = with\nbreak", "?"), v);
    }
    // Every round wrote the same key "k", so exactly one key may be left. A value with a line
    // break that spilled onto a line of its own, or an old line left behind, could show up here as
    // a second key.
    TStringList keys;
    ini.ReadSection("s", keys);
    EXPECT_EQ(keys.Count(), 1);
    // 255 characters is the longest value that comes back whole, as the last table row shows. Of
    // these 300, the first 255 are read back.
    ini.WriteString("s", "long", QString(300, u'w'));
    EXPECT_EQ(ini.ReadString("s", "long", ""), QString(255, u'w'));
}

// The two section readers differ on purpose here: ReadSection lists idx001 although its value is
// empty, while ReadSectionValues leaves it out. Code that counts entries gets 3 from one and 2
// from the other.
TEST_F(IniFileTest, SectionValuesLeaveOutEmptyValues)
{
    TIniFile ini(path());
    ini.WriteString("taborder", "idx000", "2");
    ini.WriteString("taborder", "idx001", "");
    ini.WriteString("taborder", "idx002", "0");
    ini.WriteString("other", "idx003", "1");
    TStringList values, names, none;
    ini.ReadSectionValues("taborder", values);
    EXPECT_EQ(values.ToQStringList(), QStringList({"idx000=2", "idx002=0"}));
    ini.ReadSection("taborder", names);
    EXPECT_EQ(names.ToQStringList(), QStringList({"idx000", "idx001", "idx002"}));
    ini.ReadSectionValues("missing", none);
    EXPECT_EQ(none.Count(), 0);
}

// Deleting a missing key, deleting from a missing section and erasing a missing section must leave
// the bytes as they are and raise nothing. The second half shows that the same calls do remove
// what exists.
TEST_F(IniFileTest, RemovingWhatIsNotThereChangesNothing)
{
    TIniFile ini(path());
    ini.WriteString("s", "k", "v");
    const QByteArray before = fileBytes(path());
    ini.DeleteKey("s", "missing");
    ini.DeleteKey("missing", "k");
    ini.EraseSection("missing");
    EXPECT_EQ(fileBytes(path()), before);
    ini.DeleteKey("s", "k");
    EXPECT_EQ(ini.ReadString("s", "k", "gone"), "gone");
    ini.WriteString("t", "a", "1");
    ini.WriteString("t", "b", "2");
    ini.EraseSection("t");
    TStringList left;
    ini.ReadSectionValues("t", left);
    EXPECT_EQ(left.Count(), 0);
}

// Neither object may answer or write from an older copy of the file. When a writes the default
// flag, the file already holds b's name and port, and both have to survive that write.
TEST_F(IniFileTest, ObjectsOnOneFileSeeEachOthersWritesAtOnce)
{
    TIniFile a(path()), b(path());
    a.WriteString("profile", "name", "Office");
    EXPECT_EQ(b.ReadString("profile", "name", ""), "Office");
    b.WriteString("profile", "name", "Home");
    b.WriteInteger("profile", "port", 5460);
    EXPECT_EQ(a.ReadString("profile", "name", ""), "Home");
    a.WriteBool("profile", "default", true);   // must not put back "Office"
    EXPECT_EQ(b.ReadString("profile", "name", ""), "Home");
    EXPECT_EQ(b.ReadInteger("profile", "port", 0), 5460);
    // The write is in the file itself, and no temporary file stays behind.
    EXPECT_TRUE(fileBytes(path()).contains("name=Home\n"));
    EXPECT_EQ(folderEntries(dir.path()), QStringList({"00000001.INI"}));
}

// Constructing the object is enough to create the file, with no bytes in it. A file that already
// exists must not be truncated by the same step.
TEST_F(IniFileTest, CreateMakesAnEmptyFileAndKeepsAnExistingOne)
{
    { TIniFile ini(path()); }
    EXPECT_TRUE(QFile::exists(path()));
    EXPECT_EQ(fileBytes(path()), QByteArray());
    putFile(path("x.INI"), "[s]\nk=v\n");
    TIniFile ini(path("x.INI"));
    EXPECT_EQ(ini.ReadString("s", "k", ""), "v");
}

TEST_F(IniFileTest, FileThatCannotBeOpenedGivesTheOpenError)
{
    // This plain file serves as a parent "folder" below, so the three names fail for different
    // reasons: the parent is missing, the parent is a file, and the name itself is a folder.
    putFile(path("plain"), "x");
    QDir(dir.path()).mkdir("folder.INI");
    for (const QString &name : {path("missing/00000001.INI"), path("plain/00000001.INI"), path("folder.INI")}) {
        SCOPED_TRACE(name.toStdString());
        try {
            TIniFile ini(name);
            ADD_FAILURE() << "opened";
        } catch (const EIniFileError &e) {
            EXPECT_EQ(e.Message(), "Cannot open ini-file.");
        }
    }
}

namespace {

// One combination of file rights, folder rights and change. The folder's mode matters as well as
// the file's, because creating a temporary file and renaming it need write access to the folder,
// not to the file.
struct RightsCase {
    const char *what;
    mode_t fileMode, folderMode;
    // What the user does with the open file.
    std::function<void(TIniFile &)> change;
    bool refused;                 // "Write Error." and the bytes stay
    // Read only in rows that are not refused; refused rows are compared with the original bytes
    // and leave it null.
    const char *after = nullptr;  // else the file's bytes afterwards
    bool fullDisk = false;        // files cannot grow past their present size
};

} // namespace

// As a user without privileges (root may write anything): a file the user
// may not write refuses every change and keeps its bytes; a writable file in
// a folder that takes no new file is written in place.
TEST_F(IniFileTest, WritesFollowTheRightsOfFileAndFolder)
{
    const QByteArray original = "[profile]\nname=Office\nport=21\n";
    const RightsCase cases[] = {
        {"read-only file", 0444, 0755, [](TIniFile &i) { i.WriteString("profile", "name", "Home"); }, true},
        {"read-only file, new key", 0444, 0755, [](TIniFile &i) { i.WriteInteger("group", "n", 1); }, true},
        {"read-only file, delete", 0444, 0755, [](TIniFile &i) { i.DeleteKey("profile", "port"); }, true},
        {"read-only file, erase", 0444, 0755, [](TIniFile &i) { i.EraseSection("profile"); }, true},
        {"read-only file and folder", 0444, 0555, [](TIniFile &i) { i.WriteString("profile", "name", "Home"); },
         true},
        {"read-only folder", 0644, 0555, [](TIniFile &i) { i.WriteString("profile", "name", "Home"); }, false,
         "[profile]\nname=Home\nport=21\n"},
        {"read-only folder, growing", 0644, 0555,
         [](TIniFile &i) { i.WriteString("profile", "address", QString(200, u'a')); }, false,
         "[profile]\nname=Office\nport=21\naddress=aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa"
         "aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa"
         "aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa\n"},
        {"read-only folder, full disk", 0644, 0555,
         [](TIniFile &i) { i.WriteString("profile", "address", QString(200, u'a')); }, true, nullptr, true},
        {"read-only folder, shrinking", 0644, 0555, [](TIniFile &i) { i.DeleteKey("profile", "port"); }, false,
         "[profile]\nname=Office\n"},
        {"writable file and folder", 0644, 0755, [](TIniFile &i) { i.WriteString("profile", "name", "Home"); },
         false, "[profile]\nname=Home\nport=21\n"},
    };
    // Each case gets its own folder, so a mode or a stray file from one round cannot affect the
    // next. The modes are set after the content is written, since an ordinary user could not write
    // it under 0444.
    for (const RightsCase &c : cases) {
        SCOPED_TRACE(c.what);
        QTemporaryDir home;
        const QString file = home.filePath("00000001.INI");
        putFile(file, original);
        ::chmod(QFile::encodeName(file).constData(), c.fileMode);
        ::chmod(QFile::encodeName(home.path()).constData(), c.folderMode);
        // The outcome comes back as bytes, either "written" or the text of the error, and is
        // compared after the call. Opening is inside the try as well, so a file that failed to
        // open would show up as a different message.
        const QByteArray result = runAsUser({home.path(), file}, [&]() -> QByteArray {
            // A write past the size limit raises SIGXFSZ, which ends the process by default. With
            // the signal ignored, the write fails with an error that the ini code can report.
            if (c.fullDisk) {
                ::signal(SIGXFSZ, SIG_IGN);
                // The original is 30 bytes long and so is the limit. The old bytes can be written
                // again, but the new address line of more than 200 bytes cannot be added. The
                // refused write must leave the original 30 bytes behind.
                const rlimit limit{rlim_t(original.size()), rlim_t(original.size())};
                ::setrlimit(RLIMIT_FSIZE, &limit);
            }
            try {
                TIniFile ini(file);
                c.change(ini);
                return "written";
            } catch (const EIniFileError &e) {
                return e.Message().toUtf8();
            }
        });
        ::chmod(QFile::encodeName(home.path()).constData(), 0755);
        // The folder has mode 0755 again at this point, so an ordinary user can remove the
        // temporary folder and its file when the round ends.
        EXPECT_EQ(result, c.refused ? "Write Error." : "written");
        EXPECT_EQ(fileBytes(file), c.refused ? original : QByteArray(c.after));
        EXPECT_EQ(folderEntries(home.path()), QStringList({"00000001.INI"}));
    }
}

// Here the file does not exist yet, so opening has to create it and the folder refuses. The
// failure must surface at the constructor as the open error, not later as a write error, and must
// leave no entry in the folder.
TEST_F(IniFileTest, NewFileInAFolderThatTakesNoneGivesTheOpenError)
{
    ::chmod(QFile::encodeName(dir.path()).constData(), 0555);
    const QByteArray result = runAsUser({dir.path()}, [&]() -> QByteArray {
        try {
            TIniFile ini(path("00000002.INI"));
            return "opened";
        } catch (const EIniFileError &e) {
            return e.Message().toUtf8();
        }
    });
    ::chmod(QFile::encodeName(dir.path()).constData(), 0755);
    EXPECT_EQ(result, "Cannot open ini-file.");
    EXPECT_EQ(folderEntries(dir.path()), QStringList());
}

// The object is opened while the folder exists and outlives it. A read then behaves as if the key
// were missing and gives the default, while a write has nowhere to go and must raise.
TEST_F(IniFileTest, FolderRemovedAfterOpeningGivesTheWriteError)
{
    QDir(dir.path()).mkdir("sub");
    const QString name = dir.filePath("sub/00000001.INI");
    TIniFile ini(name);
    QDir(dir.filePath("sub")).removeRecursively();
    EXPECT_EQ(ini.ReadString("s", "k", "default"), "default");
    try {
        ini.WriteString("s", "k", "v");
        FAIL();
    } catch (const EIniFileError &e) {
        EXPECT_EQ(e.Message(), "Write Error.");
    }
}

TEST_F(IniFileTest, FullDiskGivesTheWriteErrorAndKeepsTheOldFile)
{
    // A file size limit makes writes fail as on a full disk, without a mount.
    QByteArray old = "[profile]\nname=Office\n[big]\n";
    // The 2000 keys bring the file to 96918 bytes. With the limit at half of that, 48459, writing
    // the new content breaks off partway, after a good part has already gone out.
    for (int i = 0; i < 2000; ++i)
        old += "key" + QByteArray::number(i) + "=" + QByteArray(40, 'v') + '\n';
    putFile(path(), old);
    TIniFile ini(path());
    struct rlimit saved {};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
    struct rlimit small = saved;
    // Only the soft limit is lowered. The hard limit stays as it was, which lets the process raise
    // the soft one again afterwards without privileges.
    small.rlim_cur = rlim_t(old.size() / 2);
    const sighandler_t oldHandler = ::signal(SIGXFSZ, SIG_IGN);
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
    // The message is kept and checked later because the limit and the ignored signal apply to the
    // whole test process. Both are put back before any check can report, and an EIniFileError must
    // not skip that.
    QString message;
    try {
        ini.WriteString("profile", "name", "Home");
    } catch (const EIniFileError &e) {
        message = e.Message();
    }
    ::setrlimit(RLIMIT_FSIZE, &saved);
    ::signal(SIGXFSZ, oldHandler);
    EXPECT_EQ(message, "Write Error.");
    // The name is changed near the top of the file, so a rewrite straight into the file would have
    // damaged it before the limit struck. The old bytes must be whole, and the half-written copy
    // must be gone from the folder.
    EXPECT_EQ(fileBytes(path()), old);
    EXPECT_EQ(folderEntries(dir.path()), QStringList({"00000001.INI"}));
}

namespace {

// Opens a FIFO for writing and closes it again, which ends a read that waits
// on it; true when a reader was waiting.
bool releaseFifoReader(const QByteArray &fifo)
{
    // With O_NONBLOCK, opening a FIFO for writing fails at once when nobody has it open for
    // reading, instead of waiting for a reader. That failure is the false result.
    const int fd = ::open(fifo.constData(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return false;
    ::close(fd);
    return true;
}

} // namespace

// Opening a FIFO normally waits for the other end, so ini code that opens whatever lies at the
// path could hang. Two moments are covered: a FIFO present when the object is made, and one that
// replaces the file later.
TEST_F(IniFileTest, FifoInPlaceOfTheFileNeverHangs)
{
    const QByteArray fifo = QFile::encodeName(path());
    // Opening: a user who may only read the FIFO (root may always write it).
    ::mkfifo(fifo.constData(), 0444);
    ::chmod(QFile::encodeName(dir.path()).constData(), 0755);
    // The opening runs in a child process for two reasons: it can give up root for good, and if it
    // hangs, the alarm ends it after 5 seconds without taking the test run along.
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        ::alarm(5);
        // The group is changed first, because after setuid the process would no longer have the
        // right to change it. Exit code 3 marks a failed switch, apart from 1 for "opened" and 0
        // for the expected error.
        if (::geteuid() == 0 && (::setgid(65534) != 0 || ::setuid(65534) != 0))
            ::_exit(3);
        try {
            TIniFile ini(path());
            ::_exit(1);
        } catch (const EIniFileError &) {
            ::_exit(0);
        }
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    // A child ended by the alarm was killed by a signal, so WIFEXITED is false and a hang fails
    // here just like a wrong exit code.
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status;
    ::unlink(fifo.constData());

    // Reading: the file became a FIFO after it was opened.
    putFile(path(), "[s]\nk=v\n");
    TIniFile ini(path());
    ::unlink(fifo.constData());
    ASSERT_EQ(::mkfifo(fifo.constData(), 0644), 0);
    std::promise<QString> read;
    std::future<QString> value = read.get_future();
    // The read runs in a thread of its own so that this thread can stop waiting after 3 seconds.
    // If it is stuck by then, releaseFifoReader ends its wait; otherwise join() would hang the
    // whole test.
    std::thread reader([&] { read.set_value(ini.ReadString("s", "k", "default")); });
    const bool done = value.wait_for(std::chrono::seconds(3)) == std::future_status::ready;
    if (!done)
        releaseFifoReader(fifo);
    reader.join();
    EXPECT_TRUE(done) << "the read waited on the FIFO";
    // The file held k=v when the object was opened, yet the default is expected: the read looks at
    // what is at the path now and does not fall back on the earlier content.
    EXPECT_EQ(value.get(), "default");
}

// ---- Files we did not write ------------------------------------------------------

namespace {

// A file with content the ini code would not produce itself, and what has to be read from it. The
// same list serves the read test and the test that writes into such files.
struct OddFile {
    const char *what;
    QByteArray content;
    // Reads of section "s" that must give these values ("" = missing).
    std::vector<std::pair<const char *, QString>> reads;
    QStringList sectionValues;   // ReadSectionValues("s")
};

std::vector<OddFile> oddFiles()
{
    const QByteArray hugeLine(10 * 1024 * 1024, 'x');
    // The length is given because the data starts with a zero byte; taken as a C string it would
    // be empty. The 22 bytes run up to the last line break. The byte 0xFF is not valid UTF-8 and
    // reads as U+FFFD.
    QByteArray binary("\x00\x01\xff\xfe\x80garbage\n[s]\nk=v\xff\n", 22);
    // The rows fix these reading rules: parts of a repeated section count as one, the first of
    // repeated keys wins, keys before any header belong to no section, lines without "=" are
    // skipped, and an unmatched quote is an ordinary character. A huge value is cut to 255
    // characters on reading.
    return {
        {"binary bytes", binary, {{"k", QStringLiteral("v\uFFFD")}}, {QStringLiteral("k=v\uFFFD")}},
        {"a 10 MB line", "[s]\n" + hugeLine + "\nk=v\n", {{"k", "v"}}, {"k=v"}},
        {"a 10 MB value", "[s]\nbig=" + hugeLine + "\nk=v\n",
         {{"big", QString(255, u'x')}, {"k", "v"}}, {"big=" + QString(255, u'x'), "k=v"}},
        {"no final newline", "[s]\nk=v", {{"k", "v"}}, {"k=v"}},
        {"carriage returns", "[s]\r\nk=v\r\n", {{"k", "v"}}, {"k=v"}},
        {"repeated section", "[s]\na=1\n[t]\nb=2\n[s]\nc=3\n", {{"a", "1"}, {"b", ""}, {"c", "3"}},
         {"a=1", "c=3"}},
        {"repeated key", "[s]\nk=first\nk=second\n", {{"k", "first"}}, {"k=first"}},
        {"key before any section", "k=outside\n[s]\nj=1\n", {{"k", ""}, {"j", "1"}}, {"j=1"}},
        {"lines without =", "[s]\njunk line\n; comment\nk=v\n", {{"k", "v"}}, {"k=v"}},
        {"broken quotes", "[s]\nk=\"unterminated\n\"q=v\n", {{"k", "\"unterminated"}, {"\"q", "v"}},
         {"k=\"unterminated", "\"q=v"}},
    };
}

} // namespace

TEST_F(IniFileTest, FilesWeDidNotWriteReadAsDefined)
{
    for (const OddFile &f : oddFiles()) {
        SCOPED_TRACE(f.what);
        putFile(path(), f.content);
        TIniFile ini(path());
        for (const auto &[key, expected] : f.reads)
            EXPECT_EQ(ini.ReadString("s", key, ""), expected) << key;
        TStringList values;
        ini.ReadSectionValues("s", values);
        EXPECT_EQ(values.ToQStringList(), f.sectionValues);
    }
}

// Adds a section and erases it again. The original bytes must survive both steps unchanged,
// including bytes that are not valid UTF-8, so a writer may not decode the file and encode it
// back.
TEST_F(IniFileTest, WritesToFilesWeDidNotWriteKeepEverythingElse)
{
    for (const OddFile &f : oddFiles()) {
        SCOPED_TRACE(f.what);
        putFile(path(), f.content);
        {
            TIniFile ini(path());
            ini.WriteString("new", "k", "v");
        }
        const QByteArray grown = fileBytes(path());
        EXPECT_TRUE(grown.startsWith(f.content));
        EXPECT_TRUE(grown.endsWith("[new]\nk=v\n"));
        {
            TIniFile ini(path());
            ini.EraseSection("new");
        }
        const QByteArray back = fileBytes(path());
        EXPECT_TRUE(back.startsWith(f.content));
        // Up to two line breaks may remain. A file ending in "k=v" without a newline gets one to
        // finish that line and one for the blank line before the new header, and erasing the
        // section need not take them away.
        EXPECT_LE(back.size() - f.content.size(), 2);   // the line breaks added before "[new]"
    }
}

// A replaced line keeps its own line ending. The first copy of a key is replaced and later copies
// in the section are removed, but the same key in [t] stays. A new key goes behind the last line
// with content in the section's last part, ahead of its blank lines. A new section is set off by a
// blank line.
TEST_F(IniFileTest, WritingAKeyChangesOnlyItsLines)
{
    struct Case {
        const char *what;
        QByteArray before;
        const char *key;
        QByteArray after;
    };
    const Case cases[] = {
        {"replace", "x=0\n[s]\r\na=1\r\nk=old\r\n", "k", "x=0\n[s]\r\na=1\r\nk=new\r\n"},
        {"duplicates go", "[s]\nk=1\njunk\nk=2\n[t]\nk=3\n", "k", "[s]\nk=new\njunk\n[t]\nk=3\n"},
        {"insert into last part", "[s]\na=1\n\n[t]\nb=2\n[s]\nc=3\n\n", "k",
         "[s]\na=1\n\n[t]\nb=2\n[s]\nc=3\nk=new\n\n"},
        {"insert without newline", "[s]\na=1", "k", "[s]\na=1\nk=new\n"},
        {"new section", "[t]\nb=2", "k", "[t]\nb=2\n\n[s]\nk=new\n"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        putFile(path(), c.before);
        TIniFile ini(path());
        ini.WriteString("s", c.key, "new");
        EXPECT_EQ(fileBytes(path()), c.after);
    }
}

// Both parts of [s] hold k. If only the first copy were removed, the read would find the second
// and give "2" instead of the default. The headers stay even when nothing is left under them.
TEST_F(IniFileTest, DeleteKeyRemovesEveryCopy)
{
    putFile(path(), "[s]\nk=1\n[t]\nk=t\n[s]\nk=2\n");
    TIniFile ini(path());
    ini.DeleteKey("s", "k");
    EXPECT_EQ(ini.ReadString("s", "k", "gone"), "gone");
    EXPECT_EQ(fileBytes(path()), "[s]\n[t]\nk=t\n[s]\n");
}

namespace {

// A settings file as a user may have it: the name opened ("00000001.INI"),
// what lies in the folder, and where the content really is.
struct HandFileCase {
    const char *what;
    std::function<void(const QDir &)> make;
    const char *contentAt;   // the file that holds the content
    const char *link;        // the link that must stay a link, or nullptr
    QString read;            // ReadString("s", "k")
    QStringList values;      // ReadSectionValues("s")
    QByteArray after;        // contentAt after WriteString("s", "k", "new")
};

// Builds the cases as functions, so each one can set up its files in a folder that does not exist
// until the test runs.
std::vector<HandFileCase> handFileCases()
{
    // Captures by value, since the returned function runs after this call has ended. The target is
    // relative and is resolved from the folder that holds the link.
    const auto linked = [](const char *target, const QByteArray &content) {
        return [=](const QDir &d) {
            // A null QByteArray, unlike an empty one, means that the target is not created. That
            // is how the dangling link case is made.
            if (!content.isNull()) {
                d.mkpath(QFileInfo(d.filePath(target)).path());
                putFile(d.filePath(target), content);
            }
            QFile::link(target, d.filePath("00000001.INI"));
        };
    };
    const auto plain = [](const QByteArray &content) {
        return [=](const QDir &d) { putFile(d.filePath("00000001.INI"), content); };
    };
    // Blanks around names, values and headers are dropped unless quotes hold them. A replaced line
    // is written afresh as "k=new" while its neighbours keep their spacing, as "j\t= 1" shows. A
    // byte order mark stays in front and does not hide the first header. A replaced line keeps
    // "\r\n", but an added line ends in "\n" even in such a file.
    return {
        {"symbolic link", linked("real.INI", "[s]\nk=v\n"), "real.INI", "00000001.INI", "v", {"k=v"},
         "[s]\nk=new\n"},
        {"link into another folder", linked("sub/real.INI", "[s]\nk=v\n"), "sub/real.INI", "00000001.INI", "v",
         {"k=v"}, "[s]\nk=new\n"},
        {"dangling link", linked("real.INI", QByteArray()), "real.INI", "00000001.INI", "", {}, "[s]\nk=new\n"},
        {"byte order mark", plain("\xEF\xBB\xBF[s]\r\nk=v\r\n"), "00000001.INI", nullptr, "v", {"k=v"},
         "\xEF\xBB\xBF[s]\r\nk=new\r\n"},
        {"byte order mark, new section", plain("\xEF\xBB\xBF[t]\nk=v\n"), "00000001.INI", nullptr, "", {},
         "\xEF\xBB\xBF[t]\nk=v\n\n[s]\nk=new\n"},
        {"blanks around =", plain("[s]\n  k  =  two  words \t\nj\t= 1\n"), "00000001.INI", nullptr,
         "two  words", {"k=two  words", "j=1"}, "[s]\nk=new\nj\t= 1\n"},
        {"blanks around a quoted value", plain("[s]\nk = \" padded \" \n"), "00000001.INI", nullptr, " padded ",
         {"k= padded "}, "[s]\nk=new\n"},
        {"only blanks after =", plain("[s]\nk =   \nj=2\n"), "00000001.INI", nullptr, "", {"j=2"},
         "[s]\nk=new\nj=2\n"},
        {"a blank after a header", plain("[s] \nk=v\n"), "00000001.INI", nullptr, "v", {"k=v"}, "[s] \nk=new\n"},
        {"blanks around a header, a new key", plain("\t [s]  \r\nj=1\r\n"), "00000001.INI", nullptr, "", {"j=1"},
         "\t [s]  \r\nj=1\r\nk=new\n"},
        {"a blank after another header", plain("[t] \nk=t\n[s]\nk=v\n"), "00000001.INI", nullptr, "v", {"k=v"},
         "[t] \nk=t\n[s]\nk=new\n"},
    };
}

} // namespace

TEST_F(IniFileTest, HandMadeFilesReadAsMeantAndWritesKeepTheRest)
{
    for (const HandFileCase &c : handFileCases()) {
        SCOPED_TRACE(c.what);
        QTemporaryDir home;
        const QDir d(home.path());
        c.make(d);
        // Taken before the object exists, to show that opening alone adds nothing. For the
        // dangling link this means that the target is made by the write and not by the
        // constructor.
        const QStringList entries = folderEntries(home.path());
        {
            TIniFile ini(d.filePath("00000001.INI"));
            EXPECT_EQ(folderEntries(home.path()), entries) << "opening made a file";
            EXPECT_EQ(ini.ReadString("s", "k", ""), c.read);
            TStringList values;
            ini.ReadSectionValues("s", values);
            EXPECT_EQ(values.ToQStringList(), c.values);
            ini.WriteString("s", "k", "new");
            EXPECT_EQ(ini.ReadString("s", "k", ""), "new");
        }
        // With a link, the new content has to be in the target. Renaming a new file onto the
        // link's own name would read back correctly too, but would replace the link and leave the
        // target with the old text.
        EXPECT_EQ(fileBytes(d.filePath(c.contentAt)), c.after);
        if (c.link) {
            EXPECT_TRUE(QFileInfo(d.filePath(c.link)).isSymLink());
        }
        // The expected listing is the earlier one plus the target, if the write had to create it:
        // real.INI for the dangling link. A target with a slash, such as sub/real.INI, lies in a
        // subfolder and is not added. Sorting is needed because the name was appended at the end.
        QStringList grown = entries;
        if (!grown.contains(c.contentAt) && !QString(c.contentAt).contains(u'/'))
            grown << c.contentAt;
        grown.sort();
        EXPECT_EQ(folderEntries(home.path()), grown);
    }
}

// Reading drops blanks around hand-written names and values, so the writer must store its own in a
// form that keeps them. The text is used as a key and as a value, because both are trimmed.
TEST_F(IniFileTest, BlanksAtTheEndsOfWrittenNamesAndValuesReadBack)
{
    TIniFile ini(path());
    for (const QString &text : {QStringLiteral(" lead"), QStringLiteral("trail "), QStringLiteral(" both ")}) {
        SCOPED_TRACE(text.toStdString());
        ini.WriteString("s", text, text);
        EXPECT_EQ(ini.ReadString("s", text, "?"), text);
        ini.WriteString("s", "k", text);
        EXPECT_EQ(ini.ReadString("s", "k", "?"), text);
    }
}

// ---- Several writers -------------------------------------------------------------

namespace {

constexpr int KeysPerWriter = 300;

// Each writer has its own letter, giving keys a0 to a299 or b0 to b299, so two writers do not
// touch the same key. A missing key is therefore a lost update and not an overwritten one.
void writeKeys(TIniFile &ini, char writer)
{
    for (int i = 0; i < KeysPerWriter; ++i)
        ini.WriteInteger("keys", QStringLiteral("%1%2").arg(QChar(writer)).arg(i), i);
}

// ReadSectionValues leaves out empty values, which does no harm here: the first key holds "0",
// which is not empty, and counts like the others.
int keyCount(const QString &file)
{
    TIniFile ini(file);
    TStringList values;
    ini.ReadSectionValues("keys", values);
    return values.Count();
}

} // namespace

// Each write has to read the file, change it and put it back as one step. If the two objects
// overlapped in between, the later one would put back content without the other's newest key, and
// the count would fall below 600.
TEST_F(IniFileTest, TwoThreadsLoseNoKey)
{
    for (int round = 0; round < 20; ++round) {
        SCOPED_TRACE(testing::Message() << "round " << round);
        const QString file = path(QStringLiteral("%1.INI").arg(round));
        TIniFile a(file), b(file);
        std::promise<void> go;
        // Both threads wait on the same future, so neither can get far ahead while the other is
        // still being started. Twenty rounds give them more chances to collide.
        std::shared_future<void> start = go.get_future().share();
        std::thread first([&] { start.wait(); writeKeys(a, 'a'); });
        std::thread second([&] { start.wait(); writeKeys(b, 'b'); });
        go.set_value();
        first.join();
        second.join();
        ASSERT_EQ(keyCount(file), 2 * KeysPerWriter);
    }
    EXPECT_EQ(folderEntries(dir.path()).size(), 20) << "a stray file stayed behind";
}

// The same race between processes, where a lock held only in one process's memory would not help.
// Each child opens the file after the start signal, so creating it is part of the race.
TEST_F(IniFileTest, TwoProcessesLoseNoKey)
{
    for (int round = 0; round < 20; ++round) {
        SCOPED_TRACE(testing::Message() << "round " << round);
        const QString file = path(QStringLiteral("%1.INI").arg(round));
        // The pipe is the start signal. The children block in read() until no write end is open
        // any more, then see the end of the data. Each child closes its own copy of gate[1] first;
        // if it kept it, it would wait for itself until the alarm.
        int gate[2];
        ASSERT_EQ(::pipe(gate), 0);
        pid_t writers[2];
        for (int w = 0; w < 2; ++w) {
            writers[w] = ::fork();
            ASSERT_GE(writers[w], 0);
            if (writers[w] == 0) {
                ::alarm(60);
                ::close(gate[1]);
                char c;
                // Only an interrupted read is repeated. The normal way out is a result of 0, when
                // the parent has closed its ends.
                while (::read(gate[0], &c, 1) < 0 && errno == EINTR) {
                }
                try {
                    TIniFile ini(file);
                    writeKeys(ini, char('a' + w));
                } catch (...) {
                    ::_exit(1);
                }
                ::_exit(0);
            }
        }
        ::close(gate[0]);
        ::close(gate[1]);   // both start now
        for (pid_t pid : writers) {
            int status = 0;
            ASSERT_EQ(::waitpid(pid, &status, 0), pid);
            ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status;
        }
        ASSERT_EQ(keyCount(file), 2 * KeysPerWriter);
    }
    EXPECT_EQ(folderEntries(dir.path()).size(), 20) << "a stray file stayed behind";
}

// A writer that stops inside its turn (it holds the file's lock) keeps no
// reader waiting; once it is dead, the next writer goes on.
TEST_F(IniFileTest, NoOneWaitsOnADeadWriter)
{
    putFile(path(), "[s]\nk=old\n");
    // The holder sends one byte over this pipe after it has taken the lock, so the parent does not
    // go on before the lock is really held.
    int ready[2];
    ASSERT_EQ(::pipe(ready), 0);
    const pid_t holder = ::fork();
    ASSERT_GE(holder, 0);
    if (holder == 0) {
        // The child takes the lock directly with flock on the file itself instead of going through
        // TIniFile, which lets it stop at a known point with the lock in hand.
        const int fd = ::open(QFile::encodeName(path()).constData(), O_RDWR);
        if (fd < 0 || ::flock(fd, LOCK_EX) != 0)
            ::_exit(1);
        (void)!::write(ready[1], "x", 1);
        ::raise(SIGSTOP);
        ::_exit(0);
    }
    // Whatever fails below, the stopped holder does not stay behind.
    struct Reaper {
        pid_t pid;
        // Runs on every way out of the test, a failed ASSERT included. SIGKILL also ends a stopped
        // process, and waitpid collects it. The test may have killed the child before; until it is
        // collected here its number is not reused, so the second kill hits no other process.
        ~Reaper()
        {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, nullptr, 0);
        }
    } reaper{holder};
    ::close(ready[1]);
    char c = 0;
    ASSERT_EQ(::read(ready[0], &c, 1), 1);
    ::close(ready[0]);
    int status = 0;
    // WUNTRACED makes waitpid report the stop as well as the end. From here on the child holds the
    // lock and does not move.
    ASSERT_EQ(::waitpid(holder, &status, WUNTRACED), holder);
    ASSERT_TRUE(WIFSTOPPED(status));

    TIniFile ini(path());
    // Reading in another thread puts a limit on the wait: a reader that needed the lock would
    // still be blocked after 5 seconds.
    auto read = std::async(std::launch::async, [&] { return ini.ReadString("s", "k", ""); });
    ASSERT_EQ(read.wait_for(std::chrono::seconds(5)), std::future_status::ready) << "the read waited";
    EXPECT_EQ(read.get(), "old");
    // This write has to wait for the lock, so the read after it must still find "old". The kernel
    // drops the flock when the holder dies, and then the write can finish.
    auto write = std::async(std::launch::async, [&] { ini.WriteString("s", "k", "new"); });
    EXPECT_EQ(ini.ReadString("s", "k", ""), "old");

    ::kill(holder, SIGKILL);
    ASSERT_EQ(write.wait_for(std::chrono::seconds(8)), std::future_status::ready) << "the write waited on";
    // get() passes on an exception thrown in the writing thread, so a write that ended with an
    // error does not count as finished.
    write.get();
    EXPECT_EQ(ini.ReadString("s", "k", ""), "new");
}

// There is no call to save. What WriteString wrote must still be there when the object is gone and
// a new one opens the file.
TEST_F(IniFileTest, FreeingTheObjectKeepsTheWrites)
{
    {
        TIniFile ini(path());
        ini.WriteString("s", "k", "v");
    }
    TIniFile again(path());
    EXPECT_EQ(again.ReadString("s", "k", ""), "v");
}

// ---- What a write leaves alone -----------------------------------------------------

TEST_F(IniFileTest, WritesThatChangeNothingNeverFailEvenOnAReadOnlyFile)
{
    // The lines are written by hand in part, so "port = 21" and quoted="x" differ from what the
    // writer would produce. Whether something changes must be decided by the value; otherwise
    // writing 21 again would rewrite the line and be refused.
    const QByteArray original = "[profile]\nname=Office\nport = 21\nflag=1\nquoted=\"x\"\n";
    const std::pair<const char *, std::function<void(TIniFile &)>> cases[] = {
        {"the value it holds", [](TIniFile &i) { i.WriteString("profile", "name", "Office"); }},
        {"the value of a hand-made line", [](TIniFile &i) { i.WriteInteger("profile", "port", 21); }},
        {"true where 1 is stored", [](TIniFile &i) { i.WriteBool("profile", "flag", true); }},
        {"the value of a quoted line", [](TIniFile &i) { i.WriteString("profile", "quoted", "x"); }},
        {"a missing key deleted", [](TIniFile &i) { i.DeleteKey("profile", "missing"); }},
        {"a key of a missing section deleted", [](TIniFile &i) { i.DeleteKey("taborder", "idx000"); }},
        {"a missing section erased", [](TIniFile &i) { i.EraseSection("taborder"); }},
    };
    putFile(path(), original);
    // The file gets its content first and is made read-only afterwards. Where that has no effect
    // the test is skipped, since an unwanted write would then succeed and prove nothing.
    ReadOnlyPath guard(path());
    if (!guard.active())
        GTEST_SKIP() << "cannot make a file read-only here";
    TIniFile ini(path());
    for (const auto &[what, change] : cases) {
        SCOPED_TRACE(what);
        try {
            change(ini);
        } catch (const EIniFileError &e) {
            ADD_FAILURE() << e.Message().toStdString();
        }
        EXPECT_EQ(fileBytes(path()), original);
    }
}

// Replacing a file by renaming a new one over it would give it the writer's owner and group and a
// default mode. The rewrite has to carry all three over from the old file, for single writes and
// for a batch alike.
TEST_F(IniFileTest, ARewriteKeepsTheFilesModeOwnerAndGroup)
{
    const bool root = ::geteuid() == 0;
    struct Case {
        const char *what;
        mode_t mode;
        uid_t uid;   // root only: the owner to give the file first
        gid_t gid;
    };
    const Case cases[] = {
        {"0640, owned by another group", 0640, ::geteuid(), 65534},
        {"0600 of another user", 0600, 65534, 65534},
        {"0664 of another user and group", 0664, 65534, 65533},
        {"0604, the writer's own", 0604, ::geteuid(), ::getegid()},
    };
    for (const bool batched : {false, true}) {
        for (const Case &c : cases) {
            SCOPED_TRACE(testing::Message() << c.what << (batched ? ", in a batch" : ""));
            // Giving a file to another user or group takes root here, so an ordinary user runs
            // only the last case, where owner and group are their own.
            const bool foreign = c.uid != ::geteuid() || c.gid != ::getegid();
            if (foreign && !root)
                continue;   // only root may give a file away
            const QByteArray file = QFile::encodeName(path());
            putFile(path(), "[s]\nk=old\n");
            ASSERT_EQ(::chown(file.constData(), c.uid, c.gid), 0);
            ASSERT_EQ(::chmod(file.constData(), c.mode), 0);
            {
                TIniFile ini(path());
                // Empty in the plain rounds, where each write goes out by itself. In the batched
                // rounds it is filled before the first write, and End() is called while the ini
                // object still exists.
                std::optional<IniWriteBatch> batch;
                if (batched)
                    batch.emplace();
                ini.WriteString("s", "k", "new");
                ini.WriteString("t", "j", "1");
                if (batch) {
                    EXPECT_TRUE(batch->End().isEmpty());
                }
            }
            struct stat st {};
            ASSERT_EQ(::stat(file.constData(), &st), 0);
            // The mask removes the file type from st_mode and leaves the permission bits.
            EXPECT_EQ(st.st_mode & 07777, c.mode);
            EXPECT_EQ(st.st_uid, c.uid);
            EXPECT_EQ(st.st_gid, c.gid);
            // Shows that the file really was rewritten; a refused or skipped write would have kept
            // the mode and owner as well.
            EXPECT_EQ(fileBytes(path()), "[s]\nk=new\n\n[t]\nj=1\n");
        }
    }
}

// ---- Batches ------------------------------------------------------------------------

namespace {

// The renames onto one name in a folder, counted through inotify.
class RenameCounter {
public:
    RenameCounter(const QString &folder, const QString &name) : m_name(QFile::encodeName(name))
    {
        // IN_MOVED_TO reports a name that is moved into the folder, so a rewrite through a
        // temporary file counts once and a write in place does not count. IN_NONBLOCK lets count()
        // stop when no events are left instead of waiting for more.
        m_fd = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
        if (m_fd >= 0)
            ::inotify_add_watch(m_fd, QFile::encodeName(folder).constData(), IN_MOVED_TO);
    }
    ~RenameCounter()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    // Renames onto the name since the last call.
    int count()
    {
        // The events are read in place through a cast pointer, so the buffer needs the alignment
        // of inotify_event.
        alignas(inotify_event) char buffer[8192];
        int n = 0;
        for (;;) {
            const ssize_t got = ::read(m_fd, buffer, sizeof buffer);
            if (got <= 0)
                return n;
            for (ssize_t at = 0; at < got;) {
                const auto *e = reinterpret_cast<const inotify_event *>(buffer + at);
                if (e->len > 0 && QByteArray(e->name) == m_name)
                    ++n;
                // Events vary in size: each header is followed by e->len bytes of name, padded
                // with zeros. Adding only the header size would land inside the name.
                at += ssize_t(sizeof(inotify_event) + e->len);
            }
        }
    }

private:
    int m_fd = -1;
    QByteArray m_name;
};

// What the batch tests write: new keys, changed ones, a deleted key and an
// erased section.
void writeMany(TIniFile &ini)
{
    // Spreads 50 keys over 5 sections by i % 5: for i = 48 this is col48_width in $group3 with the
    // value 48, which the batch test reads back.
    for (int i = 0; i < 50; ++i)
        ini.WriteInteger(QStringLiteral("$group%1").arg(i % 5), QStringLiteral("col%1_width").arg(i), i);
    ini.WriteString("profile", "name", "Home");
    ini.DeleteKey("profile", "port");
    // Erasing first and writing afterwards leaves idx000=4 as the section's only entry. The other
    // way round it would be gone too, so a batch must keep the order of its writes.
    ini.EraseSection("taborder");
    ini.WriteInteger("taborder", "idx000", 4);
}

const QByteArray StartContent = "[profile]\nname=Office\nport=21\n[taborder]\nidx000=1\nidx001=0\n";

} // namespace

// While a batch is open its writes are visible to other objects in this process but not in the
// file. Its end must produce the same bytes as the same writes done singly, which is why a second
// file goes through them one by one.
TEST_F(IniFileTest, ABatchIsSeenAtOnceAndReachesTheFileAsOneRewriteWhenItEnds)
{
    // The same writes made one by one, for comparison.
    putFile(path("plain.INI"), StartContent);
    {
        TIniFile plain(path("plain.INI"));
        writeMany(plain);
    }
    putFile(path(), StartContent);
    RenameCounter renames(dir.path(), "00000001.INI");
    TIniFile a(path()), b(path());
    {
        IniWriteBatch batch;
        writeMany(a);
        {
            // A batch inside another one must not write anything out when it ends. Its address
            // joins the outer batch, and the checks below still find the starting content and no
            // rename.
            IniWriteBatch inner;
            a.WriteString("profile", "address", "10.0.0.1");
            EXPECT_TRUE(inner.End().isEmpty());
        }
        EXPECT_EQ(fileBytes(path()), StartContent) << "nothing reached the file yet";
        EXPECT_EQ(renames.count(), 0);
        EXPECT_EQ(b.ReadString("profile", "name", ""), "Home") << "another object sees the batch";
        EXPECT_EQ(b.ReadString("profile", "address", ""), "10.0.0.1");
        EXPECT_EQ(b.ReadString("profile", "port", "gone"), "gone");
        EXPECT_EQ(b.ReadInteger("$group3", "col48_width", 0), 48);
        TStringList order;
        b.ReadSectionValues("taborder", order);
        EXPECT_EQ(order.ToQStringList(), QStringList({"idx000=4"}));
        EXPECT_TRUE(batch.End().isEmpty());
    }
    // The batch made 55 changes: 54 in writeMany and the address. Written singly, each would go to
    // the file by itself.
    EXPECT_EQ(renames.count(), 1) << "one rewrite";
    TIniFile plain(path("plain.INI"));
    // The address comes last here as well, as it did in the batch, so the order of the lines can
    // match.
    plain.WriteString("profile", "address", "10.0.0.1");
    EXPECT_EQ(fileBytes(path()), fileBytes(path("plain.INI"))) << "the same file as one write at a time gives";
}

// The order is forced by two pipes: the parent fills its batch, the child then writes 300 keys and
// a new name to the file, and only after that does the batch end. The end must therefore apply its
// changes to the file as it is then, not to the content from the start.
TEST_F(IniFileTest, ABatchLosesNoKeyThatAnotherProcessWroteMeanwhile)
{
    putFile(path(), StartContent);
    int go[2], done[2];
    ASSERT_EQ(::pipe(go), 0);
    ASSERT_EQ(::pipe(done), 0);
    const pid_t child = ::fork();   // before the batch: the child writes one write at a time
    ASSERT_GE(child, 0);
    if (child == 0) {
        ::alarm(30);
        char c;
        if (::read(go[0], &c, 1) != 1)
            ::_exit(1);
        try {
            TIniFile ini(path());
            for (int i = 0; i < KeysPerWriter; ++i)
                ini.WriteInteger("keys", QStringLiteral("b%1").arg(i), i);
            ini.WriteString("profile", "name", "Child");
        } catch (...) {
            ::_exit(2);
        }
        (void)!::write(done[1], "x", 1);
        ::_exit(0);
    }
    {
        TIniFile ini(path());
        IniWriteBatch batch;
        writeKeys(ini, 'a');
        ini.WriteString("profile", "address", "10.0.0.1");
        ASSERT_EQ(::write(go[1], "x", 1), 1);
        char c = 0;
        ASSERT_EQ(::read(done[0], &c, 1), 1);
        EXPECT_TRUE(batch.End().isEmpty());
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status;
    // 300 keys from the batch and 300 from the child, all in the same section. Writing back the
    // state from the beginning of the batch would have lost the child's half.
    EXPECT_EQ(keyCount(path()), 2 * KeysPerWriter);
    TIniFile after(path());
    // The batch did not touch the name, so the child's value has to stand. The address comes from
    // the batch, and the port from the starting content, which neither side changed.
    EXPECT_EQ(after.ReadString("profile", "name", ""), "Child");
    EXPECT_EQ(after.ReadString("profile", "address", ""), "10.0.0.1");
    EXPECT_EQ(after.ReadInteger("profile", "port", 0), 21);
    for (int fd : {go[0], go[1], done[0], done[1]})
        ::close(fd);
}

// Inside a batch a refusal is not thrown but collected, and End() returns the names of the files
// concerned. A caller that ignores this list does not learn that its settings were not stored.
TEST_F(IniFileTest, AWriteRefusedInsideABatchRaisesNothingAndTheEndNamesTheFile)
{
    putFile(path(), StartContent);
    putFile(path("writable.INI"), StartContent);
    ReadOnlyPath guard(path());
    if (!guard.active())
        GTEST_SKIP() << "cannot make a file read-only here";
    TIniFile locked(path()), other(path()), writable(path("writable.INI"));
    {
        IniWriteBatch batch;
        try {
            writeMany(locked);
            writeMany(writable);
            locked.WriteString("profile", "name", "Again");
        } catch (const EIniFileError &e) {
            ADD_FAILURE() << "raised " << e.Message().toStdString();
        }
        EXPECT_EQ(other.ReadString("profile", "name", ""), "Office") << "what was refused is not seen";
        EXPECT_EQ(other.ReadInteger("taborder", "idx001", -1), 0);
        // Many writes to this file were refused, yet it is named once. The writable file in the
        // same batch is not listed, and its changes do arrive.
        EXPECT_EQ(batch.End(), QStringList({path()}));
    }
    EXPECT_EQ(fileBytes(path()), StartContent);
    EXPECT_EQ(TIniFile(path("writable.INI")).ReadString("profile", "name", ""), "Home");
    {
        IniWriteBatch batch;
        locked.WriteString("profile", "name", "Office");   // nothing to change: no refusal
        locked.DeleteKey("profile", "missing");
        EXPECT_TRUE(batch.End().isEmpty());
    }
    // Outside a batch the refusal raises, as always.
    EXPECT_THROW(locked.WriteString("profile", "name", "Home"), EIniFileError);

    // A file that takes the batch's first write and refuses its end.
    putFile(path("late.INI"), StartContent);
    TIniFile late(path("late.INI"));
    {
        IniWriteBatch batch;
        late.WriteString("profile", "name", "Late");
        // Made read-only after the batch has accepted a write and before it ends, so the refusal
        // can first show up in End().
        ReadOnlyPath lateGuard(path("late.INI"));
        EXPECT_EQ(batch.End(), QStringList({path("late.INI")}));
    }
    EXPECT_EQ(fileBytes(path("late.INI")), StartContent);
    // Inside the batch "Late" had been accepted. Once the end has failed, readers must get what
    // the file holds, or the program would go on with a name that was not stored.
    EXPECT_EQ(late.ReadString("profile", "name", ""), "Office") << "the refused batch is not seen";
}
