// Settings files: the value forms, the rectangle text, files we did not
// write, several objects on one file, and the open and write errors.
#include "Errors.h"
#include "ExtIniFiles.h"
#include "IniTestFiles.h"
#include "StringLists.h"

#include <QFile>
#include <QTemporaryDir>
#include <chrono>
#include <climits>
#include <csignal>
#include <fcntl.h>
#include <future>
#include <gtest/gtest.h>
#include <optional>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace {

class IniFileTest : public ::testing::Test {
protected:
    QString path(const QString &name = QStringLiteral("00000001.INI")) const { return dir.filePath(name); }
    QTemporaryDir dir;
};

struct RectCase {
    const char *text;
    std::optional<TRect> expected;   // none: the parse fails
};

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

TEST_F(IniFileTest, RectangleTextsParseAsTabled)
{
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
                ADD_FAILURE() << "no conversion error";
            } catch (const EConvertError &e) {
                EXPECT_EQ(e.Message(), QStringLiteral("Error conver string to values of rect ") + c.text);
            }
            EXPECT_EQ(read, fallback);
        }
    }
    EXPECT_EQ(ini.ReadRect("profile", "missing", fallback), fallback);
}

TEST_F(IniFileTest, RectanglesRoundTripAsFourCommaSeparatedIntegers)
{
    TExtIniFile ini(path());
    ini.WriteRect("profile", "r", TRect{10, 20, 630, 470});
    EXPECT_EQ(ini.ReadString("profile", "r", ""), "10,20,630,470");
    for (const TRect &r : {TRect{-4, -4, 1283, 1027}, TRect{INT_MIN, INT_MAX, 0, -1}}) {
        EXPECT_EQ(StrToRect(RectToStr(r)), r);
        ini.WriteRect("profile", "r", r);
        EXPECT_EQ(ini.ReadRect("profile", "r", TRect{}), r);
    }
}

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

TEST_F(IniFileTest, IntegerReadTakesOnlyDecimalIntegers)
{
    struct Case {
        const char *stored;
        int expected;
    };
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
        ini.WriteString("[odd] \"section\"", "key = with\nbreak", v);
        EXPECT_EQ(ini.ReadString("s", "k", "?"), v);
        EXPECT_EQ(ini.ReadString("[odd] \"section\"", "key = with\nbreak", "?"), v);
    }
    TStringList keys;
    ini.ReadSection("s", keys);
    EXPECT_EQ(keys.Count(), 1);
    ini.WriteString("s", "long", QString(300, u'w'));
    EXPECT_EQ(ini.ReadString("s", "long", ""), QString(255, u'w'));
}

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

TEST_F(IniFileTest, FolderThatCannotBeWrittenGivesOpenAndWriteErrors)
{
    putFile(path(), "[profile]\nname=Office\n");
    {
        ReadOnlyFolder guard(dir.path());
        if (!guard.active())
            GTEST_SKIP() << "cannot make a folder read-only here";
        EXPECT_THROW(TIniFile probe(path("00000002.INI")), EIniFileError);
        TIniFile ini(path());
        EXPECT_EQ(ini.ReadString("profile", "name", ""), "Office");
        try {
            ini.WriteString("profile", "name", "Home");
            ADD_FAILURE() << "written";
        } catch (const EIniFileError &e) {
            EXPECT_EQ(e.Message(), "Write Error.");
        }
        EXPECT_EQ(ini.ReadString("profile", "name", ""), "Office");
    }
    EXPECT_EQ(folderEntries(dir.path()), QStringList({"00000001.INI"}));
}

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
    for (int i = 0; i < 2000; ++i)
        old += "key" + QByteArray::number(i) + "=" + QByteArray(40, 'v') + '\n';
    putFile(path(), old);
    TIniFile ini(path());
    struct rlimit saved {};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
    struct rlimit small = saved;
    small.rlim_cur = rlim_t(old.size() / 2);
    const sighandler_t oldHandler = ::signal(SIGXFSZ, SIG_IGN);
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
    QString message;
    try {
        ini.WriteString("profile", "name", "Home");
    } catch (const EIniFileError &e) {
        message = e.Message();
    }
    ::setrlimit(RLIMIT_FSIZE, &saved);
    ::signal(SIGXFSZ, oldHandler);
    EXPECT_EQ(message, "Write Error.");
    EXPECT_EQ(fileBytes(path()), old);
    EXPECT_EQ(folderEntries(dir.path()), QStringList({"00000001.INI"}));
}

namespace {

// Opens a FIFO for writing and closes it again, which ends a read that waits
// on it; true when a reader was waiting.
bool releaseFifoReader(const QByteArray &fifo)
{
    const int fd = ::open(fifo.constData(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return false;
    ::close(fd);
    return true;
}

} // namespace

TEST_F(IniFileTest, FifoInPlaceOfTheFileNeverHangs)
{
    const QByteArray fifo = QFile::encodeName(path());
    // Opening: a user who may only read the FIFO (root may always write it).
    ::mkfifo(fifo.constData(), 0444);
    ::chmod(QFile::encodeName(dir.path()).constData(), 0755);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        ::alarm(5);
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
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status;
    ::unlink(fifo.constData());

    // Reading: the file became a FIFO after it was opened.
    putFile(path(), "[s]\nk=v\n");
    TIniFile ini(path());
    ::unlink(fifo.constData());
    ASSERT_EQ(::mkfifo(fifo.constData(), 0644), 0);
    std::promise<QString> read;
    std::future<QString> value = read.get_future();
    std::thread reader([&] { read.set_value(ini.ReadString("s", "k", "default")); });
    const bool done = value.wait_for(std::chrono::seconds(3)) == std::future_status::ready;
    if (!done)
        releaseFifoReader(fifo);
    reader.join();
    EXPECT_TRUE(done) << "the read waited on the FIFO";
    EXPECT_EQ(value.get(), "default");
}

// ---- Files we did not write ------------------------------------------------------

namespace {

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
    QByteArray binary("\x00\x01\xff\xfe\x80garbage\n[s]\nk=v\xff\n", 22);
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
        EXPECT_LE(back.size() - f.content.size(), 2);   // the line breaks added before "[new]"
    }
}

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

TEST_F(IniFileTest, DeleteKeyRemovesEveryCopy)
{
    putFile(path(), "[s]\nk=1\n[t]\nk=t\n[s]\nk=2\n");
    TIniFile ini(path());
    ini.DeleteKey("s", "k");
    EXPECT_EQ(ini.ReadString("s", "k", "gone"), "gone");
    EXPECT_EQ(fileBytes(path()), "[s]\n[t]\nk=t\n[s]\n");
}

TEST_F(IniFileTest, FreeingTheObjectKeepsTheWrites)
{
    {
        TIniFile ini(path());
        ini.WriteString("s", "k", "v");
    }
    TIniFile again(path());
    EXPECT_EQ(again.ReadString("s", "k", ""), "v");
}
