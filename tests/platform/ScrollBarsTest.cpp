// The wheel over the platform's scroll areas (list box, memo, help window),
// turned as the window system delivers it: up and down by the platform's
// wheel step, sideways with Shift or with a sideways turn.
#include "HelpWindows.h"
#include "ListBoxes.h"
#include "Memos.h"
#include "WheelInput.h"

#include <QApplication>
#include <QScrollBar>
#include <QTest>
#include <functional>
#include <memory>
#include <gtest/gtest.h>

namespace {

// A scroll area with far more content than fits, both ways, shown alone.
struct Area {
    const char *name;
    // A factory and not a widget, because the table is built before main runs and Qt allows no
    // widget before the QApplication exists.
    std::function<std::unique_ptr<QAbstractScrollArea>()> make;
};

QString longLine(int i)
{
    // The 200 letters make each line far wider than the 320 pixels the areas are shown at, so the
    // horizontal bar gets a range.
    return QStringLiteral("line %1 ").arg(i) + QString(200, u'x');
}

const Area areas[] = {
    {"list box",
     [] {
         auto list = std::make_unique<TListBox>();
         for (int i = 0; i < 200; ++i)
             list->AddObject(longLine(i), i);
         return std::unique_ptr<QAbstractScrollArea>(std::move(list));
     }},
    {"memo",
     [] {
         auto memo = std::make_unique<TMemo>();
         // Wrapped lines would fit the width and leave nothing to scroll sideways.
         memo->SetWordWrap(false);
         memo->SetScrollBars(ssBoth);
         for (int i = 0; i < 200; ++i)
             memo->Lines().Add(longLine(i));
         return std::unique_ptr<QAbstractScrollArea>(std::move(memo));
     }},
    {"help window",
     [] {
         auto help = std::make_unique<THelpWindow>(QStringLiteral("unused.hlp"));
         // Preformatted text keeps the line breaks and is not wrapped.
         QString html = QStringLiteral("<pre>");
         for (int i = 0; i < 200; ++i)
             html += longLine(i) + u'\n';
         help->setHtml(html + QStringLiteral("</pre>"));
         return std::unique_ptr<QAbstractScrollArea>(std::move(help));
     }},
};

} // namespace

TEST(ScrollAreaWheel, TurnsUpAndDownByTheWheelStepAndSidewaysWithShift)
{
    struct Case {
        const char *what;
        QPoint turn;
        Qt::KeyboardModifiers modifiers;
        // Signed, and 0 means that the bar must stay where it is: with 3 wheel lines and a single
        // step of 20, -1 expects the value to fall by 60.
        int down;   // steps of the vertical bar
        int right;  // steps of the horizontal bar
    };
    const Case cases[] = {
        {"a notch down", notchesDown(1), {}, 1, 0},
        {"a notch up", notchesDown(-1), {}, -1, 0},
        {"a notch down with Shift", notchesDown(1), Qt::ShiftModifier, 0, 1},
        {"a notch up with Shift", notchesDown(-1), Qt::ShiftModifier, 0, -1},
        {"a sideways turn to the right", QPoint(-120, 0), {}, 0, 1},
        {"a sideways turn to the left", QPoint(120, 0), {}, 0, -1},
    };
    const int lines = QApplication::wheelScrollLines();
    for (const Area &a : areas) {
        std::unique_ptr<QAbstractScrollArea> area = a.make();
        area->resize(320, 240);
        area->show();
        // The bars' ranges and page steps depend on the laid-out size, so they are read only once
        // the window is up.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(area.get())) << a.name;
        QScrollBar *v = area->verticalScrollBar(), *h = area->horizontalScrollBar();
        for (const Case &c : cases) {
            SCOPED_TRACE(std::string(a.name) + ": " + c.what);
            ASSERT_GT(v->maximum(), 0);
            ASSERT_GT(h->maximum(), 0);
            // Qt limits one wheel turn to a page, so a page no larger than the step could cut the
            // move short and spoil the sums below.
            ASSERT_GT(v->pageStep(), lines * v->singleStep());
            ASSERT_GT(h->pageStep(), lines * h->singleStep());
            // Each case starts again from the middle, which leaves room to move either way and
            // undoes the move of the case before.
            v->setValue(v->maximum() / 2);
            h->setValue(h->maximum() / 2);
            const int top = v->value(), left = h->value();
            turnWheel(area->viewport(), area->viewport()->rect().center(), c.turn, c.modifiers);
            // Both bars are checked in every case, so a turn that also moves the other bar fails.
            EXPECT_EQ(v->value(), top + c.down * lines * v->singleStep());
            EXPECT_EQ(h->value(), left + c.right * lines * h->singleStep());
        }
    }
}
