// TSideBar: selection by mouse and keys, the update bracket, dragging a
// header with the secondary button, the scroll bar at exact fit, the title
// row's focus look, the header geometry pixel by pixel and the stored block.
#include "ScreenPixels.h"
#include "ScrollBars.h"
#include "SideBars.h"
#include "StoredBlocks.h"

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QTest>
#include <functional>
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace {

// Differs from the greys and white that the bar draws with, so a page pixel can't be mistaken for
// a header pixel. Its three bytes differ too, so swapped colour channels would fail the
// comparisons with QImage pixels.
constexpr TColor PageColor = 0x3060A0;

// Fixture with one shown bar of 200 by 400, a log of OnSelect indexes and a paint counter. The
// helpers work out where a header must lie from font height, border, scroll position and the open
// tab, in coordinates where row 0 is the bottom one. Qt counts rows from the top, so anything
// passed to QTest or read from an image is flipped first.
class SideBarTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        bar.SetBounds(0, 0, 200, 400);
        bar.OnSelect = [this](TObject *sender, int index) {
            EXPECT_EQ(sender, &bar);
            selects.push_back(index);
        };
        // Counts finished paints. Qt paints from the event loop, so a test must flush before it
        // trusts this number.
        bar.OnAfterPaint = [this](TObject *, const TRect &) { ++paints; };
        bar.show();
        flush();
    }

    // Appends and doesn't clear, so a test that loops calls Tabs().Clear() first. Adding raises
    // OnSelect and asks for paints, hence the flush and the reset at the end: tests start counting
    // from zero with the names already shown.
    void addTabs(std::initializer_list<const char *> names)
    {
        // Count() is read before the tab is in, so on an empty list the objects are 100, 101, 102
        // and so on. The drag test uses them to see that an object travels with its text.
        for (const char *n : names)
            bar.Tabs().AddObject(n, bar.Tabs().Count() + 100);
        flush();
        selects.clear();
        paints = 0;
    }

    // Delivers posted events such as paint requests. The second pass picks up what handlers queue
    // during the first.
    static void flush()
    {
        QCoreApplication::processEvents();
        QCoreApplication::processEvents();
    }

    int t() const { return bar.FontHeight(); }
    // Thickness of the frame in pixels; border style 1 is the one that takes a row and column on
    // each side.
    int b() const { return bar.BorderStyle() == 1 ? 1 : 0; }
    // The position counts as an offset just while the scroll bar is shown; otherwise the headers
    // are not shifted.
    int p() const { return bar.ScrollBar().Visible() ? bar.ScrollBar().Position() : 0; }
    // Top row of header i as painted.
    int headerTop(int i) const
    {
        // Skips the frame, the title row of t() rows and the separator row, then t() + 7 rows for
        // each header above. With height 400, no border, no scrolling and t() 13, header 0 starts
        // at 385 and header 1 at 365. A scroll position raises them all.
        int top = bar.height() - 1 - b() - t() - 1 + p() - i * (t() + 7);
        // The open page lies directly under the selected header, so just the headers after it move
        // down. The result therefore depends on Select() at the time of the call.
        if (i > bar.Select())
            top -= bar.OpenHeight();
        return top;
    }
    // A point in the middle of header i, in Qt's coordinates for QTest.
    QPoint headerPoint(int i) const { return QPoint(30, bar.height() - 1 - (headerTop(i) - (t() + 7) / 2)); }
    // Turns a row counted from the bottom into Qt's row from the top: with height 400, row 397
    // becomes 2.
    QPoint qtPoint(int x, int y) const { return QPoint(x, bar.height() - 1 - y); }

    QStringList texts() const { return bar.Tabs().ToQStringList(); }

    TSideBar bar;
    std::vector<int> selects;
    int paints = 0;
};

TEST_F(SideBarTest, EmptyListIgnoresKeysAndNeverDrawsThePage)
{
    int drawTabs = 0;
    bar.OnDrawTab = [&](TObject *, const TRect &, const TRect &, TCanvas &) { ++drawTabs; };
    for (Qt::Key key : {Qt::Key_End, Qt::Key_Home, Qt::Key_Down, Qt::Key_Up})
        QTest::keyClick(&bar, key);
    bar.RepaintPage();
    // grab() renders the widget at once, so OnDrawTab would be counted here if an empty list still
    // had a page to draw.
    const QImage img = bar.grab().toImage();
    flush();
    EXPECT_TRUE(selects.empty());
    EXPECT_EQ(drawTabs, 0);
    // header area filled with Color
    const int y = bar.height() - 1 - t() - 1 - 20;
    // Image rows run downwards, so y is flipped back. The mask drops the alpha byte, which the
    // TColor constants don't carry.
    EXPECT_EQ(img.pixel(50, bar.height() - 1 - y) & 0xFFFFFF, clLtGray);
}

TEST_F(SideBarTest, KeysSelectWithinTheListAndRaiseOnlyForValidIndexes)
{
    addTabs({"a", "b", "c", "d"});
    struct Case {
        Qt::Key key;
        int select;               // Select after the key
        std::vector<int> raised;  // OnSelect indexes
    };
    // The rows build on each other: every key starts from the Select the row above left behind, so
    // their order matters. A valid target raises OnSelect even when it equals the current index,
    // while a target before the first tab raises nothing.
    const Case cases[] = {
        {Qt::Key_Up, 0, {}},        // first tab: nothing, no event
        {Qt::Key_Down, 1, {1}},
        {Qt::Key_End, 3, {3}},
        {Qt::Key_Down, 3, {3}},     // last tab: the same index again
        {Qt::Key_Home, 0, {0}},
        {Qt::Key_Left, 0, {}},
        {Qt::Key_Right, 0, {}},
    };
    for (const Case &c : cases) {
        selects.clear();
        QTest::keyClick(&bar, c.key);
        EXPECT_EQ(bar.Select(), c.select) << "key " << c.key;
        EXPECT_EQ(selects, c.raised) << "key " << c.key;
    }
    // a modifier takes the keys away
    selects.clear();
    // Select is 0 after the last Home, so an End that got through would show as 3.
    QTest::keyClick(&bar, Qt::Key_End, Qt::ShiftModifier);
    EXPECT_EQ(bar.Select(), 0);
    EXPECT_TRUE(selects.empty());
}

TEST_F(SideBarTest, DownOnTheLastTabDoesNotRepaint)
{
    addTabs({"a", "b"});
    bar.SetSelect(1);
    // Lets the paint caused by SetSelect happen before the counter is cleared; otherwise it would
    // be charged to the key press.
    flush();
    paints = 0;
    selects.clear();
    QTest::keyClick(&bar, Qt::Key_Down);
    flush();
    // The event is raised although the index stays at 1; the paint is what gets left out when
    // nothing visible changes.
    EXPECT_EQ(selects, std::vector<int>{1});
    EXPECT_EQ(paints, 0);
}

TEST_F(SideBarTest, PrimaryClickOnAHeaderSelectsItAndAgainRaisesOnSelect)
{
    addTabs({"a", "b", "c"});
    int mouseDowns = 0;
    bar.OnMouseDown = [&](TObject *, int button, Qt::KeyboardModifiers, int, int) {
        EXPECT_EQ(button, mbPrimary);
        ++mouseDowns;
    };
    QTest::mouseClick(&bar, Qt::LeftButton, {}, headerPoint(2));
    EXPECT_EQ(bar.Select(), 2);
    QTest::mouseClick(&bar, Qt::LeftButton, {}, headerPoint(2));
    EXPECT_EQ(selects, (std::vector<int>{2, 2}));
    // the title row and the open page hit no header
    QTest::mouseClick(&bar, Qt::LeftButton, {}, qtPoint(30, bar.height() - 3));
    QTest::mouseClick(&bar, Qt::LeftButton, {}, qtPoint(30, bar.PageRect().Top - 10));
    EXPECT_EQ(selects.size(), 2u);
    // Four clicks, four events: OnMouseDown is raised whether or not a header was hit.
    EXPECT_EQ(mouseDowns, 4);
}

TEST_F(SideBarTest, TabAtFollowsTheBandsOfThePaintedHeaders)
{
    addTabs({"a", "b", "c"});
    bar.SetSelect(1);
    // A header's band is t() + 7 rows, counted down from its top row. With t() 13 and top0 385,
    // rows 385 to 366 belong to header 0 and 365 is already header 1.
    const int top0 = headerTop(0);
    EXPECT_EQ(bar.TabAt(5, top0 + 1), -1);             // separator row
    EXPECT_EQ(bar.TabAt(5, top0), 0);
    EXPECT_EQ(bar.TabAt(5, top0 - t() - 6), 0);        // last row of header 0
    EXPECT_EQ(bar.TabAt(5, top0 - t() - 7), 1);
    // Header 2 comes after the open tab, so its band lies a whole OpenHeight lower, and the rows
    // between belong to the page.
    const int top2 = headerTop(2);
    EXPECT_EQ(bar.TabAt(5, top2 + 1), -1);             // open page
    EXPECT_EQ(bar.TabAt(5, top2), 2);
    EXPECT_EQ(bar.TabAt(5, top2 - t() - 7), -1);       // below the last header
}

TEST_F(SideBarTest, RebuildInsideTheBracketKeepsSelectAndRepaintsOnce)
{
    addTabs({"a", "b", "c", "d"});
    bar.SetSelect(2);
    flush();
    selects.clear();
    paints = 0;
    bar.BeginUpdate();
    bar.Tabs().Clear();
    for (const char *n : {"w", "x", "y", "z"})
        bar.Tabs().Add(n);
    // Each Add raises OnSelect with the stored Select cut down to the last tab present: with 2
    // stored, the list grows through indexes 0, 1, 2 and then stays at 2. Clear raises nothing.
    EXPECT_EQ(selects, (std::vector<int>{0, 1, 2, 2}));
    flush();
    // Four additions and a Clear have asked for repaints by now, yet the bracket holds them back;
    // EndUpdate turns them into a single paint.
    EXPECT_EQ(paints, 0);
    bar.EndUpdate();
    flush();
    EXPECT_EQ(paints, 1);
    EXPECT_EQ(bar.Select(), 2);
    EXPECT_EQ(bar.UpdateCount(), 0);
}

TEST_F(SideBarTest, ShrinkingInsideTheBracketLeavesTheLastTabOpen)
{
    addTabs({"a", "b", "c", "d"});
    bar.SetSelect(3);
    bar.BeginUpdate();
    bar.Tabs().Clear();
    bar.Tabs().Add("x");
    bar.Tabs().Add("y");
    // Inside the bracket Select() can lie past the end of the list, here 3 with two tabs, so it
    // must not be used as an index into Tabs() until EndUpdate has cut it down.
    EXPECT_EQ(bar.Select(), 3);   // not stored inside the bracket
    bar.EndUpdate();
    EXPECT_EQ(bar.Select(), 1);
}

// However the open last tab goes, the tab that is last now opens, and its
// page is the one the owner paints.
TEST_F(SideBarTest, RemovingTheOpenLastTabOpensTheNewLastOne)
{
    struct Case {
        const char *what;
        std::function<void(TStringList &)> remove;
        int select;
    };
    const Case cases[] = {
        {"deleted", [](TStringList &tabs) { tabs.Delete(3); }, 2},
        {"deleted inside an update", [this](TStringList &tabs) {
             bar.BeginUpdate();
             tabs.Delete(3);
             bar.EndUpdate();
         }, 2},
        {"two deleted", [](TStringList &tabs) { tabs.Delete(3); tabs.Delete(2); }, 1},
        {"the list made one shorter", [this](TStringList &tabs) {
             bar.BeginUpdate();
             tabs.Clear();
             for (const char *n : {"w", "x", "y"})
                 tabs.Add(n);
             bar.EndUpdate();
         }, 2},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        bar.Tabs().Clear();
        addTabs({"a", "b", "c", "d"});
        bar.SetSelect(3);
        std::vector<TRect> pages;
        bar.OnDrawTab = [&](TObject *, const TRect &page, const TRect &, TCanvas &) { pages.push_back(page); };
        c.remove(bar.Tabs());
        EXPECT_EQ(bar.Select(), c.select);
        flush();
        // the open page lies right under the last header
        ASSERT_FALSE(pages.empty());
        EXPECT_EQ(pages.back(), bar.PageRect());
        EXPECT_EQ(bar.PageRect().Top, headerTop(c.select) - t() - 7);
        EXPECT_EQ(bar.TabAt(5, headerTop(c.select) - 3), c.select);
        bar.OnDrawTab = nullptr;
    }
}

TEST_F(SideBarTest, UnbalancedEndUpdateRepaintsAndStaysAtZero)
{
    addTabs({"a"});
    bar.EndUpdate();
    bar.EndUpdate();
    flush();
    EXPECT_EQ(bar.UpdateCount(), 0);
    // At least one, not exactly two, because Qt may merge several update requests into one paint.
    EXPECT_GE(paints, 1);
}

TEST_F(SideBarTest, SecondaryDragMovesTheTabAndSelectFollowsTheOpenText)
{
    struct Case {
        int from, to;
        QStringList order;
        int select;
    };
    const Case cases[] = {
        {0, 3, {"b", "c", "d", "a", "e"}, 1},
        {3, 0, {"d", "a", "b", "c", "e"}, 3},
        {2, 4, {"a", "b", "d", "e", "c"}, 4},
        {4, 2, {"a", "b", "e", "c", "d"}, 3},   // from below onto the open tab's header
        {0, 2, {"b", "c", "a", "d", "e"}, 1},   // from above onto it
    };
    for (const Case &c : cases) {
        bar.Tabs().Clear();
        addTabs({"a", "b", "c", "d", "e"});
        bar.SetSelect(2);
        selects.clear();
        int mouseUps = 0;
        bar.OnMouseUp = [&](TObject *, int, Qt::KeyboardModifiers, int, int) { ++mouseUps; };
        const QPoint from = headerPoint(c.from), to = headerPoint(c.to);
        QTest::mousePress(&bar, Qt::RightButton, {}, from);
        EXPECT_EQ(bar.DragIndex(), c.from);
        EXPECT_EQ(bar.cursor().shape(), Qt::DragMoveCursor);
        QTest::mouseMove(&bar, to);
        QTest::mouseRelease(&bar, Qt::RightButton, {}, to);
        EXPECT_EQ(texts(), c.order) << c.from << " -> " << c.to;
        EXPECT_EQ(bar.Select(), c.select) << c.from << " -> " << c.to;
        EXPECT_EQ(bar.Tabs().Strings(bar.Select()), "c");
        EXPECT_EQ(bar.Tabs().Objects(bar.Tabs().IndexOf("a")), 100);   // the object moves with its text
        EXPECT_EQ(selects, std::vector<int>{c.select});
        EXPECT_EQ(bar.DragIndex(), -1);
        EXPECT_EQ(bar.cursor().shape(), Qt::ArrowCursor);
        EXPECT_EQ(mouseUps, 0);
        bar.OnMouseUp = nullptr;
    }
}

TEST_F(SideBarTest, DragReleasedOutsideTheHeadersChangesNothing)
{
    addTabs({"a", "b", "c"});
    QTest::mousePress(&bar, Qt::RightButton, {}, headerPoint(0));
    // Row height() - 3 lies in the title row, where TabAt finds no header, so the drop has no
    // target. The drag state and the mouse capture must still be released.
    QTest::mouseRelease(&bar, Qt::RightButton, {}, qtPoint(30, bar.height() - 3));
    EXPECT_EQ(texts(), (QStringList{"a", "b", "c"}));
    EXPECT_EQ(bar.DragIndex(), -1);
    EXPECT_FALSE(bar.MouseCaptured());
    EXPECT_TRUE(selects.empty());
}

TEST_F(SideBarTest, ScrollBarAtExactFitAndOnePixelMore)
{
    for (int border : {0, 1}) {
        bar.SetBorderStyle(border);
        addTabs({"a", "b", "c"});
        // NeededHeight() leaves the frame out, so its top and bottom rows are added. It depends on
        // the tabs, so it's read after they are in.
        const int exact = bar.NeededHeight() + 2 * border;
        bar.SetBounds(0, 0, 200, exact);
        // At exact fit the bar already shows, with nothing to scroll and the page at its minimum
        // height. One more row hides it and goes to the page.
        EXPECT_TRUE(bar.ScrollBar().Visible()) << border;
        EXPECT_EQ(bar.ScrollBar().Max(), 0);
        EXPECT_EQ(bar.OpenHeight(), bar.MinOpenTabHeight());
        const TRect barBounds = bar.ScrollBar().Bounds();
        EXPECT_EQ(barBounds.Left, 200 - ScrollBarWidth() - border);
        EXPECT_EQ(barBounds.Bottom, border);
        // The scroll bar runs from the frame up to just below the separator, so the title row and
        // that one row are taken off.
        EXPECT_EQ(barBounds.height(), exact - 2 * border - t() - 1);
        EXPECT_EQ(bar.PageRect().Right, 200 - 3 - border - ScrollBarWidth());

        bar.SetBounds(0, 0, 200, exact + 1);
        EXPECT_FALSE(bar.ScrollBar().Visible()) << border;
        EXPECT_EQ(bar.OpenHeight(), bar.MinOpenTabHeight() + 1);
        // With the last tab open no header follows the page, so the page must reach down to the
        // frame.
        bar.SetSelect(2);
        EXPECT_EQ(bar.PageRect().Bottom, border);   // the last page ends on R's bottom row
        EXPECT_EQ(bar.PageRect().Right, 200 - 3 - border);
        // The next border pass appends its tabs to this list, so it has to be empty again.
        bar.Tabs().Clear();
    }
}

TEST_F(SideBarTest, ScrollingShiftsHeadersAndPageButNotTheTitle)
{
    addTabs({"a", "b", "c", "d"});
    bar.SetBounds(0, 0, 200, bar.NeededHeight() - 40);
    ASSERT_TRUE(bar.ScrollBar().Visible());
    EXPECT_EQ(bar.ScrollBar().Max(), 40);
    const TRect before = bar.PageRect();
    // Taken before scrolling, because headerTop() adds the scroll position itself; the later check
    // can then add the 25 by hand.
    const int y = headerTop(1) - 3;
    EXPECT_EQ(bar.TabAt(5, y), 1);
    flush();
    paints = 0;
    bar.ScrollBar().SetPosition(25);
    flush();
    EXPECT_GE(paints, 1);
    const TRect after = bar.PageRect();
    // Rows count upwards, so a larger position moves the content up and makes both edges larger by
    // 25.
    EXPECT_EQ(after.Top, before.Top + 25);
    EXPECT_EQ(after.Bottom, before.Bottom + 25);
    EXPECT_EQ(bar.TabAt(5, y + 25), 1);
    EXPECT_EQ(bar.TabAt(5, bar.height() - 2), -1);   // title row
    // the title row keeps its place
    const QImage img = bar.grab().toImage();
    EXPECT_EQ(img.pixel(100, t()) & 0xFFFFFF, clGray);   // separator row R.top - T
}

TEST_F(SideBarTest, FocusedTitleRowShowsColorOnGrey)
{
    addTabs({"a"});
    bar.SetCaption("Groups");
    bar.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&bar));
    flush();
    const int x = bar.TextWidth("Groups") + 10, qy = 2;   // in the title row, right of the caption
    // what the screen shows of the title row, right of the caption
    const QRect titleRow(x, 0, bar.width() - x, t());
    auto shows = [&](QRgb colour) {
        const QImage shown = onScreen(&bar, titleRow);
        return (shown.pixel(0, qy) & 0xFFFFFF) == colour;
    };
    bar.clearFocus();   // the window's activation gave it the focus
    ASSERT_TRUE(QTest::qWaitFor([&] { return shows(clLtGray); }));
    bar.setFocus();
    ASSERT_TRUE(bar.hasFocus());
    EXPECT_EQ(bar.grab().toImage().pixel(x, qy) & 0xFFFFFF, clGray);
    EXPECT_TRUE(QTest::qWaitFor([&] { return shows(clGray); })) << "repainted as the focus came";
    EXPECT_EQ(onScreen(&bar, titleRow), freshlyPainted(&bar, titleRow));
    bar.clearFocus();
    flush();
    EXPECT_FALSE(bar.hasFocus());
    EXPECT_EQ(bar.grab().toImage().pixel(x, qy) & 0xFFFFFF, clLtGray);
    EXPECT_TRUE(QTest::qWaitFor([&] { return shows(clLtGray); })) << "repainted as the focus went";
    EXPECT_EQ(onScreen(&bar, titleRow), freshlyPainted(&bar, titleRow));
}

// The painted header outline for two font heights: the title row, the
// separator, the white ear outline, the groove under the text, the shoulder
// line and the open page's rectangle.
TEST_F(SideBarTest, HeaderGeometryFollowsTheFontHeight)
{
    // Two sizes, because offsets such as T / 4 round differently and a fixed pixel count could
    // match one font by chance.
    for (int pixelSize : {11, 16}) {
        QFont f("DejaVu Sans");
        f.setPixelSize(pixelSize);
        bar.setFont(f);
        bar.Tabs().Clear();
        addTabs({"Office", "Servers", "Lab"});
        bar.SetSelect(0);
        bar.OnDrawTab = [](TObject *, const TRect &page, const TRect &, TCanvas &canvas) {
            canvas.FillRect(page, PageColor);
        };
        bar.SetDefaultDrawing(false);
        // A focused bar has a grey title row, which would break the light grey check on it below.
        bar.clearFocus();
        flush();
        // Read after setFont, as each distance below derives from it. For T 13, T1 is 12 and S is
        // 3: with header 0 at 385 the shoulder line lies on 376 and 375, the groove on 370 and the
        // page's top on 365.
        const int T = t(), T1 = T - 1, S = T1 / 4;
        const QImage img = bar.grab().toImage();
        auto px = [&](int x, int y) { return img.pixel(x, bar.height() - 1 - y) & 0xFFFFFF; };
        const int top = bar.height() - 1 - T - 1;   // header 0, no border, no scrolling
        const int W = bar.TextWidth("Office");
        SCOPED_TRACE(testing::Message() << "pixel size " << pixelSize << ", T " << T);
        EXPECT_EQ(px(150, bar.height() - 1 - T), clGray);             // separator
        EXPECT_EQ(px(150, bar.height() - 2), clLtGray);               // title row
        EXPECT_EQ(px(150, top + 1), clGray);                          // separator sits on the header's top
        EXPECT_EQ(px(3, top), clWhite);                     // ear top edge
        // The ear's top edge ends at the text width plus 11; two columns further on the background
        // must be back, clear of the two pixel pen.
        EXPECT_EQ(px(W + 11, top), clWhite);
        EXPECT_EQ(px(W + 13, top), clLtGray);                         // right of the ear
        EXPECT_EQ(px(5, top - T1 - 3), clGray);                       // groove
        EXPECT_EQ(px(5, top - T1 - 4), clWhite);
        EXPECT_EQ(px(150, top - T1 + S), clWhite);                    // shoulder line
        EXPECT_EQ(px(150, top - T1 + S - 1), clWhite);                // two pixels thick
        EXPECT_EQ(px(150, top - T1 + S - 2), clLtGray);
        EXPECT_EQ(px(150, top - T1 + S + 1), clLtGray);
        const TRect pr = bar.PageRect();
        EXPECT_EQ(pr.Top, top - T - 7);
        EXPECT_EQ(pr.Left, 2);
        EXPECT_EQ(pr.Right, 200 - 3);
        EXPECT_EQ(pr.Bottom, pr.Top - bar.OpenHeight() + 3);
        // (the slanted left edge, L to L + 1, reaches one column into the
        // page in its upper half)
        for (auto [x, y] : {std::pair{pr.Left + 1, pr.Top}, {pr.Right, pr.Bottom}, {pr.Left, pr.Bottom}, {pr.Right, pr.Top}})
            EXPECT_EQ(px(x, y), PageColor) << x << "," << y;
        EXPECT_EQ(px(pr.Left - 1, pr.Top - 5), clWhite);              // white left edge
        EXPECT_EQ(px(pr.Right + 2, pr.Top - 5), clGray);              // grey right edge on the last column
        EXPECT_EQ(px(pr.Right + 1, pr.Top - 5), clLtGray);            // Color between it and the page
        EXPECT_EQ(px(100, pr.Bottom - 1), clGray);                    // grey bottom line
        EXPECT_EQ(px(100, pr.Bottom - 2), clGray);
        EXPECT_EQ(px(100, pr.Top + 1), clLtGray);                     // band above the page
        // the next header starts right under the page's bottom line
        EXPECT_EQ(headerTop(1), pr.Bottom - 3);
        EXPECT_EQ(px(3, headerTop(1)), clWhite);
    }
}

// The headers as the side bar paints them must equal a drawing of their steps
// made by hand on a canvas of the same size: for every header the fills
// around the ear, the text, the white outline, the grey right edge on Rt (the
// header area's last column), the groove and its light line; the open page
// filled by its owner beneath. Without and with the border, and scrolled with
// the scroll bar shown (Rt then lies left of the bar).
TEST_F(SideBarTest, HeaderAreaMatchesALiteralDrawingOfItsSteps)
{
    struct Case {
        int border;
        int height;
        // Greater than zero also means that the scroll bar is expected to show at this height.
        int position;
    } cases[] = {{0, 400, 0}, {1, 400, 0}, {1, 200, 7}};
    const QStringList names{"Office", "Servers", "Lab", "Store"};
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << "border " << c.border << ", height " << c.height);
        bar.SetBorderStyle(c.border);
        bar.SetBounds(0, 0, 200, c.height);
        bar.Tabs().Clear();
        addTabs({"Office", "Servers", "Lab", "Store"});
        bar.SetSelect(1);
        bar.SetDefaultDrawing(false);
        bar.OnDrawTab = [](TObject *, const TRect &page, const TRect &, TCanvas &canvas) {
            canvas.FillRect(page, PageColor);
        };
        ASSERT_EQ(bar.ScrollBar().Visible(), c.position > 0);
        bar.ScrollBar().SetPosition(c.position);
        bar.clearFocus();
        flush();
        // Both images use the same format, so whole pixels can be compared later without masking
        // alpha.
        const QImage shown = bar.grab().toImage().convertToFormat(QImage::Format_RGB32);

        // The drawing by hand, in the system's coordinates.
        const int H = bar.height(), Wd = bar.width(), b = c.border, P = p(), sel = bar.Select();
        const int sbw = bar.ScrollBar().Visible() ? bar.ScrollBar().width() : 0;
        const int T = t(), T1 = T - 1, S = T1 / 4;
        // TRect is filled as left, bottom, right, top, and its edges are inclusive. This is the
        // area inside the frame.
        const TRect R{b, b, Wd - 1 - b, H - 1 - b};
        const int L = R.Left, Rt = R.Right - sbw;
        const TRect headers{L, R.Bottom, Rt, R.Top - T - 1};
        TRect page;
        // Worked out here without PageRect(), so that the two can check each other. For height
        // 400, T 13, tab 1 open, no border and no scrolling: 400 - 13 - 2 - 2 * 20 = 345.
        page.Top = H + P - T - 2 - (sel + 1) * (T + 7) - b;
        page.Left = 2 + b;
        page.Right = Wd - 3 - b - sbw;
        page.Bottom = page.Top - bar.OpenHeight() + 3;
        ASSERT_EQ(page, bar.PageRect());

        QImage drawn(shown.size(), QImage::Format_RGB32);
        {
            // The inner block ends the painter before drawn is read. A new QImage holds undefined
            // pixels, so the first fill covers the whole of it.
            QPainter painter(&drawn);
            TCanvas canvas(&painter, drawn.size(), bar.palette());
            // TextWidth below sets the ear's width, so the canvas needs the bar's own font before
            // the loop.
            canvas.SetFont(bar.font());
            const TColor color = bar.Color();
            canvas.FillRect(TRect{0, 0, Wd - 1, H - 1}, color);
            canvas.FillRect(page, PageColor);
            // Keeps the headers off the title row and the scroll bar. At scroll position 7 the
            // first header starts seven rows above this area and is cut there.
            canvas.SetClipRect(headers);
            int Top = R.Top - T - 1 + P;
            for (int i = 0; i < names.size(); ++i) {
                const bool open = i == sel;
                const int W = canvas.TextWidth(names[i]);
                // These four fills cover the header except the text's own cell, which TextOut
                // draws next.
                canvas.FillRect(TRect{L + 1, Top - T1 - 2, L + 5, Top - 1}, color);
                canvas.FillRect(TRect{L + 5 + W, Top - T1 - 2, L + 10 + W, Top - 1}, color);
                canvas.FillRect(TRect{L + 11 + W, Top - T1 - 4, Rt, Top}, color);
                canvas.FillRect(TRect{L, Top - T1 - 7, Rt, Top - T1 - 5}, color);
                canvas.SetPenColor(bar.PenColor());
                canvas.SetBrushColor(color);
                canvas.TextOut(L + 5, Top - T1 - 2, names[i]);
                // Top row of the next header: T + 7 rows lower, since T1 + 8 is the same, and
                // lower still by the open page. From 385 with T 13 that's 365 for a closed header.
                const int Bottom = Top - T1 - 8 - (open ? bar.OpenHeight() : 0);
                canvas.SetPenColor(clWhite);
                canvas.SetPenWidth(2);
                // A closed header's left edge runs five rows into the next band, which the next
                // pass then draws over, so headers must be painted from the top down.
                const TPoint outline[] = {{L, open ? Bottom : Bottom - 5},
                                          {L + 1, Top},
                                          {L + W + 11, Top},
                                          {L + W + 10 + S, Top - T1 + S},
                                          {Rt, Top - T1 + S}};
                canvas.PolyLine(outline, 5);
                canvas.SetPenColor(clGray);
                // Carries the right edge from the shoulder up to the closed header above. The
                // first header has none above it, and below an open page the page's bottom line is
                // already there.
                if (i > 0 && i - 1 != sel)
                    canvas.Line(Rt, Top - T1 + S + 2, Rt, Top + 1);
                if (open) {
                    canvas.Line(Rt, Top - T1 + S - 2, Rt, Bottom + 2);
                    // LineTo goes on from where the right edge ended, so nothing may move the pen
                    // in between. Both pixels of this line lie just under page.Bottom, which is
                    // Bottom + 3.
                    canvas.LineTo(L, Bottom + 2);
                } else {
                    canvas.Line(Rt, Top - T1 + S - 2, Rt, Top - T1 - 7);
                }
                // The groove and its light line are one pixel wide and lie next to each other; the
                // wider pen would make them overlap.
                canvas.SetPenWidth(1);
                const TPoint groove[] = {{L + 2, Top - T1 - 3}, {L + W + 10, Top - T1 - 3}, {L + W + 10 + S, Top - T1 + S}};
                canvas.PolyLine(groove, 3);
                canvas.SetPenColor(clWhite);
                const TPoint light[] = {{L + 2, Top - T1 - 4}, {L + W + 11, Top - T1 - 4}, {L + W + 11 + S, Top - T1 + S}};
                canvas.PolyLine(light, 3);
                Top = Bottom;
            }
        }

        // Counts each differing pixel, but names just the first five. The counter goes up inside
        // the condition, and only after the pixels were found unequal.
        int differ = 0;
        testing::Message where;
        for (int y = headers.Bottom; y <= headers.Top; ++y)
            for (int x = headers.Left; x <= headers.Right; ++x)
                if (shown.pixel(x, H - 1 - y) != drawn.pixel(x, H - 1 - y) && ++differ <= 5)
                    where << " (" << x << "," << y << ")";
        EXPECT_EQ(differ, 0) << "first at" << where;
        // The edge is grey on Rt down the open page, Color on the column in;
        // the wide pen's second column, right of Rt, leaves the frame white.
        const int y = page.Top - 5;
        EXPECT_EQ(shown.pixel(Rt, H - 1 - y) & 0xFFFFFF, clGray);
        EXPECT_EQ(shown.pixel(Rt - 1, H - 1 - y) & 0xFFFFFF, clLtGray);
        // Without a border Rt is the image's last column, and with the scroll bar the column
        // beside it belongs to the bar, so the frame can be sampled in the remaining case alone.
        if (b == 1 && sbw == 0) {
            EXPECT_EQ(shown.pixel(Rt + 1, H - 1 - y) & 0xFFFFFF, clWhite);
        }
    }
}

TEST_F(SideBarTest, FontChangeRaisesOnFontChangeAndRedoesTheLayout)
{
    addTabs({"a", "b"});
    int fontChanges = 0;
    bar.OnFontChange = [&](TObject *sender) {
        EXPECT_EQ(sender, &bar);
        ++fontChanges;
    };
    const int before = bar.OpenHeight();
    QFont big("DejaVu Sans");
    big.setPixelSize(30);
    bar.setFont(big);
    // Qt sends the font change within setFont, so the count and the new layout can be checked
    // without a flush.
    EXPECT_EQ(fontChanges, 1);
    // Whatever the headers don't need goes to the page on top of its minimum height. The larger
    // font makes the headers taller, so the page has to shrink.
    EXPECT_EQ(bar.OpenHeight(), bar.height() - bar.NeededHeight() + bar.MinOpenTabHeight());
    EXPECT_LT(bar.OpenHeight(), before);
    EXPECT_EQ(bar.UpdateCount(), 0);
}

TEST_F(SideBarTest, RepaintPagePaintsOnlyThePage)
{
    addTabs({"a", "b"});
    std::vector<TRect> pages;
    bar.OnDrawTab = [&](TObject *, const TRect &page, const TRect &update, TCanvas &) {
        pages.push_back(page);
        EXPECT_LE(update.Top, bar.height() - t() - 1);   // never over the title row
    };
    // Pending paints would also call the handler, so they are let through before the list is
    // cleared.
    flush();
    pages.clear();
    paints = 0;
    bar.RepaintPage();
    // No flush comes before this check: RepaintPage draws directly and doesn't wait for the event
    // loop.
    ASSERT_EQ(pages.size(), 1u);
    EXPECT_EQ(pages[0], bar.PageRect());
}

// A paint of a band of rows (the open page after a statistics reply, a strip
// uncovered by a window) shows there exactly what the whole paint shows,
// however the band cuts the headers, with the open tab anywhere and the
// headers scrolled.
TEST_F(SideBarTest, APaintOfAnyBandShowsWhatTheWholePaintShowsThere)
{
    for (int i = 0; i < 30; ++i)
        bar.Tabs().AddObject(QStringLiteral("Group %1").arg(i), i);
    bar.OnDrawTab = [](TObject *, const TRect &page, const TRect &, TCanvas &canvas) {
        canvas.FillRect(page, PageColor);
    };
    struct Case {
        int select, position;
    };
    for (const Case &c : {Case{0, 0}, Case{7, 0}, Case{29, 0}, Case{12, 55}, Case{20, 1000}}) {
        SCOPED_TRACE(::testing::Message() << "tab " << c.select << " open, scrolled to " << c.position);
        bar.SetSelect(c.select);
        if (bar.ScrollBar().Visible())
            bar.ScrollBar().SetPosition(c.position);
        flush();
        QImage whole(bar.size(), QImage::Format_RGB32);
        bar.render(&whole);
        for (int height : {1, 23}) {
            for (int y = 0; y < bar.height(); ++y) {
                QImage band(bar.size(), QImage::Format_RGB32);
                band.fill(Qt::magenta);
                bar.render(&band, QPoint(0, y), QRegion(0, y, bar.width(), height));   // the band at its place
                for (int row = y; row < std::min(y + height, bar.height()); ++row)
                    for (int x = 0; x < bar.width(); ++x)
                        ASSERT_EQ(band.pixel(x, row), whole.pixel(x, row))
                            << "at " << x << "," << row << " of a band of " << height << " rows from " << y;
            }
        }
    }
}

TEST_F(SideBarTest, StoredBlockHoldsTheTextsWithCrLfAndANul)
{
    struct Case {
        QStringList tabs;
        QByteArray block;
    };
    // The lengths are given by hand so that the closing NUL is part of the block. "a\r\nb\r\n" is
    // 6 bytes, and the 7th is the literal's own terminator. An empty list still gives one byte,
    // and the ü takes two bytes in UTF-8, which makes 8.
    const Case cases[] = {
        {{"a", "b"}, QByteArray("a\r\nb\r\n", 7)},
        {{}, QByteArray("\0", 1)},
        {{"Büro"}, QByteArray("B\xC3\xBCro\r\n\0", 8)},
    };
    for (const Case &c : cases) {
        bar.Tabs().Clear();
        for (const QString &s : c.tabs)
            bar.Tabs().Add(s);
        TBlockWriter w;
        ASSERT_TRUE(bar.WriteBlocks(w));
        EXPECT_EQ(w.Block("rnSideBarTabs"), c.block);
        EXPECT_EQ(w.Block("rnSideBarTabs").size(), c.block.size());
        // A fresh bar, so the texts it ends up with can have come just from the block. Writing
        // them again must give the same bytes.
        TSideBar other;
        EXPECT_TRUE(other.ReadBlock("rnSideBarTabs", c.block));
        EXPECT_EQ(other.Tabs().ToQStringList(), c.tabs);
        TBlockWriter again;
        other.WriteBlocks(again);
        EXPECT_EQ(again.Block("rnSideBarTabs"), c.block);
    }
    // A block name the bar doesn't know is turned down with false.
    EXPECT_FALSE(bar.ReadBlock("rnOther", "x"));
}

} // namespace
