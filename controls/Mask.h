// TMaskEdit: a single-line edit field whose content follows an edit mask.
// The mask part of EditMask fixes literal characters at their places and
// input positions that take only a certain kind of character; an empty
// input position shows BlankChar. While the field has the focus it stays in
// overwrite mode and the caret always ends on an input position or at the
// end. The content is checked when the field loses the focus and when its
// window is asked to close: a misfit, or a required position left blank,
// goes to TextInvalid (OnEditTextInvalid when set, else EEditTextInvalid),
// which ends in an error box with the focus back in the field and the window
// kept open. Writing Text, setting EditMask and pasting never show a message.
// Every way text enters the field goes through the mask: typed characters
// (keys, input methods) are typed one by one, text handed over whole (paste
// by key or context menu, the middle button, a drop) replaces the content and
// is checked as Shift+Insert does, undo and redo are checked the same way, and
// Cut and Delete of a selection blank its input positions. Every other key
// that deletes blanks the input positions it covers and leaves the literals
// in place, so the text keeps its length: Backspace with Shift or Alt acts
// as Backspace, a key bound to Delete (Ctrl+D on X11) as Delete, and the
// word and line deletions (Ctrl+Backspace, Ctrl+Delete, Ctrl+K, Ctrl+U, as
// the platform binds them) blank what they cover, the line deletions
// copying it to the clipboard as the plain field does.
// With an empty EditMask the control is the plain edit field.
#pragma once

#include "Edits.h"
#include "Events.h"

#include <QString>

class TMaskEdit : public TEdit {
    Q_OBJECT
public:
    explicit TMaskEdit(QWidget *Owner = nullptr);

    // The whole mask: mask part, then optionally ";" save character ";"
    // blank character. Setting it reads the sections and resets the content
    // to the empty template, even when the mask is the same.
    QString EditMask() const { return m_editMask; }
    void SetEditMask(const QString &Value);

    // The content through the mask: without SaveLiterals only the entered
    // characters (no literals, no blanks), with it the display text as it is.
    virtual QString Text() const;
    // Formats Value by the mask: with SaveLiterals the literals are expected
    // at their places and replaced there, without they are inserted between
    // the input characters; padded with BlankChar, cut at the mask's end.
    virtual void SetText(const QString &Value);

    // Called when the content does not fit the mask: OnEditTextInvalid when
    // set, else EEditTextInvalid is raised.
    virtual void TextInvalid();

    // Checks the display text against the mask, completing or cutting it
    // where it can; a misfit goes to TextInvalid once. False when a required
    // position ("L", "A", "0") holds the blank character.
    bool CheckText();
    // Shows S and checks it; if the check raises, the previous display text
    // comes back and the error goes no further.
    void SetDisplayText(const QString &S);
    bool HasMask() const { return !m_editMask.isEmpty(); }

    // The mask character at display position Pos (0 = first), or a null
    // QChar for none (past the mask part, or Pos negative). CaseMode: 0 none,
    // 1 upper, 2 lower, as the last ">" or "<" in front says; Bang: a "!"
    // stands in front. For an escaped literal the result is the "\".
    QChar MaskCharAt(int Pos, int &CaseMode, bool &Bang) const;

    // The number of characters in front of the caret; -1 when the focus is
    // not in this field or its window does not exist yet. Qt reports the
    // caret's index directly, so no text is measured.
    int CaretIndex() const;
    // Moves the caret right until it stands on an input position.
    void SkipLiterals();

    QChar BlankChar = u'_';
    bool SaveLiterals = false;
    TNotifyEvent OnEditTextInvalid;

protected:
    void KeyPress(QChar Key) override;
    bool KeyDown(QKeyEvent *e) override;
    void FocusGained() override;
    void FocusLost() override;
    bool CloseQuery() override;
    void PasteText(const QString &text) override;
    void Undo() override;
    void Redo() override;
    void CutSelection() override;
    void DeleteSelection() override;
    void inputMethodEvent(QInputMethodEvent *e) override;

private:
    // The field drives both itself.
    using TEdit::OnCloseQuery;
    using TEdit::SetInsertMode;

    QString maskPart() const;
    QString format(const QString &value, bool literalsInPlace) const;
    void leftKey();
    void deleteKey();
    void backspaceKey();
    bool isInputAt(int pos) const;
    // The display text with the input positions from `from` up to `to`
    // (exclusive) blank.
    QString blanked(int from, int to) const;
    // Blanks the input positions of the selection and selects it again.
    void blankSelection();
    // Blanks the input positions from `from` up to `to`; the caret goes to
    // `from`, then past the literals.
    void blankRange(int from, int to);
    // The word before (after) the caret, the deletions of Ctrl+Backspace and
    // Ctrl+Delete where the platform binds them so.
    void deleteWord(bool backward);
    // Copies the text from `from` up to `to` to the clipboard and blanks it.
    void cutRange(int from, int to);
    // After the field's own handling of a key changed the text from previous.
    void throughMask(const QString &previous);
    // Checks what the field now shows; if the check raises, previous is shown
    // again and the error goes no further.
    void checkShown(const QString &previous);
    // The check of focus loss and close query; false when it failed with
    // an error box.
    bool checkOnLeave();

    QString m_editMask;
};

// Creates a masked edit owned by Parent at the bounds (left, bottom, width,
// height in the parent's bottom-left coordinates), writes Text through the
// mask, sets Hint and AutoSize, and shows it in Parent.
TMaskEdit *InsertMaskEdit(QWidget *Parent, int Left, int Bottom, int Width, int Height, const QString &Text,
                          const QString &Hint);
