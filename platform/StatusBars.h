// TStatusBar: a row of panels along the bottom of a window, left to right.
// A text panel draws its frame and its text (vertically centred, left
// aligned 3 pixels in or centred); a panel of style psOwnerDraw is painted
// by the owner through OnDrawPanel with the panel's whole rectangle. After
// the panels OnDrawOverlay may paint over the bar (what the owner draws
// straight onto the bar between repaints). Rectangles are bottom-left
// control coordinates. OnDrawPanel is raised only for owner-drawn panels.
#pragma once

#include "Canvas.h"
#include "Controls.h"
#include "Events.h"

#include <QString>
#include <functional>
#include <vector>

enum TStatusPanelStyle { spsText, spsOwnerDraw };
enum TStatusPanelAlignment { spaLeft, spaCenter };

struct TStatusPanel {
    TStatusPanelStyle Style = spsText;
    TStatusPanelAlignment Alignment = spaLeft;
    int Width = 50;
    QString Text;
};

using TDrawPanelEvent = std::function<void(TObject *Sender, int Panel, const TRect &Rect, TCanvas &Canvas)>;
using TDrawOverlayEvent = std::function<void(TObject *Sender, TCanvas &Canvas)>;

class TStatusBar : public TControl {
    Q_OBJECT
public:
    explicit TStatusBar(QWidget *parent = nullptr);

    int PanelCount() const { return int(m_panels.size()); }
    void AddPanel(const TStatusPanel &panel);
    const TStatusPanel &Panel(int index) const { return m_panels.at(size_t(index)); }
    // Both repaint the panel; the width change moves the panels after it.
    void SetPanelText(int index, const QString &text);
    // A text panel shows its hint (a menu item's) in place of its text
    // while the hint is not empty; the text may change meanwhile and shows
    // again when the hint is cleared.
    const QString &PanelHint(int index) const { return m_hints.at(size_t(index)); }
    void SetPanelHint(int index, const QString &hint);
    void SetPanelWidth(int index, int width);
    // The panel's rectangle (its frame included).
    TRect PanelRect(int index) const;

    TDrawPanelEvent OnDrawPanel;
    TDrawOverlayEvent OnDrawOverlay;

protected:
    void Redraw(TCanvas &canvas, const TRect &update) override;

private:
    std::vector<TStatusPanel> m_panels;
    std::vector<QString> m_hints;   // one per panel
};

// The one-pixel lowered frame of panels and pages: dark grey on the top and
// left, white on the bottom and right.
void DrawLoweredFrame(TCanvas &canvas, const TRect &r);
