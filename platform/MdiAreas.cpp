/*
 * Shows child windows inside a plain widget, with frames that paint themselves and handle the
 * mouse. The area works with two orders: m_children, in order of adding, serves stepping and
 * tiling, and Qt's own list of children, whose last widget is the topmost, serves stacking.
 * Activation by mouse press, focus change or stepping meets in SetActiveChild, which raises the
 * child, moves the focus and then signals. Maximizing goes through Qt's window state:
 * showMaximized and showNormal lead to changeEvent and applyWindowState, while m_placing marks
 * geometry changes the frame makes itself.
 */
#include "MdiAreas.h"

#include "Aligns.h"

#include <QApplication>
#include <QCloseEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QMoveEvent>
#include <QPainter>
#include <algorithm>
#include <cmath>

namespace {

// The smallest size a tile may have before the tiles overlap instead, in
// title heights: room for the title bar and a few rows of a table.
constexpr int UsefulTileWidth = 10;
constexpr int UsefulTileHeight = 5;

// Sunken only swaps the two edge colours. The bottom and right lines come last, so the corners
// they share with the top and left lines take the second colour.
void drawRaised(QPainter &p, const QRect &r, const QPalette &pal, bool sunken)
{
    p.fillRect(r, ResolveColor(clBtnFace, pal));
    const QColor light = sunken ? ResolveColor(clBtnShadow, pal) : ResolveColor(clWhite, pal);
    const QColor dark = sunken ? ResolveColor(clWhite, pal) : ResolveColor(clBtnShadow, pal);
    p.setPen(light);
    p.drawLine(r.topLeft(), r.topRight());
    p.drawLine(r.topLeft(), r.bottomLeft());
    p.setPen(dark);
    p.drawLine(r.bottomLeft(), r.bottomRight());
    p.drawLine(r.topRight(), r.bottomRight());
}

} // namespace

// ---- The area ---------------------------------------------------------------------

TMdiArea::TMdiArea(QWidget *parent) : QWidget(parent)
{
    setAutoFillBackground(true);
    SetBackgroundColor(clAppWorkSpace);
    // The filter sits on the whole application because a press on a widget inside a child goes to
    // that widget and may never reach the frame.
    qApp->installEventFilter(this);
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget *, QWidget *now) { focusChanged(now); });
}

TMdiArea::~TMdiArea()
{
    // Qt deletes the child widgets in the base class destructor, when m_children is gone. With
    // m_area null, their destructors do not call back into it.
    qApp->removeEventFilter(this);
    // The children go with the area's widget, after this object's members.
    for (TMdiChild *c : m_children)
        c->m_area = nullptr;
    m_children.clear();
    m_active = nullptr;
}

void TMdiArea::SetBackgroundColor(TColor color)
{
    QPalette pal = palette();
    pal.setColor(QPalette::Window, ResolveColor(color, pal));
    setPalette(pal);
}

// Takes a child in and gives it its first position. The constructor of TMdiChild calls this with
// the area already its parent, so then only the stacking is put right. A null child, or one that
// is in this area already, changes nothing.
void TMdiArea::AddChild(TMdiChild *child)
{
    if (!child || child->m_area == this)
        return;
    if (child->parentWidget() != this) {
        // setParent hides a widget, so its shown state is noted first and restored after.
        const bool shown = !child->isHidden();
        child->setParent(this);   // on top of the other children
        if (shown)
            child->show();
    } else {
        raiseChild(child);
    }
    m_children.push_back(child);
    // The child keeps its own position in the list, so that childDestroyed and NeighbourChild need
    // no search.
    child->m_place = std::prev(m_children.end());
    child->m_area = this;
    // The next cascade position, counted by the number of children.
    const int step = TitleBarHeight();
    const int room = std::max(0, std::min(width() - child->width(), height() - child->height()));
    // With a step of 24 and room for 100 pixels there are 100 / 24 + 1 = 5 positions: the fifth
    // child lands at 96, the sixth at 0 again. Without room there is one position, 0.
    const int positions = std::max(1, room / std::max(step, 1) + 1);
    const int k = int((m_children.size() - 1) % size_t(positions));
    child->move(k * step, k * step);
}

std::vector<TMdiChild *> TMdiArea::Children() const
{
    return std::vector<TMdiChild *>(m_children.begin(), m_children.end());
}

std::vector<TMdiChild *> TMdiArea::ChildrenInStackingOrder() const
{
    std::vector<TMdiChild *> all;
    all.reserve(m_children.size());
    // Qt moves a raised widget to the end of this list, so the result runs from the bottom child
    // to the topmost. Embedded widgets fail the cast and are left out.
    for (QObject *o : children())
        if (auto *c = qobject_cast<TMdiChild *>(o); c && c->m_area == this)
            all.push_back(c);
    return all;
}

void TMdiArea::raiseChild(TMdiChild *child)
{
    const QObjectList &all = children();
    if (all.isEmpty() || all.last() != child)
        child->raise();
}

// Makes child the active one, or none when it is null; a child of another area is ignored. Calling
// it for the child that is active already still raises it and brings the focus back, but sends no
// signals.
void TMdiArea::SetActiveChild(TMdiChild *child)
{
    if (child && child->m_area != this)
        return;
    const bool changed = child != m_active;
    if (changed) {
        if (child)
            Q_EMIT child->aboutToActivate();
        TMdiChild *old = m_active;
        // Set before the focus moves: setFocus leads to focusChanged, which must find this child
        // active already or it would activate it a second time.
        m_active = child;
        if (old)
            old->update();
        if (child)
            child->update();
    }
    if (child) {
        raiseChild(child);
        // The keyboard focus follows, unless it is in the child already.
        QWidget *target = child->focusProxy() ? child->focusProxy() : child;
        QWidget *focus = QApplication::focusWidget();
        const bool inside = focus && (focus == target || target->isAncestorOf(focus) || child->isAncestorOf(focus));
        if (!inside && target->isVisible())
            target->setFocus(Qt::OtherFocusReason);
    }
    // Handlers run by the focus change may have activated another child. That inner call has sent
    // its own signal, so this one stays silent rather than report a child no longer active.
    if (changed && child == m_active)
        Q_EMIT childActivated(child);
}

// Steps through the children in order of adding, wrapping at both ends. The walk takes as many
// steps as there are children, so it comes to the starting child last: a single shown child is its
// own neighbour. Null means that none fits.
TMdiChild *TMdiArea::NeighbourChild(const TMdiChild *from, bool forward, bool includeHidden) const
{
    if (m_children.empty())
        return nullptr;
    const auto fits = [includeHidden](const TMdiChild *c) { return includeHidden || !c->isHidden(); };
    const bool known = from && from->m_area == this;
    // Without a known start it begins one step before the wanted end: forward from the last child,
    // so that the first step wraps to the first one.
    auto it = known ? from->m_place : (forward ? std::prev(m_children.end()) : m_children.begin());
    for (size_t n = 0; n < m_children.size(); ++n) {
        if (forward) {
            it = std::next(it) == m_children.end() ? m_children.begin() : std::next(it);
        } else {
            it = it == m_children.begin() ? std::prev(m_children.end()) : std::prev(it);
        }
        if (fits(*it))
            return *it;
    }
    return nullptr;
}

void TMdiArea::ActivateNext()
{
    // A hidden active child does not count as a start, so stepping then begins at the first child.
    const TMdiChild *from = m_active && !m_active->isHidden() ? m_active : nullptr;
    if (TMdiChild *c = NeighbourChild(from, true, false))
        SetActiveChild(c);
}

void TMdiArea::ActivatePrevious()
{
    const TMdiChild *from = m_active && !m_active->isHidden() ? m_active : nullptr;
    if (TMdiChild *c = NeighbourChild(from, false, false))
        SetActiveChild(c);
}

// Lays the shown children out in rows, in order of adding. Five windows give ceil(sqrt(5)) = 3
// columns and (5 + 2) / 3 = 2 rows, of three and two windows; in an area 900 wide the first row
// has tiles of 300 and the second of 450.
void TMdiArea::Tile()
{
    std::vector<TMdiChild *> shown;
    for (TMdiChild *c : m_children)
        if (!c->isHidden())
            shown.push_back(c);
    const int n = int(shown.size());
    if (n == 0)
        return;
    const int W = std::max(width(), 1), H = std::max(height(), 1);
    const int cols = int(std::ceil(std::sqrt(double(n))));
    const int rows = (n + cols - 1) / cols;
    const int usefulW = UsefulTileWidth * TMdiChild::TitleHeight();
    const int usefulH = UsefulTileHeight * TMdiChild::TitleHeight();
    // One row after the other; the last row shares its width among the
    // windows it holds. Tiles smaller than useful overlap instead, each
    // one step further than the one before.
    const int tileH = H / rows;
    const bool overlapY = tileH < usefulH;
    const int h = overlapY ? std::min(usefulH, H) : tileH;
    // Spreads the overlapping rows so that the last one ends at the area's edge. With a useful
    // height of 100, an area 160 high and two rows, tiles of 80 are too low: the rows start at 0
    // and 60, each 100 high.
    const int yStep = overlapY ? (rows > 1 ? (H - h) / (rows - 1) : 0) : tileH;
    bool overlap = overlapY;
    for (int r = 0, i = 0; r < rows; ++r) {
        const int inRow = std::min(cols, n - i);
        const int tileW = W / inRow;
        const bool overlapX = tileW < usefulW;
        overlap = overlap || overlapX;
        const int w = overlapX ? std::min(usefulW, W) : tileW;
        const int xStep = overlapX ? (inRow > 1 ? (W - w) / (inRow - 1) : 0) : tileW;
        for (int c = 0; c < inRow; ++c, ++i) {
            TMdiChild *child = shown[size_t(i)];
            // The maximized state goes first, because leaving it puts the old normal geometry
            // back, which would overwrite the tile's place.
            child->setWindowState(child->windowState() & ~Qt::WindowMaximized);
            const int x = c * xStep, y = r * yStep;
            // side by side, the last of a row and of the column take the rest
            const int cw = !overlapX && c == inRow - 1 ? W - x : w;
            const int ch = !overlapY && r == rows - 1 ? H - y : h;
            child->setGeometry(x, y, cw, ch);
        }
    }
    // Overlapping, each lies on the one before, so that every title shows.
    if (overlap)
        for (TMdiChild *child : shown)
            child->raise();
}

// Goes from the bottom child to the topmost, so each window lies on the one before and the
// stacking stays as it was. A child keeps its own size if that is at least a third of the area
// both ways and fits at its place; otherwise it gets two thirds of the area.
void TMdiArea::Cascade()
{
    const std::vector<TMdiChild *> stacked = ChildrenInStackingOrder();
    const int W = std::max(width(), 1), H = std::max(height(), 1);
    const int step = TitleBarHeight();
    const QSize standard(std::max(W * 2 / 3, 1), std::max(H * 2 / 3, 1));
    int x = 0, y = 0, round = 0;
    for (TMdiChild *child : stacked) {
        if (child->isHidden())
            continue;
        child->setWindowState(child->windowState() & ~Qt::WindowMaximized);
        const QSize own = child->size();
        const auto fitsAt = [&](const QSize &s, int px, int py) { return px + s.width() <= W && py + s.height() <= H; };
        const bool useful = own.width() >= W / 3 && own.height() >= H / 3;
        QSize size = useful && fitsAt(own, x, y) ? own : standard;
        // In an area of 900 by 600 the standard size is 600 by 400. With a step of 24, nine such
        // windows fit, the last at (192, 192); the tenth starts the next round at (24, 0).
        if (!fitsAt(size, x, y)) {
            // back to the top, one step further right on every round
            ++round;
            x = round * step;
            y = 0;
            // Once even the standard size would pass the right edge, the rounds start over at the
            // left corner.
            if (!fitsAt(standard, x, y))
                x = round = 0;
            size = useful && fitsAt(own, x, y) ? own : standard;
        }
        child->setGeometry(QRect(QPoint(x, y), size));
        x += step;
        y += step;
    }
}

void TMdiArea::CloseAll()
{
    // While this is set, childClosing picks no successor and focusChanged activates nothing, so
    // the children close without each one becoming active in turn.
    m_closingAll = true;
    SetActiveChild(nullptr);
    // With the focus out of the area, no child takes it over as the one
    // before it closes.
    if (QWidget *focus = QApplication::focusWidget(); focus && isAncestorOf(focus))
        focus->clearFocus();
    // Closing one child may destroy others, so the loop runs over guarded pointers in a copy and
    // not over m_children. The child added last closes first; one that refuses stays, and the loop
    // goes on.
    std::vector<QPointer<TMdiChild>> all;
    all.reserve(m_children.size());
    for (TMdiChild *c : m_children)
        all.emplace_back(c);
    for (auto it = all.rbegin(); it != all.rend(); ++it)
        if (*it)
            (*it)->close();
    m_closingAll = false;
}

int TMdiArea::TitleBarHeight() const
{
    return TMdiChild::BorderWidth() + TMdiChild::TitleHeight();
}

// Gives the widget the whole area and keeps it so in resizeEvent. It is no TMdiChild in
// m_children, so tiling, stepping and activation pass it by.
void TMdiArea::Embed(QWidget *w)
{
    w->setParent(this);
    m_embedded.insert(w);
    w->setGeometry(rect());
    w->show();
}

void TMdiArea::BeginUpdate()
{
    // Only the outermost pair hides and shows the area. isHidden, unlike isVisible, counts an area
    // as shown when merely its window is not shown yet.
    if (m_updateDepth++ > 0)
        return;
    m_shownBeforeUpdate = !isHidden();
    if (m_shownBeforeUpdate)
        hide();
}

void TMdiArea::EndUpdate()
{
    // The order of the tests matters: the count goes down only when it is above 0, and an area
    // that was hidden before BeginUpdate stays hidden.
    if (m_updateDepth == 0 || --m_updateDepth > 0 || !m_shownBeforeUpdate)
        return;
    show();
    if (AlignOf(this) != alNone && parentWidget())
        ArrangeAligned(parentWidget());
}

void TMdiArea::resizeEvent(QResizeEvent *e)
{
    QWidget::resizeEvent(e);
    for (QObject *o : m_embedded)
        static_cast<QWidget *>(o)->setGeometry(rect());
    for (TMdiChild *c : m_children)
        if (c->m_maximizedShown)
            c->fillArea();
}

void TMdiArea::childEvent(QChildEvent *e)
{
    // The object may be in the middle of its destruction, so only its address is used; erasing one
    // that was not embedded does nothing.
    if (e->type() == QEvent::ChildRemoved)
        m_embedded.erase(e->child());
    QWidget::childEvent(e);
}

// Activates the child before the pressed widget gets the event, even if that widget takes no
// focus. Returning false lets the press go on to it. Qt offers the same press again for each
// parent it passes up to, and by then the child is the active one.
bool TMdiArea::eventFilter(QObject *watched, QEvent *e)
{
    if (e->type() == QEvent::MouseButtonPress && watched->isWidgetType())
        if (TMdiChild *c = childHolding(static_cast<QWidget *>(watched)); c && c != m_active)
            SetActiveChild(c);
    return false;
}

// Climbs from w to the widget directly inside the area. The climb ends at a window, so a press or
// focus in a dialog or popup opened from a child does not count as in that child.
TMdiChild *TMdiArea::childHolding(QWidget *w) const
{
    for (QWidget *p = w; p && !p->isWindow(); p = p->parentWidget()) {
        if (p->parentWidget() != this)
            continue;
        auto *c = qobject_cast<TMdiChild *>(p);
        return c && c->m_area == this && c->isVisible() ? c : nullptr;
    }
    return nullptr;
}

void TMdiArea::focusChanged(QWidget *now)
{
    // A null widget means that the focus left the program or was cleared; the active child stays
    // as it is.
    if (m_closingAll || !now)
        return;
    if (TMdiChild *c = childHolding(now); c && c != m_active)
        SetActiveChild(c);
}

TMdiChild *TMdiArea::topmostShown(const TMdiChild *except) const
{
    const QObjectList &all = children();
    for (auto it = all.rbegin(); it != all.rend(); ++it)
        if (auto *c = qobject_cast<TMdiChild *>(*it); c && c != except && c->m_area == this && !c->isHidden())
            return c;
    return nullptr;
}

// Runs while the closing child is still shown, so it has to be excepted from the search by hand.
// With no other shown child, the area is left without an active one.
void TMdiArea::childClosing(TMdiChild *child)
{
    if (!m_closingAll && child == m_active)
        SetActiveChild(topmostShown(child));
}

void TMdiArea::childDestroyed(TMdiChild *child)
{
    // Called from the child's destructor, so the child is only unlinked. SetActiveChild is not
    // used here, as it would call update on the widget being destroyed.
    m_children.erase(child->m_place);
    if (child == m_active) {
        m_active = nullptr;
        Q_EMIT childActivated(nullptr);
    }
}

// ---- The child frame -----------------------------------------------------------------

TMdiChild::TMdiChild(QWidget *parent) : QWidget(parent)
{
    setMouseTracking(true);
    // This promises Qt that paintEvent covers every pixel, which is why paintEvent fills the
    // content part itself when no widget covers it.
    setAttribute(Qt::WA_OpaquePaintEvent);
    const int b = BorderWidth(), t = TitleHeight();
    setContentsMargins(b, b + t, b, b);
    // Never smaller than its title bar with room to take it: bounds from a
    // profile (or from code) cannot make a frame the user cannot find.
    setMinimumSize(2 * b + 4 * t, 2 * b + t);
    if (auto *area = qobject_cast<TMdiArea *>(parent))
        area->AddChild(this);
}

TMdiChild::~TMdiChild()
{
    if (m_area)
        m_area->childDestroyed(this);
}

int TMdiChild::BorderWidth()
{
    return 4;
}

int TMdiChild::TitleHeight()
{
    return QFontMetrics(QApplication::font()).height() + 6;
}

bool TMdiChild::IsActive() const
{
    return m_area && m_area->m_active == this;
}

void TMdiChild::BringToFront()
{
    if (m_area)
        m_area->SetActiveChild(this);
    else
        raise();
}

// Puts w into the frame and makes it take the frame's keyboard focus. The widget it replaces is
// neither deleted nor given another parent; it only stops being the focus proxy. Null leaves the
// frame without content.
void TMdiChild::setWidget(QWidget *w)
{
    if (w == m_widget)
        return;
    if (m_widget && focusProxy() == m_widget)
        setFocusProxy(nullptr);
    m_widget = w;
    if (!w)
        return;
    if (w->parentWidget() != this) {
        const bool shown = !w->isHidden();
        w->setParent(this);
        if (shown)
            w->show();
    }
    setFocusProxy(w);
    layoutContent();
}

void TMdiChild::layoutContent()
{
    // A content widget that has since been given another parent is left alone.
    if (m_widget && m_widget->parentWidget() == this)
        m_widget->setGeometry(contentsRect());
}

QRect TMdiChild::titleRect() const
{
    const int b = BorderWidth();
    return QRect(b, b, std::max(width() - 2 * b, 0), TitleHeight());
}

QRect TMdiChild::systemMenuRect() const
{
    const QRect t = titleRect();
    const int s = t.height() - 4;
    return QRect(t.left() + 2, t.top() + 2, s, s);
}

QRect TMdiChild::maximizeRect() const
{
    const QRect t = titleRect();
    const int s = t.height() - 4;
    // QRect::right() is the last pixel inside. For a title from 4 to 195 and a side of 18 the
    // button covers 176 to 193, leaving two pixels free as on the left.
    return QRect(t.right() - 1 - s, t.top() + 2, s, s);
}

// Tells what lies under a point of the frame. The border is tested first, and a corner reaches
// along it as far as the title is high: with a height of 20, the point (2, 15) is TopLeft and not
// Left. A maximized child has no border parts, so it cannot be resized by the mouse.
TMdiChild::Part TMdiChild::partAt(const QPoint &p) const
{
    const int b = BorderWidth(), corner = TitleHeight();
    const int x = p.x(), y = p.y(), w = width(), h = height();
    if (!rect().contains(p))
        return Part::None;
    if (!m_maximizedShown && (x < b || y < b || x >= w - b || y >= h - b)) {
        const bool nearLeft = x < corner, nearRight = x >= w - corner;
        const bool nearTop = y < corner, nearBottom = y >= h - corner;
        if (nearTop && nearLeft)
            return Part::TopLeft;
        if (nearTop && nearRight)
            return Part::TopRight;
        if (nearBottom && nearLeft)
            return Part::BottomLeft;
        if (nearBottom && nearRight)
            return Part::BottomRight;
        if (x < b)
            return Part::Left;
        if (x >= w - b)
            return Part::Right;
        return y < b ? Part::Top : Part::Bottom;
    }
    if (systemMenuRect().contains(p))
        return Part::SystemMenu;
    if (maximizeRect().contains(p))
        return Part::MaximizeButton;
    if (y < b + TitleHeight())
        return Part::Title;
    return Part::Content;
}

void TMdiChild::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    const QPalette &pal = palette();
    const bool active = IsActive();
    const QRect all = rect();
    p.fillRect(all, ResolveColor(active ? clActiveBorder : clInactiveBorder, pal));
    p.setPen(ResolveColor(clWhite, pal));
    p.drawLine(all.topLeft(), all.topRight());
    p.drawLine(all.topLeft(), all.bottomLeft());
    p.setPen(ResolveColor(clWindowFrame, pal));
    p.drawLine(all.bottomLeft(), all.bottomRight());
    p.drawLine(all.topRight(), all.bottomRight());

    const QRect title = titleRect();
    p.fillRect(title, ResolveColor(active ? clActiveCaption : clInactiveCaption, pal));
    const QRect menu = systemMenuRect(), max = maximizeRect();
    drawRaised(p, menu, pal, false);
    p.fillRect(QRect(menu.left() + 3, menu.center().y() - 1, menu.width() - 6, 3), ResolveColor(clBtnText, pal));
    drawRaised(p, max, pal, m_buttonDown);
    p.setPen(ResolveColor(clBtnText, pal));
    // drawRect paints one pixel more than the rectangle's width and height, so the right and
    // bottom give up 4 to leave an even margin of 3.
    const QRect glyph = max.adjusted(3, 3, -4, -4);
    if (m_maximizedShown) {   // restore: two windows, one behind the other
        const int d = std::max(glyph.width() / 3, 2);
        p.drawRect(glyph.adjusted(d, 0, 0, -d));
        // The front window is filled before its outline is drawn, to cover the part of the rear
        // one behind it.
        p.fillRect(glyph.adjusted(0, d, -d, 0), ResolveColor(clBtnFace, pal));
        p.drawRect(glyph.adjusted(0, d, -d, 0));
    } else {
        p.drawRect(glyph);
        p.drawLine(glyph.left(), glyph.top() + 1, glyph.right(), glyph.top() + 1);
    }
    QFont f = QApplication::font();
    f.setBold(true);
    p.setFont(f);
    p.setPen(ResolveColor(active ? clCaptionText : clSystemBase + 0x13, pal));
    // Leaves 5 pixels to each button; in a narrow frame the width stops at 0 and does not go
    // negative.
    const QRect text(menu.right() + 5, title.top(), std::max(max.left() - menu.right() - 10, 0), title.height());
    p.drawText(text, Qt::AlignLeft | Qt::AlignVCenter,
               QFontMetrics(f).elidedText(windowTitle(), Qt::ElideRight, text.width()));
    if (!m_widget || m_widget->parentWidget() != this || m_widget->isHidden())
        p.fillRect(contentsRect(), pal.color(QPalette::Window));
}

void TMdiChild::resizeEvent(QResizeEvent *e)
{
    QWidget::resizeEvent(e);
    layoutContent();
    placedFromOutside();
}

void TMdiChild::setCursorFor(Part part)
{
    switch (part) {
    case Part::Left:
    case Part::Right: setCursor(Qt::SizeHorCursor); break;
    case Part::Top:
    case Part::Bottom: setCursor(Qt::SizeVerCursor); break;
    case Part::TopLeft:
    case Part::BottomRight: setCursor(Qt::SizeFDiagCursor); break;
    case Part::TopRight:
    case Part::BottomLeft: setCursor(Qt::SizeBDiagCursor); break;
    default: unsetCursor(); break;
    }
}

// A press of any button activates the child, but only the left one does more. For a drag it notes
// the mouse and the geometry at the press, and dragTo works from these two. The title of a
// maximized child starts no drag.
void TMdiChild::mousePressEvent(QMouseEvent *e)
{
    if (m_area)
        m_area->SetActiveChild(this);
    if (e->button() != Qt::LeftButton) {
        e->accept();
        return;
    }
    const Part part = partAt(e->position().toPoint());
    switch (part) {
    case Part::SystemMenu:
        showSystemMenu();
        break;
    case Part::MaximizeButton:
        m_drag = part;
        m_buttonDown = true;
        update(maximizeRect());
        break;
    case Part::None:
    case Part::Content:
        break;
    default:
        if (part == Part::Title && m_maximizedShown)
            break;
        m_drag = part;
        // Global coordinates, because local ones would shift along with the frame while it is
        // dragged.
        m_dragStart = e->globalPosition().toPoint();
        m_geometryAtPress = geometry();
        break;
    }
    e->accept();
}

void TMdiChild::mouseMoveEvent(QMouseEvent *e)
{
    if (m_drag == Part::None) {
        setCursorFor(partAt(e->position().toPoint()));
        return;
    }
    if (m_drag == Part::MaximizeButton) {
        // The button springs up while the pointer is off it and goes down again on return;
        // mouseReleaseEvent acts only if it is down.
        const bool down = maximizeRect().contains(e->position().toPoint());
        if (down != m_buttonDown) {
            m_buttonDown = down;
            update(maximizeRect());
        }
        return;
    }
    dragTo(e->globalPosition().toPoint());
}

// Works out the new geometry from the one at the press and the whole way moved since, so a frame
// held at a limit follows again when the mouse comes back.
void TMdiChild::dragTo(const QPoint &global)
{
    const QPoint d = global - m_dragStart;
    QRect g = m_geometryAtPress;
    const int b = BorderWidth(), t = TitleHeight();
    const int areaW = m_area ? m_area->width() : parentWidget() ? parentWidget()->width() : g.right();
    const int areaH = m_area ? m_area->height() : parentWidget() ? parentWidget()->height() : g.bottom();
    if (m_drag == Part::Title) {
        g.moveTopLeft(g.topLeft() + d);
        // some of the title stays inside the area, so it can be taken again
        g.moveLeft(std::clamp(g.left(), 3 * t - g.width(), std::max(areaW - 3 * t, 3 * t - g.width())));
        g.moveTop(std::clamp(g.top(), 0, std::max(areaH - b - t, 0)));
    } else {
        const int minW = minimumWidth(), minH = minimumHeight();
        const bool left = m_drag == Part::Left || m_drag == Part::TopLeft || m_drag == Part::BottomLeft;
        const bool right = m_drag == Part::Right || m_drag == Part::TopRight || m_drag == Part::BottomRight;
        const bool top = m_drag == Part::Top || m_drag == Part::TopLeft || m_drag == Part::TopRight;
        const bool bottom = m_drag == Part::Bottom || m_drag == Part::BottomLeft || m_drag == Part::BottomRight;
        if (left)
            g.setLeft(std::min(g.left() + d.x(), g.right() + 1 - minW));
        if (right)
            g.setRight(std::max(g.right() + d.x(), g.left() + minW - 1));
        if (top)
            g.setTop(std::clamp(g.top() + d.y(), 0, g.bottom() + 1 - minH));
        if (bottom)
            g.setBottom(std::max(g.bottom() + d.y(), g.top() + minH - 1));
    }
    setGeometry(g);
}

void TMdiChild::mouseReleaseEvent(QMouseEvent *e)
{
    const Part was = m_drag;
    const bool pressed = m_buttonDown;
    // The drag is over before the toggle below changes the frame's geometry.
    m_drag = Part::None;
    m_buttonDown = false;
    if (was == Part::MaximizeButton) {
        update(maximizeRect());
        if (pressed && e->button() == Qt::LeftButton)
            toggleMaximized();
    }
    e->accept();
}

void TMdiChild::mouseDoubleClickEvent(QMouseEvent *e)
{
    if (e->button() == Qt::LeftButton && partAt(e->position().toPoint()) == Part::Title)
        toggleMaximized();
    e->accept();
}

void TMdiChild::leaveEvent(QEvent *e)
{
    // During a drag the cursor keeps its shape even when the pointer leaves the frame.
    if (m_drag == Part::None)
        unsetCursor();
    QWidget::leaveEvent(e);
}

void TMdiChild::toggleMaximized()
{
    if (m_maximizedShown)
        showNormal();
    else
        showMaximized();
}

// Builds the menu on first use and keeps it; the items are enabled anew each time it is about to
// show. popup returns at once, so nothing here is still running when a command closes the child.
void TMdiChild::showSystemMenu()
{
    if (!m_systemMenu) {
        m_systemMenu = std::make_unique<QMenu>();
        QAction *restore = m_systemMenu->addAction(QStringLiteral("&Restore"), this, [this] { showNormal(); });
        QAction *maximize = m_systemMenu->addAction(QStringLiteral("Ma&ximize"), this, [this] { showMaximized(); });
        m_systemMenu->addSeparator();
        m_systemMenu->addAction(QStringLiteral("&Close"), this, [this] { close(); });
        connect(m_systemMenu.get(), &QMenu::aboutToShow, this, [this, restore, maximize] {
            restore->setEnabled(m_maximizedShown);
            maximize->setEnabled(!m_maximizedShown);
        });
    }
    m_systemMenu->popup(mapToGlobal(systemMenuRect().bottomLeft() + QPoint(0, 1)));
}

// Brings the frame in line with Qt's window state. When the two agree already, as when fillArea
// puts the state back, it does nothing, which ends the chain of change events.
void TMdiChild::applyWindowState()
{
    const bool maximized = windowState() & Qt::WindowMaximized;
    if (maximized == m_maximizedShown)
        return;
    m_maximizedShown = maximized;
    m_placing = true;
    if (maximized) {
        // Must be saved before fillArea changes it; it is what the child returns to.
        m_normalGeometry = geometry();
        fillArea();
        raise();
    } else {
        setGeometry(m_normalGeometry);
    }
    m_placing = false;
    update();
}

void TMdiChild::fillArea()
{
    if (!m_area)
        return;
    // Saved and put back, not just cleared, because applyWindowState calls this with the mark set
    // and still needs it afterwards.
    const bool placing = m_placing;
    m_placing = true;
    setGeometry(m_area->rect());
    // A widget's geometry set from outside its state change takes the
    // maximized state away; the child stays maximized.
    if (!(windowState() & Qt::WindowMaximized))
        setWindowState(windowState() | Qt::WindowMaximized);
    m_placing = placing;
}

void TMdiChild::moveEvent(QMoveEvent *e)
{
    QWidget::moveEvent(e);
    placedFromOutside();
}

// Reached from each move and resize. Once Qt has dropped the maximized state and the frame did not
// place itself, the new geometry is kept and m_normalGeometry is not restored; only the look
// changes.
void TMdiChild::placedFromOutside()
{
    // Placed by someone else while maximized: a normal window there.
    if (!m_placing && m_maximizedShown && !(windowState() & Qt::WindowMaximized)) {
        m_maximizedShown = false;
        update();
    }
}

void TMdiChild::changeEvent(QEvent *e)
{
    if (e->type() == QEvent::WindowStateChange)
        applyWindowState();
    else if (e->type() == QEvent::WindowTitleChange)
        update(titleRect());
    QWidget::changeEvent(e);
}

void TMdiChild::closeEvent(QCloseEvent *e)
{
    QWidget::closeEvent(e);
    // The area hears of it only when the close is accepted, so a child that refuses remains the
    // active one, except during CloseAll, which has deactivated it before.
    if (e->isAccepted() && m_area)
        m_area->childClosing(this);
}
