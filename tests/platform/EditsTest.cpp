// TEdit: typing in insert and overwrite mode with CharCase and NumbersOnly,
// OnChange on every change, and the close query of the holding window.
#include "Dialogs.h"
#include "Edits.h"
#include "Forms.h"

#include <QTest>
#include <QWidget>
#include <gtest/gtest.h>

namespace {

// Each row starts from a new edit holding "abcd" with the caret at 0, so the result shows only
// what the typed keys did. In overwrite mode "xYzwv" replaces the four letters one by one, and the
// v, with nothing left under the caret, is appended.
TEST(Edit, TypingFollowsModeAndCharacterSettings)
{
    struct Case {
        bool insert;
        int charCase;
        bool numbersOnly;
        const char *typed;
        const char *result;
    } cases[] = {
        {true, ecNormal, false, "xY", "xYabcd"},
        {false, ecNormal, false, "xY", "xYcd"},
        {false, ecNormal, false, "xYzwv", "xYzwv"},   // at the end it appends
        {true, ecUpperCase, false, "xY", "XYabcd"},
        {true, ecLowerCase, false, "xY", "xyabcd"},
        {true, ecNormal, true, "x1y2", "12abcd"},
    };
    for (const Case &c : cases) {
        TEdit edit;
        edit.SetText(QStringLiteral("abcd"));
        // The caret is set explicitly because the expected results need typing to begin in front
        // of the a, wherever SetText leaves it.
        edit.SetCaretPosition(0);
        edit.SetInsertMode(c.insert);
        // The upper-case row expects "XYabcd": only typed characters are converted, the text
        // already there is not.
        edit.CharCase = c.charCase;
        edit.NumbersOnly = c.numbersOnly;
        QTest::keyClicks(&edit, QString::fromUtf8(c.typed));
        EXPECT_EQ(edit.Text(), QString::fromUtf8(c.result)) << c.typed;
    }
}

TEST(Edit, ReadOnlyTakesNoCharacterAndOnChangeSeesEveryChange)
{
    TEdit edit;
    int changes = 0;
    edit.OnChange = [&](TObject *sender) {
        EXPECT_EQ(sender, &edit);
        ++changes;
    };
    edit.SetText(QStringLiteral("ab"));
    QTest::keyClicks(&edit, QStringLiteral("c"));
    // One change comes from SetText and one from the typed c, so setting text by program raises
    // the event too.
    EXPECT_EQ(changes, 2);
    edit.SetReadOnly(true);
    QTest::keyClicks(&edit, QStringLiteral("d"));
    EXPECT_EQ(edit.Text(), QStringLiteral("abc"));
    EXPECT_EQ(changes, 2);
}

TEST(Edit, CloseQueryOfTheHoldingWindow)
{
    QWidget window;
    auto *edit = new TEdit(&window);   // owned by window
    bool allow = false;
    int asked = 0;
    edit->OnCloseQuery = [&](TObject *, bool &CanClose) {
        ++asked;
        CanClose = allow;
    };
    window.show();
    // QWidget::close returns false when the close event is refused, and the window then stays
    // visible.
    EXPECT_FALSE(window.close());
    EXPECT_TRUE(window.isVisible());
    allow = true;
    EXPECT_TRUE(window.close());
    // One query for each call of close, the refused one included.
    EXPECT_EQ(asked, 2);
}

TEST(Edit, RefusedCloseLeavesADialogWithoutModalResult)
{
    TDialogForm dialog;
    auto *edit = new TEdit(&dialog);   // owned by dialog
    edit->OnCloseQuery = [](TObject *, bool &CanClose) { CanClose = false; };
    dialog.show();
    dialog.SetModalResult(mrOk);
    EXPECT_TRUE(dialog.isVisible());
    // SetModalResult starts the close. When the edit refuses it, mrOk must not remain, or the open
    // dialog would already carry a result.
    EXPECT_EQ(dialog.ModalResult(), mrNone);
}

} // namespace
