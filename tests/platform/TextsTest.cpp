// Text limits at character boundaries, mnemonics and the folder search.
#include "FileSearch.h"
#include "Texts.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <algorithm>
#include <gtest/gtest.h>

TEST(Texts, CutNeverSplitsACharacter)
{
    EXPECT_EQ(CutText(QString(300, u'a')).size(), 255);
    EXPECT_EQ(CutText("short"), "short");
    // 254 letters and a character outside the basic plane: kept whole
    QString s = QString(254, u'a') + QString::fromUcs4(U"\U0001F600") + "b";
    EXPECT_EQ(CutText(s), QString(254, u'a') + QString::fromUcs4(U"\U0001F600"));
}

TEST(Texts, Utf8LimitStopsAtACharacterBoundary)
{
    const QString s = QString::fromUtf8("a\xC3\xA4\xC3\xB6");   // a ä ö: 5 bytes
    EXPECT_EQ(ToUtf8Limited(s, 5), s.toUtf8());
    EXPECT_EQ(ToUtf8Limited(s, 4), QByteArray("a\xC3\xA4"));
    EXPECT_EQ(ToUtf8Limited(s, 2), QByteArray("a"));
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
    EXPECT_EQ(SplitMnemonic("Save~").text, "Save~");
    EXPECT_EQ(SplitMnemonic("Save~").index, -1);
    EXPECT_EQ(MnemonicToQt("C~lose"), "C&lose");
    EXPECT_EQ(MnemonicToQt("A&B"), "A&&B");
}

TEST(FileSearch, MatchesWithoutRegardToCaseAndSkipsHiddenEntries)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    for (const char *name : {"00000001.INI", "00000002.ini", "123456789.INI", ".00000003.INI", "x.txt"}) {
        QFile f(dir.filePath(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    QDir(dir.path()).mkdir("00000004.INI");
    auto found = FindFiles(dir.path() + "/????????.INI");
    std::sort(found.begin(), found.end(), [](auto &a, auto &b) { return a.Name < b.Name; });
    ASSERT_EQ(found.size(), 3u);
    EXPECT_EQ(found[0].Name, "00000001.INI");
    EXPECT_EQ(found[1].Name, "00000002.ini");
    EXPECT_EQ(found[2].Name, "00000004.INI");
    EXPECT_FALSE(found[0].Directory);
    EXPECT_TRUE(found[2].Directory);
    EXPECT_TRUE(FindFiles("/no/such/folder/*").empty());
    EXPECT_TRUE(MatchesPattern("plugin.SO", "*.so"));
    EXPECT_FALSE(MatchesPattern("plugin.so.1", "*.so"));
}
