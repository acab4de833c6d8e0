// The speed graph of a course or of a whole group, and its pop-up window.
//
// DrawTrafficGraph draws the graph into any rectangle of any canvas from
// what the link Client reports: for a course a filled receive area and a send
// curve on white, for a group (course < 0) one curve on black, under a dotted
// grid whose vertical lines move with the link's graph phase, with value
// labels on the left and the end time of the statistics period at the bottom
// right.
#pragma once

#include "Controls.h"
#include "Forms.h"
#include "Geometry.h"

#include <cstdint>

class TCanvas;
class QCloseEvent;

// Draws nothing and calls no link operation when the client rectangle is
// less than one pixel wide or high, does not meet the update rectangle, or
// when there is no link.
void DrawTrafficGraph(TCanvas &Canvas, const TRect &ClientRect, const TRect &UpdateRect, int32_t Group,
                      int32_t Course);

// TFormGraph: the pop-up of one graph near the mouse pointer. A top-level
// window without owner, without system menu and without minimise and
// maximise buttons (the window manager may offer its close); at least
// 200 x 100 pixels. It closes on any key, when it
// loses the input focus and through the window system: FormGraph becomes
// nil and its size goes to GraphSize, which the next pop-up takes, and the
// window frees itself (after a box or dialog that runs at that moment is
// gone). At most one exists, in FormGraph.
class TFormGraph : public TControl {
    Q_OBJECT
public:
    // Sized from GraphSize.
    explicit TFormGraph(QWidget *Owner = nullptr);

    // Hangs the window below the screen point X, Y (bottom-left screen
    // coordinates) with its top edge on it, or 4 pixels above it when it
    // would cross the bottom of the screen; flush with the right screen edge
    // when it would cross it. Shows the graph of Group and Course (-1: the
    // whole group), captioned with their names, and takes the focus.
    void ShowAt(int X, int Y, int32_t Group, int32_t Course);

    void FormGraphOnPaint(TObject *Sender, const TRect &Rect);
    void FormGraphOnScan(TObject *Sender, int Key);
    void FormGraphOnClose(TObject *Sender, int &Action);

    // The canvas of the paint under way; nullptr outside a paint.
    TCanvas *Canvas() const { return m_canvas; }

    int32_t GraphGroup = 0;
    int32_t GraphCourse = -1;

    // Set at the first show (OnScan is the control's own).
    TPaintEvent OnPaint;
    TCloseEvent OnClose;

protected:
    void Redraw(TCanvas &canvas, const TRect &update) override;
    void FocusLost() override;
    void WindowCreated() override;
    bool event(QEvent *e) override;
    void closeEvent(QCloseEvent *e) override;

private:
    void freeOnceNoBoxRuns();

    TCanvas *m_canvas = nullptr;
    bool m_closed = false;
};

// The one pop-up, nil while none is open.
extern TFormGraph *FormGraph;
// Width (X) and height (Y) of the pop-up; the main window keeps it in the
// profile.
extern TPoint GraphSize;

// Shows the graph of Group and Course in a new FormGraph at the screen point
// X, Y; a pop-up still open closes first (the click that asked for the graph
// was outside it).
void ShowGraph(int X, int Y, int32_t Group, int32_t Course);
// Repaints the pop-up, when one is open.
void RepaintGraph();
