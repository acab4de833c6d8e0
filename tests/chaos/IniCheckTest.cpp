// The chaos run's settings check: whatever the client's own writer puts
// into a file passes; the damage a lost or broken write leaves is found.

#include "ExtIniFiles.h"
#include "IniCheck.h"

#include <QTemporaryDir>
#include <fstream>
#include <gtest/gtest.h>
#include <sstream>

namespace {

// Opened as binary so the check gets the file's exact bytes. A file that cannot be opened gives an
// empty string.
std::string readAll(const QString &path)
{
    std::ifstream in(path.toStdString(), std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

} // namespace

TEST(IniCheck, EverythingTheWriterWritesReadsBack)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("00000007.INI"));
    {
        // ini goes out of scope before the file is read, so the checks see what the finished
        // writer leaves behind.
        TExtIniFile ini(path);
        // A raw newline here would split the entry into two lines, and the second would be neither
        // a section nor a key.
        ini.WriteString(QStringLiteral("profile"), QStringLiteral("name"), QStringLiteral("Büro \"A\"\nzwei"));
        ini.WriteString(QStringLiteral("profile"), QStringLiteral("address"), QStringLiteral("\"quoted\""));
        ini.WriteInteger(QStringLiteral("profile"), QStringLiteral("port"), 5460);
        ini.WriteBool(QStringLiteral("profile"), QStringLiteral("reconnect"), true);
        ini.WriteRect(QStringLiteral("profile"), QStringLiteral("mainwin_pos"), TRect{-4, 10, 800, 610});
        ini.WriteInteger(QStringLiteral("profile"), QStringLiteral("mainwin_state"), 2);
        ini.WriteString(QStringLiteral("profile"), QStringLiteral("srchhis0"), QStringLiteral("a=b\tc"));
        // Unescaped, this key would start like a section header and be cut at its own "=".
        ini.WriteString(QStringLiteral("profile"), QStringLiteral("[odd=key"), QStringLiteral("\x01"));
        ini.WriteInteger(QStringLiteral("taborder"), QStringLiteral("0"), 1);
        ini.WriteInteger(QStringLiteral("$group0"), QStringLiteral("col2_width"), -1);
        ini.WriteString(QStringLiteral("[sect]\n"), QStringLiteral("k"), QString());
        // Deleting and writing again must leave the key in the file once, since a repeated key
        // counts as a fault.
        ini.DeleteKey(QStringLiteral("profile"), QStringLiteral("reconnect"));
        ini.WriteBool(QStringLiteral("profile"), QStringLiteral("reconnect"), false);
    }
    EXPECT_EQ(CheckIniText(readAll(path)), std::vector<std::string>());
    EXPECT_EQ(CheckIniFolder(dir.path().toStdString()), std::vector<std::string>());
}

TEST(IniCheck, DamageIsFound)
{
    // Each text carries a single kind of damage. In the first, port=546 could be 5460 cut short:
    // it still reads as an integer, so only the missing line end gives it away. In the last, C3
    // opens a two-byte UTF-8 sequence that 28 cannot continue.
    const struct {
        const char *text;
        const char *fault;   // the start of the one fault expected
    } cases[] = {
        {"[profile]\nname=A\nport=546", "the last line does not end"},
        {"[profile]\nname=A\ngarbage\n", "line 3: neither a section nor a key"},
        {"name=A\n[profile]\n", "line 1: a key before the first section"},
        {"[profile]\nname=A\nname=B\n", "line 3: key name again"},
        {"[profile]\n[taborder]\n[profile]\n", "line 3: section [profile] again"},
        {"[profile]\nport=54a0\n", "line 2: port is no integer"},
        {"[profile]\nport=99999999999\n", "line 2: port is no integer"},
        {"[profile]\nmainwin_pos=1,2,3\n", "line 2: mainwin_pos is no rectangle"},
        {"[profile]\nruleview_pos=1,2,3,4,\n", "line 2: ruleview_pos is no rectangle"},
        {"[$group3]\ncol1_visible=yes\n", "line 2: col1_visible is no integer"},
        {"[taborder]\n0=x\n", "line 2: 0 is no integer"},
        {"[profile]\nname=\"open\n", "line 2: the value of name does not decode"},
        {"[profile]\nname=\"a\\qb\"\n", "line 2: the value of name does not decode"},
        {"[profile]\nname=a\tb\n", "line 2: the value of name does not decode"},
        {"[profile]\nname=\xC3\x28\n", "not UTF-8 text"},
    };
    for (const auto &c : cases) {
        const std::vector<std::string> faults = CheckIniText(c.text);
        // Exactly one fault: damage must not set off follow-on reports, and faults[0] below needs
        // an element.
        ASSERT_EQ(faults.size(), 1u) << c.text;
        // rfind from position 0 matches only at the start, so the table may leave out the end of a
        // message.
        EXPECT_EQ(faults[0].rfind(c.fault, 0), 0u) << c.text << " gave " << faults[0];
    }
}

TEST(IniCheck, AFolderNamesTheDamagedFileOnly)
{
    QTemporaryDir dir;
    auto put = [&](const char *name, const char *text) {
        // The temporary stream closes at the end of the statement, so the file is complete before
        // the folder is checked.
        std::ofstream(dir.filePath(QString::fromLatin1(name)).toStdString(), std::ios::binary) << text;
    };
    put("00000001.INI", "[profile]\nname=A\n");
    put("00000002.ini", "[profile]\nname=B\nport=x\n");
    // This text would be a fault in a settings file, so the single fault expected below shows that
    // notes.txt and the .tmp file are passed over, while the lower-case .ini counts.
    put("notes.txt", "garbage");
    put(".00000003.INI.tmp", "garbage");
    const std::vector<std::string> faults = CheckIniFolder(dir.path().toStdString());
    ASSERT_EQ(faults.size(), 1u);
    EXPECT_EQ(faults[0], "00000002.ini: line 3: port is no integer: x");
}
