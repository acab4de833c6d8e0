#include "Windows.h"

#include "MdiAreas.h"

#include <QFontDatabase>
#include <QFontInfo>
#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

#include <algorithm>
#include <cstdint>

namespace {

QRect screenGeometry()
{
    if (QScreen *s = QGuiApplication::primaryScreen())
        return s->geometry();
    return QRect(0, 0, 1024, 768);
}

constexpr int64_t MaxExtent = QWIDGETSIZE_MAX;

// A rectangle in Qt's top-left coordinates, in 64 bits.
struct Span {
    int64_t x, y, width, height;
};

// The system's left, bottom, width and height in w's parent area.
Span qtSpan(const QWidget *w, int64_t left, int64_t bottom, int64_t width, int64_t height)
{
    // the top edge is bottom + height - 1, counted from the area's top
    return Span{left, ParentAreaHeight(w) - bottom - height, width, height};
}

Span qtSpan(const QRect &r)
{
    return Span{r.x(), r.y(), r.width(), r.height()};
}

// Within Qt's limits, so that no edge overflows.
QRect safeRect(const Span &s)
{
    const auto position = [](int64_t v) { return int(std::clamp<int64_t>(v, -MaxExtent, MaxExtent)); };
    const auto size = [](int64_t v) { return int(std::clamp<int64_t>(v, 0, MaxExtent)); };
    return QRect(position(s.x), position(s.y), size(s.width), size(s.height));
}

// At most the area's size, moved onto it.
Span fitInto(Span s, const QRect &area)
{
    s.width = std::clamp<int64_t>(s.width, 0, area.width());
    s.height = std::clamp<int64_t>(s.height, 0, area.height());
    s.x = std::clamp<int64_t>(s.x, area.x(), int64_t(area.x()) + area.width() - s.width);
    s.y = std::clamp<int64_t>(s.y, area.y(), int64_t(area.y()) + area.height() - s.height);
    return s;
}

// The screen that r (global coordinates) covers most; the window's own
// when it covers none.
QScreen *landingScreen(const QWidget *w, const QRect &r)
{
    QScreen *best = nullptr;
    int64_t bestArea = 0;
    for (QScreen *s : QGuiApplication::screens()) {
        const QRect common = s->geometry().intersected(r);
        const int64_t area = common.isEmpty() ? 0 : int64_t(common.width()) * common.height();
        if (area > bestArea) {
            best = s;
            bestArea = area;
        }
    }
    return best ? best : w->screen();
}

// Where a top-level window's client area may lie on its screen: the
// screen's available area less the window's frame (none before the window
// manager has framed it). Empty when there is no screen.
QRect clientAreaOnScreen(const QWidget *w, const QRect &wanted)
{
    QScreen *screen = landingScreen(w, wanted);
    if (!screen)
        return QRect();
    const QRect available = screen->availableGeometry();
    const QRect frame = w->frameGeometry(), client = w->geometry();
    const QMargins margins(client.left() - frame.left(), client.top() - frame.top(), frame.right() - client.right(),
                           frame.bottom() - client.bottom());
    const QRect inside = available.marginsRemoved(margins);
    return inside.isEmpty() ? available : inside;
}

} // namespace

int ScreenWidth()
{
    return screenGeometry().width();
}

int ScreenHeight()
{
    return screenGeometry().height();
}

QSize AvailableScreenSize(const QWidget *w)
{
    if (QScreen *s = w->screen())
        return s->availableGeometry().size();
    return screenGeometry().size();
}

int ParentAreaHeight(const QWidget *w)
{
    // A window can have a parent and still be placed on the screen, so isWindow is asked first.
    if (w->isWindow() || !w->parentWidget())
        return ScreenHeight();
    return w->parentWidget()->height();
}

TRect WindowBounds(const QWidget *w)
{
    return FromQtRect(w->geometry(), ParentAreaHeight(w));
}

void SetWindowBounds(QWidget *w, int left, int bottom, int width, int height)
{
    w->setGeometry(safeRect(qtSpan(w, left, bottom, width, height)));
}

void SetStoredWindowBounds(QWidget *w, const TRect &bounds)
{
    Span s = qtSpan(w, bounds.Left, bounds.Bottom, int64_t(bounds.Right) - bounds.Left + 1,
                    int64_t(bounds.Top) - bounds.Bottom + 1);
    // the window's own smallest size first, so that the fitting sees the
    // size the window will take
    s.width = std::max<int64_t>(s.width, w->minimumWidth());
    s.height = std::max<int64_t>(s.height, w->minimumHeight());
    if (w->isWindow()) {
        const QRect area = clientAreaOnScreen(w, safeRect(s));
        if (!area.isEmpty())
            s = fitInto(s, area);
    } else if (const QWidget *parent = w->parentWidget(); parent && !parent->rect().isEmpty()) {
        // A child that still shows in part stays where it was put (the
        // multi-document area places windows so itself); one wholly outside
        // comes in.
        const QRect area = parent->rect();
        s.width = std::clamp<int64_t>(s.width, 0, area.width());
        s.height = std::clamp<int64_t>(s.height, 0, area.height());
        if (!safeRect(s).intersects(area))
            s = fitInto(s, area);
    }
    w->setGeometry(safeRect(s));
}

void FitWindowToScreen(QWidget *w)
{
    const QRect now = w->geometry();
    const QRect area = clientAreaOnScreen(w, now);
    if (area.isEmpty())
        return;
    const QRect fitted = safeRect(fitInto(qtSpan(now), area));
    if (fitted != now)
        w->setGeometry(fitted);
}

TPoint ClientToScreen(const QWidget *w, const TPoint &p)
{
    const QPoint g = w->mapToGlobal(ToQtPoint(p, w->height()));
    return FromQtPoint(g, ScreenHeight());
}

TPoint ScreenToClient(const QWidget *w, const TPoint &p)
{
    const QPoint l = w->mapFromGlobal(ToQtPoint(p, ScreenHeight()));
    return FromQtPoint(l, w->height());
}

QWidget *WindowParent(const QWidget *w)
{
    if (w->isWindow())
        return nullptr;
    return w->parentWidget();
}

bool WindowVisible(const QWidget *w)
{
    // Asks for the widget's own state, so a child that is not hidden itself counts as visible
    // inside a hidden parent.
    return !w->isHidden();
}

QString WindowFontName(const QWidget *w)
{
    return w->font().family();
}

int WindowFontSize(const QWidget *w)
{
    const QFont f = w->font();
    // A font sized in pixels has a point size of -1; QFontInfo then tells the size really used.
    if (f.pointSize() > 0)
        return f.pointSize();
    return QFontInfo(f).pointSize();
}

void SetWindowFont(QWidget *w, const QString &face, int pointSize)
{
    QFont f = w->font();
    f.setFamily(face);
    if (pointSize > 0)
        f.setPointSize(pointSize);
    w->setFont(f);
}

bool IsForm(const QWidget *w)
{
    return w->isWindow() || qobject_cast<const TMdiChild *>(w) != nullptr;
}

int FormWindowState(const QWidget *w)
{
    const Qt::WindowStates s = w->windowState();
    // Qt's states are flags that can be combined, so a maximized window that is minimized reports
    // wsMinimized.
    if (s & Qt::WindowMinimized)
        return wsMinimized;
    if (s & (Qt::WindowMaximized | Qt::WindowFullScreen))
        return wsMaximized;
    return wsNormal;
}

void SetFormWindowState(QWidget *w, int state)
{
    switch (state) {
    case wsNormal: w->setWindowState(Qt::WindowNoState); break;
    case wsMinimized: w->setWindowState(Qt::WindowMinimized); break;
    case wsMaximized: w->setWindowState(Qt::WindowMaximized); break;
    default: break;
    }
}

std::optional<QString> FindScreenFont(const QString &face, int pointSize)
{
    if (face.isEmpty() || pointSize <= 0)
        return std::nullopt;
    for (const QString &family : QFontDatabase::families()) {
        if (family.compare(face, Qt::CaseInsensitive) != 0)
            continue;
        // A bitmap family serves only the sizes it contains; a scalable one fits any. The result
        // has the database's spelling of the name, not the caller's.
        if (!QFontDatabase::isScalable(family) &&
            !QFontDatabase::pointSizes(family).contains(pointSize))
            return std::nullopt;
        return family;
    }
    return std::nullopt;
}
