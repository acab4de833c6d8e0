// The data grid on screen: pixels of the header, the sort indicator, the
// grid lines and the selected row, and mouse and key input through QTest.
#include "DataGrids.h"
#include "GridOwner.h"
#include "WheelInput.h"
#include "Windows.h"

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QScrollBar>
#include <QTest>
#include <gtest/gtest.h>
#include <set>

namespace {

// The colours differ from one another and from the grid's white and mid grey, so one pixel tells
// which part of the grid was drawn there. Their layout is 0xRRGGBB, which makes LineColor a pure
// blue.
constexpr TColor HeaderColor = 0xC0C0C0;
constexpr TColor TextColor = 0x000000;
constexpr TColor LineColor = 0x0000FF;
constexpr TColor Magenta = 0xFF00FF;

// qRgb sets the alpha byte to 0xFF. The last mask drops it, as Pixels::at does too, so that the
// two can be compared directly.
QRgb rgb(TColor c)
{
    return qRgb(int(c >> 16) & 0xFF, int(c >> 8) & 0xFF, int(c) & 0xFF) & 0xFFFFFF;
}

// Pixels in the grid's own bottom-left coordinates.
struct Pixels {
    QImage image;
    // Row 0 of a QImage is its top line, so y is turned round: in an image 200 pixels high, y = 0
    // reads image row 199.
    QRgb at(int x, int y) const { return image.pixel(x, image.height() - 1 - y) & 0xFFFFFF; }
    // Both ends of r are included. A rectangle whose Top lies below its Bottom, or Right left of
    // Left, has no pixels and gives false.
    bool contains(const TRect &r, TColor c) const
    {
        for (int y = r.Bottom; y <= r.Top; ++y)
            for (int x = r.Left; x <= r.Right; ++x)
                if (at(x, y) == rgb(c))
                    return true;
        return false;
    }
};

// GoogleTest builds a new fixture for each test, so changes to columns, colours, sorting or
// selection don't carry over to the next one.
class DataGridView : public ::testing::Test {
protected:
    void SetUp() override
    {
        grid.SetColor(HeaderColor);
        grid.SetPenColor(TextColor);
        grid.CellBorerColor = LineColor;
        grid.Columns().Add()->SetText(QStringLiteral("Name"));
        TDGColumn *value = grid.Columns().Add();
        value->SetText(QStringLiteral("Value"));
        value->SetAlignment(taRightJustify);
        // Sorted upwards, these keys give the data rows 1, 2, 0, 3, 4. Display position and data
        // row then differ for the first three rows, which lets the tests tell the two apart.
        owner.setKeys({30, 10, 20, 40, 50});
        owner.attach(grid);
        // The width of 300 is built into expected values below, such as the column total of 301
        // and the rightmost visible pixel at x = 299.
        grid.resize(300, 200);
        grid.show();
        rh = grid.RowHeight();
        grid.SetCount(5);
    }

    // Draws the whole grid on an image filled with magenta.
    Pixels drawn()
    {
        // Calls DrawGrid directly instead of going through a paint event. What the grid doesn't
        // draw stays magenta, so a test can prove that something was left out as well as that it
        // was drawn.
        QImage img(grid.width(), grid.height(), QImage::Format_RGB32);
        img.fill(rgb(Magenta));
        {
            // The painter lives in its own block so that painting on img has ended before img is
            // copied into the result.
            QPainter p(&img);
            TCanvas canvas(&p, img.size(), grid.palette());
            canvas.SetFont(grid.font());
            const TRect r = grid.ClientRect();
            grid.DrawGrid(canvas, r, r, rh, grid.TopRow(), grid.VisibleRows(), 0);
        }
        return Pixels{img};
    }

    // Takes the picture through the widget's real painting, child widgets such as the scroll bar
    // included. Pending events are handled first, so that changes of focus, count or scroll
    // position have taken effect.
    Pixels grabbed()
    {
        QCoreApplication::processEvents();
        return Pixels{grid.grab().toImage()};
    }

    // The ASSERT macros return from this helper alone. A failure marks the test as failed, but the
    // calling test still runs on.
    void focus()
    {
        grid.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&grid));
        grid.setFocus();
        QCoreApplication::processEvents();
        ASSERT_TRUE(grid.hasFocus());
    }

    // Header cell of a visible column after the last paint, inner pixels.
    TRect innerHeader(int col) const
    {
        // Hidden columns take no room, so they are left out of the sum. The frame pixels are left
        // out of the result: with a height of 200, rh = 20 and a first column 150 wide, column 0
        // gives x 1 to 148 and y 181 to 198.
        int x = 0;
        for (int i = 0; i < col; ++i)
            if (grid.Column(i)->Visible())
                x += grid.Column(i)->Width();
        return TRect{x + 1, grid.height() - rh + 1, x + grid.Column(col)->Width() - 2, grid.height() - 2};
    }

    QPoint qtPoint(int x, int y) const { return QPoint(x, grid.height() - 1 - y); }

    TDataGrid grid;
    GridOwner owner;
    // Height of the header and of a row alike. The header fills the top rh pixels, and display row
    // d has its lower line at y = height - (d + 2) * rh. With height 200 and rh = 20, the header
    // is 180 to 199 and row 0 is 161 to 179 above its line at 160.
    int rh = 0;
};

TEST_F(DataGridView, HeaderCellsHaveRaisedFramesAndTheirFill)
{
    const Pixels px = drawn();
    const int h = grid.height();
    const int w0 = grid.Column(0)->Width();
    EXPECT_EQ(w0 + grid.Column(1)->Width(), 301);   // Total = 299 + 2
    EXPECT_EQ(px.at(5, h - 1), rgb(clWhite));         // top
    EXPECT_EQ(px.at(0, h - 5), rgb(clWhite));         // left
    EXPECT_EQ(px.at(5, h - rh), rgb(clGray));         // bottom
    EXPECT_EQ(px.at(w0 - 1, h - 5), rgb(clGray));     // right
    // A spot in the lower right corner just inside the frame, where the fill shows.
    EXPECT_EQ(px.at(w0 - 3, h - rh + 1), rgb(HeaderColor));
    EXPECT_TRUE(px.contains(innerHeader(0), TextColor));   // the caption

    // Without the 3D look the white top edge gives way to the header's fill, while the grey line
    // at the bottom stays.
    grid.Ctl3d = false;
    const Pixels flat = drawn();
    EXPECT_EQ(flat.at(5, h - 1), rgb(HeaderColor));
    EXPECT_EQ(flat.at(5, h - rh), rgb(clGray));
}

TEST_F(DataGridView, SortIndicatorPointsDownForOneAndUpForTwo)
{
    grid.SetSortField(1);
    struct Case {
        int type;
        TColor topEdge, bottomEdge;
    };
    // Type 1 has a black top edge and nothing at its lower right corner, so it points down. Type 2
    // has a white bottom edge and nothing at its upper left corner, so it points up.
    for (const Case &c : {Case{1, clBlack, HeaderColor}, Case{2, HeaderColor, clWhite}}) {
        grid.SetSortType(c.type);
        const Pixels px = drawn();
        const TRect hr = innerHeader(1);
        // The indicator's box is worked out from the inner header height. With rh = 20, hgt is 17,
        // a is 12 and cc is 4, so the box runs from 12 to 4 pixels left of the inner right edge
        // and from 4 to 12 pixels above the inner bottom.
        const int hgt = hr.Top - hr.Bottom;
        const int a = 3 * hgt / 4, cc = hgt / 4;
        const int xL = hr.Right - a, xR = hr.Right - cc;
        const int yHi = hr.Bottom + a, yLo = hr.Bottom + cc;
        // The samples lie one pixel in from the corners of the box: upper left for the top edge,
        // lower right for the bottom edge. These are the places where the two directions differ.
        EXPECT_EQ(px.at(xL + 1, yHi), rgb(c.topEdge)) << "type " << c.type;
        EXPECT_EQ(px.at(xR - 1, yLo), rgb(c.bottomEdge)) << "type " << c.type;
        EXPECT_EQ(px.at(hr.Right, yHi), rgb(HeaderColor)) << "type " << c.type;
        // innerHeader leaves out the white frame edges, so white found here would have to come
        // from an indicator.
        EXPECT_FALSE(px.contains(innerHeader(0), clWhite)) << "only the sort column";
    }
    grid.SetSortType(0);
    const Pixels none = drawn();
    // The same box as in the loop, written with rh: the inner header height hgt equals rh - 3, so
    // 3 * (rh - 3) / 4 is a.
    EXPECT_FALSE(none.contains(TRect{innerHeader(1).Right - 3 * (rh - 3) / 4, innerHeader(1).Bottom,
                                     innerHeader(1).Right, innerHeader(1).Top},
                               clWhite));
}

TEST_F(DataGridView, NoSortIndicatorInANarrowColumn)
{
    TDGColumn *narrow = grid.Columns().Add();
    narrow->SetAllowSize(false);
    // With rh = 20 the width is 12 + 2 = 14. In a column starting at x the inner header then runs
    // from x + 1 to x + 12, and the indicator would start at x, one pixel outside it.
    narrow->SetWidth((3 * (rh - 3)) / 4 + 2);   // inner left edge right of xL
    grid.SetSortField(2);
    grid.SetSortType(1);
    const Pixels px = drawn();
    const TRect hr = innerHeader(2);
    // No text was set for this column, so black here would mean an indicator. The wider column at
    // the end shows that the same sort settings do draw one when there is room.
    EXPECT_FALSE(px.contains(hr, clBlack));
    EXPECT_FALSE(px.contains(hr, clWhite));
    narrow->SetWidth(rh * 2);
    EXPECT_TRUE(drawn().contains(innerHeader(2), clBlack));
}

TEST_F(DataGridView, RowAndCellLinesAndTheCellsGivenToOnDrawCell)
{
    std::vector<std::tuple<TRect, int32_t, int32_t, bool>> cells;
    grid.OnDrawCell = [&](TObject *, TCanvas &, TRect &r, int32_t col, int32_t row, bool selected) {
        cells.emplace_back(r, col, row, selected);
    };
    // The selection is made before sorting and stays at display position 1. That position shows
    // data row 2 once sorted, which is why the fourth recorded cell below has row 2 and is
    // selected.
    grid.SelectRow(1);
    grid.SetSortType(1);   // display order: data rows 1, 2, 0, 3, 4
    const Pixels px = drawn();
    const int h = grid.height();
    const int w0 = grid.Column(0)->Width(), w1 = grid.Column(1)->Width();
    for (int d = 0; d < 5; ++d) {
        const int y = h - (d + 2) * rh;   // the row's lower boundary
        EXPECT_EQ(px.at(3, y), rgb(LineColor)) << d;
        EXPECT_EQ(px.at(299, y), rgb(LineColor)) << d;
        // A column's line is its last pixel column, so the cell itself ends at w0 - 2.
        EXPECT_EQ(px.at(w0 - 1, y + rh / 2), rgb(LineColor)) << d;
        // the last column reaches a pixel beyond the grid (Total is the width + 1)
        EXPECT_EQ(w0 + w1 - 1, 300);
        // entry colour inside; the selected row without the focus in the grid's colour
        EXPECT_EQ(px.at(w0 - 2, y + 1), rgb(d == 1 ? HeaderColor : clWhite)) << d;
    }
    EXPECT_EQ(px.at(5, h - 7 * rh), rgb(clWhite));   // below the last row
    EXPECT_EQ(px.at(5, 0), rgb(clWhite));

    // Five rows of two columns. They arrive row by row, so index 0 is the first cell of display
    // row 0 and index 3 the second cell of display row 1.
    ASSERT_EQ(cells.size(), 10u);
    // The handler gets the data row, not the display position: the first row shown is data row 1.
    // The rectangle stops short of the grid lines on the right and at the bottom.
    EXPECT_EQ(cells[0], std::make_tuple(TRect{0, h - 2 * rh + 1, w0 - 2, h - rh - 1}, 0, 1, false));
    EXPECT_EQ(cells[3], std::make_tuple(TRect{w0, h - 3 * rh + 1, w0 + w1 - 2, h - 2 * rh - 1}, 1, 2, true));
}

TEST_F(DataGridView, WithoutDefaultDrawingCellsAreNotFilled)
{
    // This switch covers the cells' fill alone: the magenta shows through inside the cell, yet the
    // row line is still drawn.
    grid.DefaultDrawing = false;
    const Pixels px = drawn();
    const int h = grid.height(), w0 = grid.Column(0)->Width();
    EXPECT_EQ(px.at(w0 - 2, h - 2 * rh + 1), rgb(Magenta));
    EXPECT_EQ(px.at(3, h - 2 * rh), rgb(LineColor));
}

TEST_F(DataGridView, SelectedRowColoursFollowTheFocus)
{
    // These colours apply while the grid has the focus. Without it the selected row falls back to
    // the grid's own colour and the normal pen, as the second half checks.
    grid.SelEntryColor = 0x808080;
    grid.SelPenColor = 0xFFFFFF;
    std::vector<bool> selectedFlags;
    // The grid is unsorted here, so data row 1 is also display position 1, the selected one.
    grid.OnDrawCell = [&](TObject *, TCanvas &, TRect &, int32_t, int32_t row, bool selected) {
        if (row == 1)
            selectedFlags.push_back(selected);
    };
    grid.SelectRow(1);
    focus();
    const int h = grid.height(), w0 = grid.Column(0)->Width();
    const TRect cell{1, h - 3 * rh + 1, w0 - 2, h - 2 * rh - 1};
    Pixels px = grabbed();
    EXPECT_EQ(px.at(w0 - 3, h - 3 * rh + 2), rgb(0x808080));
    EXPECT_TRUE(px.contains(cell, 0xFFFFFF));   // the text
    EXPECT_FALSE(px.contains(cell, TextColor));

    grid.clearFocus();
    px = grabbed();
    EXPECT_EQ(px.at(w0 - 3, h - 3 * rh + 2), rgb(HeaderColor));
    EXPECT_TRUE(px.contains(cell, TextColor));
    // all_of is true for an empty list, so the check below would prove nothing if the handler had
    // never been called for the row.
    ASSERT_FALSE(selectedFlags.empty());
    // The flag reports the selection, not the focus, so it stays true after the focus has gone.
    EXPECT_TRUE(std::all_of(selectedFlags.begin(), selectedFlags.end(), [](bool b) { return b; }));
}

TEST_F(DataGridView, BorderAndTheCornerAboveTheScrollBar)
{
    grid.SetBorderStyle(1);
    // Forty rows don't fit into a height of 200, so the scroll bar appears. The keys are all equal
    // because their values don't matter here.
    owner.setKeys(std::vector<int64_t>(40, 0));
    grid.SetCount(40);
    ASSERT_FALSE(grid.ScrollBar()->isHidden());
    const Pixels px = grabbed();
    const int w = grid.width(), h = grid.height();
    // The border looks sunken: grey on the left and top, white on the right and bottom.
    EXPECT_EQ(px.at(0, h / 2), rgb(clGray));
    EXPECT_EQ(px.at(w / 2, h - 1), rgb(clGray));
    EXPECT_EQ(px.at(w - 1, h / 2), rgb(clWhite));
    EXPECT_EQ(px.at(w / 2, 0), rgb(clWhite));
    const TRect bar = WindowBounds(grid.ScrollBar());
    EXPECT_EQ(bar.Left, w - grid.ScrollBar()->width() - 1);
    EXPECT_EQ(bar.Top, h - rh - 1);
    EXPECT_EQ(px.at(bar.Left + 3, h - 3), rgb(HeaderColor));   // corner
    // The rule behind 299 + 2 = 301 in the borderless grid, applied to a smaller area: from x = 1,
    // inside the border, to bar.Left - 1, and again 2 more than that difference.
    EXPECT_EQ(grid.Column(0)->Width() + grid.Column(1)->Width(), bar.Left - 1 - 1 + 2);
}

TEST_F(DataGridView, RepaintsWaitForTheOutermostEndUpdate)
{
    std::vector<TRect> painted;
    grid.OnBeforePaint = [&](TObject *, const TRect &r) { painted.push_back(r); };
    // Handles the paints still waiting from the set-up, so that they aren't counted as caused by
    // the updates below.
    QCoreApplication::processEvents();
    painted.clear();
    grid.BeginUpdate();
    grid.BeginUpdate();
    grid.Columns().Add();
    grid.SetEntryColor(0xEEEEEE);
    // This closes the inner of the two BeginUpdate calls. The count is still 1, so neither the new
    // column nor the new colour may cause a paint yet.
    grid.EndUpdate();
    QCoreApplication::processEvents();
    EXPECT_TRUE(painted.empty());
    grid.EndUpdate();
    grid.EndUpdate();   // unmatched: stays at 0 and repaints
    EXPECT_EQ(grid.UpdateCount(), 0);
    QCoreApplication::processEvents();
    ASSERT_FALSE(painted.empty());
    EXPECT_EQ(painted.back(), grid.ClientRect());

    painted.clear();
    owner.setKeys(std::vector<int64_t>(40, 0));
    grid.SetCount(40);
    QCoreApplication::processEvents();
    // The new count causes a paint of its own. It's handled and dropped here, so that the single
    // paint expected below belongs to the scrolling.
    painted.clear();
    grid.ScrollBar()->setValue(3);   // the user scrolls: the rows area only
    QCoreApplication::processEvents();
    EXPECT_EQ(grid.TopRow(), 3);
    ASSERT_EQ(painted.size(), 1u);
    // the rows area left of the bar (Qt adds the bar's own area beneath it), not the header
    EXPECT_EQ(painted[0].Left, 0);
    EXPECT_EQ(painted[0].Bottom, 0);
    EXPECT_GE(painted[0].Right, WindowBounds(grid.ScrollBar()).Left);
    // The header's lowest pixel row is height - rh, so the repainted area starts right below it.
    EXPECT_EQ(painted[0].Top, grid.height() - rh - 1);
}

TEST_F(DataGridView, FewerRowsBelowTheTopRowLeaveNoBlankRowsAndTheBarFollows)
{
    owner.setKeys(std::vector<int64_t>(40, 0));
    grid.resize(300, rh * 9);   // eight rows in view
    grid.SetCount(40);
    focus();
    QTest::keyClick(&grid, Qt::Key_End);   // the user goes to the last row
    // Forty rows with eight in view: the last possible top row is 40 - 8 = 32, which shows rows 32
    // to 39.
    ASSERT_EQ(grid.TopRow(), 32);

    owner.setKeys(std::vector<int64_t>(36, 0));   // four rows go at the next refresh
    grid.SetCount(36);
    QScrollBar *bar = grid.ScrollBar();
    // Had the top row stayed at 32, only rows 32 to 35 would be left to fill eight places. It has
    // to go back to 36 - 8 = 28.
    EXPECT_EQ(grid.TopRow(), 28);
    EXPECT_EQ(bar->value(), grid.TopRow());

    // every row in view shows its name: the last one right above the bottom
    const Pixels px = grabbed();
    const int h = grid.height(), w0 = grid.Column(0)->Width();
    for (int d = 0; d < 8; ++d) {
        const TRect name{1, h - (d + 2) * rh + 1, w0 - 2, h - (d + 1) * rh - 1};
        bool text = false;
        // Both loops stop at the first dark pixel, since one is enough to show that the row has
        // text.
        for (int x = name.Left; x <= name.Right && !text; ++x)
            for (int y = name.Bottom; y <= name.Top && !text; ++y)
                text = qGray(px.at(x, y)) < 128;
        EXPECT_TRUE(text) << "row " << d << " in view is blank";
    }
    // The grid is exactly nine row heights tall, the header and eight rows, so the last row's line
    // is the bottom pixel row, y = 0.
    EXPECT_EQ(px.at(3, h - 9 * rh), rgb(LineColor));

    // a click on the bar's upper arrow scrolls one row, no jump
    QTest::mouseClick(bar, Qt::LeftButton, {}, QPoint(bar->width() / 2, 2));
    EXPECT_EQ(grid.TopRow(), 27);
    EXPECT_EQ(bar->value(), 27);
}

// ---------------------------------------------------------------- the wheel

namespace {

// The platform's wheel step for a while.
struct WheelStep {
    // The member `before` is initialized ahead of the constructor's body, so it holds the old step
    // although it's declared last. The setting is application-wide. The destructor puts it back
    // even when a failed ASSERT leaves the test early.
    explicit WheelStep(int lines) { QApplication::setWheelScrollLines(lines); }
    ~WheelStep() { QApplication::setWheelScrollLines(before); }
    const int before = QApplication::wheelScrollLines();
};

} // namespace

TEST_F(DataGridView, TheWheelOverTheRowsScrollsByThePlatformsWheelStep)
{
    owner.setKeys(std::vector<int64_t>(100, 0));
    grid.resize(300, rh * 11);   // ten rows in view: TopRow goes from 0 to 90
    grid.SetCount(100);
    QScrollBar *bar = grid.ScrollBar();
    ASSERT_FALSE(bar->isHidden());
    const QPoint row(50, rh * 4);   // on a row's first cell
    // With no child widget at this point the wheel events go to the grid itself, so the test
    // covers the grid's own handling and not the scroll bar's.
    ASSERT_EQ(grid.childAt(row), nullptr) << "the rows lie under the pointer, not the bar";
    struct Case {
        const char *what;
        int lines;   // the platform's wheel step
        int from;
        QPoint turn;
        int times;
        Qt::KeyboardModifiers modifiers;
        int to;
    };
    // Qt counts 120 units to a notch, so three turns of 40 add up to one notch and 3 rows. With
    // Ctrl the step is the ten rows in view, from 20 to 30. At both ends TopRow stays within 0 to
    // 90.
    const Case cases[] = {
        {"a notch down", 3, 0, notchesDown(1), 1, {}, 3},
        {"two notches at once", 3, 0, notchesDown(2), 1, {}, 6},
        {"a notch up", 3, 20, notchesDown(-1), 1, {}, 17},
        {"another wheel step", 5, 20, notchesDown(1), 1, {}, 25},
        {"a fine wheel, a third of a notch at a time", 3, 20, QPoint(0, -40), 3, {}, 23},
        {"with Ctrl a page", 3, 20, notchesDown(1), 1, Qt::ControlModifier, 30},
        {"down at the end", 3, 90, notchesDown(1), 1, {}, 90},
        {"up at the top", 3, 0, notchesDown(-1), 1, {}, 0},
        {"with Shift sideways: the grid scrolls only up and down", 3, 20, notchesDown(1), 1, Qt::ShiftModifier, 20},
        {"a sideways turn", 3, 20, QPoint(-120, 0), 1, {}, 20},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        WheelStep step(c.lines);
        // The scroll bar sets the starting row, so each case is independent of where the one
        // before it ended.
        bar->setValue(c.from);
        ASSERT_EQ(grid.TopRow(), c.from);
        for (int i = 0; i < c.times; ++i)
            turnWheel(&grid, row, c.turn, c.modifiers);
        EXPECT_EQ(grid.TopRow(), c.to);
        EXPECT_EQ(bar->value(), c.to);
    }
}

// ---------------------------------------------------------------- cut texts

// Pixels darker than mid grey: the black text on the white rows and on the
// grey header.
bool ink(QRgb p)
{
    // The blue grid lines count as ink too, as qGray weighs 0x0000FF as 255 * 5 / 32 = 39.
    // Rectangles searched for text must therefore keep clear of the lines. The header's grey is
    // 192 and doesn't count.
    return qGray(p) < 128;
}

// Each x with ink is listed once, in rising order. cutMarkEnd relies on that order to find gaps
// between the dots. Without ink the list is empty, so callers check before using front or back.
std::vector<int> inkColumns(const Pixels &px, const TRect &r)
{
    std::vector<int> columns;
    for (int x = r.Left; x <= r.Right; ++x)
        for (int y = r.Bottom; y <= r.Top; ++y)
            if (ink(px.at(x, y))) {
                columns.push_back(x);
                break;
            }
    return columns;
}

// The text in the pen colour with the lower-left corner of its cell at
// (x, y), on the background colour.
Pixels reference(const TDataGrid &grid, int x, int y, const QString &text, TColor background)
{
    // Size, font and palette are taken from the grid, so that the text comes out as the grid draws
    // it. The background matters as well: smoothed glyph edges blend with it, which decides
    // whether they count as ink.
    QImage img(grid.width(), grid.height(), QImage::Format_RGB32);
    img.fill(rgb(background));
    QPainter p(&img);
    TCanvas canvas(&p, img.size(), grid.palette());
    canvas.SetFont(grid.font());
    canvas.SetBackMix(bmTransparent);
    canvas.SetPenColor(TextColor);
    canvas.TextOut(x, y, text);
    return Pixels{img};
}

// The text in r, on the background colour, begins as `start` drawn at x
// would.
void expectStart(const Pixels &px, const TDataGrid &grid, const TRect &r, TColor background, int x,
                 const QString &start)
{
    // Compares ink with ink instead of exact colours, from the left edge of r to the end of
    // `start`. What follows, such as further letters or the cut mark, isn't looked at. The first
    // differing pixel ends the helper.
    const Pixels ref = reference(grid, x, r.Bottom, start, background);
    // Nothing is drawn on this one-pixel image. The canvas needs a painter, and is used just to
    // measure the text in the grid's font.
    QImage img(1, 1, QImage::Format_RGB32);
    QPainter p(&img);
    TCanvas measure(&p, img.size(), grid.palette());
    measure.SetFont(grid.font());
    const int end = std::min(r.Right, x + measure.TextWidth(start) - 1);
    for (int cx = r.Left; cx <= end; ++cx)
        for (int cy = r.Bottom; cy <= r.Top; ++cy)
            ASSERT_EQ(ink(px.at(cx, cy)), ink(ref.at(cx, cy))) << "at " << cx << ", " << cy;
}

// The ink in r ends with a cut mark: three dots on the line, nothing of
// them higher than a third of the line above the text cell's bottom.
// Returns the x of the mark's right end, -1 when it ends otherwise.
int cutMarkEnd(const Pixels &px, const TDataGrid &grid, const TRect &r, TColor background)
{
    // Draws a real ellipsis in the same font and at the same height, to learn how wide the mark is
    // and how high its dots reach. No dot size is fixed in the test.
    const Pixels mark = reference(grid, 5, r.Bottom, QStringLiteral("\u2026"), background);
    const std::vector<int> markColumns = inkColumns(mark, TRect{0, r.Bottom, 60, r.Top});
    if (markColumns.empty())
        return -1;
    int markTop = r.Bottom;
    for (int x : markColumns)
        for (int y = r.Bottom; y <= r.Top; ++y)
            if (ink(mark.at(x, y)))
                markTop = std::max(markTop, y);
    const std::vector<int> columns = inkColumns(px, r);
    if (columns.empty())
        return -1;
    // Places the mark's width at the rightmost ink. If the reference mark covers the columns 6 to
    // 15 and the last ink is at 57, the mark must begin at 48.
    const int right = columns.back(), left = right - (markColumns.back() - markColumns.front());
    int groups = 0;
    for (size_t i = 0; i < columns.size(); ++i) {
        if (columns[i] < left)
            continue;
        // A new dot starts after a gap, or at the first column inside the mark even when a letter
        // touches it from the left. The columns 48, 49, 52, 53, 56, 57 give three groups.
        if (i == 0 || columns[i - 1] != columns[i] - 1 || columns[i - 1] < left)
            ++groups;
        for (int y = markTop + 1; y <= r.Top; ++y)
            if (ink(px.at(columns[i], y)))
                return -1;   // higher than the dots: a letter or digit
    }
    return groups == 3 ? right : -1;
}

TEST_F(DataGridView, ACellTextWiderThanItsCellShowsItsStartAndACutMark)
{
    struct Case {
        const char *name;
        int32_t alignment;
        const char *text;
        bool cut;
        const char *start;   // the start it shows (cut texts)
    };
    const Case cases[] = {
        {"right-aligned number", taRightJustify, "1 109 496 473", true, "1 1"},
        {"centred number", taCenter, "1 109 496 473", true, "1 1"},
        {"left-aligned name", taLeftJustify, "Westbahnhof", true, "We"},
        {"right-aligned number that fits", taRightJustify, "473", false, nullptr},
    };
    TDGColumn *value = grid.Column(1);
    // The cell must stay exactly 60 pixels wide, as the rectangle below is computed from that
    // number.
    value->SetAllowSize(false);
    value->SetWidth(60);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        value->SetAlignment(c.alignment);
        owner.Rows[0][1] = QString::fromUtf8(c.text);
        // The text is changed in the owner's data directly, so the grid is told to paint again
        // before the picture is taken.
        grid.Invalidate();
        const Pixels px = grabbed();
        const int h = grid.height(), w0 = grid.Column(0)->Width();
        const TRect cell{w0, h - 2 * rh + 1, w0 + 60 - 2, h - rh - 1};   // inside the grid lines
        const int markEnd = cutMarkEnd(px, grid, cell, clWhite);
        if (c.cut) {
            // A cut text starts at the cell's left edge whatever its alignment, so that its first
            // characters remain readable. Alignment matters again when the text fits, as the last
            // case shows.
            expectStart(px, grid, cell, clWhite, cell.Left + 1, QString::fromUtf8(c.start));
            // The text is cut between characters, so the mark can end a few pixels short of the
            // edge.
            EXPECT_GE(markEnd, cell.Right - 8) << "the cut mark stands at the cell's right edge";
        } else {
            EXPECT_EQ(markEnd, -1);
            const std::vector<int> columns = inkColumns(px, cell);
            ASSERT_FALSE(columns.empty());
            EXPECT_GE(columns.back(), cell.Right - 2) << "still right-aligned";
        }
    }
}

TEST_F(DataGridView, AHeaderCaptionTooLongIsCutWithAMarkLeftOfTheSortIndicator)
{
    TDGColumn *value = grid.Column(1);
    value->SetAllowSize(false);
    value->SetWidth(80);
    value->SetText(QStringLiteral("Received bytes [Kb]"));
    for (int type : {0, 1, 2}) {
        SCOPED_TRACE(type);
        grid.SetSortField(1);
        grid.SetSortType(type);
        const Pixels px = grabbed();
        const TRect hr = innerHeader(1);
        expectStart(px, grid, hr, HeaderColor, hr.Left + 3, QStringLiteral("Re"));
        const int xL = hr.Right - (3 * (hr.Top - hr.Bottom)) / 4;
        // With an indicator the search ends two pixels left of it, as its black edge would
        // otherwise count as ink. With rh = 20 that is 14 pixels left of the inner right edge.
        const TRect captionArea{hr.Left, hr.Bottom, type == 0 ? hr.Right : xL - 2, hr.Top};
        const int markEnd = cutMarkEnd(px, grid, captionArea, HeaderColor);
        EXPECT_NE(markEnd, -1);
        EXPECT_GE(markEnd, captionArea.Right - 8);
    }
    value->SetText(QStringLiteral("Rx"));   // fits: no mark
    grid.SetSortType(0);
    EXPECT_EQ(cutMarkEnd(grabbed(), grid, innerHeader(1), HeaderColor), -1);
}

TEST_F(DataGridView, ASelectionMoveInViewRepaintsTheOldAndTheNewRowOnly)
{
    std::set<int32_t> drawnRows;
    // The set holds data rows and merges the calls for the two columns of a row.
    grid.OnDrawCell = [&](TObject *, TCanvas &, TRect &, int32_t, int32_t row, bool) { drawnRows.insert(row); };
    struct Case {
        const char *name;
        int32_t from, to;
        bool sorted;
    };
    const Case cases[] = {
        {"down over two rows", 0, 3, false},
        {"up over three rows", 4, 0, false},
        {"sorted: display rows 1 and 4", 1, 4, true},
        {"to the next row", 2, 3, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        grid.SetSortType(c.sorted ? 1 : 0);   // display order 1, 2, 0, 3, 4 when sorted
        grid.SelectRow(c.from);
        QCoreApplication::processEvents();
        // Sorting and SelectRow cause paints of their own, which are dropped here so that the
        // click's paint stands alone.
        drawnRows.clear();
        // the user clicks the row
        QTest::mouseClick(&grid, Qt::LeftButton, {}, QPoint(20, rh * (c.to + 1) + rh / 2));
        ASSERT_EQ(grid.SelectedPos(), c.to);
        QCoreApplication::processEvents();
        // The handler reports data rows but the cases give display positions. In the sorted case,
        // positions 1 and 4 are data rows 2 and 4.
        const auto dataRow = [&](int32_t pos) { return c.sorted ? (*grid.SortIndex())[size_t(pos)] : pos; };
        EXPECT_EQ(drawnRows, (std::set<int32_t>{dataRow(c.from), dataRow(c.to)}));
    }
}

// -------------------------------------------------------------------- input

TEST_F(DataGridView, HeaderClicksSortAndAlternateTheDirection)
{
    grid.SelectRow(3);
    const int w0 = grid.Column(0)->Width();
    const int y = rh / 2;   // Qt's y inside the header
    struct Step {
        int x;
        int32_t field, type;
    };
    // Sorting starts with type 1 and changes between 1 and 2 with each click. The direction
    // belongs to the grid and not to a column: the click at x = 20 still turns 2 on for column 0,
    // and the next one turns it to 1.
    const Step steps[] = {
        {w0 + 20, 1, 1},   // first click on an unsorted grid
        {w0 + 20, 1, 2},
        {w0 + 20, 1, 1},
        {w0 + 20, 1, 2},
        {20, 0, 2},        // another column keeps the direction
        {20, 0, 1},
    };
    for (const Step &s : steps) {
        QTest::mouseClick(&grid, Qt::LeftButton, {}, QPoint(s.x, y));
        EXPECT_EQ(grid.SortField(), s.field);
        EXPECT_EQ(grid.SortType(), s.type);
    }
    EXPECT_EQ(grid.SelectedPos(), 3) << "an unsorted grid keeps the position";

    // None of the next three clicks may change the sorting: a column that can't be sorted, the
    // secondary button, and a press among the rows.
    grid.Column(1)->CanBeSorted = false;
    QTest::mouseClick(&grid, Qt::LeftButton, {}, QPoint(w0 + 20, y));
    QTest::mouseClick(&grid, Qt::RightButton, {}, QPoint(20, y));
    QTest::mouseClick(&grid, Qt::LeftButton, {}, QPoint(20, rh * 3));   // below the header
    EXPECT_EQ(grid.SortField(), 0);
    EXPECT_EQ(grid.SortType(), 1);
}

TEST_F(DataGridView, DraggingAColumnEdgeResizesThePair)
{
    struct Case {
        const char *name;
        int toX;
        int expected0;   // -1: the neighbour is left 3 pixels wide
    };
    // The first two targets lie outside the 300 pixels of the grid, to test the limits. In the
    // third case 0 stands for a target of w0 - 40, both as the position and as the width expected.
    for (const Case &c : {Case{"far left", -400, 3}, Case{"far right", 900, -1}, Case{"a little", 0, 0}}) {
        // Puts the pair back to about equal widths, as the case before may have left one column 3
        // pixels wide.
        grid.Column(0)->SetWidth(150);
        grid.Column(1)->SetWidth(151);
        grid.Columns().UpdateProportions();
        QCoreApplication::processEvents();
        const int w0 = grid.Column(0)->Width(), pair = w0 + grid.Column(1)->Width();
        const int y = rh / 2;
        // Hovering alone picks the edge and changes the cursor. Two pixels right of the boundary
        // still means column 0, the column left of the edge.
        QTest::mouseMove(&grid, QPoint(w0 + 2, y));   // within 3 pixels of the edge
        ASSERT_EQ(grid.SizingCol(), 0) << c.name;
        ASSERT_EQ(grid.cursor().shape(), Qt::SplitHCursor);
        const int to = c.toX == 0 ? w0 - 40 : c.toX;
        QTest::mousePress(&grid, Qt::LeftButton, {}, QPoint(w0 + 2, y));
        EXPECT_TRUE(grid.Sizing());
        QTest::mouseMove(&grid, QPoint(to, y));
        QTest::mouseRelease(&grid, Qt::LeftButton, {}, QPoint(to, y));
        EXPECT_FALSE(grid.Sizing());
        // With a pair of 301 the far right leaves column 0 at 298. The small drag ends at w0 - 40,
        // not w0 - 42: the edge goes to the pointer, and the 2 pixels between press and edge
        // aren't kept.
        const int expected0 = c.expected0 == 0 ? w0 - 40 : (c.expected0 < 0 ? pair - 3 : c.expected0);
        EXPECT_EQ(grid.Column(0)->Width(), expected0) << c.name;
        EXPECT_EQ(grid.Column(0)->Width() + grid.Column(1)->Width(), pair) << c.name;
        EXPECT_EQ(grid.SortType(), 0) << "a click on an edge does not sort";
        QTest::mouseMove(&grid, QPoint(5, rh * 4));   // away: idle again
        EXPECT_EQ(grid.SizingCol(), -1);
    }
    // the right edge of the last column is no sizing edge
    QTest::mouseMove(&grid, QPoint(grid.Column(0)->Width() + grid.Column(1)->Width(), rh / 2));
    EXPECT_EQ(grid.SizingCol(), -1);
}

TEST_F(DataGridView, APressBelowTheHeaderSelectsBeforeOnMouseDown)
{
    // Neither a row nor the -1 of an empty selection, so a handler that was never called shows up
    // as a mismatch.
    int32_t seen = -2;
    grid.OnMouseDown = [&](TObject *, int button, Qt::KeyboardModifiers, int, int) {
        if (button == mbSecondary)
            seen = grid.SelectedPos();
    };
    struct Case {
        int qtY;
        int32_t expected;
    };
    // With rh = 20 the second press is at y = 70, which is 50 below the header's end, so position
    // 50 / 20 = 2. The third lies below the last row and selects that row, position 4.
    for (const Case &c : {Case{rh + 1, 0}, Case{rh * 3 + rh / 2, 2}, Case{grid.height() - 2, 4}}) {
        QTest::mouseClick(&grid, Qt::RightButton, {}, QPoint(30, c.qtY));
        EXPECT_EQ(grid.SelectedPos(), c.expected) << c.qtY;
        EXPECT_EQ(seen, c.expected) << c.qtY;
    }
    // The window system may not make the window active, and then the grid can't get the focus, so
    // that case is accepted too.
    EXPECT_TRUE(grid.hasFocus() || !grid.isActiveWindow());
}

TEST_F(DataGridView, SecondaryPressInTheHeaderPopsTheHeaderMenu)
{
    TPopupMenu menu;
    menu.Menu()->addAction(QStringLiteral("Hide"));
    grid.HeaderMenu = &menu;
    bool passedOn = false;
    grid.OnMouseDown = [&](TObject *, int, Qt::KeyboardModifiers, int, int) { passedOn = true; };
    const int w0 = grid.Column(0)->Width();
    QTest::mousePress(&grid, Qt::RightButton, {}, QPoint(w0 + 10, rh / 2));
    // Before the menu pops up, its Tag receives the column under the pointer, so that a menu
    // action can tell which one was meant.
    EXPECT_EQ(menu.Tag, 1);
    EXPECT_TRUE(menu.Menu()->isVisible());
    // The header menu uses up the press, so OnMouseDown isn't called for it.
    EXPECT_FALSE(passedOn);
    menu.Menu()->hide();
    QTest::mouseRelease(&grid, Qt::RightButton, {}, QPoint(w0 + 10, rh / 2));
}

TEST_F(DataGridView, KeysMoveTheSelectionByThePagingSteps)
{
    owner.setKeys(std::vector<int64_t>(40, 0));
    grid.resize(300, rh * 9);   // eight rows in view
    grid.SetCount(40);
    ASSERT_EQ(grid.VisibleRows(), 8);
    struct Step {
        int32_t before;
        Qt::Key key;
        int32_t after;
    };
    // With eight rows in view, PageUp goes back 9 rows and PageDown goes on 7, from 20 to 11 and
    // 27. Both stop at the first and last row. Without a selection, Up and Down alike choose row
    // 0, and the sideways keys change nothing.
    const Step steps[] = {
        {-1, Qt::Key_Down, 0},  {-1, Qt::Key_Up, 0},     {20, Qt::Key_PageUp, 11},
        {20, Qt::Key_PageDown, 27}, {3, Qt::Key_PageUp, 0}, {38, Qt::Key_PageDown, 39},
        {20, Qt::Key_Up, 19},   {20, Qt::Key_Down, 21},  {20, Qt::Key_Home, 0},
        {20, Qt::Key_End, 39},  {20, Qt::Key_Left, 20},  {20, Qt::Key_Right, 20},
    };
    for (const Step &s : steps) {
        // Going through an empty grid clears the selection, which the steps starting at -1 need
        // and which the next check confirms.
        grid.SetCount(0);
        grid.SetCount(40);
        ASSERT_EQ(grid.SelectedPos(), -1);
        if (s.before >= 0)
            grid.SelectRow(s.before);
        QTest::keyClick(&grid, s.key);
        EXPECT_EQ(grid.SelectedPos(), s.after) << s.before << " key " << s.key;
        EXPECT_GE(grid.SelectedPos(), grid.TopRow());
        EXPECT_LT(grid.SelectedPos(), grid.TopRow() + 8) << "scrolled into view";
        EXPECT_EQ(grid.ScrollBar()->value(), grid.TopRow());
    }
}

} // namespace
