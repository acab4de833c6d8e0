/*
 * Lets a field accept only text that fits an edit mask, and keeps the mask's literals on screen at
 * fixed places. The mask string holds a pattern, then optional sections after ";" for SaveLiterals
 * and BlankChar. Values set from code go through format, typed characters through KeyPress, and
 * deletions blank input positions instead of removing characters, so each display position keeps
 * its mask character. CheckText walks the pattern and the shown text together and reports a
 * mismatch through TextInvalid; SetDisplayText and checkShown put the previous text back when that
 * throws. Leaving the field or closing its window runs the same check with an error box.
 */
#include "Mask.h"

#include "Dialogs.h"
#include "Errors.h"
#include "FormLayout.h"
#include "National.h"
#include "Texts.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QSignalBlocker>
#include <algorithm>

namespace {

constexpr QChar SectionSeparator = u';';
constexpr QChar NoLiteralsChar = u'0';
// At most this many display positions are formatted and checked.
constexpr int MaxPositions = 254;

// Plain A-Z and a-z only: an accented letter fails at "L" and "A" and fits only at "C".
bool isLetter(QChar c)
{
    return (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z');
}

bool isFigure(QChar c)
{
    return c >= u'0' && c <= u'9';
}

// Upper and lower case forms take the same characters. The upper case ones and "0" mark a position
// that must be filled, which matters in CheckText.
bool isInput(QChar m)
{
    return QStringView(u"LlAaCc09#").contains(m);
}

// These take no display position, so a walk over the mask must step past them without advancing in
// the text. ">" and "<" set the case for what follows.
bool isCaseSwitch(QChar m)
{
    return m == u'>' || m == u'<' || m == u'!';
}

// Whether a typed character fits the input position m.
bool fitsTyping(QChar m, QChar c)
{
    // The blank character is not accepted here except where it happens to fit; callers test for it
    // themselves.
    switch (m.unicode()) {
    case u'L':
    case u'l': return isLetter(c);
    case u'A':
    case u'a': return isLetter(c) || isFigure(c);
    case u'C':
    case u'c': return true;
    case u'0':
    case u'9': return isFigure(c);
    case u'#': return isFigure(c) || c == u'+' || c == u'-';
    default: return false;
    }
}

// The letters A-Z and a-z by the case mode (1 upper, 2 lower).
QChar convertCase(QChar c, int caseMode)
{
    if (caseMode == 1 && c >= u'a' && c <= u'z')
        return QChar(c.unicode() - u'a' + u'A');
    if (caseMode == 2 && c >= u'A' && c <= u'Z')
        return QChar(c.unicode() - u'A' + u'a');
    return c;
}

// The keys the field's own edit commands take (TEdit::KeyDown): they go
// through the mask as those commands do.
bool isEditCommand(const QKeyEvent *e)
{
    return e->matches(QKeySequence::Paste) || e->matches(QKeySequence::Undo) || e->matches(QKeySequence::Redo) ||
           e->matches(QKeySequence::Cut);
}

// What a key deletes in a plain field, as this platform binds the keys.
enum class Deletion { None, Backspace, Char, WordBack, WordForward, ToEnd, Line };

// Needs the key event as it came, since the bindings differ by platform. None leaves the key to
// the field's own handling.
Deletion deletionOf(const QKeyEvent *e)
{
    if (e->matches(QKeySequence::DeleteStartOfWord))
        return Deletion::WordBack;
    if (e->matches(QKeySequence::DeleteEndOfWord))
        return Deletion::WordForward;
    if (e->matches(QKeySequence::DeleteEndOfLine))
        return Deletion::ToEnd;
    if (e->matches(QKeySequence::DeleteCompleteLine))
        return Deletion::Line;
    if (e->matches(QKeySequence::Delete))
        return Deletion::Char;
    if (e->matches(QKeySequence::Backspace))
        return Deletion::Backspace;
    // The field takes Backspace with any other modifiers too: with Ctrl it
    // deletes the word before the caret, else the character.
    if (e->key() == Qt::Key_Backspace)
        return (e->modifiers() & Qt::ControlModifier) ? Deletion::WordBack : Deletion::Backspace;
    return Deletion::None;
}

// What a literal mask character stands for.
QChar literalFor(QChar m)
{
    if (m == u':')
        return TimeSeparator();
    if (m == u'/')
        return DateSeparator();
    return m;
}

} // namespace

TMaskEdit::TMaskEdit(QWidget *Owner) : TEdit(Owner)
{
    // The display has a fixed length under a mask, so typing has to replace characters, not push
    // the literals along.
    SetInsertMode(false);
}

// The pattern up to the first ";", or the whole string when there is none. Display positions are
// counted in this part only.
QString TMaskEdit::maskPart() const
{
    const qsizetype p = m_editMask.indexOf(SectionSeparator);
    return p < 0 ? m_editMask : m_editMask.left(p);
}

void TMaskEdit::SetEditMask(const QString &Value)
{
    m_editMask = CutText(Value);
    const qsizetype p = m_editMask.indexOf(SectionSeparator);
    if (p >= 0) {
        // Only "0" right after the first ";" or nothing there turns the flag off: "00-00;0;_"
        // gives false and blank "_", "00-00;1;_" gives true. A mask without ";" leaves both
        // SaveLiterals and BlankChar as they were.
        SaveLiterals = p + 1 < m_editMask.size() && m_editMask[p + 1] != NoLiteralsChar;
        if (p + 3 < m_editMask.size() && m_editMask[p + 2] == SectionSeparator)
            BlankChar = m_editMask[p + 3];
    }
    const QString part = maskPart();
    // Builds the text of an empty field, one character per display position: "00-00" with blank
    // "_" gives "__-__". Case switches add nothing and an escaped character is added without its
    // "\".
    QString empty;
    for (qsizetype j = 0; j < part.size(); ++j) {
        const QChar m = part[j];
        if (isCaseSwitch(m))
            continue;
        if (m == u'\\') {
            if (++j < part.size())
                empty += part[j];
        } else {
            empty += isInput(m) ? BlankChar : m;
        }
    }
    // The template holds its literals at their places; written with them
    // inserted, a literal would land in a neighbouring position that takes it
    // ("C", or a figure literal before "0").
    SetDisplayText(format(empty, true));
}

// Fits a value to the pattern, with j walking the mask and i the text. Nothing is rejected: a
// character that does not fit becomes BlankChar. With literalsInPlace the value already has room
// for the literals and they overwrite it; otherwise they are inserted. For "00-00" and blank "_",
// "1234" becomes "12-34" and "12" becomes "12-__".
QString TMaskEdit::format(const QString &value, bool literalsInPlace) const
{
    const QString part = maskPart();
    QString V = CutText(value);
    int caseMode = 0;
    qsizetype i = 0;
    qsizetype j = 0;
    while (i < MaxPositions) {
        if (j >= part.size()) {
            // Drops what the value has beyond the mask, including a padding character pushed right
            // by an inserted literal.
            V.truncate(i);
            break;
        }
        // Pads a short value so that V[i] exists for the code below. The space turns into
        // BlankChar on the next step.
        if (V.size() <= i)
            V += u' ';
        // Done before the position is looked at, so that "C", which takes everything, shows a
        // blank instead of a space.
        if (V[i] == u' ')
            V[i] = BlankChar;
        const QChar m = part[j];
        const QChar c = V[i];
        switch (m.unicode()) {
        case u'>': caseMode = 1; break;
        case u'<': caseMode = 2; break;
        case u'!': break;
        case u'L':
        case u'l':
            V[i] = isLetter(c) ? convertCase(c, caseMode) : BlankChar;
            ++i;
            break;
        case u'A':
        case u'a':
            V[i] = isLetter(c) || isFigure(c) ? convertCase(c, caseMode) : BlankChar;
            ++i;
            break;
        case u'C':
        case u'c':
            V[i] = convertCase(c, caseMode);
            ++i;
            break;
        case u'0':
        case u'9':
            V[i] = isFigure(c) ? c : BlankChar;
            ++i;
            break;
        case u'#':
            V[i] = isFigure(c) || c == u'+' || c == u'-' ? c : BlankChar;
            ++i;
            break;
        default: {
            QChar literal;
            if (m == u'\\') {
                if (++j >= part.size())
                    break;   // a "\" at the end stands for nothing
                literal = part[j];
            } else {
                literal = literalFor(m);
            }
            if (literalsInPlace)
                V[i] = literal;
            else
                V.insert(i, literal);
            ++i;
            break;
        }
        }
        ++j;
    }
    return V;
}

// Without SaveLiterals the value is the display minus literals and blanks: "12-__" under "00-00"
// gives "12". Blanks between figures go too, so "1_-34" reads as "134".
QString TMaskEdit::Text() const
{
    const QString display = TEdit::Text();
    if (!HasMask() || display.isEmpty() || SaveLiterals)
        return display;
    const QString part = maskPart();
    QString s = display;
    qsizetype i = 0;
    for (qsizetype j = 0; j < part.size(); ++j) {
        const QChar m = part[j];
        if (isCaseSwitch(m))
            continue;
        if (m == u'\\')
            ++j;   // the escaped character is a literal
        // Removing a character brings the next one to i, so i advances only past a character that
        // is kept.
        if (isInput(m)) {
            if (i < s.size() && s[i] == BlankChar)
                s.remove(i, 1);
            else
                ++i;
        } else if (i < s.size()) {
            s.remove(i, 1);
        }
    }
    return s;
}

void TMaskEdit::SetText(const QString &Value)
{
    // SaveLiterals decides how the value is read: with it the value must carry its literals at
    // their places, without it they are inserted.
    if (!HasMask())
        TEdit::SetText(CutText(Value));
    else
        SetDisplayText(format(Value, SaveLiterals));
}

// Returns normally if a handler is set and does not throw, so each caller must be ready to go on
// after the call.
void TMaskEdit::TextInvalid()
{
    if (OnEditTextInvalid) {
        OnEditTextInvalid(this);
        return;
    }
    throw EEditTextInvalid(QStringLiteral("Value in the edit field is invalid.\r\nUse escape key to cancel changes !"));
}

// Returns false when the text fits but a required "L", "A" or "0" is still blank. A wrong
// character goes to TextInvalid, which may throw. A text shorter than the mask is completed if
// only literals and optional positions are left. May change the shown text, through
// SetDisplayText.
bool TMaskEdit::CheckText()
{
    bool result = true;
    if (!HasMask())
        return result;
    const QString part = maskPart();
    QString S = TEdit::Text();
    qsizetype i = 0;
    qsizetype j = 0;
    bool ranOut = false;
    while (i < MaxPositions) {
        if (j >= part.size()) {
            S.truncate(i);
            break;
        }
        if (i >= S.size()) {
            ranOut = true;
            break;
        }
        const QChar m = part[j];
        const QChar c = S[i];
        bool fits = true;
        switch (m.unicode()) {
        case u'L':
        case u'l':
        case u'A':
        case u'a':
        case u'0':
        case u'9':
            // Tested before the blank, so a BlankChar that is itself valid at this position, such
            // as a figure, counts as filled.
            if (fitsTyping(m, c)) {
                ++i;
            } else if (c == BlankChar) {
                ++i;
                if (m == u'L' || m == u'A' || m == u'0')
                    result = false;
            } else {
                fits = false;
            }
            break;
        case u'C':
        case u'c': ++i; break;
        case u'#':
            fits = fitsTyping(m, c) || c == BlankChar;
            ++i;
            break;
        case u'>':
        case u'<':
        case u'!': break;
        case u'\\':
            fits = j + 1 < part.size() && c == part[j + 1];
            ++i;
            ++j;
            break;
        default:
            fits = c == literalFor(m);
            ++i;
            break;
        }
        // Reached with a handler as well as without: if TextInvalid returns, the scan ends and the
        // text stays as shown.
        if (!fits) {
            TextInvalid();
            return result;
        }
        ++j;
    }
    // After the mask ran out, S was cut to i, so this holds only when the loop stopped at
    // MaxPositions with text left over.
    if (i < S.size() && !ranOut) {
        TextInvalid();
        return result;
    }
    // Completes a short text from mask position j on. Under "99-99" with blank "_", "12" becomes
    // "12-__"; under "00-00" the same text is invalid, since the figures that follow are required.
    // Here a missing "C" is an error too.
    if (ranOut) {
        for (; j < part.size(); ++j) {
            const QChar m = part[j];
            switch (m.unicode()) {
            case u'\\':
                if (++j < part.size())
                    S += part[j];
                break;
            case u'>':
            case u'<':
            case u'!': break;
            case u'l':
            case u'a':
            case u'c':
            case u'9':
            case u'#': S += BlankChar; break;
            case u'L':
            case u'A':
            case u'C':
            case u'0':
                TextInvalid();
                return result;
            default: S += literalFor(m); break;
            }
        }
    }
    // Leads back into CheckText through SetDisplayText, this time with the completed text, which
    // has nothing left to add.
    if (S != TEdit::Text())
        SetDisplayText(S);
    return result;
}

// Shows S as it stands, without formatting, so S must already have its literals in place.
void TMaskEdit::SetDisplayText(const QString &S)
{
    const QString previous = TEdit::Text();
    TEdit::SetText(S);
    checkShown(previous);
}

// Expects the new text to be in the field already. Any exception from the check, also one raised
// by a handler, is swallowed here and previous returns; it is set directly, so it is not checked
// again.
void TMaskEdit::checkShown(const QString &previous)
{
    try {
        CheckText();
    } catch (...) {
        TEdit::SetText(previous);
    }
}

// Finds the mask character for a display position, counting an escaped pair as one position and
// case switches as none. For ">L\-00", position 0 gives "L" with CaseMode 1, position 1 gives "\"
// and position 2 gives "0". An escaped input character therefore comes back as "\" and counts as a
// literal. The result is null before the start or past the end.
QChar TMaskEdit::MaskCharAt(int Pos, int &CaseMode, bool &Bang) const
{
    CaseMode = 0;
    Bang = false;
    if (Pos < 0)
        return QChar();
    const QString part = maskPart();
    int k = 0;
    for (qsizetype j = 0; j < part.size(); ++j) {
        const QChar m = part[j];
        if (k == Pos && !isCaseSwitch(m))
            return m;
        if (m == u'>')
            CaseMode = 1;
        else if (m == u'<')
            CaseMode = 2;
        else if (m == u'!')
            Bang = true;
        else {
            if (m == u'\\')
                ++j;
            ++k;
        }
    }
    return QChar();
}

// The -1 without focus makes SkipLiterals, KeyPress and leftKey leave the text alone.
int TMaskEdit::CaretIndex() const
{
    // Qt tells the caret's character index; there is nothing to measure.
    if (!hasFocus())
        return -1;
    return CaretPosition();
}

// Moves the caret right until it stands on an input position or past the mask.
void TMaskEdit::SkipLiterals()
{
    int p = CaretIndex();
    for (;;) {
        if (p < 0 || p > m_editMask.size())
            return;
        int caseMode;
        bool bang;
        const QChar m = MaskCharAt(p, caseMode, bang);
        if (m.isNull() || isInput(m))
            return;
        DefaultKey(Qt::Key_Right);
        const int q = CaretIndex();
        // The key did not move the caret, so going on would loop forever.
        if (q == p)
            return;
        p = q;
    }
}

// Puts one character at the next input position, or does nothing if it does not fit. A space
// stands for BlankChar; the deleting keys use that to clear a position.
void TMaskEdit::KeyPress(QChar Key)
{
    if (!HasMask()) {
        TEdit::KeyPress(Key);
        return;
    }
    SkipLiterals();
    const int p = CaretIndex();
    if (p < 0 || p > m_editMask.size())
        return;
    int caseMode;
    bool bang;
    const QChar m = MaskCharAt(p, caseMode, bang);
    if (m.isNull())
        return;
    QChar c = Key;
    // Half of a character outside the basic plane fits no position.
    if (c.isSurrogate())
        return;
    if (c == u' ')
        c = BlankChar;
    else if (!fitsTyping(m, c))
        return;
    // Case is converted before FilterChar, so the filter sees the character that will be written.
    c = convertCase(c, caseMode);
    if (!FilterChar(c))
        return;
    WriteChar(c, true);
    // Leaves the caret ready for the next input: after the second figure of "00-00" it moves
    // beyond the "-".
    SkipLiterals();
}

// Steps to the previous input position, calling itself to cross literals. In "00-00" the caret
// goes from 3 to 2, finds the "-", and goes on to 1.
void TMaskEdit::leftKey()
{
    int caseMode;
    bool bang;
    // A literal at position 0 offers nothing to edit, so the caret stays behind it.
    if (CaretIndex() == 1) {
        const QChar first = MaskCharAt(0, caseMode, bang);
        if (first.isNull() || !isInput(first))
            return;
    }
    DefaultKey(Qt::Key_Left);
    int p = CaretIndex();
    if (p < 0 || p > m_editMask.size())
        return;
    for (;;) {
        const QChar m = MaskCharAt(p, caseMode, bang);
        if (m.isNull())
            return;
        if (isInput(m) || p == 0)
            break;
        leftKey();
        const int q = CaretIndex();
        if (q == p || q <= 0)
            break;
        p = q;
    }
    // If the way left ended among leading literals, this returns the caret to the first input
    // position. With "((00" a caret at 2 goes to 1, can go no further and comes back to 2.
    SkipLiterals();
}

// The pasted text replaces the whole display, not just the selection, and must match the mask with
// its literals. It is not formatted, so "1234" does not fit "00-00".
void TMaskEdit::PasteText(const QString &text)
{
    if (!HasMask())
        TEdit::PasteText(text);
    else if (!text.isEmpty())
        SetDisplayText(CutText(text));
}

void TMaskEdit::Undo()
{
    // The field's own history knows nothing of the mask, so the result is checked and, if the
    // check throws, replaced by the text from before the undo.
    const QString previous = TEdit::Text();
    TEdit::Undo();
    if (HasMask() && TEdit::Text() != previous)
        checkShown(previous);
}

void TMaskEdit::Redo()
{
    const QString previous = TEdit::Text();
    TEdit::Redo();
    if (HasMask() && TEdit::Text() != previous)
        checkShown(previous);
}

void TMaskEdit::CutSelection()
{
    if (!HasMask()) {
        TEdit::CutSelection();
        return;
    }
    if (!hasSelectedText())
        return;
    // Copied first, because blanking overwrites the characters that belong on the clipboard.
    copy();
    blankSelection();
}

void TMaskEdit::DeleteSelection()
{
    if (!HasMask())
        TEdit::DeleteSelection();
    else if (hasSelectedText())
        blankSelection();
}

void TMaskEdit::inputMethodEvent(QInputMethodEvent *e)
{
    if (!HasMask() || isReadOnly()) {
        TEdit::inputMethodEvent(e);
        return;
    }
    // What an input method composes is typed character by character; text it
    // is still composing is not shown, since it has no place in the mask.
    for (const QChar c : e->commitString())
        KeyPress(c);
    e->accept();
}

bool TMaskEdit::isInputAt(int pos) const
{
    int caseMode;
    bool bang;
    const QChar m = MaskCharAt(pos, caseMode, bang);
    return !m.isNull() && isInput(m);
}

// The length never changes, so the literals stay at their places: blanking 1 to 3 of "12-34" gives
// "1_-34". Positions outside the text are ignored.
QString TMaskEdit::blanked(int from, int to) const
{
    QString s = TEdit::Text();
    for (int k = std::max(from, 0); k < to && k < s.size(); ++k)
        if (isInputAt(k))
            s[k] = BlankChar;
    return s;
}

// Callers make sure something is selected. The range is selected again after the text is set.
void TMaskEdit::blankSelection()
{
    const int start = selectionStart();
    const int length = int(selectedText().size());
    TEdit::SetText(blanked(start, start + length));
    setSelection(start, length);
}

void TMaskEdit::blankRange(int from, int to)
{
    const QString s = blanked(from, to);
    // Skips the set when only literals or blanks were covered, so an unchanged text is not written
    // again.
    if (s != TEdit::Text())
        TEdit::SetText(s);
    SetCaretPosition(from);
    SkipLiterals();
}

// In "12-34" with the caret at 3, the first leftKey crosses the "-" to 1, KeyPress clears the "2",
// and the second leftKey takes back the forward move made by KeyPress.
void TMaskEdit::backspaceKey()
{
    leftKey();
    KeyPress(u' ');
    leftKey();
}

void TMaskEdit::deleteWord(bool backward)
{
    // The field's own word boundaries; a word of literals alone reaches on
    // to the next one, so that the key blanks what a user sees as the word.
    const int caret = CaretPosition();
    int edge = caret;
    for (;;) {
        SetCaretPosition(edge);
        if (backward)
            cursorWordBackward(false);
        else
            cursorWordForward(false);
        const int next = CaretPosition();
        // At the start or end of the text the caret no longer moves. This ends the search even if
        // no input position was found; blankRange then only moves the caret.
        if (next == edge)
            break;
        edge = next;
        bool covers = false;
        for (int k = std::min(caret, edge); k < std::max(caret, edge) && !covers; ++k)
            covers = isInputAt(k);
        if (covers)
            break;
    }
    blankRange(std::min(caret, edge), std::max(caret, edge));
}

// An empty range leaves the clipboard as it is. The copied text includes the literals, as
// displayed.
void TMaskEdit::cutRange(int from, int to)
{
    // as the field's own line deletions do, the text goes to the clipboard
    if (from < to) {
        setSelection(from, to - from);
        copy();
    }
    blankRange(from, std::max(from, to));
}

// Takes over after the field itself has changed the text from previous. If "12-34" became "134"
// with the caret at 1, two characters went, and what lies on both sides of the gap matches; so 1
// to 3 is blanked and "1_-34" appears.
void TMaskEdit::throughMask(const QString &previous)
{
    // A run of characters deleted (the caret stands where it was): its input
    // positions are blanked instead. Anything else must fit the mask.
    const QString now = TEdit::Text();
    // Read before previous is restored, since setting the text can move the caret.
    const int at = CaretPosition();
    const qsizetype n = previous.size() - now.size();
    {
        const QSignalBlocker quiet(this);
        // Restored before either path below: blankRange works on the current text, and
        // SetDisplayText falls back to it if the new text fails. The blocker keeps this step from
        // being signalled.
        TEdit::SetText(previous);
    }
    if (n > 0 && at >= 0 && at + n <= previous.size() && QStringView(previous).left(at) == QStringView(now).left(at)
        && QStringView(previous).mid(at + n) == QStringView(now).mid(at)) {
        blankRange(at, int(at + n));
        return;
    }
    SetDisplayText(now);
}

void TMaskEdit::deleteKey()
{
    // One selected character is handled like none: the position at the caret is cleared.
    if (selectedText().size() >= 2) {
        blankSelection();
        return;
    }
    KeyPress(u' ');
    leftKey();
}

// Under a mask the order matters: plain editing keys first, then edit commands, then the other
// deletions, and last the field's own handling with its result passed through the mask.
bool TMaskEdit::KeyDown(QKeyEvent *e)
{
    if (!HasMask())
        return TEdit::KeyDown(e);
    const int key = e->key();
    // Other modifiers are dropped, so a key on the numeric keypad, which Qt marks with one of its
    // own, still counts as plain.
    const Qt::KeyboardModifiers mods =
        e->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier);
    if (key == Qt::Key_Insert && mods == Qt::NoModifier)
        return true;
    // Shift+Insert pastes on every system; the other paste keys (Ctrl+V), undo,
    // redo and cut reach the edit commands through the field's key handling.
    if (key == Qt::Key_Insert && mods == Qt::ShiftModifier) {
        PasteText(QGuiApplication::clipboard()->text());
        return true;
    }
    if (mods == Qt::NoModifier) {
        switch (key) {
        case Qt::Key_Backspace: backspaceKey(); return true;
        case Qt::Key_Delete: deleteKey(); return true;
        case Qt::Key_Left: leftKey(); return true;
        default: break;
        }
    }
    if (key == Qt::Key_Return || key == Qt::Key_Enter) {
        DefaultKey(e);
        return true;
    }
    const bool command = isEditCommand(e);
    if (!command) {
        // The other deleting keys blank the input positions they cover and
        // leave the literals where they are.
        const int caret = CaretPosition();
        const int end = int(TEdit::Text().size());
        switch (deletionOf(e)) {
        case Deletion::Backspace: backspaceKey(); return true;
        case Deletion::Char: deleteKey(); return true;
        case Deletion::WordBack: deleteWord(true); return true;
        case Deletion::WordForward: deleteWord(false); return true;
        case Deletion::ToEnd: cutRange(caret, end); return true;
        case Deletion::Line: cutRange(0, end); return true;
        case Deletion::None: break;
        }
    }
    bool consumed;
    if (command) {
        // Signals stay on here, as paste, undo, redo and cut have their own mask handling.
        consumed = TEdit::KeyDown(e);
    } else {
        // What the field's own handling would make of the text is not shown
        // as it stands (nor told to OnChange), only through the mask.
        const QString previous = TEdit::Text();
        {
            const QSignalBlocker quiet(this);
            consumed = TEdit::KeyDown(e);
        }
        if (TEdit::Text() != previous)
            throughMask(previous);
    }
    const int p = CaretIndex();
    // Whatever the key did, the caret must not rest on a literal. Without focus, or past the
    // mask's length, the key counts as consumed.
    if (p >= 0 && p <= m_editMask.size()) {
        SkipLiterals();
        return consumed;
    }
    return true;
}

void TMaskEdit::FocusGained()
{
    SetInsertMode(false);
}

// An incomplete text and a wrong one end alike: message, focus back to the field, false. If a
// handler takes TextInvalid without throwing, leaving goes ahead. Exceptions of other types pass
// through.
bool TMaskEdit::checkOnLeave()
{
    try {
        if (!CheckText())
            TextInvalid();
    } catch (const EEditTextInvalid &e) {
        ShowErrorBox(e.Message());
        setFocus(Qt::OtherFocusReason);
        return false;
    }
    // Reached only when the field may be left; FocusGained switches back to overtyping.
    SetInsertMode(true);
    return true;
}

void TMaskEdit::FocusLost()
{
    checkOnLeave();
}

bool TMaskEdit::CloseQuery()
{
    // A false result reports that the text was refused and the focus has been taken back.
    return checkOnLeave();
}

TMaskEdit *InsertMaskEdit(QWidget *Parent, int Left, int Bottom, int Width, int Height, const QString &Text,
                          const QString &Hint)
{
    auto *edit = new TMaskEdit(Parent);   // owned by Parent
    PlaceControl(edit, Left, Bottom, Width, Height);
    edit->SetText(Text);
    edit->SetHint(Hint);
    edit->SetAutoSize(true);
    edit->show();
    return edit;
}
