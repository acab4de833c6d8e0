// Data grid figures: sorting by a 64-bit counter column at 100,000 and
// 1,000,000 rows (the first sort, a re-sort when nothing moved and one after
// 1% of the rows changed, each beside std::stable_sort through the same
// comparison handler, with the number of comparisons), finding the last
// row's name among 100,000, and painting a full screen page and a full
// printer page.
// Usage: datagrids_bench [screenshot.png]
#include "Application.h"
#include "DataGrids.h"
#include "Printers.h"

#include <QElapsedTimer>
#include <QImage>
#include <QPainter>
#include <QScrollBar>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <random>
#include <vector>

namespace {

// Sort figures are taken at this size and at ten times it; the search, tie and painting figures
// use this size alone.
constexpr int32_t Rows = 100000;

// One data row. makeCourses gives sent a wide range, so equal values are rare, and received 1,000
// possible values, so that column is full of ties.
struct Course {
    QString name;
    uint64_t sent;
    uint64_t received;
};

double ms(const QElapsedTimer &t)
{
    return double(t.nsecsElapsed()) / 1e6;
}

// The group window's kind of comparison: Row2 against Row1, so that a
// result >= 0 puts Row1 first.
struct Owner {
    // Indexed by data row number without a bounds check, so it must hold at least as many entries
    // as the grid's count.
    std::vector<Course> courses;
    int64_t compares = 0;

    // The handler captures this, so the Owner must stay at the same address for as long as the
    // grid may compare rows.
    void attach(TDataGrid &grid)
    {
        grid.OnCompare = [this](TObject *, int32_t row1, int32_t row2, int32_t field, int32_t &result) {
            ++compares;
            const Course &c1 = courses[size_t(row1)], &c2 = courses[size_t(row2)];
            // Field 2 compares received; every other field number falls back to sent.
            const uint64_t a = field == 2 ? c1.received : c1.sent;
            const uint64_t b = field == 2 ? c2.received : c2.sent;
            // Compared rather than subtracted, because a 64-bit difference does not fit the 32-bit
            // result. With 5 in row1 and 9 in row2 the result is 1, so row1 goes first and the
            // order is ascending.
            result = b < a ? -1 : (b > a ? 1 : 0);
        };
    }
};

std::vector<Course> makeCourses(int32_t rows, std::mt19937_64 &random)
{
    std::vector<Course> courses(static_cast<size_t>(rows));
    // The shift by 20 leaves 44 random bits for sent. Braced initialisation evaluates left to
    // right, so each row draws sent before received and a given seed yields the same data.
    for (int32_t i = 0; i < rows; ++i)
        courses[size_t(i)] = Course{QStringLiteral("course%1").arg(i), random() >> 20, random() % 1000};
    return courses;
}

// std::stable_sort of the rows placed last to first, through the grid's
// handler: the order the grid defines, ties in descending data-row order.
std::vector<int32_t> stableSort(TDataGrid &grid, int32_t rows, int32_t field, double &time)
{
    std::vector<int32_t> index(static_cast<size_t>(rows));
    // Four rows start as 3, 2, 1, 0; as the sort is stable, equal rows keep that descending order.
    for (int32_t i = 0; i < rows; ++i)
        index[size_t(i)] = rows - 1 - i;
    QElapsedTimer t;
    t.start();
    // Only a result above 0 counts as "a before b". Ties must give false both ways, since
    // std::stable_sort requires a strict ordering.
    std::stable_sort(index.begin(), index.end(), [&](int32_t a, int32_t b) {
        int32_t result = 0;
        grid.OnCompare(&grid, a, b, field, result);
        return result > 0;
    });
    // Filling the index is left out of the time; only the sort is measured.
    time = ms(t);
    return index;
}

void sortFigures(int32_t rows, std::mt19937_64 &random)
{
    // Declared before the grid and so destroyed after it, which keeps the handler's pointer valid
    // for the grid's whole life.
    Owner owner;
    owner.courses = makeCourses(rows, random);
    TDataGrid grid;
    for (int i = 0; i < 3; ++i)
        grid.Columns().Add();
    owner.attach(grid);
    grid.SetCount(uint32_t(rows));
    grid.SetSortField(1);

    // The scale for the comparison counts: for 100,000 rows, log2 is about 16.61, which prints
    // roughly 1,660,964.
    std::printf("sort %d rows by a 64-bit counter (n log2 n = %.0f):\n", rows, rows * std::log2(double(rows)));
    double stableFirst = 0;
    owner.compares = 0;
    // This reference run goes through the same handler and so raises owner.compares; the count is
    // saved before the reset for the grid's own sort.
    const std::vector<int32_t> expected = stableSort(grid, rows, 1, stableFirst);
    const int64_t stableCompares = owner.compares;

    owner.compares = 0;
    QElapsedTimer t;
    t.start();
    // Row count and sort field are already set, so the timed step is switching the sort on.
    grid.SetSortType(1);
    const double first = ms(t);
    std::printf("  grid, first sort:                  %8.1f ms, %9lld comparisons%s\n", first,
                (long long)owner.compares, *grid.SortIndex() == expected ? "" : "  WRONG ORDER");
    std::printf("  std::stable_sort:                  %8.1f ms, %9lld comparisons\n", stableFirst,
                (long long)stableCompares);

    owner.compares = 0;
    t.start();
    grid.Sort();
    const double still = ms(t);
    std::printf("  grid, re-sort, nothing moved:      %8.1f ms, %9lld comparisons\n", still,
                (long long)owner.compares);

    // a refresh in which 1% of the rows got new figures
    std::uniform_int_distribution<int32_t> pick(0, rows - 1);
    // For 100,000 rows this makes 1,000 picks. The same row can be picked twice, so 1% is the
    // upper bound of the rows changed.
    for (int32_t n = 0; n < rows / 100; ++n)
        owner.courses[size_t(pick(random))].sent = random() >> 20;
    double stableAgain = 0;
    // The expected order has to be rebuilt from the changed figures. It starts from the reversed
    // index again, so this is a full sort that gains nothing from the earlier order.
    const std::vector<int32_t> expectedAgain = stableSort(grid, rows, 1, stableAgain);
    // Drops the comparisons that the reference sort has just added.
    owner.compares = 0;
    t.start();
    grid.Sort();
    const double again = ms(t);
    std::printf("  grid, re-sort, 1%% of rows changed: %8.1f ms, %9lld comparisons%s\n", again,
                (long long)owner.compares, *grid.SortIndex() == expectedAgain ? "" : "  WRONG ORDER");
    std::printf("  std::stable_sort of the same:      %8.1f ms\n", stableAgain);
    // A ratio below 1 means that the grid was faster.
    std::printf("  grid against std::stable_sort: first sort %.2fx, re-sort %.2fx\n", first / stableFirst,
                again / stableAgain);
}

} // namespace

int main(int argc, char **argv)
{
    // Must happen before the application object exists, because Qt chooses its platform plugin
    // while constructing it. A value already in the environment wins.
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    TApplication app(argc, argv);
    QApplication::setFont(QFont("DejaVu Sans", 9));

    // The fixed seed makes each run sort the same data.
    std::mt19937_64 random(7);
    for (int32_t rows : {Rows, 10 * Rows})
        sortFigures(rows, random);

    TDataGrid grid;
    for (const char *caption : {"Course", "Sent [b]", "Received [b]"}) {
        TDGColumn *c = grid.Columns().Add();
        c->SetText(QString::fromLatin1(caption));
        if (c->Index() > 0)
            c->SetAlignment(taRightJustify);
    }
    Owner owner;
    owner.courses = makeCourses(Rows, random);
    owner.attach(grid);
    int64_t fetched = 0;
    // The grid asks here for a row's texts when it needs them, so fetched shows how many rows an
    // operation had to look at.
    grid.OnGetFields = [&](TObject *, int32_t row, TDGLine *line) {
        ++fetched;
        const Course &c = owner.courses[size_t(row)];
        line->SetField(0, c.name);
        line->SetField(1, QString::number(c.sent));
        line->SetField(2, QString::number(c.received));
    };
    grid.resize(1024, 768);
    grid.SetCount(Rows);

    // the same rows with many ties (counters 0 to 999)
    grid.SetSortField(2);
    // With 100,000 rows over 1,000 values, about 100 rows share each value.
    owner.compares = 0;
    QElapsedTimer tieTimer;
    tieTimer.start();
    grid.SetSortType(1);
    std::printf("sort %d rows with 1,000 distinct values: %.1f ms, %lld comparisons\n", Rows, ms(tieTimer),
                (long long)owner.compares);

    // Done before the counter and timer start, so the change of order is not charged to the
    // search.
    grid.SetSortType(0);
    fetched = 0;
    QElapsedTimer findTimer;
    findTimer.start();
    // The name is course99999, which no other row's name contains, so no earlier row can end the
    // search.
    const bool found =
        grid.Find(TSearchParams{QStringLiteral("course%1").arg(Rows - 1), sfForward | sfWordsOnly}, false);
    std::printf("find the last row's name among %d: %s at %d, %.1f ms, %lld rows fetched\n", Rows,
                found ? "found" : "NOT FOUND", grid.SelectedPos(), ms(findTimer), (long long)fetched);

    grid.SetSortField(1);
    grid.SetSortType(1);
    // Showing the grid and handling its pending events first keeps the initial layout and paint
    // out of the timing.
    grid.show();
    QCoreApplication::processEvents();
    const int repeats = 50;
    QElapsedTimer paintTimer;
    paintTimer.start();
    // repaint() paints at once, whereas update() calls would be merged into a single paint.
    for (int i = 0; i < repeats; ++i)
        grid.repaint();
    std::printf("paint a full screen page (1024 x 768, %d rows): %.3f ms per page\n", grid.VisibleRows(),
                ms(paintTimer) / repeats);

    TPrinter &printer = Printer();
    // The right and bottom-most coordinates are inclusive, hence the - 1.
    const TRect page{0, 0, printer.PageWidth() - 1, printer.PageHeight() - 1};
    QElapsedTimer printTimer;
    printTimer.start();
    QString caption;
    for (int i = 0; i < repeats; ++i)
        caption = grid.PrintPage(printer.Canvas(), page, printer.PageHeight(), 0);
    std::printf("paint a full printer page (%d x %d): %.3f ms per page, \"%s\"\n", printer.PageWidth(),
                printer.PageHeight(), ms(printTimer) / repeats, caption.toUtf8().constData());

    // The pictures come after all timings, since the new size, colours and selection would alter
    // the painting figures.
    if (argc > 1) {
        grid.resize(460, 200);
        grid.SetBorderStyle(1);
        grid.SetColor(0xD4D0C8);
        grid.SelEntryColor = 0x000080;
        grid.SelectRow(3);
        grid.setFocus();
        // Lets the pending resize and focus events take effect before the grid is captured.
        QCoreApplication::processEvents();
        grid.grab().save(QString::fromLocal8Bit(argv[1]));
        // The page picture's name derives from the first: grid.png gives grid-page.png. It shows
        // what the print loop above left on the page.
        printer.Page().save(QString::fromLocal8Bit(argv[1]).replace(QStringLiteral(".png"),
                                                                     QStringLiteral("-page.png")));
    }
    return 0;
}
