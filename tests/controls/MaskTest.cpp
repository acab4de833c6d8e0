// TMaskEdit: the mask character at a position, the sections and the empty
// template, formatting and reading Text with and without literals, the check
// with its completion and misfits, typing and keys, every other way text
// enters the field (context menu, drop, middle button, undo, input method),
// and the checks when the focus leaves and when the window is asked to close.
#include "DialogRecorder.h"
#include "Errors.h"
#include "Mask.h"
#include "National.h"

#include <QApplication>
#include <QClipboard>
#include <QDropEvent>
#include <QInputMethodEvent>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QTest>
#include <QWidget>
#include <functional>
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
// (Public, so that the tables of ways to give text can drive it.)
class MaskInputTest : public ::testing::Test {
public:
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
    // The first key of a standard command on this system.
    void key(QKeySequence::StandardKey command)
    {
        const QKeyCombination k = QKeySequence(command)[0];
        QTest::keyClick(edit, k.key(), k.keyboardModifiers());
    }
    // A point inside the field, in the window's coordinates.
    QPoint fieldPoint() const { return edit->geometry().center(); }

    // The field's context menu, opened by a secondary click on the field as
    // the window system delivers it.
    QMenu *openContextMenu()
    {
        EXPECT_EQ(window.childAt(fieldPoint()), edit);
        QTest::mouseClick(window.windowHandle(), Qt::RightButton, {}, fieldPoint());
        auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
        EXPECT_NE(menu, nullptr) << "no context menu";
        return menu;
    }
    // The entries of a menu as shown, without their keys.
    static QStringList entries(const QMenu *menu)
    {
        QStringList names;
        for (const QAction *a : menu->actions())
            names << (a->isSeparator() ? QStringLiteral("-") : a->text().section(u'\t', 0, 0));
        return names;
    }
    static QAction *entry(const QMenu *menu, const QString &name)
    {
        for (QAction *a : menu->actions())
            if (a->text().section(u'\t', 0, 0) == name)
                return a;
        ADD_FAILURE() << "no entry " << name.toStdString();
        return nullptr;
    }
    // Chooses an entry of the context menu with the mouse.
    void choose(const QString &name)
    {
        QMenu *menu = openContextMenu();
        if (!menu)
            return;
        QAction *a = entry(menu, name);
        if (!a)
            return;
        ASSERT_TRUE(a->isEnabled()) << name.toStdString();
        const QPoint at = menu->actionGeometry(a).center();
        QTest::mouseMove(menu, at);
        QTest::mouseClick(menu, Qt::LeftButton, {}, at);
        EXPECT_EQ(QApplication::activePopupWidget(), nullptr);
        EXPECT_TRUE(edit->hasFocus());
    }
    // Text dragged from elsewhere and dropped on the field.
    void drop(const QString &text)
    {
        QMimeData data;
        data.setText(text);
        const QPoint at = fieldPoint();
        QWidget *target = window.childAt(at);
        ASSERT_EQ(target, edit);
        const QPoint local = target->mapFrom(&window, at);
        const Qt::DropActions actions = Qt::CopyAction | Qt::MoveAction;
        QDragEnterEvent enter(local, actions, &data, Qt::LeftButton, {});
        QApplication::sendEvent(target, &enter);
        ASSERT_TRUE(enter.isAccepted());
        QDragMoveEvent move(local, actions, &data, Qt::LeftButton, {});
        QApplication::sendEvent(target, &move);
        QDropEvent dropped(QPointF(local), actions, &data, Qt::LeftButton, {});
        QApplication::sendEvent(target, &dropped);
        EXPECT_TRUE(dropped.isAccepted());
    }
    // Text an input method has composed, as it hands it to the focused field.
    void compose(const QString &text)
    {
        QInputMethodEvent e;
        e.setCommitString(text);
        QApplication::sendEvent(QApplication::focusObject(), &e);
    }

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

// The deleting keys as a plain field takes them where the platform binds
// them (X11: Alt+Backspace is Backspace, Ctrl+K and Ctrl+U cut to the end and
// the whole line, Ctrl+D is Delete; the offscreen platform binds none of
// these four), each at three carets of "12/34" in "99/99;1;_". A key the
// plain field does not take here changes nothing in the masked one either.
TEST_F(MaskInputTest, EveryDeletingKeyBlanksThroughTheMaskAndKeepsTheLiterals)
{
    struct Case {
        const char *name;
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        int caret;
        const char *shown;
        int caretAfter;
        const char *clipboard;
    };
    const Qt::KeyboardModifiers shift = Qt::ShiftModifier, alt = Qt::AltModifier, ctrl = Qt::ControlModifier;
    const Case cases[] = {
        {"Shift+Backspace", Qt::Key_Backspace, shift, 0, "_2/34", 0, "clip"},
        {"Shift+Backspace", Qt::Key_Backspace, shift, 3, "1_/34", 1, "clip"},
        {"Shift+Backspace", Qt::Key_Backspace, shift, 5, "12/3_", 4, "clip"},
        {"Alt+Backspace", Qt::Key_Backspace, alt, 0, "_2/34", 0, "clip"},
        {"Alt+Backspace", Qt::Key_Backspace, alt, 3, "1_/34", 1, "clip"},
        {"Alt+Backspace", Qt::Key_Backspace, alt, 5, "12/3_", 4, "clip"},
        {"Ctrl+Backspace", Qt::Key_Backspace, ctrl, 0, "12/34", 0, "clip"},
        // the word before the caret is "/" alone: it reaches on to "12"
        {"Ctrl+Backspace", Qt::Key_Backspace, ctrl, 3, "__/34", 0, "clip"},
        {"Ctrl+Backspace", Qt::Key_Backspace, ctrl, 5, "12/__", 3, "clip"},
        {"Ctrl+Shift+Backspace", Qt::Key_Backspace, ctrl | shift, 5, "12/__", 3, "clip"},
        {"Ctrl+Delete", Qt::Key_Delete, ctrl, 0, "__/34", 0, "clip"},
        {"Ctrl+Delete", Qt::Key_Delete, ctrl, 3, "12/__", 3, "clip"},
        {"Ctrl+Delete", Qt::Key_Delete, ctrl, 5, "12/34", 5, "clip"},
        {"Ctrl+K", Qt::Key_K, ctrl, 0, "__/__", 0, "12/34"},
        {"Ctrl+K", Qt::Key_K, ctrl, 3, "12/__", 3, "34"},
        {"Ctrl+K", Qt::Key_K, ctrl, 5, "12/34", 5, "clip"},
        {"Ctrl+U", Qt::Key_U, ctrl, 0, "__/__", 0, "12/34"},
        {"Ctrl+U", Qt::Key_U, ctrl, 3, "__/__", 0, "12/34"},
        {"Ctrl+U", Qt::Key_U, ctrl, 5, "__/__", 0, "12/34"},
        {"Ctrl+D", Qt::Key_D, ctrl, 0, "_2/34", 0, "clip"},
        {"Ctrl+D", Qt::Key_D, ctrl, 3, "12/_4", 3, "clip"},
        {"Ctrl+D", Qt::Key_D, ctrl, 5, "12/34", 4, "clip"},   // as Delete at the end
    };
    SetDateSeparator(u'/');
    QClipboard *clipboard = QGuiApplication::clipboard();
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.name) + " at " + std::to_string(c.caret));
        // whether a plain field takes the key here: in the middle it deletes
        // wherever it is bound
        bool bound = false;
        {
            TEdit plain(&window);
            plain.SetText(QStringLiteral("12/34"));
            plain.show();
            plain.setFocus(Qt::OtherFocusReason);
            plain.setCursorPosition(3);
            QTest::keyClick(&plain, c.key, c.modifiers);
            bound = plain.Text() != QStringLiteral("12/34");
        }
        start("99/99;1;_");
        edit->SetText(QStringLiteral("12/34"));
        edit->setCursorPosition(c.caret);
        clipboard->setText(QStringLiteral("clip"));
        key(c.key, c.modifiers);
        const QString shown = display();
        EXPECT_EQ(shown.size(), 5) << "the text keeps its length";
        EXPECT_EQ(shown.mid(2, 1), QStringLiteral("/")) << "the literal stays in place";
        if (bound) {
            EXPECT_EQ(shown, QString::fromUtf8(c.shown));
            EXPECT_EQ(edit->CaretIndex(), c.caretAfter);
            EXPECT_EQ(clipboard->text(), QString::fromUtf8(c.clipboard));
        } else {
            EXPECT_EQ(shown, QStringLiteral("12/34")) << "not bound on " << QGuiApplication::platformName().toStdString();
            EXPECT_EQ(edit->CaretIndex(), c.caret);
        }
    }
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

// Text handed to the field "99/99;1;_" whole, and what the field shows after.
const struct WholeText {
    const char *text;
    const char *after;
} WholeTexts[] = {
    {"abcdef", "__.__"},     // refused: the old content stays
    {"12", "12.__"},         // completed from the mask
    {"12.34xyz", "12.34"},   // surplus dropped
};

// Every way of handing text to the field whole ends as Shift+Insert does:
// the display text is replaced and checked, a misfit is refused.
TEST_F(MaskInputTest, TextHandedOverWholeIsCheckedAsShiftInsertPastes)
{
    struct Path {
        const char *name;
        std::function<void(MaskInputTest &, const QString &)> give;
    } paths[] = {
        {"Shift+Insert",
         [](MaskInputTest &t, const QString &s) {
             QGuiApplication::clipboard()->setText(s);
             t.key(Qt::Key_Insert, Qt::ShiftModifier);
         }},
        {"paste key",
         [](MaskInputTest &t, const QString &s) {
             QGuiApplication::clipboard()->setText(s);
             t.key(QKeySequence::Paste);
         }},
        {"context menu",
         [](MaskInputTest &t, const QString &s) {
             QGuiApplication::clipboard()->setText(s);
             t.choose(QStringLiteral("&Paste"));
         }},
        {"drop", [](MaskInputTest &t, const QString &s) { t.drop(s); }},
    };
    for (const Path &path : paths) {
        for (const WholeText &c : WholeTexts) {
            start("99/99;1;_", 1);
            path.give(*this, QString::fromUtf8(c.text));
            EXPECT_EQ(display(), QString::fromUtf8(c.after)) << path.name << ": " << c.text;
        }
    }
    EXPECT_TRUE(dialogs.Boxes.empty());
}

// The middle button pastes the selection as Shift+Insert pastes the
// clipboard. Only a system with a selection has it: this test runs on a real
// X display (ctest's mask_tests_x11), and skips itself elsewhere.
TEST_F(MaskInputTest, MiddleButtonPastesTheSelectionAsShiftInsertDoes)
{
    QClipboard *clipboard = QGuiApplication::clipboard();
    if (!clipboard->supportsSelection())
        GTEST_SKIP() << "no selection on " << QGuiApplication::platformName().toStdString();
    for (const WholeText &c : WholeTexts) {
        start("99/99;1;_", 1);
        clipboard->setText(QStringLiteral("clipboard"));
        clipboard->setText(QString::fromUtf8(c.text), QClipboard::Selection);
        ASSERT_EQ(window.childAt(fieldPoint()), edit);
        QTest::mouseClick(window.windowHandle(), Qt::MiddleButton, {}, fieldPoint());
        EXPECT_EQ(display(), QString::fromUtf8(c.after)) << c.text;
    }
    EXPECT_TRUE(dialogs.Boxes.empty());
}

TEST_F(MaskInputTest, TextHandedOverWholeIsToldToTheHandler)
{
    int calls = 0;
    edit->OnEditTextInvalid = [&](TObject *) { ++calls; };
    start("99/99;1;_");
    QGuiApplication::clipboard()->setText(QStringLiteral("abcdef"));
    choose(QStringLiteral("&Paste"));
    EXPECT_EQ(display(), QStringLiteral("abcdef"));
    EXPECT_EQ(calls, 1);
    start("99/99;1;_");
    drop(QStringLiteral("x1"));
    EXPECT_EQ(display(), QStringLiteral("x1"));
    EXPECT_EQ(calls, 2);
}

TEST_F(MaskInputTest, ContextMenuOffersOnlyTheEditCommands)
{
    start("99/99;1;_");
    edit->SetText(QStringLiteral("12.34"));
    edit->setSelection(1, 3);
    QGuiApplication::clipboard()->setText(QStringLiteral("1"));
    QMenu *menu = openContextMenu();
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(entries(menu), (QStringList{"&Undo", "&Redo", "-", "Cu&t", "&Copy", "&Paste", "Delete", "-",
                                          "Select All"}));
    menu->close();
    edit->setReadOnly(true);
    menu = openContextMenu();
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(entries(menu), (QStringList{"&Copy", "-", "Select All"}));
    menu->close();
}

// Cut and Delete of a selection blank its input positions, as the Delete
// key does, so the literals keep their places.
TEST_F(MaskInputTest, CutAndDeleteBlankTheSelection)
{
    struct Command {
        const char *name;
        std::function<void(MaskInputTest &)> run;
        bool copies;
    } commands[] = {
        {"cut key", [](MaskInputTest &t) { t.key(QKeySequence::Cut); }, true},
        {"Shift+Delete", [](MaskInputTest &t) { t.key(Qt::Key_Delete, Qt::ShiftModifier); }, true},
        {"menu Cut", [](MaskInputTest &t) { t.choose(QStringLiteral("Cu&t")); }, true},
        {"menu Delete", [](MaskInputTest &t) { t.choose(QStringLiteral("Delete")); }, false},
    };
    for (const Command &c : commands) {
        start("99/99;1;_");
        edit->SetText(QStringLiteral("12.34"));
        edit->setSelection(1, 3);
        QGuiApplication::clipboard()->setText(QStringLiteral("old"));
        c.run(*this);
        EXPECT_EQ(display(), QStringLiteral("1_._4")) << c.name;
        EXPECT_EQ(edit->selectedText(), QStringLiteral("_._")) << c.name;
        EXPECT_EQ(QGuiApplication::clipboard()->text(), c.copies ? QStringLiteral("2.3") : QStringLiteral("old"))
            << c.name;
    }
}

// Undo and redo bring back what the field showed before, checked as a
// paste is: typing over a selection shortens the content (the field's own
// editing), and redoing that is refused.
TEST_F(MaskInputTest, UndoAndRedoAreChecked)
{
    struct Trigger {
        const char *name;
        std::function<void(MaskInputTest &)> undo, redo;
    } triggers[] = {
        {"keys", [](MaskInputTest &t) { t.key(QKeySequence::Undo); },
         [](MaskInputTest &t) { t.key(QKeySequence::Redo); }},
        {"context menu", [](MaskInputTest &t) { t.choose(QStringLiteral("&Undo")); },
         [](MaskInputTest &t) { t.choose(QStringLiteral("&Redo")); }},
    };
    for (const Trigger &t : triggers) {
        start("99/99;1;_");
        edit->SetText(QStringLiteral("12.34"));
        edit->setSelection(1, 3);
        type("9");
        ASSERT_EQ(display(), QStringLiteral("194")) << t.name;
        t.undo(*this);
        EXPECT_EQ(display(), QStringLiteral("12.34")) << t.name;
        t.redo(*this);
        EXPECT_EQ(display(), QStringLiteral("12.34")) << t.name;
    }
    EXPECT_TRUE(dialogs.Boxes.empty());
}

// Characters that reach the field other than by a plain key (with Alt held,
// outside the basic plane, composed by an input method) are typed through
// the mask like any other.
TEST_F(MaskInputTest, EveryTypedCharacterGoesThroughTheMask)
{
    struct Case {
        const char *name;
        const char *mask;
        std::function<void(MaskInputTest &)> give;
        const char *after;
    } cases[] = {
        {"Alt+a", "99;1;_", [](MaskInputTest &t) { t.key(Qt::Key_A, Qt::AltModifier); }, "__"},
        {"Alt+1", "99;1;_", [](MaskInputTest &t) { t.key(Qt::Key_1, Qt::AltModifier); }, "1_"},
        {"emoji", "CC;1;_",
         [](MaskInputTest &t) {
             QTest::sendKeyEvent(QTest::Click, t.edit, Qt::Key_unknown, QStringLiteral("\U0001F600"), {});
         },
         "__"},
        {"composed letter", "99;1;_", [](MaskInputTest &t) { t.compose(QStringLiteral("\u00e9")); }, "__"},
        {"composed figures", "99;1;_", [](MaskInputTest &t) { t.compose(QStringLiteral("12")); }, "12"},
        {"composed at any position", "CC;1;_", [](MaskInputTest &t) { t.compose(QStringLiteral("\u00e9")); },
         "\u00e9_"},
    };
    for (const Case &c : cases) {
        start(c.mask);
        c.give(*this);
        EXPECT_EQ(display(), QString::fromUtf8(c.after)) << c.name;
    }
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
