// TMaskEdit: the mask character at a position, the sections and the empty
// template, formatting and reading Text with and without literals, the check
// with its completion and misfits, typing and keys, and the checks when the
// focus leaves and when the window is asked to close.
#include "DialogRecorder.h"
#include "Errors.h"
#include "Mask.h"
#include "National.h"

#include <QApplication>
#include <QClipboard>
#include <QLineEdit>
#include <QTest>
#include <QWidget>
#include <gtest/gtest.h>

namespace {

const QString InvalidMessage =
    QStringLiteral("Value in the edit field is invalid.\r\nUse escape key to cancel changes !");

// The separators of the system differ from the characters of the mask, so
// that a test sees which of the two was used.
class NationalSeparators {
public:
    NationalSeparators() : m_date(DateSeparator()), m_time(TimeSeparator())
    {
        SetDateSeparator(u'.');
        SetTimeSeparator(u'h');
    }
    ~NationalSeparators()
    {
        SetDateSeparator(m_date);
        SetTimeSeparator(m_time);
    }

private:
    QChar m_date, m_time;
};

class MaskTest : public ::testing::Test {
protected:
    // What the field shows, literals and blanks included.
    QString display() const { return static_cast<const QLineEdit &>(edit).text(); }
    void show(const QString &s) { static_cast<QLineEdit &>(edit).setText(s); }

    NationalSeparators separators;
    TMaskEdit edit;
};

TEST_F(MaskTest, MaskCharAtCountsPositionsAndCaseSwitches)
{
    edit.SetEditMask(QStringLiteral("!>L\\-9<a;1;_"));
    struct Case {
        int pos;
        QChar mask;
        int caseMode;
        bool bang;
    } cases[] = {
        {0, u'L', 1, true}, {1, u'\\', 1, true}, {2, u'9', 1, true}, {3, u'a', 2, true},
        {4, QChar(), 2, true}, {-1, QChar(), 0, false},
    };
    for (const Case &c : cases) {
        int caseMode = -1;
        bool bang = false;
        EXPECT_EQ(edit.MaskCharAt(c.pos, caseMode, bang), c.mask) << c.pos;
        EXPECT_EQ(caseMode, c.caseMode) << c.pos;
        EXPECT_EQ(bang, c.bang) << c.pos;
    }
}

TEST_F(MaskTest, EditMaskReadsSectionsAndShowsTheEmptyTemplate)
{
    struct Case {
        const char *mask;
        const char *shown;
        bool saveLiterals;
        QChar blank;
        const char *text;
    } cases[] = {
        {"!99/99/00;1;_", "__.__.__", true, u'_', "__.__.__"},
        {"!99/99/00;0;_", "__.__.__", false, u'_', ""},
        {">LL<ll;0;*", "****", false, u'*', ""},
        {"99:99", "__h__", false, u'_', ""},   // no sections: both stay
        {"99;", "__", false, u'_', ""},
        {"99;1", "__", true, u'_', "__"},
        {"99;1;", "__", true, u'_', "__"},     // no character after the second ";"
        {"(999) 000-0000;0;#", "(###) ###-####", false, u'#', ""},
        // Literals that an input position next to them would take.
        {"C-C;0;_", "_-_", false, u'_', ""},
        {"0\\10;0;_", "_1_", false, u'_', ""},
    };
    for (const Case &c : cases) {
        TMaskEdit e;
        e.SetEditMask(QString::fromUtf8(c.mask));
        EXPECT_EQ(static_cast<QLineEdit &>(e).text(), QString::fromUtf8(c.shown)) << c.mask;
        EXPECT_EQ(e.SaveLiterals, c.saveLiterals) << c.mask;
        EXPECT_EQ(e.BlankChar, c.blank) << c.mask;
        EXPECT_EQ(e.Text(), QString::fromUtf8(c.text)) << c.mask;
    }
}

TEST_F(MaskTest, SettingTheSameMaskAgainResetsTheContent)
{
    edit.SetEditMask(QStringLiteral("99/99;0;_"));
    edit.SetText(QStringLiteral("1231"));
    ASSERT_EQ(display(), QStringLiteral("12.31"));
    edit.SetEditMask(QStringLiteral("99/99;0;_"));
    EXPECT_EQ(display(), QStringLiteral("__.__"));
    EXPECT_EQ(edit.Text(), QString());
}

TEST_F(MaskTest, TextWriterFormatsByTheMask)
{
    struct Case {
        const char *mask;
        const char *value;
        const char *shown;
        const char *text;
    } cases[] = {
        {"(999) 000-0000;0;_", "0891234567", "(089) 123-4567", "0891234567"},
        {"(999) 000-0000;1;_", "(089) 123-4567", "(089) 123-4567", "(089) 123-4567"},
        // Literal places take the literals, whatever stood there.
        {"(999) 000-0000;1;_", "0891234567", "(891) 456-____", "(891) 456-____"},
        {"!99/99/00;0;_", "311299", "31.12.99", "311299"},
        {"!99/99/00;1;_", "31/12/99", "31.12.99", "31.12.99"},
        {"99:99;0;_", "1230", "12h30", "1230"},
        {">LL<ll;0;*", "abCD", "ABcd", "ABcd"},
        {">CC<cc;0;_", "aBcD", "ABcd", "ABcd"},
        {"99-99;0;_", "1 3", "1_-3_", "13"},        // a space is a blank, short values padded
        {"99-99;0;_", "123456", "12-34", "1234"},   // long values cut
        {"99-99;0;_", "1x34", "1_-34", "134"},      // misfits become blanks
        {"99-99;1;_", "12", "12-__", "12-__"},
        {"##\\99;0;_", "+-", "+-9_", "+-"},         // an escaped mask character is a literal
        {"AAaa;0;_", "a1$b", "a1_b", "a1b"},
    };
    for (const Case &c : cases) {
        TMaskEdit e;
        e.SetEditMask(QString::fromUtf8(c.mask));
        e.SetText(QString::fromUtf8(c.value));
        EXPECT_EQ(static_cast<QLineEdit &>(e).text(), QString::fromUtf8(c.shown)) << c.mask << " " << c.value;
        EXPECT_EQ(e.Text(), QString::fromUtf8(c.text)) << c.mask << " " << c.value;
    }
}

TEST_F(MaskTest, WithoutMaskTextIsPlain)
{
    edit.SetEditMask(QStringLiteral("99;0;_"));
    edit.SetEditMask(QString());
    EXPECT_EQ(display(), QString());
    EXPECT_FALSE(edit.HasMask());
    edit.SetText(QStringLiteral("a b/c"));
    EXPECT_EQ(edit.Text(), QStringLiteral("a b/c"));
    EXPECT_TRUE(edit.CheckText());
    EXPECT_EQ(display(), QStringLiteral("a b/c"));
}

TEST_F(MaskTest, CheckTextCompletesCutsAndReportsMisfitsOnce)
{
    struct Case {
        const char *mask;
        const char *shown;
        bool result;
        int invalidCalls;
        const char *after;
    } cases[] = {
        {"LL-999;1;_", "A_-___", false, 0, "A_-___"},   // required letter blank
        {"LL-999;1;_", "AB-12_", true, 0, "AB-12_"},
        {"000;1;_", "1_3", false, 0, "1_3"},
        {"LL-999;1;_", "A1-___", true, 1, "A1-___"},    // figure at a letter: misfit
        {"99/99;1;_", "12", true, 0, "12.__"},          // completed from the mask
        {"99/00;1;_", "12", true, 1, "12"},             // "0" cannot be completed
        {"99/99;1;_", "12.34xyz", true, 0, "12.34"},    // surplus dropped
        {"!99/99/00;1;_", "311299", true, 1, "311299"}, // "1" at the date separator
        {"99:99;1;_", "12:30", true, 1, "12:30"},       // the mask's ":" is not the separator
        {"\\A9;1;_", "B1", true, 1, "B1"},
        {"C;1;_", "", true, 1, ""},
        {"#9;1;_", "-_", true, 0, "-_"},
    };
    for (const Case &c : cases) {
        TMaskEdit e;
        int calls = 0;
        e.OnEditTextInvalid = [&](TObject *sender) {
            EXPECT_EQ(sender, &e);
            ++calls;
        };
        e.SetEditMask(QString::fromUtf8(c.mask));
        static_cast<QLineEdit &>(e).setText(QString::fromUtf8(c.shown));
        EXPECT_EQ(e.CheckText(), c.result) << c.mask << " " << c.shown;
        EXPECT_EQ(calls, c.invalidCalls) << c.mask << " " << c.shown;
        EXPECT_EQ(static_cast<QLineEdit &>(e).text(), QString::fromUtf8(c.after)) << c.mask << " " << c.shown;
    }
}

TEST_F(MaskTest, MisfitWithoutHandlerRaisesTheMessage)
{
    edit.SetEditMask(QStringLiteral("99/99;1;_"));
    show(QStringLiteral("1a.34"));
    try {
        edit.CheckText();
        FAIL() << "no exception";
    } catch (const EEditTextInvalid &e) {
        EXPECT_EQ(e.Message(), InvalidMessage);
    }
    // Showing a misfit through SetDisplayText restores what was shown.
    show(QStringLiteral("12.34"));
    edit.SetDisplayText(QStringLiteral("12x34"));
    EXPECT_EQ(display(), QStringLiteral("12.34"));
}

// A window with the masked edit and a second field to move the focus to.
class MaskInputTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        window.resize(300, 80);
        edit = new TMaskEdit(&window);
        edit->setGeometry(10, 10, 200, 24);
        other = new QLineEdit(&window);
        other->setGeometry(10, 40, 200, 24);
        window.show();
        window.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    }

    void start(const char *mask, int caret = 0)
    {
        edit->SetEditMask(QString::fromUtf8(mask));
        edit->setFocus(Qt::OtherFocusReason);
        edit->deselect();
        edit->setCursorPosition(caret);
        ASSERT_TRUE(edit->hasFocus());
    }
    QString display() const { return static_cast<QLineEdit *>(edit)->text(); }
    void type(const char *keys) { QTest::keyClicks(edit, QString::fromUtf8(keys)); }
    void key(Qt::Key k, Qt::KeyboardModifiers m = Qt::NoModifier) { QTest::keyClick(edit, k, m); }

    NationalSeparators separators;
    DialogRecorder dialogs;
    QWidget window;
    TMaskEdit *edit = nullptr;
    QLineEdit *other = nullptr;
};

TEST_F(MaskInputTest, TypingOverwritesAndSkipsLiterals)
{
    start("!99/99/00;1;_");
    EXPECT_FALSE(edit->InsertMode());
    type("31");
    EXPECT_EQ(edit->CaretIndex(), 3);   // behind the separator
    type("12a99");                      // "a" does not fit a figure
    EXPECT_EQ(display(), QStringLiteral("31.12.99"));
    EXPECT_EQ(edit->CaretIndex(), 8);
    type("7");                          // behind the last position
    EXPECT_EQ(display(), QStringLiteral("31.12.99"));
    edit->setCursorPosition(2);         // on a literal: typing goes to the next position
    type("5");
    EXPECT_EQ(display(), QStringLiteral("31.52.99"));
    EXPECT_EQ(edit->CaretIndex(), 4);
    type(" ");
    EXPECT_EQ(display(), QStringLiteral("31.5_.99"));
}

TEST_F(MaskInputTest, TypingConvertsCase)
{
    start(">LL<ll;0;*");
    type("ab1CD");
    EXPECT_EQ(display(), QStringLiteral("ABcd"));
    EXPECT_EQ(edit->Text(), QStringLiteral("ABcd"));
}

TEST_F(MaskInputTest, TypedCharactersPassTheFieldsOwnSettingsLast)
{
    edit->CharCase = ecUpperCase;   // after the mask's "<"
    start("<cc;1;_");
    type("ab");
    EXPECT_EQ(display(), QStringLiteral("AB"));
    edit->CharCase = ecNormal;
    edit->NumbersOnly = true;
    start("cc;1;_");
    type("a1");
    EXPECT_EQ(display(), QStringLiteral("1_"));
}

TEST_F(MaskInputTest, KeysKeepTheCaretOnInputPositions)
{
    start("(99)-99;1;_", 1);
    type("12");
    ASSERT_EQ(edit->CaretIndex(), 5);
    key(Qt::Key_Left);                  // over ")-" to the "2"
    EXPECT_EQ(edit->CaretIndex(), 2);
    key(Qt::Key_Left);
    EXPECT_EQ(edit->CaretIndex(), 1);
    key(Qt::Key_Left);                  // stays on the first input position
    EXPECT_EQ(edit->CaretIndex(), 1);
    key(Qt::Key_Backspace);             // at the first position: blanks it
    EXPECT_EQ(display(), QStringLiteral("(_2)-__"));
    EXPECT_EQ(edit->CaretIndex(), 1);
    key(Qt::Key_End);
    key(Qt::Key_Delete);                // at the end: one position left only
    EXPECT_EQ(display(), QStringLiteral("(_2)-__"));
    EXPECT_EQ(edit->CaretIndex(), 6);
    edit->setCursorPosition(3);
    key(Qt::Key_Delete);                // on a literal: blanks the next input position
    EXPECT_EQ(edit->CaretIndex(), 5);
    edit->setCursorPosition(3);
    key(Qt::Key_Right);                 // lands after the literals
    EXPECT_EQ(edit->CaretIndex(), 5);
    type("9");
    key(Qt::Key_Backspace);             // blanks the position left of the caret
    EXPECT_EQ(display(), QStringLiteral("(_2)-__"));
    EXPECT_EQ(edit->CaretIndex(), 5);
}

TEST_F(MaskInputTest, DeleteBlanksTheInputPositionsOfASelection)
{
    start("99/99;1;_");
    edit->SetText(QStringLiteral("12.34"));
    edit->setSelection(1, 3);
    key(Qt::Key_Delete);
    EXPECT_EQ(display(), QStringLiteral("1_._4"));
    EXPECT_EQ(edit->selectionStart(), 1);
    EXPECT_EQ(edit->selectedText().size(), 3);
}

TEST_F(MaskInputTest, InsertKeyNeverLeavesOverwriteMode)
{
    start("99;1;_");
    key(Qt::Key_Insert);
    EXPECT_FALSE(edit->InsertMode());
    type("12");
    EXPECT_EQ(display(), QStringLiteral("12"));
}

TEST_F(MaskInputTest, PasteIsCheckedAndCompleted)
{
    struct Case {
        const char *mask;
        const char *clip;
        const char *after;
    } cases[] = {
        {"!99/99/00;1;_", "31.12.99", "31.12.99"},
        {"!99/99/00;1;_", "311299", "__.__.__"},   // refused: the old content stays
        {"99/99;1;_", "12", "12.__"},
    };
    for (const Case &c : cases) {
        start(c.mask);
        QGuiApplication::clipboard()->setText(QString::fromUtf8(c.clip));
        key(Qt::Key_Insert, Qt::ShiftModifier);
        EXPECT_EQ(display(), QString::fromUtf8(c.after)) << c.clip;
    }
    EXPECT_TRUE(dialogs.Boxes.empty());
}

TEST_F(MaskInputTest, PastedMisfitStaysWithAHandler)
{
    int calls = 0;
    edit->OnEditTextInvalid = [&](TObject *) { ++calls; };
    start("!99/99/00;1;_");
    QGuiApplication::clipboard()->setText(QStringLiteral("311299"));
    key(Qt::Key_Insert, Qt::ShiftModifier);
    EXPECT_EQ(display(), QStringLiteral("311299"));
    EXPECT_EQ(calls, 1);
}

TEST_F(MaskInputTest, LeavingAnIncompleteFieldShowsTheErrorAndKeepsTheFocus)
{
    start("LL-999;1;_");
    type("A");
    other->setFocus(Qt::TabFocusReason);
    ASSERT_EQ(dialogs.Boxes.size(), 1u);
    EXPECT_EQ(dialogs.Boxes[0].Kind, TMsgKind::Error);
    EXPECT_EQ(dialogs.Boxes[0].Text, InvalidMessage);
    EXPECT_TRUE(edit->hasFocus());
    EXPECT_FALSE(edit->InsertMode());
    // Complete, the field lets the focus go and is in insert mode again.
    edit->setCursorPosition(1);
    type("B123");
    other->setFocus(Qt::TabFocusReason);
    EXPECT_EQ(dialogs.Boxes.size(), 1u);
    EXPECT_TRUE(other->hasFocus());
    EXPECT_TRUE(edit->InsertMode());
}

TEST_F(MaskInputTest, LeavingWithAHandlerOnlyTellsTheHandler)
{
    int calls = 0;
    edit->OnEditTextInvalid = [&](TObject *) { ++calls; };
    start("LL-999;1;_");
    type("A");
    other->setFocus(Qt::TabFocusReason);
    EXPECT_EQ(calls, 1);
    EXPECT_TRUE(dialogs.Boxes.empty());
    EXPECT_TRUE(other->hasFocus());
}

TEST_F(MaskInputTest, CloseQueryKeepsTheWindowOpenUntilTheFieldFits)
{
    start("00;1;_");
    type("1");
    EXPECT_FALSE(window.close());
    EXPECT_TRUE(window.isVisible());
    ASSERT_EQ(dialogs.Boxes.size(), 1u);
    EXPECT_EQ(dialogs.Boxes[0].Text, InvalidMessage);
    EXPECT_TRUE(edit->hasFocus());
    type("2");
    EXPECT_TRUE(window.close());
    EXPECT_EQ(dialogs.Boxes.size(), 1u);
}

TEST_F(MaskInputTest, CaretIndexIsMinusOneWithoutTheFocus)
{
    start("99;1;_");
    other->setFocus();
    EXPECT_EQ(edit->CaretIndex(), -1);
    TMaskEdit hidden;
    hidden.SetEditMask(QStringLiteral("99;1;_"));
    EXPECT_EQ(hidden.CaretIndex(), -1);
}

TEST(InsertMaskEdit, PlacesTheFieldAndWritesThroughTheMask)
{
    QWidget parent;
    parent.resize(200, 100);
    TMaskEdit *e = InsertMaskEdit(&parent, 10, 20, 150, 20, QStringLiteral("abc"), QStringLiteral("tip"));
    EXPECT_EQ(e->parentWidget(), &parent);
    EXPECT_EQ(e->Text(), QStringLiteral("abc"));
    EXPECT_EQ(e->Hint(), QStringLiteral("tip"));
    EXPECT_TRUE(e->AutoSize());
    EXPECT_EQ(e->geometry().x(), 10);
    EXPECT_EQ(e->geometry().bottom(), 100 - 20 - 1);   // the bottom edge kept
    EXPECT_EQ(e->height(), e->sizeHint().height());
}

} // namespace
