// The profile list driven through its buttons and its list, on real
// profile files, with the editor and the message boxes answered through the
// dialog seam.
#include "DialogRecorder.h"
#include "Errors.h"
#include "ExtIniFiles.h"
#include "IniTestFiles.h"
#include "ListBoxes.h"
#include "ProfileEdit.h"
#include "Profiles.h"
#include "Windows.h"

#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>
#include <set>

namespace {

class ProfileListTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_oldHome = HomeDir;
        m_oldProfile = CurrentProfile;
        HomeDir = dir.path() + u'/';
        CurrentProfile = &profile;
        profile.OnOpened = [this](TObject *) { events.push_back(QStringLiteral("opened %1").arg(profile.Number)); };
        profile.OnClosing = [this](TObject *) { events.push_back(QStringLiteral("closing %1").arg(profile.Number)); };
    }
    void TearDown() override
    {
        profile.OpenProfile(-1);
        CurrentProfile = m_oldProfile;
        HomeDir = m_oldHome;
    }

    void makeProfile(int n, const QString &name, bool isDefault = false)
    {
        TExtIniFile ini(ProfileFileName(n));
        if (!name.isEmpty())
            ini.WriteString("profile", "name", name);
        if (isDefault)
            ini.WriteBool("profile", "default", true);
    }

    static QStringList items(const TFormProfiles &d)
    {
        QStringList out;
        for (int i = 0; i < d.ListBoxProfiles->Count(); ++i)
            out << QStringLiteral("%1 %2").arg(d.ListBoxProfiles->Objects(i)).arg(d.ListBoxProfiles->Strings(i));
        out.sort();
        return out;
    }

    static QString selected(const TFormProfiles &d)
    {
        const int i = d.ListBoxProfiles->ItemIndex();
        return i < 0 ? QString() : d.ListBoxProfiles->Strings(i);
    }

    static void select(TFormProfiles &d, int number)
    {
        d.ListBoxProfiles->SetItemIndex(-1);
        d.SelectProfileNumber(number);
    }

    // The editor that the next modal run shows, driven by `drive` and then
    // closed with its window's close command unless drive ended it.
    void onEditor(std::function<void(TFormProfile &)> drive)
    {
        rec.OnModal = [this, drive](QDialog *dialog) {
            auto *editor = dynamic_cast<TFormProfile *>(dialog);
            ASSERT_NE(editor, nullptr);
            editorFiles.push_back(editor->Ini->FileName());
            if (drive)
                drive(*editor);
            if (editor->isVisible())
                editor->close();
        };
    }

    QTemporaryDir dir;
    TProfile profile;
    DialogRecorder rec;
    std::vector<QString> events;
    std::vector<QString> editorFiles;

private:
    QString m_oldHome;
    TProfile *m_oldProfile = nullptr;
};

} // namespace

// ---- Listing -------------------------------------------------------------------------

TEST_F(ProfileListTest, NoProfilesGiveAnEmptyListAndTheDialogShows)
{
    TFormProfiles d;
    EXPECT_EQ(d.ListBoxProfiles->Count(), 0);
    EXPECT_EQ(d.DefaultNumber, -1);
    int shown = 0;
    rec.OnModal = [&](QDialog *dialog) {
        ++shown;
        EXPECT_EQ(dialog->windowTitle(), "Profiles");
        dialog->close();
    };
    SelectProfile(true);
    EXPECT_EQ(shown, 1);
    EXPECT_EQ(profile.Number, -1);
}

TEST_F(ProfileListTest, DefaultProfileOpensAtOnceOrIsMarkedInTheList)
{
    makeProfile(3, "Office", true);
    makeProfile(4, "Home");
    rec.OnModal = [](QDialog *) { ADD_FAILURE() << "shown"; };
    SelectProfile(true);
    EXPECT_EQ(profile.Number, 3);
    EXPECT_EQ(events, std::vector<QString>{"opened 3"});

    profile.OpenProfile(4);
    rec.OnModal = [&](QDialog *dialog) {
        auto &d = dynamic_cast<TFormProfiles &>(*dialog);
        EXPECT_EQ(items(d), QStringList({"3 Office (default)", "4 Home"}));
        EXPECT_EQ(d.DefaultNumber, 3);
        EXPECT_EQ(selected(d), "Home");
        QTest::mouseClick(d.BtnClose, Qt::LeftButton);
        EXPECT_FALSE(d.isVisible());
    };
    SelectProfile(false);
    EXPECT_EQ(profile.Number, 4);
}

TEST_F(ProfileListTest, OnlyNamedProfilesWithEightFigureNamesAreListed)
{
    makeProfile(1, "One");
    makeProfile(42, "");   // no name
    putFile(dir.filePath("0000004X.INI"), "[profile]\nname=Letter\n");
    putFile(dir.filePath("-0000001.INI"), "[profile]\nname=Minus\n");
    putFile(dir.filePath("123456789.INI"), "[profile]\nname=Nine\n");
    putFile(dir.filePath("00000005.ini"), "[profile]\nname=Lower case\n");
    putFile(dir.filePath(".00000006.INI"), "[profile]\nname=Hidden\n");
    QDir(dir.path()).mkdir("00000007.INI");
    TFormProfiles d;
    EXPECT_EQ(items(d), QStringList({"1 One", "5 Lower case"}));
    EXPECT_EQ(d.ListBoxProfiles->ItemIndex(), -1);
}

TEST_F(ProfileListTest, OfTwoDefaultsTheFirstFoundKeepsTheMark)
{
    makeProfile(1, "A", true);
    makeProfile(2, "B", true);
    TFormProfiles d;
    ASSERT_TRUE(d.DefaultNumber == 1 || d.DefaultNumber == 2);
    const int other = 3 - d.DefaultNumber;
    TIniFile ini(ProfileFileName(other));
    EXPECT_EQ(ini.ReadString("profile", "default", ""), "0");
    EXPECT_EQ(items(d).filter("(default)").size(), 1);
    d.FillProfileList();
    EXPECT_EQ(items(d).filter("(default)").size(), 1);
}

TEST_F(ProfileListTest, FileThatCannotBeOpenedEndsTheListingWithTheOpenError)
{
    makeProfile(1, "One");
    // A link into a folder that does not exist: listed as a file, not openable.
    QFile::link(dir.filePath("missing/x"), ProfileFileName(2));
    rec.OnModal = [](QDialog *) { ADD_FAILURE() << "shown"; };
    try {
        SelectProfile(false);
        FAIL();
    } catch (const EIniFileError &e) {
        EXPECT_EQ(e.Message(), "Cannot open ini-file.");
    }
    EXPECT_EQ(profile.Number, -1);
}

// ---- Connect and choosing an item --------------------------------------------------------

TEST_F(ProfileListTest, ConnectOpensTheSelectedProfileAndEndsTheDialog)
{
    makeProfile(1, "One");
    makeProfile(2, "Two");
    profile.OpenProfile(2);
    events.clear();
    rec.OnModal = [&](QDialog *dialog) {
        auto &d = dynamic_cast<TFormProfiles &>(*dialog);
        QTest::mouseClick(d.BtnConnect, Qt::LeftButton);   // the open one: closed and opened again
        EXPECT_FALSE(d.isVisible());
        EXPECT_EQ(d.ModalResult(), mrOk);
    };
    SelectProfile(false);
    EXPECT_EQ(events, (std::vector<QString>{"closing 2", "opened 2"}));
}

TEST_F(ProfileListTest, ChoosingAnItemConnects)
{
    makeProfile(1, "One");
    makeProfile(2, "Two");
    struct Case {
        const char *how;
        std::function<void(TFormProfiles &)> choose;
    };
    const Case cases[] = {
        {"Enter", [](TFormProfiles &d) { QTest::keyClick(d.ListBoxProfiles, Qt::Key_Return); }},
        {"double click", [](TFormProfiles &d) {
             const QRect r = d.ListBoxProfiles->visualItemRect(d.ListBoxProfiles->currentItem());
             QTest::mouseDClick(d.ListBoxProfiles->viewport(), Qt::LeftButton, Qt::NoModifier, r.center());
         }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.how);
        profile.OpenProfile(-1);
        rec.OnModal = [&](QDialog *dialog) {
            auto &d = dynamic_cast<TFormProfiles &>(*dialog);
            select(d, 1);
            c.choose(d);
            EXPECT_FALSE(d.isVisible());
        };
        SelectProfile(false);
        EXPECT_EQ(profile.Number, 1);
    }
}

TEST_F(ProfileListTest, EnterWithoutASelectionPressesConnectWhichDoesNothing)
{
    makeProfile(1, "One");
    rec.OnModal = [&](QDialog *dialog) {
        auto &d = dynamic_cast<TFormProfiles &>(*dialog);
        EXPECT_TRUE(d.BtnConnect->isDefault());
        QTest::keyClick(d.ListBoxProfiles, Qt::Key_Return);
        EXPECT_TRUE(d.isVisible());
        dialog->close();
    };
    SelectProfile(false);
    EXPECT_EQ(profile.Number, -1);
}

TEST_F(ProfileListTest, ConnectToAFileThatCannotBeOpenedKeepsTheDialogOpen)
{
    makeProfile(1, "One");
    makeProfile(2, "Two");
    profile.OpenProfile(2);
    rec.OnModal = [&](QDialog *dialog) {
        auto &d = dynamic_cast<TFormProfiles &>(*dialog);
        select(d, 1);
        QFile::remove(ProfileFileName(1));
        QDir(dir.path()).mkdir("00000001.INI");
        QTest::mouseClick(d.BtnConnect, Qt::LeftButton);
        EXPECT_TRUE(d.isVisible());
        EXPECT_EQ(d.ModalResult(), mrNone);
        dialog->close();
    };
    SelectProfile(false);
    ASSERT_EQ(rec.Boxes.size(), 1u);
    EXPECT_EQ(rec.Boxes[0].Kind, TMsgKind::Error);
    EXPECT_EQ(rec.Boxes[0].Text, "Cannot open ini-file.");
    EXPECT_FALSE(profile.Ini);   // the profile open before has been closed
    EXPECT_EQ(profile.Number, 1);
}

// ---- Delete and Set default ---------------------------------------------------------------

TEST_F(ProfileListTest, DeleteRefusesTheOpenProfileAndAsksForAnyOther)
{
    makeProfile(1, "Office", true);
    makeProfile(2, "Home");
    profile.OpenProfile(2);
    TFormProfiles d;
    select(d, 2);
    QTest::mouseClick(d.BtnDelete, Qt::LeftButton);
    ASSERT_EQ(rec.Boxes.size(), 1u);
    EXPECT_EQ(rec.Boxes[0].Kind, TMsgKind::Warning);
    EXPECT_EQ(rec.Boxes[0].Text, "Current profile cannot be deleted.");
    EXPECT_TRUE(QFile::exists(ProfileFileName(2)));

    select(d, 1);
    rec.Answers = {mrNo};
    QTest::mouseClick(d.BtnDelete, Qt::LeftButton);
    ASSERT_EQ(rec.Boxes.size(), 2u);
    EXPECT_EQ(rec.Boxes[1].Kind, TMsgKind::Question);
    EXPECT_EQ(rec.Boxes[1].Text, "Delete profile 'Office (default)'?");
    EXPECT_TRUE(QFile::exists(ProfileFileName(1)));

    rec.Answers = {mrYes};
    QTest::mouseClick(d.BtnDelete, Qt::LeftButton);
    EXPECT_FALSE(QFile::exists(ProfileFileName(1)));
    EXPECT_EQ(items(d), QStringList({"2 Home"}));
    EXPECT_EQ(d.DefaultNumber, -1);
    EXPECT_EQ(selected(d), "Home");
}

TEST_F(ProfileListTest, SetDefaultMovesTheMark)
{
    makeProfile(1, "Office", true);
    makeProfile(2, "Home");
    TFormProfiles d;
    select(d, 1);
    const QByteArray before = fileBytes(ProfileFileName(1));
    QTest::mouseClick(d.BtnDefault, Qt::LeftButton);   // already the default
    EXPECT_EQ(fileBytes(ProfileFileName(1)), before);

    select(d, 2);
    QTest::mouseClick(d.BtnDefault, Qt::LeftButton);
    EXPECT_EQ(TIniFile(ProfileFileName(1)).ReadString("profile", "default", ""), "0");
    EXPECT_EQ(TIniFile(ProfileFileName(2)).ReadString("profile", "default", ""), "1");
    EXPECT_EQ(items(d), QStringList({"1 Office", "2 Home (default)"}));
    EXPECT_EQ(d.DefaultNumber, 2);
    EXPECT_EQ(selected(d), "Home (default)");
}

TEST_F(ProfileListTest, ButtonsDoNothingWithoutASelection)
{
    makeProfile(1, "Office", true);
    TFormProfiles d;
    const QByteArray before = fileBytes(ProfileFileName(1));
    rec.OnModal = [](QDialog *) { ADD_FAILURE() << "a dialog was shown"; };
    for (QPushButton *b : {d.BtnConnect, d.BtnChange, d.BtnDelete, d.BtnDefault})
        QTest::mouseClick(b, Qt::LeftButton);
    EXPECT_TRUE(rec.Boxes.empty());
    EXPECT_EQ(profile.Number, -1);
    EXPECT_EQ(fileBytes(ProfileFileName(1)), before);
    EXPECT_EQ(folderEntries(dir.path()), QStringList({"00000001.INI"}));
}

// ---- Add and Change -------------------------------------------------------------------------

TEST_F(ProfileListTest, AddDrawsANumberThatIsNotListedAndEditsIt)
{
    TProfileNumberGenerator peek = ProfileNumberGenerator();
    const int first = peek.Next(), second = peek.Next();
    makeProfile(first, "Taken");
    makeProfile(1, "Open");
    profile.OpenProfile(1);
    TFormProfiles d;
    onEditor([](TFormProfile &e) {
        EXPECT_EQ(e.EditName->text(), "Untitled");
        e.EditName->setText(QStringLiteral("Added"));
    });
    QTest::mouseClick(d.BtnAdd, Qt::LeftButton);
    ASSERT_EQ(editorFiles.size(), 1u);
    EXPECT_EQ(editorFiles[0], ProfileFileName(second));
    QStringList expected{QStringLiteral("%1 Added").arg(second), "1 Open", QStringLiteral("%1 Taken").arg(first)};
    expected.sort();
    EXPECT_EQ(items(d), expected);
    EXPECT_EQ(selected(d), "Open");   // the open profile, not the new one
}

TEST_F(ProfileListTest, AddTakesANamelessFileAndCancelLeavesItEmpty)
{
    TProfileNumberGenerator peek = ProfileNumberGenerator();
    const int next = peek.Next();
    putFile(ProfileFileName(next), "[profile]\naddress=kept\n");
    TFormProfiles d;
    onEditor([](TFormProfile &e) {
        EXPECT_EQ(e.EditAddress->text(), "kept");
        QTest::mouseClick(e.BtnCancel1, Qt::LeftButton);
    });
    QTest::mouseClick(d.BtnAdd, Qt::LeftButton);
    EXPECT_EQ(fileBytes(ProfileFileName(next)), "[profile]\naddress=kept\n");

    const int after = peek.Next();
    onEditor([](TFormProfile &e) { QTest::mouseClick(e.BtnCancel1, Qt::LeftButton); });
    QTest::mouseClick(d.BtnAdd, Qt::LeftButton);
    EXPECT_TRUE(QFile::exists(ProfileFileName(after)));
    EXPECT_EQ(fileBytes(ProfileFileName(after)), QByteArray());
    EXPECT_EQ(d.ListBoxProfiles->Count(), 0);
}

TEST_F(ProfileListTest, ChangeKeepsTheChangedProfileSelected)
{
    makeProfile(1, "Office");
    makeProfile(2, "Home");
    profile.OpenProfile(1);
    TFormProfiles d;
    select(d, 2);
    onEditor([](TFormProfile &e) {
        EXPECT_EQ(e.NameIndex >= 0, true);
        e.EditName->setText(QStringLiteral("Office"));   // another's name
    });
    QTest::mouseClick(d.BtnChange, Qt::LeftButton);
    EXPECT_EQ(editorFiles, std::vector<QString>{ProfileFileName(2)});
    EXPECT_EQ(items(d), QStringList({"1 Office", "2 Office:1"}));
    EXPECT_EQ(selected(d), "Office:1");
}

TEST_F(ProfileListTest, ChangeOnAnUnreadableFileShowsTheErrorAndKeepsTheList)
{
    makeProfile(1, "Office");
    makeProfile(2, "Home");
    TFormProfiles d;
    select(d, 2);
    const QStringList before = items(d);
    QFile::remove(ProfileFileName(2));
    QDir(dir.path()).mkdir("00000002.INI");
    rec.OnModal = [](QDialog *) { ADD_FAILURE() << "the editor was shown"; };
    QTest::mouseClick(d.BtnChange, Qt::LeftButton);
    ASSERT_EQ(rec.Boxes.size(), 1u);
    EXPECT_EQ(rec.Boxes[0].Kind, TMsgKind::Error);
    EXPECT_EQ(rec.Boxes[0].Text, "Cannot open ini-file.");
    EXPECT_EQ(items(d), before);
}

// ---- Help and layout ----------------------------------------------------------------------------

TEST_F(ProfileListTest, HelpAsksForItsPanel)
{
    TFormProfiles d;
    QTest::mouseClick(d.BtnHelp, Qt::LeftButton);
    EXPECT_EQ(rec.HelpContexts, std::vector<int>{20000});
}

TEST_F(ProfileListTest, ButtonsFollowTheRightAndTopEdgesAndTheListGrows)
{
    makeProfile(1, "Office");
    TFormProfiles d;
    EXPECT_EQ(d.BtnConnect->text(), "&Connect");
    EXPECT_EQ(d.BtnChange->text(), "C&hange");
    EXPECT_EQ(WindowBounds(d.ListBoxProfiles).Left, 8);
    EXPECT_EQ(WindowBounds(d.ListBoxProfiles).Bottom, 8);
    EXPECT_EQ(WindowBounds(d.BtnHelp).Bottom, 56);
    EXPECT_EQ(WindowBounds(d.BtnConnect).Top, WindowBounds(d.ListBoxProfiles).Top);
    EXPECT_LE(WindowBounds(d.BtnConnect).Right, d.width() - 8);
    EXPECT_LE(WindowBounds(d.BtnConnect).Top, d.height() - 7);
    d.show();
    const TRect list = WindowBounds(d.ListBoxProfiles), help = WindowBounds(d.BtnHelp);
    d.resize(d.width() + 100, d.height() + 50);
    QApplication::processEvents();
    EXPECT_EQ(WindowBounds(d.ListBoxProfiles), (TRect{list.Left, list.Bottom, list.Right + 100, list.Top + 50}));
    EXPECT_EQ(WindowBounds(d.BtnHelp), (TRect{help.Left + 100, help.Bottom + 50, help.Right + 100, help.Top + 50}));
    d.close();
}

TEST(ProfileNumbers, EveryRunDrawsTheSameSequenceInRange)
{
    TProfileNumberGenerator a, b;
    std::vector<int> first, second;
    for (int i = 0; i < 1000; ++i) {
        first.push_back(a.Next());
        second.push_back(b.Next());
        ASSERT_GE(first.back(), 0);
        ASSERT_LE(first.back(), 99999999);
    }
    EXPECT_EQ(first, second);
    EXPECT_GT(std::set<int>(first.begin(), first.end()).size(), 990u);
}
