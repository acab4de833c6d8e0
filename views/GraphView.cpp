#include "GraphView.h"

#include "Canvas.h"
#include "ClientThread.h"
#include "Counters64.h"
#include "Dialogs.h"
#include "GroupView.h"
#include "Windows.h"

#include <QApplication>
#include <QCloseEvent>
#include <algorithm>
#include <vector>

TFormGraph *FormGraph = nullptr;
// Starting size, replaced by the pop-up's last size whenever one closes.
TPoint GraphSize{200, 140};

namespace {

constexpr TColor courseBackground = 0xFFFFFF;
constexpr TColor groupBackground = 0x000000;
constexpr TColor gridColor = 0x808080;
constexpr TColor groupCurveColor = 0xA0FFA0;
constexpr TColor courseTextColor = 0x000000;
constexpr TColor groupTextColor = 0xFFFFFF;

// A curve count as the link gave it, kept inside the buffer: below 1 draws
// nothing, above PointCount is taken as PointCount.
int32_t pointsToDraw(int32_t n, int32_t pointCount)
{
    // The inner max matters because std::clamp is undefined when its upper bound lies below the
    // lower one. With a point count of 8, 50 becomes 8 and -1 becomes 0.
    return std::clamp(n, 0, std::max(pointCount, 0));
}

// The part of the period end after its first blank, all of it without one.
QString timeOfDay(const QString &periodEnd)
{
    // "Mon 14:30" gives "14:30".
    const qsizetype blank = periodEnd.indexOf(u' ');
    return blank < 0 ? periodEnd : periodEnd.mid(blank + 1);
}

} // namespace

void DrawTrafficGraph(TCanvas &Canvas, const TRect &ClientRect, const TRect &UpdateRect, int32_t Group,
                      int32_t Course)
{
    const TRect &r = ClientRect;
    const int32_t W = r.Right - r.Left;
    const int32_t H = r.Top - r.Bottom;
    if (W < 1 || H < 1 || !RectsOverlap(r, UpdateRect) || !Client)
        return;
    const bool group = Course < 0;
    const int32_t pointCount = Client->PointCount;
    // The two extra elements hold the corners that close the filled area: for 8 points there are
    // 10 elements, with the curve in 1 to 8 and the corners in 0 and 9.
    std::vector<TPoint> points(size_t(std::max(pointCount, 0)) + 2);
    TPoint *fromPoint1 = points.data() + 1;

    const int32_t peak = Client->GroupPeak(Group);
    // The curve calls below are handed the same buffer this call writes to.
    Client->GraphSetup(r, fromPoint1);

    // The canvas belongs to the caller, so its clip and pen colour are saved here and put back at
    // the end. The early return lies above, so no path skips that. Pen style and background mix
    // are not saved; they end up solid and opaque.
    const bool hadClip = Canvas.HasClip();
    const TRect oldClip = Canvas.ClipRect();
    const TColor oldPen = Canvas.PenColor();
    Canvas.SetClipRect(r);

    Canvas.FillRect(UpdateRect, group ? groupBackground : courseBackground);

    // The receive area is filled before the grid is drawn, so the grid stays visible on top of it.
    if (!group) {
        Canvas.SetPenColor(ReceiveColors[1]);
        const int32_t n = pointsToDraw(Client->CourseGraph(Group, Course, 0, r, fromPoint1), pointCount);
        if (n >= 1) {
            // The corners sit on the bottom edge below the first and last curve points, so the
            // fill reaches the base line. For n = 3 they are elements 0 and 4, and 5 points are
            // passed.
            points[0] = TPoint{points[1].X, r.Bottom};
            points[size_t(n) + 1] = TPoint{points[size_t(n)].X, r.Bottom};
            Canvas.FillPolygon(points.data(), n + 2, ReceiveColors[1]);
        }
    }

    Canvas.SetPenColor(gridColor);
    Canvas.SetPenStyle(psDot);
    // One text height per grid row leaves each value label its own row. The minimum of 1 protects
    // the divisions by step.
    const int32_t step = std::max(Canvas.TextHeight(), 1);
    const int32_t scale = Client->ScaleSeconds;
    const int64_t phase = Client->GraphPhase();
    // Turns the phase into pixels and keeps the remainder within one grid step; the product is
    // 64-bit so that it cannot overflow. With W 200, scale 1800 and step 14, phase 90 gives 10
    // pixels, and phase 180 gives 20 % 14 = 6. A scale of 0 leaves the grid unshifted.
    const int32_t off = scale > 0 ? int32_t((phase * W / scale) % step) : 0;
    int32_t x = r.Right - off;
    // The range overshoots the left edge so that the remainder of W / step is covered too; the
    // clip cuts off what lies outside.
    for (int32_t k = 0; k <= W / step + 1; ++k) {
        Canvas.Line(x, r.Bottom, x, r.Top);
        x -= step;
    }
    for (int32_t k = 1; k <= H / step + 1; ++k) {
        const int32_t y = r.Top - k * step;
        Canvas.Line(r.Left, y, r.Right, y);
    }

    Canvas.SetPenStyle(psSolid);
    // This curve overwrites the receive points in the buffer, which are already painted. It comes
    // after the grid and so lies above it.
    int32_t n;
    if (group) {
        Canvas.SetPenColor(groupCurveColor);
        n = Client->GroupGraph(Group, r, fromPoint1);
    } else {
        Canvas.SetPenColor(SendColors[1]);
        n = Client->CourseGraph(Group, Course, 1, r, fromPoint1);
    }
    n = pointsToDraw(n, pointCount);
    if (n >= 1)
        Canvas.PolyLine(fromPoint1, n);

    Canvas.SetBackMix(bmTransparent);
    Canvas.SetPenColor(group ? groupTextColor : courseTextColor);
    const QString end = timeOfDay(Client->PeriodEnd());
    Canvas.TextOut(r.Right - Canvas.TextWidth(end), r.Bottom, end);
    const int32_t m = H / step;
    // With less than one row of height there are no labels, which also avoids dividing by zero.
    // For m = 10 and a peak of 1000, j = 0 and j = 1 both give 1000, j = 2 gives 900 and j = 10
    // gives 100. The 64-bit product keeps large peaks from overflowing.
    if (m > 0) {
        for (int32_t j = 0; j <= m; ++j) {
            const int64_t v = j == 0 ? peak : int64_t(peak) * (m - j + 1) / m;
            Canvas.TextOut(r.Left, r.Top - j * step, FormatSpeed(int32_t(v)));
        }
    }

    Canvas.SetBackMix(bmOpaque);
    Canvas.SetPenColor(oldPen);
    if (hadClip)
        Canvas.SetClipRect(oldClip);
    else
        Canvas.RemoveClip();
}

// ---- The pop-up ------------------------------------------------------------

TFormGraph::TFormGraph(QWidget *Owner) : TControl(Owner)
{
    // No system menu, no minimise or maximise button; the close button lets
    // the window manager offer its close (without it, a manager that keeps
    // to the hints would not close the window at all).
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    setAttribute(Qt::WA_OpaquePaintEvent);
    resize(GraphSize.X, GraphSize.Y);
    setMinimumSize(200, 100);
    SetShortLivedWindow(this);   // a box shown over it must not be its child
}

void TFormGraph::WindowCreated()
{
    TControl::WindowCreated();
    OnPaint = [this](TObject *Sender, const TRect &Rect) { FormGraphOnPaint(Sender, Rect); };
    OnScan = [this](TObject *Sender, int Key) { FormGraphOnScan(Sender, Key); };
    OnClose = [this](TObject *Sender, int &Action) { FormGraphOnClose(Sender, Action); };
    QFont font = QApplication::font();
    // Falls back to the application font when the face is not found. The font's height also sets
    // the grid spacing.
    if (const auto face = FindScreenFont(QStringLiteral("Helv"), 8)) {
        font.setFamily(*face);
        font.setPointSize(8);
    }
    setFont(font);
}

void TFormGraph::Redraw(TCanvas &canvas, const TRect &update)
{
    // The reference is good for this call alone, so the handler gets it through Canvas() and the
    // pointer is dropped afterwards.
    m_canvas = &canvas;
    Raise(OnPaint, this, update);
    m_canvas = nullptr;
}

void TFormGraph::FormGraphOnPaint(TObject *Sender, const TRect &Rect)
{
    auto *form = static_cast<TFormGraph *>(Sender);
    if (form->Canvas())
        DrawTrafficGraph(*form->Canvas(), form->ClientRect(), Rect, GraphGroup, GraphCourse);
}

void TFormGraph::FormGraphOnScan(TObject *, int)
{
    close();
}

void TFormGraph::FocusLost()
{
    TControl::FocusLost();
    close();
}

bool TFormGraph::event(QEvent *e)
{
    // Deactivation and loss of focus can both arrive for one click elsewhere; closeEvent copes
    // with the repeated close().
    if (e->type() == QEvent::WindowDeactivate)
        close();
    return TControl::event(e);
}

void TFormGraph::closeEvent(QCloseEvent *e)
{
    if (m_closed) {
        e->accept();
        return;
    }
    int action = caHide;
    Raise(OnClose, this, action);
    if (action == caNone) {
        e->ignore();
        return;
    }
    m_closed = true;
    e->accept();
    if (action == caFree)
        freeOnceNoBoxRuns();
}

void TFormGraph::freeOnceNoBoxRuns()
{
    // A box or dialog that runs now may have been opened from inside one of
    // this window's own handlers (an error escaping it): the window must not
    // go under that handler. It goes once the box is gone.
    if (QWidget *modal = QApplication::activeModalWidget()) {
        connect(modal, &QObject::destroyed, this, &TFormGraph::freeOnceNoBoxRuns, Qt::QueuedConnection);
        return;
    }
    deleteLater();
}

void TFormGraph::FormGraphOnClose(TObject *, int &Action)
{
    Action = caFree;
    // The check keeps the global intact should it already refer to another pop-up.
    if (FormGraph == this)
        FormGraph = nullptr;
    GraphSize = TPoint{width(), height()};
}

void TFormGraph::ShowAt(int X, int Y, int32_t Group, int32_t Course)
{
    // The size comes from the profile and may be anything: the window is
    // never larger than the screen.
    const QSize screen = AvailableScreenSize(this);
    const int w = std::min(width(), screen.width()), h = std::min(height(), screen.height());
    int bottom = Y - h;
    if (bottom < 0)
        bottom = Y + 4;
    const int left = X + w < ScreenWidth() ? X : ScreenWidth() - w;
    SetWindowBounds(this, left, bottom, w, h);
    GraphGroup = Group;
    GraphCourse = Course;
    QString caption = Client ? Client->GroupName(Group) : QString();
    if (Course >= 0)
        caption += QStringLiteral(": ") + (Client ? Client->CourseName(Group, Course) : QString());
    setWindowTitle(caption);
    show();
    activateWindow();
    setFocus(Qt::ActiveWindowFocusReason);
}

void ShowGraph(int X, int Y, int32_t Group, int32_t Course)
{
    // The click that asks for a graph lies outside the open pop-up, which
    // loses the focus to it, whether or not that focus change has come
    // through yet: it closes now, and the graph opens in a new one.
    if (FormGraph)
        FormGraph->close();
    if (!FormGraph)
        FormGraph = new TFormGraph();   // frees itself when it closes
    FormGraph->ShowAt(X, Y, Group, Course);
}

void RepaintGraph()
{
    // No curve data is cached in the window, so the repaint picks up the link's current figures.
    if (FormGraph)
        FormGraph->Invalidate();
}
