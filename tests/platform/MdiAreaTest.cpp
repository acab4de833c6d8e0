// The multi-document area and its child frames as a desktop user meets
// them: input goes through the window to the widget under the pointer,
// sizes and colours are read from the widgets and the pixels on screen.
#include "Colors.h"
#include "MdiAreas.h"
#include "PointerInput.h"

#include <QApplication>
#include <QCloseEvent>
#include <QLineEdit>
#include <QMenu>
#include <QPointer>
#include <QSignalSpy>
#include <QTest>
#include <QWindow>
#include <gtest/gtest.h>

#include <memory>
#include <vector>

// GoogleTest finds PrintTo by argument-dependent lookup, so it has to stand in the namespace of
// QRect, which these macros open when Qt is built with one. A failed comparison then prints a
// rectangle as, say, (100, 80, 240 x 160).
QT_BEGIN_NAMESPACE
inline void PrintTo(const QRect &r, std::ostream *os)
{
    *os << "(" << r.x() << ", " << r.y() << ", " << r.width() << " x " << r.height() << ")";
}
QT_END_NAMESPACE

namespace {

// A child whose close handler the test sees; it may refuse to close.
class Child : public TMdiChild {
public:
    explicit Child(const QString &title)
    {
        setWindowTitle(title);
        // A line edit accepts the keyboard focus, which lets the tests compare
        // QApplication::focusWidget() with widget().
        setWidget(new QLineEdit(title));
        resize(240, 160);
    }
    // Counts attempts, refused ones too: one refusal followed by one accepted close gives 2.
    int closes = 0;
    bool refuse = false;
    // Not owned, and null records nothing. The vector has to outlive each close that may write to
    // it.
    std::vector<QString> *log = nullptr;   // the titles of the closing children, in order

protected:
    void closeEvent(QCloseEvent *e) override
    {
        ++closes;
        if (log)
            log->push_back(windowTitle());
        // An ignored event tells the sender that the close was refused. Returning here keeps the
        // base class from handling a close that does not take place.
        if (refuse) {
            e->ignore();
            return;
        }
        TMdiChild::closeEvent(e);
    }
};

// Shows a 640 x 460 area that fills its host window from (0, 0), so a child's position in the area
// is also its position in the host. The numbers in the tests rest on this.
class MdiArea : public ::testing::Test {
protected:
    void SetUp() override
    {
        host.resize(640, 460);
        area = new TMdiArea(&host);
        area->setGeometry(0, 0, 640, 460);
        host.show();
        host.activateWindow();
        // Focus checks need an active window, as QApplication::focusWidget() is null without one.
        // A fatal failure in SetUp makes GoogleTest skip the test body.
        ASSERT_TRUE(QTest::qWaitForWindowActive(&host));
    }
    // The child joins the area before it gets its geometry, so the rectangle is in area
    // coordinates and replaces whatever place it had until then. The caller gets a plain pointer;
    // some tests delete it themselves to start afresh or to check the child count.
    Child *add(const QString &title, const QRect &at)
    {
        auto *c = new Child(title);
        area->AddChild(c);
        c->setGeometry(at);
        c->show();
        return c;
    }
    // Runs the event loop for 20 ms, so that pending repaints and posted events are handled before
    // a test looks at the result.
    static void settle() { QTest::qWait(20); }
    QWindow *window() { return host.windowHandle(); }
    // mapTo needs the host to be an ancestor of the widget, so this works for children of the area
    // but not for a menu in a window of its own.
    QPoint inHost(QWidget *w, QPoint p) const { return w->mapTo(&host, p); }
    // A point on the child's title bar, just right of its system menu.
    static QPoint titlePoint()
    {
        // The system menu takes a square as wide as the title is high, after the border. The point
        // lies 10 pixels past that square, at half the title's height.
        const int b = TMdiChild::BorderWidth(), t = TMdiChild::TitleHeight();
        return QPoint(b + t + 10, b + t / 2);
    }
    QPoint title(TMdiChild *c) const { return inHost(c, titlePoint()); }
    // A point of the title bar's background, clear of caption and buttons.
    static QPoint titleBackground(TMdiChild *c)
    {
        // Counted from the right edge: the border, the square of the maximize button, then 8
        // pixels more. One pixel below the border is above the caption's letters.
        const int b = TMdiChild::BorderWidth(), t = TMdiChild::TitleHeight();
        return QPoint(c->width() - b - t - 8, b + 1);
    }
    void drag(QPoint from, QPoint to)
    {
        DragInWindow(window(), from, to);
        settle();
    }
    void click(QPoint at)
    {
        QTest::mouseClick(window(), Qt::LeftButton, {}, at);
        settle();
    }
    // Reads the screen, not the widget, so the point must not be covered by another child. The
    // mask drops the alpha byte; the expected colour has to be masked in the same way.
    QRgb pixel(QWidget *w, QPoint p) const
    {
        const QPoint at = inHost(w, p);
        return host.screen()->grabWindow(host.winId(), at.x(), at.y(), 1, 1).toImage().pixel(0, 0) & 0xFFFFFF;
    }

    QWidget host;
    TMdiArea *area = nullptr;
};

} // namespace

TEST_F(MdiArea, DraggingTheTitleMovesAChildAndDraggingAnEdgeOrCornerSizesIt)
{
    const int b = TMdiChild::BorderWidth();
    struct Case {
        const char *what;
        // A plain function pointer takes only lambdas without captures, which is why the border
        // width is passed in as an argument.
        QPoint (*grab)(const QRect &, int b);   // in the child, from its size
        QPoint by;
        QRect expected;   // from (100, 80, 240 x 160)
    };
    // Dragging an edge leaves the opposite one in place. For the left edge moved by -30, x goes
    // from 100 to 70 and the width from 240 to 270, so the right side stays at 340. A drag that
    // starts in the content changes nothing.
    const Case cases[] = {
        {"title", [](const QRect &r, int) { return QPoint(r.width() / 2, 12); }, {40, 30}, {140, 110, 240, 160}},
        {"right edge", [](const QRect &r, int b) { return QPoint(r.width() - 1 - b / 2, r.height() / 2); }, {50, 0},
         {100, 80, 290, 160}},
        {"bottom edge", [](const QRect &r, int b) { return QPoint(r.width() / 2, r.height() - 1 - b / 2); }, {0, 40},
         {100, 80, 240, 200}},
        {"left edge", [](const QRect &r, int b) { return QPoint(b / 2, r.height() / 2); }, {-30, 0},
         {70, 80, 270, 160}},
        {"top edge", [](const QRect &r, int b) { return QPoint(r.width() / 2, b / 2); }, {0, -20},
         {100, 60, 240, 180}},
        {"bottom right corner", [](const QRect &r, int) { return QPoint(r.width() - 2, r.height() - 2); }, {20, 25},
         {100, 80, 260, 185}},
        {"content", [](const QRect &r, int) { return QPoint(r.width() / 2, r.height() / 2); }, {40, 30},
         {100, 80, 240, 160}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        Child *child = add(QStringLiteral("Office"), QRect(100, 80, 240, 160));
        const QPoint from = inHost(child, c.grab(QRect(QPoint(), child->size()), b));
        // childAt returns the deepest widget: the child itself on its title and borders, its line
        // edit in the content. This makes sure that the drag starts on the intended part. The
        // std::string makes the comparison one of text, not of pointers.
        ASSERT_EQ(host.childAt(from) == child, std::string(c.what) != "content");
        drag(from, from + c.by);
        EXPECT_EQ(child->geometry(), c.expected);
        EXPECT_FALSE(child->isMaximized());
        EXPECT_EQ(child->widget()->geometry(), child->contentsRect()) << "the content fills the frame";
        // The next case needs the area empty and a new child at the starting geometry.
        delete child;
    }
}

TEST_F(MdiArea, ADoubleClickOnTheTitleOrTheButtonMaximizesAndRestoresAndAMaximizedChildFollowsTheArea)
{
    Child *lab = add(QStringLiteral("Lab"), QRect(30, 40, 240, 160));
    Child *office = add(QStringLiteral("Office"), QRect(200, 120, 240, 160));
    const QRect before = office->geometry();
    // Worked out anew at each call, because the button moves with the right edge when the child is
    // maximized or restored.
    const auto button = [&] {
        const int b = TMdiChild::BorderWidth(), t = TMdiChild::TitleHeight();
        return inHost(office, QPoint(office->width() - b - t / 2, b + t / 2));
    };
    // The button is no widget of its own: the child itself receives the pointer there.
    ASSERT_EQ(host.childAt(button()), office);

    enum How { DoubleClick, Button };
    for (How how : {DoubleClick, Button}) {
        SCOPED_TRACE(how == DoubleClick ? "double click on the title" : "maximize button");
        // Both go through the point where the title or the button stands now.
        const auto act = [&] {
            if (how == DoubleClick)
                QTest::mouseDClick(window(), Qt::LeftButton, {}, title(office));
            else
                QTest::mouseClick(window(), Qt::LeftButton, {}, button());
            settle();
        };
        act();
        EXPECT_TRUE(office->isMaximized());
        EXPECT_EQ(office->geometry(), area->rect());
        EXPECT_EQ(area->ChildrenInStackingOrder().back(), office) << "on top";
        // The area shrinks and grows back while the child is maximized. Restoring must still give
        // the geometry from before maximizing, not one adapted to the area's changes.
        area->resize(600, 420);
        EXPECT_EQ(office->geometry(), area->rect()) << "follows the area";
        EXPECT_TRUE(office->isMaximized());
        area->resize(640, 460);
        act();
        EXPECT_FALSE(office->isMaximized());
        EXPECT_EQ(office->geometry(), before);
        EXPECT_EQ(lab->geometry(), QRect(30, 40, 240, 160)) << "the other child stays";
    }
    // through the widget's own window state as well
    office->setWindowState(Qt::WindowMaximized);
    EXPECT_EQ(office->geometry(), area->rect());
    office->showNormal();
    EXPECT_EQ(office->geometry(), before);
}

TEST_F(MdiArea, AClickActivatesAndRaisesAChildItsTitleShowsItAndTheFocusFollows)
{
    Child *lab = add(QStringLiteral("Lab"), QRect(30, 40, 240, 160));
    Child *office = add(QStringLiteral("Office"), QRect(150, 100, 240, 160));
    EXPECT_EQ(area->ActiveChild(), nullptr) << "showing activates nothing";
    QSignalSpy activated(area, &TMdiArea::childActivated);

    struct Case {
        const char *what;
        Child *target;
        QPoint at;   // in the target
    };
    // The order matters: each click goes to the child that is not active, so each gives exactly
    // one signal. The points avoid the overlap. Lab spans x 30 to 269 and Office starts at x 150,
    // so (40, 80) in Lab is host x 70, left of Office, and 180 in Office is host x 330, right of
    // Lab.
    const Case cases[] = {
        {"the content of the lower child", lab, QPoint(40, 80)},
        {"the title of the other, right of the lower one", office,
         QPoint(180, TMdiChild::BorderWidth() + TMdiChild::TitleHeight() / 2)},
        {"the frame's border of the lower one", lab, QPoint(1, 100)},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        activated.clear();
        click(inHost(c.target, c.at));
        EXPECT_EQ(area->ActiveChild(), c.target);
        EXPECT_TRUE(c.target->IsActive());
        EXPECT_EQ(area->ChildrenInStackingOrder().back(), c.target) << "raised";
        EXPECT_EQ(QApplication::focusWidget(), c.target->widget()) << "the keyboard goes to its content";
        ASSERT_EQ(activated.size(), 1);
        EXPECT_EQ(activated[0][0].value<TMdiChild *>(), c.target);
        Child *other = c.target == lab ? office : lab;
        // Both sampled points are uncovered whichever child is on top: Lab's title lies above
        // Office's top edge at y 100, and the right end of Office's title lies beyond Lab's right
        // edge.
        EXPECT_EQ(pixel(c.target, titleBackground(c.target)),
                  ResolveColor(clActiveCaption, host.palette()).rgb() & 0xFFFFFF);
        EXPECT_EQ(pixel(other, titleBackground(other)),
                  ResolveColor(clInactiveCaption, host.palette()).rgb() & 0xFFFFFF);
    }
    // a click on the active one raises no signal
    activated.clear();
    // Lab is active from the last case, and host point (90, 130) lies left of Office.
    click(inHost(lab, QPoint(60, 90)));
    EXPECT_EQ(activated.size(), 0);
    // the keyboard focus entering a child activates it
    office->widget()->setFocus();
    EXPECT_EQ(area->ActiveChild(), office);
}

TEST_F(MdiArea, ClosingFromTheSystemMenuRunsTheCloseHandlerAndTheTopmostShownChildBecomesActive)
{
    Child *lab = add(QStringLiteral("Lab"), QRect(30, 40, 240, 160));
    Child *guests = add(QStringLiteral("Guests"), QRect(60, 60, 240, 160));
    Child *office = add(QStringLiteral("Office"), QRect(150, 100, 240, 160));
    // Leaves the stacking order Guests, Lab, Office from the bottom up. Guests was added after Lab
    // but lies below it, so the child that becomes active later shows that stacking counts, not
    // the order of adding.
    area->SetActiveChild(lab);   // raised over the others
    area->SetActiveChild(office);
    // The assertions inside return from this lambda alone; the test goes on after a failure and
    // reports the checks that follow too.
    const auto closeFromMenu = [&](Child *c) {
        const int t = TMdiChild::TitleHeight(), b = TMdiChild::BorderWidth();
        click(inHost(c, QPoint(b + t / 2, b + t / 2)));
        QMenu *menu = c->findChild<QMenu *>();
        // The menu may belong to the child or be a top-level widget without such a parent, so both
        // places are searched.
        if (!menu) {
            for (QWidget *w : QApplication::topLevelWidgets())
                if (auto *m = qobject_cast<QMenu *>(w); m && m->isVisible())
                    menu = m;
        }
        ASSERT_NE(menu, nullptr);
        ASSERT_TRUE(menu->isVisible());
        QAction *close = nullptr;
        for (QAction *a : menu->actions())
            if (a->text() == QStringLiteral("&Close"))
                close = a;
        ASSERT_NE(close, nullptr);
        // A popup has a window of its own, so the click goes to the menu's window in the menu's
        // coordinates, not through the host.
        QTest::mouseClick(menu->windowHandle(), Qt::LeftButton, {}, menu->actionGeometry(close).center());
        settle();
    };
    office->refuse = true;
    closeFromMenu(office);
    EXPECT_EQ(office->closes, 1);
    EXPECT_TRUE(office->isVisible()) << "refused";
    EXPECT_EQ(area->ActiveChild(), office);

    office->refuse = false;
    closeFromMenu(office);
    EXPECT_EQ(office->closes, 2);
    EXPECT_FALSE(office->isVisible());
    EXPECT_EQ(area->ActiveChild(), lab) << "the topmost shown one";
    EXPECT_EQ(QApplication::focusWidget(), lab->widget());

    // Close all: every child's handler, from the last to the first, and no
    // child becomes active on the way.
    std::vector<QString> order;
    for (Child *c : {lab, guests, office})
        c->log = &order;
    QSignalSpy activated(area, &TMdiArea::childActivated);
    area->CloseAll();
    // The reverse of the order of adding, not of stacking, which would put Lab before Guests.
    // Office is already closed and hidden, yet its handler runs again.
    EXPECT_EQ(order, (std::vector<QString>{"Office", "Guests", "Lab"}));
    EXPECT_FALSE(lab->isVisible());
    EXPECT_FALSE(guests->isVisible());
    EXPECT_EQ(area->ActiveChild(), nullptr);
    // A single signal carrying null: Guests was not activated between the closings.
    ASSERT_EQ(activated.size(), 1);
    EXPECT_EQ(activated[0][0].value<TMdiChild *>(), nullptr);
    delete lab;
    delete guests;
    delete office;
    EXPECT_EQ(area->ChildCount(), 0);
}

TEST_F(MdiArea, TileLaysTheChildrenInsideTheAreaAndOverlapsThemWhereTheyCannotAllBeUseful)
{
    struct Case {
        int children;
        bool overlap;
    };
    // A hundred children of at least 150 x 90 need 1,350,000 pixels, while the area has 294,400,
    // so there they must overlap.
    for (const Case c : {Case{1, false}, Case{3, false}, Case{4, false}, Case{100, true}}) {
        SCOPED_TRACE(c.children);
        // Destroyed at the end of each round, which takes the children out of the area before the
        // next count is tried.
        std::vector<std::unique_ptr<Child>> all;
        for (int i = 0; i < c.children; ++i) {
            all.push_back(std::make_unique<Child>(QStringLiteral("Group %1").arg(i)));
            area->AddChild(all.back().get());
            all.back()->show();
        }
        // Tile has to restore a maximized child before it can lay it out with the rest.
        all.front()->showMaximized();
        const QRect hostBefore = host.geometry();
        area->Tile();
        settle();
        EXPECT_EQ(host.geometry(), hostBefore);
        EXPECT_EQ(area->geometry(), QRect(0, 0, 640, 460));
        int covered = 0;
        for (size_t i = 0; i < all.size(); ++i) {
            const QRect g = all[i]->geometry();
            EXPECT_TRUE(area->rect().contains(g)) << i;
            EXPECT_FALSE(all[i]->isMaximized()) << i;
            EXPECT_GE(g.width(), 150) << i << ": room for a table";
            EXPECT_GE(g.height(), 90) << i;
            covered += g.width() * g.height();
            for (size_t j = 0; j < i && !c.overlap; ++j)
                EXPECT_FALSE(g.intersects(all[j]->geometry())) << i << " and " << j;
        }
        // With each child inside the area and no two intersecting, a sum equal to the area's
        // 294,400 pixels leaves no gap.
        if (!c.overlap) {
            EXPECT_EQ(covered, 640 * 460) << "side by side, the area filled";
        }
        // every title can still be reached with the pointer
        for (auto &child : all)
            EXPECT_EQ(host.childAt(title(child.get())), child.get()) << child->windowTitle().toStdString();
    }
}

TEST_F(MdiArea, CascadeStepsEachChildByATitleBarAtItsOwnSizeWhenThatFitsElseTwoThirdsOfTheArea)
{
    const int step = area->TitleBarHeight();
    struct Case {
        const char *what;
        QSize own;
        QSize expected;
    };
    // Two thirds in whole numbers is 426 x 306: 1280 / 3 and 920 / 3, rounded down.
    const Case cases[] = {
        {"own size fits", {300, 200}, {300, 200}},
        {"too small to show a table", {102, 28}, {640 * 2 / 3, 460 * 2 / 3}},
        {"larger than the area", {900, 700}, {640 * 2 / 3, 460 * 2 / 3}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<std::unique_ptr<Child>> all;
        for (int i = 0; i < 3; ++i) {
            all.push_back(std::make_unique<Child>(QStringLiteral("Group %1").arg(i)));
            area->AddChild(all.back().get());
            all.back()->setGeometry(QRect(QPoint(200 - 60 * i, 10 + 30 * i), c.own));
            all.back()->show();
        }
        // The size that counts for this child is its own from before maximizing; taking 640 x 460
        // instead would break the first case.
        all[1]->showMaximized();
        area->Cascade();
        settle();
        const std::vector<TMdiChild *> stacked = area->ChildrenInStackingOrder();
        ASSERT_EQ(stacked.size(), 3u);
        // Places are checked from the bottom of the stack up, not in the order of adding, since
        // maximizing may have raised the middle child. Each child starts one step lower than the
        // one beneath it and so leaves that one's title in view.
        for (size_t i = 0; i < stacked.size(); ++i) {
            EXPECT_EQ(stacked[i]->geometry(), QRect(QPoint(int(i) * step, int(i) * step), c.expected)) << i;
            EXPECT_FALSE(stacked[i]->isMaximized()) << i;
            EXPECT_TRUE(stacked[i]->isVisible()) << i;
            EXPECT_EQ(host.childAt(title(stacked[i])), stacked[i]) << "its title shows";
        }
    }
    // many children start again at the top and stay inside the area
    std::vector<std::unique_ptr<Child>> many;
    for (int i = 0; i < 40; ++i) {
        many.push_back(std::make_unique<Child>(QStringLiteral("Group %1").arg(i)));
        area->AddChild(many.back().get());
        many.back()->show();
    }
    area->Cascade();
    for (auto &c : many) {
        EXPECT_TRUE(area->rect().contains(c->geometry()));
        // Wrapping must not shrink the children to nothing: at least 213 x 153 remains.
        EXPECT_GE(c->width(), 640 / 3);
        EXPECT_GE(c->height(), 460 / 3);
    }
}

TEST_F(MdiArea, NextAndPreviousGoThroughTheShownChildrenInTheWindowsOrderAndAHiddenOneCanBeActive)
{
    Child *a = add(QStringLiteral("A"), QRect(0, 0, 240, 160));
    Child *b = add(QStringLiteral("B"), QRect(30, 30, 240, 160));
    Child *c = add(QStringLiteral("C"), QRect(60, 60, 240, 160));
    area->SetActiveChild(c);
    area->SetActiveChild(a);   // raised: the stacking order is no longer the windows' order
    // From A, forward gives B, C and, past the end, A again; backward then wraps to C and goes on
    // to B. By stacking order, B, C, A, the first step back from A would also give C, but the
    // steps after raising would differ.
    const struct {
        bool forward;
        Child *expected;
    } steps[] = {{true, b}, {true, c}, {true, a}, {false, c}, {false, b}};
    for (const auto &s : steps) {
        if (s.forward) {
            area->ActivateNext();
        } else {
            area->ActivatePrevious();
        }
        EXPECT_EQ(area->ActiveChild(), s.expected);
    }
    b->hide();
    area->SetActiveChild(a);
    area->ActivateNext();
    EXPECT_EQ(area->ActiveChild(), c) << "the hidden one is skipped";
    // With true as the last argument a hidden child counts as well: B is found although hidden.
    // Backward from A wraps to C, and a null start going forward gives the first child.
    EXPECT_EQ(area->NeighbourChild(a, true, true), b);
    EXPECT_EQ(area->NeighbourChild(a, false, true), c);
    EXPECT_EQ(area->NeighbourChild(nullptr, true, false), a);

    area->SetActiveChild(b);
    EXPECT_EQ(area->ActiveChild(), b) << "hidden and active";
    // C was activated last among the shown children and so lies on top at host point (160, 160).
    // The click must move the activation away from a child that is not on screen.
    click(inHost(c, QPoint(100, 100)));
    EXPECT_EQ(area->ActiveChild(), c);
}
