// The profile editor driven as the user drives it: typing, the track bars,
// Undo, Cancel, Escape and the window's close command, with its message
// boxes answered through the dialog seam.
#include "DialogRecorder.h"
#include "Errors.h"
#include "ExtIniFiles.h"
#include "IniTestFiles.h"
#include "ProfileEdit.h"
#include "StringLists.h"
#include "SystemServices.h"
#include "Toolbars.h"
#include "TrackBars.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QLabel>
#include <QApplication>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>
#include <optional>

namespace {

// Fixture for driving one editor on one profile file. A test calls open() to write and load the
// file, then run() to show the editor, act on it and close it, and stored() to see what reached
// the disk. Before a save, the file and names keep their earlier content, which is what the
// refusal and cancel tests compare against.
class EditorTest : public ::testing::Test {
protected:
    QString file() const { return dir.filePath("00000001.INI"); }

    // A new editor on the file, which first gets these lines in "profile".
    std::unique_ptr<TFormProfile> open(const QByteArray &lines = QByteArray())
    {
        // Empty lines leave the file alone. In a fresh folder the editor then loads a file that
        // does not exist yet and shows its defaults; PortMustBeOneTo65535 relies on the same
        // branch to keep the file it has just put there.
        if (!lines.isEmpty())
            putFile(file(), "[profile]\n" + lines);
        auto e = std::make_unique<TFormProfile>();
        // The editor gets a pointer to the fixture's list, so the list has to outlive the editor.
        // Names that a save registers can be read from names afterwards.
        e->ProfileNames = &names;
        e->LoadFromFile(file());
        return e;
    }

    // Shows the editor modally; `drive` acts on it, then its window is
    // closed as by its close command unless drive ended it.
    void run(TFormProfile &e, const std::function<void(TFormProfile &)> &drive = {})
    {
        // The handler holds references to run's own parameters, so it is usable only while this
        // call lasts; each run installs a new one before showing the editor.
        rec.OnModal = [&](QDialog *) {
            if (drive)
                drive(e);
            // A drive that cancelled or closed successfully has already hidden the editor. Without
            // this check a second close command would follow and could save what Cancel had just
            // dropped.
            if (e.isVisible())
                e.close();
        };
        ShowModal(&e);
    }

    QString stored(const char *key) const
    {
        // A new TIniFile for each query reads what was saved, not what the editor holds. The
        // default "<missing>" tells an absent key from an empty value, which the "empty name" case
        // expects as "".
        TIniFile ini(file());
        return ini.ReadString("profile", key, "<missing>");
    }

    static void retype(QLineEdit *edit, const QString &text)
    {
        // Real key events pass the field's validator and length limit, whereas setText() would go
        // round the validator. Deleting first also makes an empty text work: the field is cleared
        // and nothing is typed.
        edit->selectAll();
        QTest::keyClick(edit, Qt::Key_Delete);
        QTest::keyClicks(edit, text);
    }

    // GoogleTest builds a new fixture for each test, so each one starts in an empty folder with an
    // empty name list.
    QTemporaryDir dir;
    TStringList names;
    DialogRecorder rec;
};

} // namespace

TEST(FormatTime, GivesQuotientAndRemainderByMinutesOrSeconds)
{
    // The value is split by 60 and the quotient is not wrapped into a larger unit: 1728 is 28 * 60
    // + 48, so "28:48", and 17280 / 60 gives "288:00". The same split serves minutes and seconds.
    const std::pair<int, const char *> cases[] = {
        {0, "00:00"}, {30, "00:30"}, {60, "01:00"}, {1728, "28:48"}, {1800, "30:00"}, {17280, "288:00"},
    };
    for (const auto &[value, text] : cases)
        EXPECT_EQ(FormatTimeValue(value), text) << value;
}

TEST_F(EditorTest, NewProfileShowsTheDefaults)
{
    auto e = open();
    EXPECT_EQ(e->windowTitle(), "New profile");
    EXPECT_EQ(e->EditName->text(), "Untitled");
    // The name list is empty here, so the profile has no entry in it.
    EXPECT_EQ(e->NameIndex, -1);
    EXPECT_EQ(e->EditAddress->text(), LocalHostName());
    EXPECT_EQ(e->EditPort->text(), "5460");
    EXPECT_FALSE(e->CheckBoxReconnect->isChecked());
    EXPECT_EQ(e->LabScaleTimeVal->text(), "00:30");
    EXPECT_EQ(e->LabUpdateTimeVal->text(), "00:18");
    EXPECT_EQ(e->LabUpdateTimeMin->text(), "00:18");
    EXPECT_EQ(e->LabUpdateTimeMax->text(), "03:00");
    // The range follows from the default scale time of 30 minutes: 30 * 60 = 1800 seconds, a
    // hundredth of which is 18 and a tenth 180. The update time starts at the lower end.
    EXPECT_EQ(e->TrackUpdateTime->Min(), 18);
    EXPECT_EQ(e->TrackUpdateTime->Max(), 180);
    EXPECT_EQ(e->TrackUpdateTime->Frequency(), 60);
}

TEST_F(EditorTest, ClosingTheWindowWritesEveryField)
{
    auto e = open();
    run(*e);
    EXPECT_TRUE(rec.Boxes.empty());
    EXPECT_EQ(stored("name"), "Untitled");
    EXPECT_EQ(stored("address"), LocalHostName());
    EXPECT_EQ(stored("port"), "5460");
    EXPECT_EQ(stored("reconnect"), "0");
    EXPECT_EQ(stored("scaletime"), "30");
    EXPECT_EQ(stored("updatetime"), "18");
    // A save also enters the profile's name in the shared list, which was empty before.
    EXPECT_EQ(names.ToQStringList(), QStringList({"Untitled"}));
}

TEST_F(EditorTest, TypedValuesAreSavedAsTyped)
{
    auto e = open("name=Office\naddress=gw\n");
    run(*e, [](TFormProfile &d) {
        // The leading and trailing blanks have to survive both the save and the reading back.
        retype(d.EditAddress, QStringLiteral("  plm.example.org "));
        QTest::mouseClick(d.CheckBoxReconnect, Qt::LeftButton);
        // The scale time goes first because it sets the range of the other track: 60 minutes allow
        // 36 to 360 seconds, and 100 lies inside.
        d.TrackScaleTime->SetPosition(60);
        d.TrackUpdateTime->SetPosition(100);
    });
    EXPECT_EQ(stored("address"), "  plm.example.org ");
    EXPECT_EQ(stored("reconnect"), "1");
    EXPECT_EQ(stored("scaletime"), "60");
    EXPECT_EQ(stored("updatetime"), "100");
}

TEST_F(EditorTest, PortMustBeOneTo65535)
{
    struct Case {
        const char *typed;
        const char *saved;   // nullptr: message 43 and nothing written
    };
    // The cases sit on both sides of each limit: 0 and 1, 65535 and 65536. "00080" fills the five
    // places of the field and is saved as the number, without its leading zeros.
    const Case cases[] = {
        {"0", nullptr}, {"65536", nullptr}, {"", nullptr}, {"00080", "80"}, {"65535", "65535"}, {"1", "1"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.typed);
        putFile(file(), "[profile]\nname=Office\nport=21\n");
        const QByteArray before = fileBytes(file());
        // The recorder and the list are shared by all cases. An old box would spoil the count of
        // one, and a "Renamed" left from a saved case would turn the next one into "Renamed:1".
        rec.Boxes.clear();
        names.Clear();
        auto e = open();
        bool stillOpen = false;
        run(*e, [&](TFormProfile &d) {
            // The valid new name is there to show that a refused port holds back the whole save:
            // the file must stay the same byte for byte, not just its port.
            retype(d.EditName, QStringLiteral("Renamed"));
            retype(d.EditPort, QString::fromLatin1(c.typed));
            // Closing inside the drive lets the test see whether the editor stayed open.
            d.close();
            stillOpen = d.isVisible();
            // A refused editor has to be cancelled here; otherwise run() would close it again and
            // bring up a second box.
            if (stillOpen)
                QTest::mouseClick(d.BtnCancel1, Qt::LeftButton);
        });
        EXPECT_EQ(stillOpen, !c.saved);
        if (c.saved) {
            EXPECT_TRUE(rec.Boxes.empty());
            EXPECT_EQ(stored("port"), c.saved);
            EXPECT_EQ(stored("name"), "Renamed");
        } else {
            ASSERT_EQ(rec.Boxes.size(), 1u);
            EXPECT_EQ(rec.Boxes[0].Kind, TMsgKind::Warning);
            EXPECT_EQ(rec.Boxes[0].Text, "Wrong server port value.");
            EXPECT_EQ(fileBytes(file()), before);
        }
    }
}

TEST_F(EditorTest, PortTakesAtMostFiveFigures)
{
    auto e = open();
    // The letter is dropped and so is the sixth figure: of "12a3456" the field keeps 1, 2, 3, 4
    // and 5.
    retype(e->EditPort, QStringLiteral("12a3456"));
    EXPECT_EQ(e->EditPort->text(), "12345");
}

// A stored port that the field could not take is shown whole and refused,
// never saved cut to five figures.
TEST_F(EditorTest, StoredPortLongerThanTheFieldIsShownWholeAndRefused)
{
    // Two values are too long for the field; "-1" is short enough but carries a sign.
    for (const char *stored : {"123456", "4294967", "-1"}) {
        SCOPED_TRACE(stored);
        rec.Boxes.clear();
        auto e = open(QByteArray("name=Office\nport=") + stored + "\n");
        // Taken after open(), because open() is what writes the lines of this case.
        const QByteArray before = fileBytes(file());
        EXPECT_EQ(e->EditPort->text(), stored);
        bool stillOpen = false;
        run(*e, [&](TFormProfile &d) {
            d.close();
            stillOpen = d.isVisible();
            QTest::mouseClick(d.BtnCancel1, Qt::LeftButton);
        });
        EXPECT_TRUE(stillOpen);
        ASSERT_EQ(rec.Boxes.size(), 1u);
        EXPECT_EQ(rec.Boxes[0].Text, "Wrong server port value.");
        EXPECT_EQ(fileBytes(file()), before);
    }
}

TEST_F(EditorTest, NamesStayUniqueAmongTheListedOnes)
{
    struct Case {
        const char *what;
        QStringList listed;
        const char *stored;             // the profile's name in its file
        // None and "" differ: none leaves the loaded name alone, while "" empties the field, and
        // that empty name is saved as it is.
        std::optional<QString> typed;   // none: left as loaded
        QString saved;
    };
    // A stored name has at most 255 characters, suffix included. 253 characters leave room for
    // ":1", while ":10" needs three places and shortens the name to 252.
    const QString n255(255, u'n'), n253(253, u'n'), n300(300, u'n');
    // Names are compared exactly, so "home" may stand beside "Home" and "Office" beside "Office
    // (default)". On a clash the first free number from 1 is added. An empty stored name loads as
    // "Untitled", which is why the second case ends as "Untitled:1".
    const Case cases[] = {
        {"kept name", {"Office", "Home"}, "Office", std::nullopt, "Office"},
        {"new profile beside Untitled", {"Untitled"}, "", std::nullopt, "Untitled:1"},
        {"first free number", {"Untitled", "Untitled:1"}, "", std::nullopt, "Untitled:2"},
        {"another's exact name", {"Office", "Home"}, "Office", "Home", "Home:1"},
        {"letter case differs", {"Office", "Home"}, "Office", "home", "home"},
        {"plain name of the default", {"Office (default)", "Home"}, "Home", "Office", "Office"},
        {"default keeps its own name", {"Office (default)"}, "Office", std::nullopt, "Office"},
        {"empty name", {"Office"}, "Office", "", ""},
        {"long name, stored cut", {"Office"}, "Office", n300, n255},
        {"long name, cut it clashes", {n255}, "Office", n300, n253 + ":1"},
        {"suffix inside the limit", {n255, n253 + ":1"}, "Office", n255, n253 + ":2"},
        {"suffix of ten inside the limit", {n255, n253 + ":1", n253 + ":2", n253 + ":3", n253 + ":4", n253 + ":5",
                                            n253 + ":6", n253 + ":7", n253 + ":8", n253 + ":9"},
         "Office", n255, QString(252, u'n') + ":10"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        names.SetText(c.listed.join(u'\n'));
        auto e = open(QByteArray("name=") + c.stored + "\n");
        run(*e, [&](TFormProfile &d) {
            if (c.typed)
                retype(d.EditName, *c.typed);
        });
        EXPECT_EQ(stored("name"), c.saved);
        EXPECT_TRUE(names.ToQStringList().contains(c.saved));
        // A saved name may have been in the list beforehand only if it was this profile's own
        // name, as in "kept name".
        EXPECT_FALSE(c.listed.contains(c.saved) && c.saved != c.stored) << "two profiles with one name";
    }
}

TEST_F(EditorTest, ScaleTimeSetsTheUpdateRange)
{
    struct Case {
        int minutes;
        int min, max, frequency;
        const char *minText, *maxText;
    };
    // The limits are minutes * 60 / 100 and minutes * 60 / 10 in whole numbers: 599 gives 359
    // (359.4 cut) and 3594. The tick spacing goes from 60 to 600 between 599 and 600 minutes.
    const Case cases[] = {
        {30, 18, 180, 60, "00:18", "03:00"},
        {10, 6, 60, 60, "00:06", "01:00"},
        {599, 359, 3594, 60, "05:59", "59:54"},
        {600, 360, 3600, 600, "06:00", "60:00"},
        {2880, 1728, 17280, 600, "28:48", "288:00"},
    };
    // One editor goes through all cases, so each change of range starts from the position the case
    // before left behind.
    auto e = open();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.minutes);
        e->TrackScaleTime->SetPosition(c.minutes);
        EXPECT_EQ(e->LabScaleTimeVal->text(), FormatTimeValue(c.minutes));
        EXPECT_EQ(e->TrackUpdateTime->Min(), c.min);
        EXPECT_EQ(e->TrackUpdateTime->Max(), c.max);
        EXPECT_EQ(e->TrackUpdateTime->Frequency(), c.frequency);
        EXPECT_EQ(e->LabUpdateTimeMin->text(), c.minText);
        EXPECT_EQ(e->LabUpdateTimeMax->text(), c.maxText);
        // The position depends on the earlier cases, so the label is checked against the track and
        // not against a fixed text.
        EXPECT_EQ(e->LabUpdateTimeVal->text(), FormatTimeValue(e->TrackUpdateTime->Position()));
    }
}

TEST_F(EditorTest, ScaleTimeDownInOneStepClampsTheUpdateTime)
{
    auto e = open("scaletime=2880\nupdatetime=17280\n");
    EXPECT_EQ(e->TrackUpdateTime->Position(), 17280);
    // Home jumps from 2880 to 10 minutes in one step. The old range of 1728 to 17280 and the new
    // one of 6 to 60 do not overlap, so the update time has to land on the new maximum, 60.
    QTest::keyClick(e->TrackScaleTime, Qt::Key_Home);
    EXPECT_EQ(e->TrackScaleTime->Position(), 10);
    EXPECT_EQ(e->TrackUpdateTime->Position(), 60);
    EXPECT_EQ(e->LabUpdateTimeVal->text(), "01:00");
    run(*e);
    EXPECT_EQ(stored("scaletime"), "10");
    EXPECT_EQ(stored("updatetime"), "60");
}

TEST_F(EditorTest, StoredValuesOutsideTheTracksAreClamped)
{
    struct Case {
        const char *lines;
        int scale, update;
    };
    // Each value is clamped to its own track, the scale time first: 5000 becomes 2880, whose
    // smallest update time is 1728. In the last case 7 survives only if the range for 10 minutes,
    // 6 to 60, is in force; the default minimum of 18 would raise it.
    const Case cases[] = {
        {"scaletime=5000\n", 2880, 1728},
        {"scaletime=30\nupdatetime=5\n", 30, 18},
        {"scaletime=-3\nupdatetime=99999\n", 10, 60},
        {"scaletime=10\nupdatetime=7\n", 10, 7},   // the scale track's own start value
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.lines);
        auto e = open(c.lines);
        EXPECT_EQ(e->TrackScaleTime->Position(), c.scale);
        EXPECT_EQ(e->TrackUpdateTime->Position(), c.update);
        EXPECT_EQ(e->LabScaleTimeVal->text(), FormatTimeValue(c.scale));
        EXPECT_EQ(e->LabUpdateTimeVal->text(), FormatTimeValue(c.update));
        EXPECT_EQ(e->LabUpdateTimeMin->text(), FormatTimeValue(c.scale * 60 / 100));
    }
}

TEST_F(EditorTest, UndoRestoresTheFileAndCancelWritesNothing)
{
    auto e = open("name=Office\naddress=gw\nport=80\nreconnect=1\nscaletime=60\nupdatetime=60\n");
    const QByteArray before = fileBytes(file());
    run(*e, [](TFormProfile &d) {
        retype(d.EditName, QStringLiteral("Changed"));
        retype(d.EditAddress, QStringLiteral("elsewhere"));
        retype(d.EditPort, QStringLiteral("99"));
        d.CheckBoxReconnect->setChecked(false);
        // This moves the update range to 1728 to 17280, so 60 no longer fits. Undo can bring 60
        // back only once the scale time is 60 again and the range 36 to 360.
        d.TrackScaleTime->SetPosition(2880);
        QTest::mouseClick(d.BtnUndo1, Qt::LeftButton);
        EXPECT_EQ(d.EditName->text(), "Office");
        EXPECT_EQ(d.EditAddress->text(), "gw");
        EXPECT_EQ(d.EditPort->text(), "80");
        EXPECT_TRUE(d.CheckBoxReconnect->isChecked());
        EXPECT_EQ(d.TrackScaleTime->Position(), 60);
        EXPECT_EQ(d.TrackUpdateTime->Position(), 60);
        // A new edit after Undo gives Cancel something to discard; without it the unchanged file
        // would prove nothing.
        retype(d.EditName, QStringLiteral("Changed again"));
        QTest::mouseClick(d.BtnCancel1, Qt::LeftButton);
    });
    EXPECT_FALSE(e->isVisible());
    EXPECT_EQ(e->ModalResult(), mrCancel);
    EXPECT_EQ(fileBytes(file()), before);
    EXPECT_TRUE(names.ToQStringList().isEmpty());
}

TEST_F(EditorTest, EscapeCancels)
{
    auto e = open("name=Office\n");
    const QByteArray before = fileBytes(file());
    run(*e, [](TFormProfile &d) {
        retype(d.EditName, QStringLiteral("Changed"));
        // Should Escape leave the editor open, run() would close it and save "Changed", and the
        // comparison below would fail.
        QTest::keyClick(&d, Qt::Key_Escape);
    });
    EXPECT_EQ(fileBytes(file()), before);
}

TEST_F(EditorTest, HelpAsksForItsPanel)
{
    auto e = open();
    // Help leaves the editor open, so it is run() that ends it.
    run(*e, [](TFormProfile &d) { QTest::mouseClick(d.BtnHelp1, Qt::LeftButton); });
    EXPECT_EQ(rec.HelpContexts, std::vector<int>{20201});
}

TEST_F(EditorTest, RefusedWriteKeepsTheDialogOpenAndTheNextCloseKeepsTheName)
{
    names.SetText("Office\nHome");
    auto e = open("name=Office\n");
    bool stillOpen = false;
    run(*e, [&](TFormProfile &d) {
        {
            // The inner block ends the guard's lifetime, and with it the write protection, before
            // the second close.
            ReadOnlyPath guard(file());
            // Without protection nothing is closed here and no box appears; the test recognises
            // that below and skips itself.
            if (!guard.active())
                return;
            d.close();
            stillOpen = d.isVisible();
        }
        d.close();   // the file takes the write now
    });
    if (!stillOpen && rec.Boxes.empty())
        GTEST_SKIP() << "cannot make a file read-only here";
    EXPECT_TRUE(stillOpen);
    ASSERT_EQ(rec.Boxes.size(), 1u);
    EXPECT_EQ(rec.Boxes[0].Kind, TMsgKind::Error);
    EXPECT_EQ(rec.Boxes[0].Text, "Write Error.");
    EXPECT_FALSE(e->isVisible());
    EXPECT_EQ(stored("name"), "Office");
    // The successful save moves the profile's own entry to the end. The refused attempt must leave
    // no trace in the list, or the name could clash with itself and become "Office:1".
    EXPECT_EQ(names.ToQStringList(), QStringList({"Home", "Office"}));
}

// ---- The real modal run with real message boxes ----------------------------------------

namespace {

// Drives whatever the application shows, step by step: each step waits
// (checked every few milliseconds) until its condition holds and then acts.
// An action that opens a modal run of its own is posted, so that the next
// step can drive it. Whatever modal run is still there after a generous
// bound is ended, so a failing test cannot hang.
class Script : public QObject {
public:
    // ready is asked again and again until it holds, so it should only look; act runs once. what
    // names the step in the failure message.
    struct Step {
        const char *what;
        std::function<bool()> ready;
        std::function<void()> act;
    };
    explicit Script(std::vector<Step> steps) : m_steps(std::move(steps))
    {
        // The timer fires only while an event loop runs, so a script is built before ShowModal and
        // does its work inside that call.
        m_timer.setInterval(5);
        QObject::connect(&m_timer, &QTimer::timeout, this, [this] { poll(); });
        m_timer.start();
        m_deadline.start();
    }
    // Empty when every step ran; else the step that never became ready.
    QString stuck() const { return m_next < m_steps.size() ? QString::fromLatin1(m_steps[m_next].what) : QString(); }

private:
    void poll()
    {
        // Checked before the steps, so that the bound also ends an editor that stays open after
        // the last step has run.
        if (m_deadline.elapsed() > 20000) {   // give up: end every modal run still there
            m_timer.stop();
            // Hiding a dialog ends its modal run and makes the one beneath it the active one, so
            // the loop works down through a box to the editor. close() would start the editor's
            // save, which can be refused.
            while (QWidget *w = QApplication::activeModalWidget())
                w->hide();
            return;
        }
        if (m_next >= m_steps.size())
            return;
        Step &step = m_steps[m_next];
        if (!step.ready())
            return;
        // Counted before acting, so that a poll reached from within the action would look at the
        // next step and not repeat this one.
        ++m_next;
        step.act();
    }

    std::vector<Step> m_steps;
    // Index of the step being waited for; it equals the number of steps once all have run, which
    // stuck() reports as an empty text.
    size_t m_next = 0;
    QTimer m_timer;
    QElapsedTimer m_deadline;
};

QMessageBox *shownBox()
{
    // The cast gives null both when nothing is modal and when the modal window is the editor, so
    // the result also serves as a step's condition.
    return qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
}

// The real boxes and modal runs for the lifetime of the guard.
class RealDialogs {
public:
    RealDialogs() { SetDialogSeam(nullptr); }
    ~RealDialogs() { SetDialogSeam(m_old); }
    RealDialogs(const RealDialogs &) = delete;
    RealDialogs &operator=(const RealDialogs &) = delete;

private:
    // Member initialisers run before the constructor's body, so this keeps the seam that was set
    // before the body replaces it with null.
    TDialogSeam *m_old = DialogSeam();
};

} // namespace

// A mistyped port: message 43 in a real box, after which the editor is still
// open with every edit and the port field focused; the user corrects the
// port and closes again (saved), or cancels (nothing written).
TEST(EditorModalRun, BadPortIsCorrectedInTheOpenDialog)
{
    for (const bool cancel : {false, true}) {
        SCOPED_TRACE(cancel ? "cancelled" : "corrected");
        QTemporaryDir dir;
        const QString file = dir.filePath("00000001.INI");
        putFile(file, "[profile]\nname=Office\naddress=gw\nport=21\n");
        const QByteArray before = fileBytes(file);
        TStringList names;
        names.SetText("Office");
        TFormProfile e;
        e.ProfileNames = &names;
        e.LoadFromFile(file);
        QString boxText, boxTitle;
        QWidget *focusAfterBox = nullptr;
        bool openAfterBox = false;
        RealDialogs real;
        // The steps refer to the locals above, so the script is declared after them and destroyed
        // before them.
        Script script({
            {"the editor shows", [&] { return QApplication::activeModalWidget() == &e; },
             [&] {
                 QTest::keyClicks(e.EditAddress, ".example");
                 e.EditPort->selectAll();
                 QTest::keyClicks(e.EditPort, "0");
                 // The message box runs an event loop inside close(). Called directly, close()
                 // would keep this action from returning, and the next step could not press the
                 // box's button.
                 QTimer::singleShot(0, &e, [&] { e.close(); });   // the window's close command
             }},
            {"the box shows", [&] { return shownBox() != nullptr; },
             [&] {
                 QMessageBox *box = shownBox();
                 // The texts are copied before the click, which ends the box.
                 boxText = box->text();
                 boxTitle = box->windowTitle();
                 QTest::mouseClick(box->button(QMessageBox::Ok), Qt::LeftButton);
             }},
            {"the editor is back", [&] { return QApplication::activeModalWidget() == &e; },
             [&] {
                 openAfterBox = e.isVisible();
                 e.activateWindow();   // as the window manager does when the box goes
             }},
            {"the editor is active", [&] { return QApplication::activeWindow() == &e; },
             [&] {
                 // Qt reports a focus widget only for the active window, hence the separate step
                 // that waits for activation.
                 focusAfterBox = QApplication::focusWidget();
                 if (cancel) {
                     QTest::mouseClick(e.BtnCancel1, Qt::LeftButton);
                     return;
                 }
                 // The keys go to whatever has the focus, as a user's would. Whether they replace
                 // the "0" or follow it as "08080", the saved port is 8080.
                 QTest::keyClicks(QApplication::focusWidget(), "8080");
                 QTimer::singleShot(0, &e, [&] { e.close(); });
             }},
        });
        ShowModal(&e);
        // Checked first, since a step that never became ready explains the failures after it.
        EXPECT_EQ(script.stuck(), "");
        EXPECT_FALSE(e.isVisible());
        EXPECT_EQ(boxTitle, "Warning");
        EXPECT_EQ(boxText, "Wrong server port value.");
        EXPECT_TRUE(openAfterBox);
        EXPECT_EQ(focusAfterBox, e.EditPort);
        if (cancel) {
            EXPECT_EQ(fileBytes(file), before);
        } else {
            TIniFile ini(file);
            EXPECT_EQ(ini.ReadString("profile", "port", ""), "8080");
            EXPECT_EQ(ini.ReadString("profile", "address", ""), "gw.example");
            EXPECT_EQ(ini.ReadString("profile", "name", ""), "Office");
        }
    }
}

TEST_F(EditorTest, FileThatCannotBeOpenedGivesTheOpenError)
{
    TFormProfile e;
    e.ProfileNames = &names;
    try {
        // The folder "missing" does not exist, so the file cannot be created either. A missing
        // file in an existing folder is no error: it is simply a new profile.
        e.LoadFromFile(dir.filePath("missing/00000001.INI"));
        FAIL();
    } catch (const EIniFileError &err) {
        EXPECT_EQ(err.Message(), "Cannot open ini-file.");
    }
}

TEST_F(EditorTest, LayoutFollowsItsTable)
{
    auto e = open();
    EXPECT_EQ(e->Label2->text(), "&Profile name:");
    EXPECT_EQ(e->Label2->buddy(), e->EditName);
    EXPECT_EQ(e->Label3->buddy(), e->EditAddress);
    EXPECT_EQ(e->Label1->buddy(), e->EditPort);
    EXPECT_EQ(e->Label6->buddy(), e->ComboBoxLanguage);
    EXPECT_EQ(e->CheckBoxReconnect->text(), "&Reconnect on disconnect");
    EXPECT_EQ(e->BtnCancel1->text(), "&Cancel");
    EXPECT_EQ(e->ClientArea->geometry(), QRect(0, 0, 404, 318));
    // The vertical places are counted from the bottom edge, while Qt counts from the top: 318 -
    // 292 - 22 puts the field at 4. The port field is placed in the same way within a height of
    // 100.
    EXPECT_EQ(e->EditName->geometry(), QRect(112, 318 - 292 - 22, 277, 22));
    EXPECT_EQ(e->TrackScaleTime->geometry(), QRect(8, 318 - 136 - 22, 317, 22));
    EXPECT_EQ(e->EditPort->geometry(), QRect(92, 100 - 36 - 22, 77, 22));
    EXPECT_EQ(e->Toolbar1->geometry(), QRect(0, 318, 404, 35));
    // These numbers centre the panel in the bar of 404 by 35: 77 + 250 + 77 and 5 + 25 + 5.
    EXPECT_EQ(e->Panel1->geometry(), QRect(77, 5, 250, 25));
    // The focus goes through the fields in the table's order.
    std::vector<QWidget *> order;
    QWidget *w = e->EditName;
    for (int i = 0; i < 7; ++i, w = w->nextInFocusChain()) {
        // The focus chain is a ring that also holds widgets Tab does not stop at, such as labels;
        // these are passed over so that just the Tab stops are compared.
        while (!(w->focusPolicy() & Qt::TabFocus))
            w = w->nextInFocusChain();
        order.push_back(w);
    }
    EXPECT_EQ(order, (std::vector<QWidget *>{e->EditName, e->EditAddress, e->EditPort, e->CheckBoxReconnect,
                                              e->TrackScaleTime, e->TrackUpdateTime, e->ComboBoxLanguage}));
}
