// A group window's table repainted with its load graphs as they are after
// a few replies and once the graph history is full: 12, 100, 335 (the
// history of 100 x 1,000 courses at most) and 902 samples (a 30-minute scale
// at 2 s) per curve, 1,000 courses, the table 800 x 600 in a multi-document
// area. Each figure is printed beside its floor, the same table with the
// Load column hidden, and the ratio. The library is a scripted one whose
// curves have as many points as samples, spread over the cell as the
// library spreads a full history.
//
//   group_paint_bench
#include "Application.h"
#include "GroupView.h"
#include "ViewsPlm.h"

#include <QElapsedTimer>
#include <QFont>
#include <QMdiArea>
#include <algorithm>
#include <cstdio>
#include <random>
#include <string>

namespace {

constexpr int Courses = 1000;
constexpr int Paints = 40;

// The best of three rounds of Paints repaints, in ms per repaint.
double repaintMs(TFormGroup &form)
{
    double best = 1e300;
    for (int round = 0; round < 3; ++round) {
        QElapsedTimer t;
        t.start();
        for (int i = 0; i < Paints; ++i)
            form.DataGridGroup->repaint();
        best = std::min(best, double(t.nsecsElapsed()) / 1e6 / Paints);
    }
    return best;
}

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    TApplication app(argc, argv);
    QApplication::setFont(QFont("DejaVu Sans", 9));
    for (const int samples : {12, 100, 335, 902}) {
        ViewsPlm plm(902, 1800);
        plm.relativePoints = true;
        plm.groupSpeed = 9000000;
        std::mt19937 random(1);
        ViewsPlm::Group group{"Group", {}};
        for (int i = 0; i < Courses; ++i)
            group.courses.push_back({"Course " + std::to_string(i), uint64_t(random()) * 1000,
                                     uint64_t(random()) * 3000, int32_t(random() % 5000), int32_t(random() % 9000)});
        plm.groups = {group};
        const auto x = [samples](int i) { return int32_t(61LL * i / std::max(1, samples - 1)); };
        for (int i = 0; i < samples; ++i)
            plm.axis.push_back({x(i), 0});
        for (int c = 0; c < Courses; ++c)
            for (int kind = 0; kind < 2; ++kind) {
                std::vector<PlmPoint> points;
                for (int i = 0; i < samples; ++i)
                    points.push_back({x(i), int32_t(random() % 20)});
                plm.curves[{c, kind}] = points;
            }
        QMdiArea area;
        area.resize(800, 600);
        auto *form = new TFormGroup();   // freed below
        form->Tag = 0;
        area.addSubWindow(form);
        form->SetWindowed(true);
        form->showMaximized();
        area.show();
        for (int i = 0; i < 5; ++i)
            QApplication::processEvents();
        const double withGraphs = repaintMs(*form);
        form->DataGridGroup->Column(5)->SetVisible(false);
        QApplication::processEvents();
        const double floor = repaintMs(*form);
        std::printf("repaint of a table of %d courses, %3d samples per load graph: %.2f ms; floor (Load column "
                    "hidden) %.2f ms, ratio %.1f\n",
                    Courses, samples, withGraphs, floor, withGraphs / floor);
        std::fflush(stdout);
        delete form;
    }
    return 0;
}
