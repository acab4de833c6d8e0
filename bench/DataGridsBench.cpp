// Data grid figures: sorting 100,000 rows by a 64-bit counter column (time
// and number of comparisons against n log2 n), finding the last row's name
// among 100,000, and painting a full screen page and a full printer page.
// Usage: datagrids_bench [screenshot.png]
#include "Application.h"
#include "DataGrids.h"
#include "Printers.h"

#include <QElapsedTimer>
#include <QImage>
#include <QPainter>
#include <QScrollBar>
#include <cmath>
#include <cstdio>
#include <random>
#include <vector>

namespace {

constexpr int32_t Rows = 100000;

struct Course {
    QString name;
    uint64_t sent;
    uint64_t received;
};

double ms(const QElapsedTimer &t)
{
    return double(t.nsecsElapsed()) / 1e6;
}

} // namespace

int main(int argc, char **argv)
{
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    TApplication app(argc, argv);
    QApplication::setFont(QFont("DejaVu Sans", 9));

    std::mt19937_64 random(7);
    std::vector<Course> courses(Rows);
    for (int32_t i = 0; i < Rows; ++i)
        courses[size_t(i)] = Course{QStringLiteral("course%1").arg(i), random() >> 20, random() % 1000};

    TDataGrid grid;
    for (const char *caption : {"Course", "Sent [b]", "Received [b]"}) {
        TDGColumn *c = grid.Columns().Add();
        c->SetText(QString::fromLatin1(caption));
        if (c->Index() > 0)
            c->SetAlignment(taRightJustify);
    }
    int64_t compares = 0;
    grid.OnCompare = [&](TObject *, int32_t row1, int32_t row2, int32_t field, int32_t &result) {
        ++compares;
        const uint64_t a = field == 2 ? courses[size_t(row1)].received : courses[size_t(row1)].sent;
        const uint64_t b = field == 2 ? courses[size_t(row2)].received : courses[size_t(row2)].sent;
        result = b < a ? -1 : (b > a ? 1 : 0);
    };
    int64_t fetched = 0;
    grid.OnGetFields = [&](TObject *, int32_t row, TDGLine *line) {
        ++fetched;
        const Course &c = courses[size_t(row)];
        line->SetField(0, c.name);
        line->SetField(1, QString::number(c.sent));
        line->SetField(2, QString::number(c.received));
    };
    grid.resize(1024, 768);
    grid.SetCount(Rows);
    grid.SetSortField(1);

    const double nlog2n = Rows * std::log2(double(Rows));
    for (int type : {1, 2}) {
        compares = 0;
        QElapsedTimer t;
        t.start();
        grid.SetSortType(type);
        std::printf("sort %d rows by a 64-bit counter, direction %d: %.1f ms, %lld comparisons (n log2 n = %.0f)\n",
                    Rows, type, ms(t), (long long)compares, nlog2n);
    }
    // the same rows with many ties (counters 0 to 999)
    grid.SetSortType(0);
    grid.SetSortField(2);
    compares = 0;
    QElapsedTimer tieTimer;
    tieTimer.start();
    grid.SetSortType(1);
    std::printf("sort %d rows with 1,000 distinct values: %.1f ms, %lld comparisons\n", Rows, ms(tieTimer),
                (long long)compares);

    grid.SetSortType(0);
    fetched = 0;
    QElapsedTimer findTimer;
    findTimer.start();
    const bool found =
        grid.Find(TSearchParams{QStringLiteral("course%1").arg(Rows - 1), sfForward | sfWordsOnly}, false);
    std::printf("find the last row's name among %d: %s at %d, %.1f ms, %lld rows fetched\n", Rows,
                found ? "found" : "NOT FOUND", grid.SelectedPos(), ms(findTimer), (long long)fetched);

    grid.SetSortField(1);
    grid.SetSortType(1);
    grid.show();
    QCoreApplication::processEvents();
    const int repeats = 50;
    QElapsedTimer paintTimer;
    paintTimer.start();
    for (int i = 0; i < repeats; ++i)
        grid.repaint();
    std::printf("paint a full screen page (1024 x 768, %d rows): %.3f ms per page\n", grid.VisibleRows(),
                ms(paintTimer) / repeats);

    TPrinter &printer = Printer();
    const TRect page{0, 0, printer.PageWidth() - 1, printer.PageHeight() - 1};
    QElapsedTimer printTimer;
    printTimer.start();
    QString caption;
    for (int i = 0; i < repeats; ++i)
        caption = grid.PrintPage(printer.Canvas(), page, printer.PageHeight(), 0);
    std::printf("paint a full printer page (%d x %d): %.3f ms per page, \"%s\"\n", printer.PageWidth(),
                printer.PageHeight(), ms(printTimer) / repeats, caption.toUtf8().constData());

    if (argc > 1) {
        grid.resize(460, 200);
        grid.SetBorderStyle(1);
        grid.SetColor(0xD4D0C8);
        grid.SelEntryColor = 0x000080;
        grid.SelectRow(3);
        grid.setFocus();
        QCoreApplication::processEvents();
        grid.grab().save(QString::fromLocal8Bit(argv[1]));
        printer.Page().save(QString::fromLocal8Bit(argv[1]).replace(QStringLiteral(".png"),
                                                                     QStringLiteral("-page.png")));
    }
    return 0;
}
