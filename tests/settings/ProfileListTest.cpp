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

#include <QFileInfo>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>
#include <QRegularExpression>
#include <map>
#include <set>

namespace {

// Points the globals HomeDir and CurrentProfile at a temporary folder and a profile of its own,
// and records what the profile and the dialogs do. The form and SelectProfile reach both through
// the globals, so a test has to write its files and open its profile before it builds a form.
class ProfileListTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_oldHome = HomeDir;
        m_oldProfile = CurrentProfile;
        // The trailing slash is needed because paths are built by plain joining, as in HomeDir +
        // file.
        HomeDir = dir.path() + u'/';
        CurrentProfile = &profile;
        // The number is read when the event fires, not when the handler is set, so a reopened
        // profile 2 gives "closing 2" and then "opened 2".
        profile.OnOpened = [this](TObject *) { events.push_back(QStringLiteral("opened %1").arg(profile.Number)); };
        profile.OnClosing = [this](TObject *) { events.push_back(QStringLiteral("closing %1").arg(profile.Number)); };
    }
    void TearDown() override
    {
        // Closed here while events is still alive for the OnClosing handler: events is declared
        // after profile, so it is destroyed first.
        profile.OpenProfile(-1);
        CurrentProfile = m_oldProfile;
        HomeDir = m_oldHome;
    }

    // A key is written only when it is asked for. An empty name therefore leaves the file without
    // a name key rather than with an empty one.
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
        // Sorted so that no test depends on the order of the list. The order is that of strings,
        // not numbers: "42 X" would come before "5 Y", and expected lists must follow it.
        out.sort();
        return out;
    }

    static QString selected(const TFormProfiles &d)
    {
        const int i = d.ListBoxProfiles->ItemIndex();
        return i < 0 ? QString() : d.ListBoxProfiles->Strings(i);
    }

    // Clearing the selection first keeps an earlier one from passing for the result of
    // SelectProfileNumber.
    static void select(TFormProfiles &d, int number)
    {
        d.ListBoxProfiles->SetItemIndex(-1);
        d.SelectProfileNumber(number);
    }

    // The editor that the next modal run shows, driven by `drive` and then
    // closed with its window's close command unless drive ended it.
    void onEditor(std::function<void(TFormProfile &)> drive)
    {
        // drive is captured by value because the handler runs after onEditor has returned. Setting
        // OnModal replaces any handler set before.
        rec.OnModal = [this, drive](QDialog *dialog) {
            auto *editor = dynamic_cast<TFormProfile *>(dialog);
            // A failed assertion here leaves only this handler; the test itself goes on.
            ASSERT_NE(editor, nullptr);
            editorFiles.push_back(editor->Ini->FileName());
            if (drive)
                drive(*editor);
            // drive may already have ended the editor, for example by a click on Cancel, and it
            // must not be closed a second time.
            if (editor->isVisible())
                editor->close();
        };
    }

    // Declared first and so destroyed last: the folder outlives the profile, which may still have
    // a file in it.
    QTemporaryDir dir;
    TProfile profile;
    // Takes Answers for the message boxes, collects the boxes shown in Boxes and hands modal
    // dialogs to OnModal. Boxes keeps growing until a test clears it, so indexes count from the
    // start of the test.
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
    // Counted because the checks inside the handler would pass unnoticed if the handler never ran.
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
    // With true, SelectProfile opens the default without showing anything, so any modal dialog is
    // a failure.
    rec.OnModal = [](QDialog *) { ADD_FAILURE() << "shown"; };
    SelectProfile(true);
    EXPECT_EQ(profile.Number, 3);
    EXPECT_EQ(events, std::vector<QString>{"opened 3"});

    // Opening the profile that is not the default tells the two roles apart in the list: the
    // selection follows the open profile, the mark follows the default.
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

// Each rejected file breaks one condition: a letter among the figures, a sign, nine figures, a
// leading dot, a folder instead of a file, or no name. The case of the extension does not matter.
TEST_F(ProfileListTest, OnlyNamedProfilesWithEightFigureNamesAreListed)
{
    makeProfile(1, "One");
    makeProfile(42, "");   // no name
    putFile(dir.filePath("0000004X.INI"), "[profile]\nname=Letter\n");
    // This name has eight characters and converts to the number -1, so checking the length and the
    // conversion alone would let it through.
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
    // The order in which the files are found is not fixed, so either may win. The loser is then 3
    // minus the winner: 3 - 1 = 2 and 3 - 2 = 1.
    ASSERT_TRUE(d.DefaultNumber == 1 || d.DefaultNumber == 2);
    const int other = 3 - d.DefaultNumber;
    TIniFile ini(ProfileFileName(other));
    // Filling the list also writes to disk: the second default found has its flag set to 0, so a
    // later rebuild finds a single default.
    EXPECT_EQ(ini.ReadString("profile", "default", ""), "0");
    EXPECT_EQ(items(d).filter("(default)").size(), 1);
    d.FillProfileList();
    EXPECT_EQ(items(d).filter("(default)").size(), 1);
}

namespace {

// What lies in the home folder, read for the checks: every name and the
// bytes of every regular file.
std::map<QString, QByteArray> homeContent(const QString &folder)
{
    std::map<QString, QByteArray> out;
    // Keyed by bare name, so comparing two maps shows files that were added or removed as well as
    // changed bytes.
    for (const QString &name : folderEntries(folder))
        out[name] = fileBytes(folder + u'/' + name);
    return out;
}

// Lists the profiles of HomeDir as the user meets them, in a child process
// of a user without privileges: the item texts in list order, then every
// box shown.
QByteArray listAsUser(const QStringList &paths)
{
    // Root can read a file of mode 0, so the unreadable case means something only under an
    // ordinary user. What the child records stays in the child, hence the result comes back as
    // bytes.
    return runAsUser(paths, [] {
        // Must exist before the form, whose constructor fills the list and may already show a box.
        DialogRecorder boxes;
        TFormProfiles d;
        QByteArray out;
        for (int i = 0; i < d.ListBoxProfiles->Count(); ++i)
            out += "item " + d.ListBoxProfiles->Strings(i).toUtf8() + '\n';
        // The text of a box may hold line breaks, so one box can cover several lines of output.
        // Only its first line starts with "box ".
        for (const DialogRecorder::Box &box : boxes.Boxes)
            out += "box " + MessageTitle(box.Kind).toUtf8() + ": " + box.Text.toUtf8() + '\n';
        return out;
    });
}

} // namespace

TEST_F(ProfileListTest, FileThatCannotBeReadIsNamedOnceAndTheOthersAreListed)
{
    struct Case {
        const char *what;
        std::function<void(const QString &file)> spoil;
    };
    // Three ways for a file to fail while its name still looks right. Opening a FIFO for reading
    // normally waits for a writer, so a listing that simply opened it would hang. The link fails
    // because following it leads back to itself.
    const Case cases[] = {
        {"unreadable", [](const QString &f) { ::chmod(QFile::encodeName(f).constData(), 0); }},
        {"a FIFO", [](const QString &f) {
             QFile::remove(f);
             ::mkfifo(QFile::encodeName(f).constData(), 0644);
         }},
        {"a link to itself", [](const QString &f) {
             QFile::remove(f);
             // The target is the bare file name, which is resolved in the folder of the link and
             // so names the link itself.
             QFile::link(QFileInfo(f).fileName(), f);
         }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // A new folder for each case, so that what one case spoiled is not met by the next.
        QTemporaryDir home;
        HomeDir = home.path() + u'/';
        makeProfile(1, "One");
        makeProfile(2, "Two");
        makeProfile(3, "Three");
        const QString bad = ProfileFileName(2);
        c.spoil(bad);
        const QByteArray shown = listAsUser({home.path(), ProfileFileName(1), ProfileFileName(3)});
        QStringList lines = QString::fromUtf8(shown).split(u'\n', Qt::SkipEmptyParts);
        // Counts boxes, not lines: the file name stands on a line of its own after an empty one,
        // and is looked for in the raw output below.
        const QStringList boxes = lines.filter(QRegularExpression("^box "));
        QStringList listed = lines.filter(QRegularExpression("^item "));
        listed.sort();
        EXPECT_EQ(listed, QStringList({"item One", "item Three"})) << shown.toStdString();
        ASSERT_EQ(boxes.size(), 1) << shown.toStdString();
        EXPECT_EQ(boxes[0], "box Error: Cannot open ini-file.");
        EXPECT_TRUE(shown.contains("\n" + QFile::encodeName(bad) + "\n")) << shown.toStdString();
    }
}

TEST_F(ProfileListTest, ButtonsThatMeetABadFileNameItOnceAndGoOn)
{
    makeProfile(1, "One", true);
    makeProfile(2, "Two");
    makeProfile(3, "Three");
    TFormProfiles d;
    // Three good files raise no box, so the counts below start from zero.
    ASSERT_TRUE(rec.Boxes.empty());
    // The default's file turns into a FIFO: Set default on Two names it and
    // still marks Two; the rebuild does not name it again.
    QFile::remove(ProfileFileName(1));
    ASSERT_EQ(::mkfifo(QFile::encodeName(ProfileFileName(1)).constData(), 0644), 0);
    select(d, 2);
    QTest::mouseClick(d.BtnDefault, Qt::LeftButton);
    // The click meets the FIFO twice, first when the old default is to lose its mark and then in
    // the rebuild, yet there is one box.
    ASSERT_EQ(rec.Boxes.size(), 1u);
    EXPECT_EQ(rec.Boxes[0].Text, "Cannot open ini-file.\n\n" + ProfileFileName(1));
    EXPECT_EQ(items(d), QStringList({"2 Two (default)", "3 Three"}));
    // Another rebuild (Delete) meets it too: nothing more is said.
    select(d, 3);
    rec.Answers = {mrYes};
    QTest::mouseClick(d.BtnDelete, Qt::LeftButton);
    EXPECT_EQ(rec.Boxes.size(), 2u);   // the question only
    EXPECT_EQ(items(d), QStringList({"2 Two (default)"}));
    // A file that goes bad later is named when a rebuild meets it.
    makeProfile(4, "Four");
    // File 2 has been listed without trouble so far, so its failure is new and gets a box, while
    // file 1 stays silent. With 3 deleted, only 4 is left to list.
    QFile::remove(ProfileFileName(2));
    ASSERT_EQ(::mkfifo(QFile::encodeName(ProfileFileName(2)).constData(), 0644), 0);
    d.FillProfileList();
    ASSERT_EQ(rec.Boxes.size(), 3u);
    EXPECT_EQ(rec.Boxes[2].Text, "Cannot open ini-file.\n\n" + ProfileFileName(2));
    EXPECT_EQ(items(d), QStringList({"4 Four"}));
}

// Three files of one number that differ in letter case: every command acts
// on the one whose item was clicked, and on no other file.
TEST_F(ProfileListTest, EveryCommandActsOnTheListedFile)
{
    // Name and address differ in each file, so what a dialog or the profile shows tells which file
    // was read. The test needs a file system that distinguishes letter case; elsewhere the three
    // names would be one file.
    struct Variant {
        const char *file, *name, *address;
    };
    const Variant variants[] = {
        {"00000007.ini", "lower", "lower.example"},
        {"00000007.INI", "upper", "upper.example"},
        {"00000007.Ini", "mixed", "mixed.example"},
    };
    enum Command { Connect, Change, SetDefault, Delete };
    const std::pair<Command, const char *> commands[] = {
        {Connect, "Connect"}, {Change, "Change"}, {SetDefault, "Set default"}, {Delete, "Delete"}};
    for (const Variant &v : variants) {
        for (const auto &[command, what] : commands) {
            SCOPED_TRACE(testing::Message() << what << " " << v.file);
            QTemporaryDir home;
            HomeDir = home.path() + u'/';
            for (const Variant &each : variants)
                putFile(HomeDir + each.file, QByteArray("[profile]\nname=") + each.name + "\naddress=" +
                                                 each.address + "\n");
            const QString file = HomeDir + v.file;
            // Another file of the same number is the open profile.
            const Variant &other = &v == &variants[0] ? variants[1] : variants[0];
            // The path is given because the number 7 alone fits three files. Delete must likewise
            // compare files: by number, it would refuse each of them as the open profile.
            profile.OpenProfile(7, HomeDir + other.file);
            // Taken after the profile is opened, so that only the effects of the command count as
            // changes.
            const auto before = homeContent(home.path());

            // Set on every pass, though only Delete asks a question and only Change runs the
            // editor handler below.
            rec.Answers = {mrYes};
            editorFiles.clear();
            onEditor([&](TFormProfile &e) {
                EXPECT_EQ(e.EditName->text(), v.name);
                EXPECT_EQ(e.EditAddress->text(), v.address);
                // The keys are typed at the end of the text, so "lower.example" becomes
                // "lower.example.changed". onEditor then closes the window, which saves the
                // change.
                QTest::keyClicks(e.EditAddress, ".changed");
            });
            TFormProfiles d;
            d.show();
            const auto found = d.ListBoxProfiles->findItems(v.name, Qt::MatchExactly);
            ASSERT_EQ(found.size(), 1);
            // The rectangle is in the coordinates of the viewport, so the click has to go to the
            // viewport and not to the list itself.
            const QRect r = d.ListBoxProfiles->visualItemRect(found[0]);
            QTest::mouseClick(d.ListBoxProfiles->viewport(), Qt::LeftButton, Qt::NoModifier, r.center());
            ASSERT_EQ(selected(d), v.name);
            QPushButton *button = command == Connect      ? d.BtnConnect
                                  : command == Change     ? d.BtnChange
                                  : command == SetDefault ? d.BtnDefault
                                                          : d.BtnDelete;
            QTest::mouseClick(button, Qt::LeftButton);

            // Starts from the old content, and each command may alter at most the entry of its own
            // file. Connect alters none.
            auto expected = before;
            switch (command) {
            case Connect:
                EXPECT_EQ(profile.ProfilePath(), file);
                EXPECT_EQ(profile.GetName(), v.name);
                EXPECT_EQ(profile.GetAddress(), v.address);
                break;
            case Change:
                EXPECT_EQ(editorFiles, std::vector<QString>{file});
                EXPECT_EQ(TIniFile(file).ReadString("profile", "address", ""), QString(v.address) + ".changed");
                // Taking the new bytes from the file only permits this file to differ; the check
                // above has already looked at the value written.
                expected[v.file] = fileBytes(file);
                EXPECT_EQ(selected(d), v.name);
                break;
            case SetDefault:
                EXPECT_EQ(TIniFile(file).ReadString("profile", "default", ""), "1");
                expected[v.file] = fileBytes(file);
                EXPECT_EQ(d.DefaultFile, file);
                EXPECT_EQ(selected(d), QString(v.name) + " (default)");
                break;
            case Delete:
                ASSERT_EQ(rec.Boxes.size(), 1u);   // asked, not refused as the open profile
                EXPECT_EQ(rec.Boxes[0].Kind, TMsgKind::Question);
                expected.erase(v.file);
                break;
            }
            EXPECT_EQ(homeContent(home.path()), expected);
            d.close();
            // The profile is closed before its folder is removed at the end of the pass, and the
            // boxes are cleared because the Delete case expects exactly one.
            profile.OpenProfile(-1);
            rec.Boxes.clear();
        }
    }
}

// ---- Connect and choosing an item --------------------------------------------------------

TEST_F(ProfileListTest, ConnectOpensTheSelectedProfileAndEndsTheDialog)
{
    makeProfile(1, "One");
    makeProfile(2, "Two");
    profile.OpenProfile(2);
    // Drops the "opened 2" of the preparation, leaving only what Connect causes.
    events.clear();
    rec.OnModal = [&](QDialog *dialog) {
        auto &d = dynamic_cast<TFormProfiles &>(*dialog);
        // Nothing is selected by hand: the dialog starts with the open profile selected.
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
        // Without this the second case could pass on the profile that the first one opened.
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
        // With no item to choose, Enter goes on to the default button, and Connect returns without
        // ending the dialog. The handler therefore has to close it.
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
        // Selected while the file is still good, because the list keeps the item after the file
        // has gone.
        select(d, 1);
        QFile::remove(ProfileFileName(1));
        // A folder under the same name cannot be opened as a file even by root, so this needs no
        // child process as mode 0 does.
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
    // The old profile is closed before the new one is tried, and a failure does not bring it back.
    // Number already holds 1 by then, so an open profile is recognised by Ini and not by Number.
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
    // The question quotes the text of the item, mark included, not the bare name from the file.
    EXPECT_EQ(rec.Boxes[1].Text, "Delete profile 'Office (default)'?");
    EXPECT_TRUE(QFile::exists(ProfileFileName(1)));

    // Answering No left the selection in place, so the second click concerns the same profile.
    rec.Answers = {mrYes};
    QTest::mouseClick(d.BtnDelete, Qt::LeftButton);
    EXPECT_FALSE(QFile::exists(ProfileFileName(1)));
    EXPECT_EQ(items(d), QStringList({"2 Home"}));
    EXPECT_EQ(d.DefaultNumber, -1);
    // With the selected item gone, the rebuild falls back to the open profile.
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
    // The rebuild finds the item again although its text has changed from "Home" to "Home
    // (default)".
    EXPECT_EQ(selected(d), "Home (default)");
}

TEST_F(ProfileListTest, ButtonsDoNothingWithoutASelection)
{
    makeProfile(1, "Office", true);
    TFormProfiles d;
    const QByteArray before = fileBytes(ProfileFileName(1));
    // Catches Change opening an editor with nothing to edit; the message boxes are checked
    // separately through Boxes.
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
    // peek is a copy of the generator, so drawing from it foretells the numbers that Add will get
    // without using them up.
    TProfileNumberGenerator peek = ProfileNumberGenerator();
    const int first = peek.Next(), second = peek.Next();
    // Occupies the first number, so Add has to draw again and ends at the second.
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
    // A file without a name is not listed, so its number counts as free. Add then edits the file
    // as it stands instead of emptying it.
    putFile(ProfileFileName(next), "[profile]\naddress=kept\n");
    TFormProfiles d;
    onEditor([](TFormProfile &e) {
        EXPECT_EQ(e.EditAddress->text(), "kept");
        QTest::mouseClick(e.BtnCancel1, Qt::LeftButton);
    });
    QTest::mouseClick(d.BtnAdd, Qt::LeftButton);
    EXPECT_EQ(fileBytes(ProfileFileName(next)), "[profile]\naddress=kept\n");

    // The first Add used one number and so did peek, which keeps the two in step for the second.
    const int after = peek.Next();
    onEditor([](TFormProfile &e) { QTest::mouseClick(e.BtnCancel1, Qt::LeftButton); });
    QTest::mouseClick(d.BtnAdd, Qt::LeftButton);
    EXPECT_TRUE(QFile::exists(ProfileFileName(after)));
    // Opening the editor creates the file and Cancel does not remove it. Having no name, it stays
    // out of the list, and its number can be drawn again.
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
        // Two profiles may be given the same name; the changed one is then listed with ":1" added,
        // which keeps the items distinguishable. Unlike after Add, the selection stays on it and
        // does not go to the open profile.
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
    // A failed Change does not rebuild the list. A rebuild would drop item 2, since a folder is
    // not listed.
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
    // These bounds count upwards from the lower edge of the window, so Bottom is the smaller value
    // and Top the larger.
    EXPECT_EQ(WindowBounds(d.ListBoxProfiles).Left, 8);
    EXPECT_EQ(WindowBounds(d.ListBoxProfiles).Bottom, 8);
    EXPECT_EQ(WindowBounds(d.BtnHelp).Bottom, 56);
    EXPECT_EQ(WindowBounds(d.BtnConnect).Top, WindowBounds(d.ListBoxProfiles).Top);
    EXPECT_LE(WindowBounds(d.BtnConnect).Right, d.width() - 8);
    EXPECT_LE(WindowBounds(d.BtnConnect).Top, d.height() - 7);
    d.show();
    const TRect list = WindowBounds(d.ListBoxProfiles), help = WindowBounds(d.BtnHelp);
    d.resize(d.width() + 100, d.height() + 50);
    // Lets the pending resize and layout events take effect before the bounds are read again.
    QApplication::processEvents();
    // The list is held at the left and bottom edges and stretches by 100 and 50. The button keeps
    // its size, so all four of its bounds move.
    EXPECT_EQ(WindowBounds(d.ListBoxProfiles), (TRect{list.Left, list.Bottom, list.Right + 100, list.Top + 50}));
    EXPECT_EQ(WindowBounds(d.BtnHelp), (TRect{help.Left + 100, help.Bottom + 50, help.Right + 100, help.Top + 50}));
    d.close();
}

TEST(ProfileNumbers, EveryRunDrawsTheSameSequenceInRange)
{
    // Two new generators must agree without sharing anything, which is what lets a test foresee
    // the number Add will draw.
    TProfileNumberGenerator a, b;
    std::vector<int> first, second;
    for (int i = 0; i < 1000; ++i) {
        first.push_back(a.Next());
        second.push_back(b.Next());
        ASSERT_GE(first.back(), 0);
        // The largest number that still fits the eight figures of a profile's file name.
        ASSERT_LE(first.back(), 99999999);
    }
    EXPECT_EQ(first, second);
    // Repeats are tolerated, up to nine in 1000 draws, so a drawn number is not certain to be new
    // and Add still has to compare it with the list.
    EXPECT_GT(std::set<int>(first.begin(), first.end()).size(), 990u);
}
