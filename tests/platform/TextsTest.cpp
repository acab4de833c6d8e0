// Text limits at character boundaries, mnemonics and the folder search.
#include "FileSearch.h"
#include "Texts.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <algorithm>
#include <gtest/gtest.h>

// Checks the text helpers, the folder search and the string list, each on small inputs with exact
// results. The limits drop a character that does not fit as a whole. The search matches names
// against a wildcard pattern, and the list raises one event for a change or for a whole update
// block.
TEST(Texts, CutNeverSplitsACharacter)
{
    EXPECT_EQ(CutText(QString(300, u'a')).size(), 255);
    EXPECT_EQ(CutText("short"), "short");
    // 254 letters and a character outside the basic plane: kept whole
    QString s = QString(254, u'a') + QString::fromUcs4(U"\U0001F600") + "b";
    // The emoji takes two UTF-16 units, so the result has 256 units but 255 characters: the limit
    // counts characters.
    EXPECT_EQ(CutText(s), QString(254, u'a') + QString::fromUcs4(U"\U0001F600"));
}

TEST(Texts, Utf8LimitStopsAtACharacterBoundary)
{
    const QString s = QString::fromUtf8("a\xC3\xA4\xC3\xB6");   // a ä ö: 5 bytes
    EXPECT_EQ(ToUtf8Limited(s, 5), s.toUtf8());
    // The a and ä take 3 bytes; ö would need 5, so one byte of the limit stays unused.
    EXPECT_EQ(ToUtf8Limited(s, 4), QByteArray("a\xC3\xA4"));
    EXPECT_EQ(ToUtf8Limited(s, 2), QByteArray("a"));
    // Four bytes hold the 3 bytes of text and the terminating zero, so ö is dropped.
    char buf[4];
    CopyToBuffer(s, buf, sizeof buf);
    EXPECT_STREQ(buf, "a\xC3\xA4");
    EXPECT_EQ(FromUtf8Buffer(nullptr), "");
}

TEST(Texts, Mnemonics)
{
    EXPECT_EQ(SplitMnemonic("~Save").text, "Save");
    EXPECT_EQ(SplitMnemonic("~Save").index, 0);
    EXPECT_EQ(SplitMnemonic("C~hange").index, 1);
    // A tilde with no character after it marks nothing: it stays in the text and the index is -1.
    EXPECT_EQ(SplitMnemonic("Save~").text, "Save~");
    EXPECT_EQ(SplitMnemonic("Save~").index, -1);
    EXPECT_EQ(MnemonicToQt("C~lose"), "C&lose");
    // Qt reads a single ampersand as its own mnemonic mark, so a literal one is doubled.
    EXPECT_EQ(MnemonicToQt("A&B"), "A&&B");
}

TEST(FileSearch, MatchesWithoutRegardToCaseAndSkipsHiddenEntries)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // Each question mark stands for one character, so the nine digits of 123456789.INI do not
    // match.
    for (const char *name : {"00000001.INI", "00000002.ini", "123456789.INI", ".00000003.INI", "x.txt"}) {
        QFile f(dir.filePath(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    // A folder whose name matches is found as well and is told apart by its Directory flag.
    QDir(dir.path()).mkdir("00000004.INI");
    auto found = FindFiles(dir.path() + "/????????.INI");
    // Sorted here so that the checks do not depend on the order in which the search returns
    // entries.
    std::sort(found.begin(), found.end(), [](auto &a, auto &b) { return a.Name < b.Name; });
    ASSERT_EQ(found.size(), 3u);
    EXPECT_EQ(found[0].Name, "00000001.INI");
    EXPECT_EQ(found[1].Name, "00000002.ini");
    EXPECT_EQ(found[2].Name, "00000004.INI");
    EXPECT_FALSE(found[0].Directory);
    EXPECT_TRUE(found[2].Directory);
    EXPECT_TRUE(FindFiles("/no/such/folder/*").empty());
    EXPECT_TRUE(MatchesPattern("plugin.SO", "*.so"));
    // The pattern must cover the whole name, not just a part of it.
    EXPECT_FALSE(MatchesPattern("plugin.so.1", "*.so"));
}

#include "StringLists.h"

TEST(StringList, ChangeEventFollowsEveryChangeOutsideAnUpdate)
{
    TStringList list;
    int changes = 0;
    list.OnChange = [&](TObject *) { ++changes; };
    list.AddObject("a", 7);
    list.Add("b");
    EXPECT_EQ(changes, 2);
    list.BeginUpdate();
    list.Clear();
    list.Add("x");
    list.Add("y");
    EXPECT_EQ(changes, 2);
    list.EndUpdate();
    // Clear and two Adds inside the update bring a single event, raised when it ends.
    EXPECT_EQ(changes, 3);
    list.Move(0, 1);
    EXPECT_EQ(list.Strings(0), "y");
    EXPECT_EQ(changes, 4);
}

TEST(StringList, MoveCarriesTheObjectAndTextRoundTrips)
{
    TStringList list;
    list.AddObject("a", 10);
    list.AddObject("b", 11);
    list.AddObject("c", 12);
    // The target index counts in the finished list: a goes to 2, b and c move up, and the object
    // 10 goes along.
    list.Move(0, 2);
    EXPECT_EQ(list.ToQStringList(), QStringList({"b", "c", "a"}));
    EXPECT_EQ(list.Objects(2), 10);
    // Every string ends with CR LF, the last one too.
    EXPECT_EQ(list.Text(), "b\r\nc\r\na\r\n");
    TStringList other;
    other.SetText("one\r\ntwo\nthree\r\n");
    // A lone LF also separates lines, and the final line end adds no empty string.
    EXPECT_EQ(other.ToQStringList(), QStringList({"one", "two", "three"}));
    other.SetText("");
    // Empty text gives no strings, not one empty string, so index 0 is already out of range.
    EXPECT_EQ(other.Count(), 0);
    EXPECT_THROW(other.Strings(0), std::out_of_range);
}
