// TMemo: a multi-line text control whose content is its Lines. Changing
// Lines shows the new text at once; typing into a memo that is not read-only
// changes Lines. ParentFont off gives the memo a font of its own, which a
// font set on its parent no longer changes. The wheel scrolls as
// ScrollByWheel says (ScrollBars.h): Shift with it, sideways.
#pragma once

#include "Events.h"
#include "Geometry.h"
#include "StringLists.h"

#include <QPlainTextEdit>

enum TScrollStyle { ssNone = 0, ssHorizontal = 1, ssVertical = 2, ssBoth = 3 };

class TMemo : public QPlainTextEdit, public TObject {
    Q_OBJECT
public:
    explicit TMemo(QWidget *parent = nullptr);

    TStringList &Lines() { return m_lines; }
    const TStringList &Lines() const { return m_lines; }

    bool ReadOnly() const { return isReadOnly(); }
    void SetReadOnly(bool on) { setReadOnly(on); }
    // The scroll bars that are always there; the others never are.
    void SetScrollBars(TScrollStyle bars);
    bool WordWrap() const { return lineWrapMode() != NoWrap; }
    void SetWordWrap(bool on);
    void SetParentFont(bool on);

    // (0, 0, Width - 1, Height - 1): empty when the memo has no area.
    TRect ClientRect() const { return TRect{0, 0, width() - 1, height() - 1}; }

protected:
    void wheelEvent(QWheelEvent *e) override;

private:
    void showLines();

    TStringList m_lines;
    bool m_syncing = false;
};
