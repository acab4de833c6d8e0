// The mask editors: loading a masks file (samples formatted with the
// system's separators, the three failures), the controls following the mask
// both ways, the file-open dialog, and the two property editors' results.
#include "DialogRecorder.h"
#include "Edits.h"
#include "ListBoxes.h"
#include "Mask.h"
#include "MaskEditors.h"
#include "National.h"
#include "SystemServices.h"

#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

namespace {

// The caption must match exactly, ampersand included. Callers click the result at once, so the
// button has to exist.
QPushButton *button(QWidget *dialog, const QString &caption)
{
    for (QPushButton *b : dialog->findChildren<QPushButton *>())
        if (b->text() == caption)
            return b;
    return nullptr;
}

class MaskEditorTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The separator is shared by the whole process, so it is saved first and put back in
        // TearDown, which runs even if a check below fails. The dot differs from the slash in the
        // masks, which shows that the system's separator is the one displayed.
        date = DateSeparator();
        SetDateSeparator(u'.');
        ASSERT_TRUE(dir.isValid());
        dialog.SetupDlg();
        // SetupDlg reports the missing default masks file; dropping that box lets each test count
        // only its own.
        dialogs.Boxes.clear();
    }
    void TearDown() override { SetDateSeparator(date); }

    // Always writes the same file, so a second call replaces the first content. The QFile closes
    // on return, which flushes the text before the dialog reads it.
    QString writeMasks(const char *content)
    {
        const QString name = dir.filePath(QStringLiteral("masks.msk"));
        QFile f(name);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(content);
        return name;
    }
    QStringList items() const
    {
        QStringList out;
        for (int i = 0; i < dialog.ListBox->Count(); ++i)
            out << dialog.ListBox->Strings(i);
        return out;
    }
    // The QLineEdit base gives what is on screen, blanks and literals included; the mask edit's
    // own Text() may leave them out.
    QString shown() const { return static_cast<QLineEdit *>(dialog.MaskEdit)->text(); }

    QChar date;
    QTemporaryDir dir;
    // Declared before the dialog, so it is constructed first and destroyed last.
    DialogRecorder dialogs;
    TMaskEditMaskPropEditDialog dialog;
};

TEST(MaskEditorSetup, MissingDefaultMasksFileShowsCannotOpen)
{
    DialogRecorder dialogs;
    TMaskEditMaskPropEditDialog dialog;
    // Called without the fixture, whose SetUp would discard the box this test looks for.
    dialog.SetupDlg();
    ASSERT_EQ(dialogs.Boxes.size(), 1u);
    EXPECT_EQ(dialogs.Boxes[0].Kind, TMsgKind::Error);
    EXPECT_EQ(dialogs.Boxes[0].Text, QStringLiteral("Cannot open:") + ProgramDirectory() + QStringLiteral("Germany.msk"));
    EXPECT_EQ(dialog.ListBox->Count(), 0);
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("EditMask Editor"));
}

TEST_F(MaskEditorTest, LoadsSamplesAndChoosingOneFillsTheControls)
{
    // Each line is name, sample, mask, where the mask may hold further semicolons. The empty line
    // is skipped, and the blanks and carriage return after the phone mask must not end up in it.
    // The phone sample is bare digits although its mask saves literals; it still has to fill only
    // the input positions and show (089) 123-4567.
    dialog.LoadMask(writeMasks("Date;311299;!99/99/00;0;_\n"
                               "\n"
                               "Phone;0891234567;(999) 000-0000;1;_   \r\n"
                               "Code;ab;>LL\n"));
    EXPECT_TRUE(dialogs.Boxes.empty());
    EXPECT_EQ(items(), QStringList({QStringLiteral("Date (31.12.99)"), QStringLiteral("Phone ((089) 123-4567)"),
                                    QStringLiteral("Code (AB)")}));

    // Choosing an item splits its mask: the 0 clears the check box, the last section goes to
    // Edit2, and the test field shows the empty template.
    dialog.ListBox->SetItemIndex(0);
    EXPECT_EQ(dialog.Edit1->Text(), QStringLiteral("!99/99/00;0;_"));
    EXPECT_EQ(dialog.Edit2->Text(), QStringLiteral("_"));
    EXPECT_FALSE(dialog.CheckBox->isChecked());
    EXPECT_EQ(shown(), QStringLiteral("__.__.__"));

    dialog.ListBox->SetItemIndex(1);
    EXPECT_EQ(dialog.Edit1->Text(), QStringLiteral("(999) 000-0000;1;_"));
    EXPECT_TRUE(dialog.CheckBox->isChecked());
}

TEST_F(MaskEditorTest, IllegalLineStopsLoadingAndKeepsEarlierItems)
{
    // The first bad line lacks the mask, the second has no separator at all. "Two" behind them
    // must not be loaded, and a single "One" in the second round shows that loading replaces the
    // list instead of adding to it.
    for (const char *bad : {"Bad;only\n", "no separator\n"}) {
        const QString name = writeMasks((std::string("One;12;99\n") + bad + "Two;12;99\n").c_str());
        dialogs.Boxes.clear();
        dialog.LoadMask(name);
        EXPECT_EQ(items(), QStringList({QStringLiteral("One (12)")})) << bad;
        ASSERT_EQ(dialogs.Boxes.size(), 1u);
        EXPECT_EQ(dialogs.Boxes[0].Text, QStringLiteral("Illegal file format:") + name);
    }
}

TEST_F(MaskEditorTest, FileThatCannotBeOpenedKeepsTheList)
{
    dialog.LoadMask(writeMasks("One;12;99\n"));
    const QString missing = dir.filePath(QStringLiteral("none.msk"));
    // A failed open has to leave the old list alone, unlike an illegal line, which leaves the
    // items read so far.
    dialog.LoadMask(missing);
    EXPECT_EQ(items(), QStringList({QStringLiteral("One (12)")}));
    ASSERT_EQ(dialogs.Boxes.size(), 1u);
    EXPECT_EQ(dialogs.Boxes[0].Text, QStringLiteral("Cannot open:") + missing);
}

TEST_F(MaskEditorTest, TypingAMaskUpdatesTheTestFieldAtEveryKey)
{
    // Sets the blank to * and literal saving to on. Typing "99" names neither section, so both
    // settings must survive: the field shows ** and the box stays checked.
    dialog.SetEditMask(QStringLiteral("0;1;*"));
    dialog.Edit1->clear();
    QTest::keyClicks(dialog.Edit1, QStringLiteral("99"));
    EXPECT_EQ(dialog.MaskEdit->EditMask(), QStringLiteral("99"));
    EXPECT_EQ(shown(), QStringLiteral("**"));
    EXPECT_TRUE(dialog.CheckBox->isChecked());
    QTest::keyClicks(dialog.Edit1, QStringLiteral(";"));   // "99;": no blank section
    EXPECT_EQ(dialog.MaskEdit->EditMask(), QStringLiteral("99;"));
    EXPECT_EQ(dialog.Edit2->Text(), QStringLiteral("*"));
    // The first semicolon opens the literals section; left empty, it counts as not saving.
    EXPECT_FALSE(dialog.CheckBox->isChecked());
    // The text must stay as typed, or the user could not go on to write the next section.
    EXPECT_EQ(dialog.Edit1->Text(), QStringLiteral("99;"));
}

TEST_F(MaskEditorTest, BlankCharacterFollowsEdit2)
{
    dialog.SetEditMask(QStringLiteral("99;1;_"));
    // A change here rewrites the last section of the mask and must reach both the test field and
    // Edit1.
    dialog.Edit2->SetText(QStringLiteral("*"));
    EXPECT_EQ(dialog.MaskEdit->EditMask(), QStringLiteral("99;1;*"));
    EXPECT_EQ(dialog.Edit1->Text(), QStringLiteral("99;1;*"));
    EXPECT_EQ(shown(), QStringLiteral("**"));
    dialog.Edit2->clear();   // emptied: the blank is a space
    EXPECT_EQ(dialog.MaskEdit->BlankChar, QChar(u' '));
    EXPECT_EQ(dialog.MaskEdit->EditMask(), QStringLiteral("99;1; "));
    // Without both sections the field changes nothing.
    dialog.SetEditMask(QStringLiteral("99;1"));
    dialog.Edit2->SetText(QStringLiteral("#"));
    EXPECT_EQ(dialog.MaskEdit->EditMask(), QStringLiteral("99;1"));
}

TEST_F(MaskEditorTest, CheckBoxSwitchesLiteralSaving)
{
    dialog.SetEditMask(QStringLiteral("99/99;0;*"));
    dialog.CheckBox->click();
    EXPECT_EQ(dialog.MaskEdit->EditMask(), QStringLiteral("99/99;1;*"));
    EXPECT_TRUE(dialog.MaskEdit->SaveLiterals);
    dialog.CheckBox->click();
    EXPECT_EQ(dialog.MaskEdit->EditMask(), QStringLiteral("99/99;0;*"));
    // With no blank section the click leaves the mask as it is.
    dialog.SetEditMask(QStringLiteral("99;1"));
    dialog.CheckBox->click();
    EXPECT_EQ(dialog.MaskEdit->EditMask(), QStringLiteral("99;1"));
}

TEST_F(MaskEditorTest, MasksButtonAsksForAFileInTheProgramDirectory)
{
    const QString name = writeMasks("One;12;99\n");
    const QString before = QDir::currentPath();
    QString currentWhileOpen;
    // Runs in place of the open dialog, so it can note the current directory at that moment; it
    // must be the program's directory then and the earlier one again afterwards.
    dialogs.OnOpenDialog = [&](const TOpenDialogRequest &) {
        currentWhileOpen = QDir::currentPath();
        return TOpenDialogAnswer{true, name};
    };
    button(&dialog, QStringLiteral("&Masks..."))->click();
    ASSERT_EQ(dialogs.OpenRequests.size(), 1u);
    EXPECT_EQ(dialogs.OpenRequests[0].Filter, QStringLiteral("Edit Masks|*.msk"));
    EXPECT_EQ(dialogs.OpenRequests[0].FileName, ProgramDirectory() + QStringLiteral("*.msk"));
    // Compared as QDir, since the program directory's string ends in a separator and the current
    // path's does not.
    EXPECT_EQ(QDir(currentWhileOpen), QDir(ProgramDirectory()));
    EXPECT_EQ(QDir::currentPath(), before);
    EXPECT_EQ(items(), QStringList({QStringLiteral("One (12)")}));

    dialogs.OnOpenDialog = nullptr;   // cancelled: the list stays
    button(&dialog, QStringLiteral("&Masks..."))->click();
    EXPECT_EQ(dialog.ListBox->Count(), 1);
}

TEST_F(MaskEditorTest, InvalidTestInputShowsNothing)
{
    dialog.SetEditMask(QStringLiteral("LL;1;_"));
    dialog.show();
    dialog.activateWindow();
    // Focus moves only take real effect in an active window, so the test cannot go on without one.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&dialog));
    dialog.MaskEdit->setFocus();
    // One letter leaves the second required place blank. A plain TMaskEdit would show an error and
    // take the focus back; in this dialog neither leaving the field nor closing may do so.
    QTest::keyClicks(dialog.MaskEdit, QStringLiteral("A"));
    dialog.Edit1->setFocus(Qt::TabFocusReason);
    EXPECT_TRUE(dialog.Edit1->hasFocus());
    dialog.SetModalResult(mrOk);
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_TRUE(dialogs.Boxes.empty());
}

TEST(MaskPropertyEditors, MaskEditorGivesTheTestFieldsMaskOnOk)
{
    DialogRecorder dialogs;
    TMaskEdit component;
    component.SetEditMask(QStringLiteral("00;1;_"));
    struct Case {
        const char *button;
        int result;
        const char *value;
    } cases[] = {{"&Ok", 0, "99;0;*"}, {"&Cancel", 1, "old"}};
    for (const Case &c : cases) {
        QString seen;
        // Plays the user while the dialog is modal: notes the mask it opened with, types another
        // and presses the button that ends it.
        dialogs.OnModal = [&](QDialog *d) {
            auto *dlg = static_cast<TMaskEditMaskPropEditDialog *>(d);
            seen = dlg->Edit1->Text();
            dlg->Edit1->SetText(QStringLiteral("99;0;*"));
            button(d, QString::fromUtf8(c.button))->click();
        };
        // Differs from the component's mask, so the check of what was seen proves that the dialog
        // starts from the component and not from this value. Cancel must return it untouched with
        // result 1.
        QString value = QStringLiteral("old");
        EXPECT_EQ(TMaskEditMaskPropertyEditor(&component).Edit(value), c.result) << c.button;
        EXPECT_EQ(value, QString::fromUtf8(c.value)) << c.button;
        EXPECT_EQ(seen, QStringLiteral("00;1;_"));
    }
}

TEST(MaskPropertyEditors, TextEditorEmptiesTheTextOnOkOnly)
{
    DialogRecorder dialogs;
    TMaskEdit component;
    struct Case {
        const char *button;
        int result;
        const char *value;
    } cases[] = {{"&Ok", 0, ""}, {"&Cancel", 1, "12"}};
    for (const Case &c : cases) {
        QString title;
        // The title is read here, while the dialog is up, before the click ends it.
        dialogs.OnModal = [&](QDialog *d) {
            title = d->windowTitle();
            button(d, QString::fromUtf8(c.button))->click();
        };
        // Starts filled, so that OK and Cancel give different outcomes.
        QString value = QStringLiteral("12");
        EXPECT_EQ(TMaskEditTextPropertyEditor(&component).Edit(value), c.result) << c.button;
        EXPECT_EQ(value, QString::fromUtf8(c.value)) << c.button;
        EXPECT_EQ(title, QStringLiteral("Maked Text Editor"));
    }
}

} // namespace
