// Controls placed from bottom-up positions, and kept in place by their
// anchors when the parent changes size.
#include "FormLayout.h"
#include "Windows.h"

#include <QPushButton>
#include <QWidget>
#include <gtest/gtest.h>

// Places controls with coordinates that count upward from the parent's bottom edge, and compares
// them with Qt's top-down geometry or with bounds read back bottom-up. PlaceControl sets position,
// size and anchors. A later resize of the parent then moves or stretches the child by the
// distances held since it was placed or last anchored.
TEST(FormLayout, BottomUpPositionsAreConvertedOnce)
{
    QWidget parent;
    SetClientSize(&parent, 100, 200);
    QWidget child(&parent);
    PlaceControl(&child, 10, 20, 30, 40);
    // The top is 200 - 20 - 40 = 140.
    EXPECT_EQ(child.geometry(), QRect(10, 140, 30, 40));
    // The right and top edges are inclusive: 10 + 30 - 1 = 39 and 20 + 40 - 1 = 59.
    EXPECT_EQ(WindowBounds(&child), (TRect{10, 20, 39, 59}));
    QPushButton button(QStringLiteral("Go"), &parent);
    PlaceControl(&button, 0, 0, 50, DefaultSize);
    EXPECT_EQ(button.height(), button.sizeHint().height());
}

TEST(FormLayout, AnchorsKeepTheDistancesToTheirEdges)
{
    struct Case {
        const char *what;
        TAnchors anchors;
        TRect after;   // bounds (bottom-up) once the parent grows from 100 x 100 to 200 x 150
    };
    // The parent grows by 100 to the right and 50 upward. Right and top anchors shift the child by
    // just that, from 10, 20 to 110, 70. Without anchors the centre scales: 25 of 100 becomes 50
    // of 200, less half the width gives 35, and 40 of 100 becomes 60 of 150, less half the height
    // gives 40.
    const Case cases[] = {
        {"left and bottom (the default)", akDefault, TRect{10, 20, 39, 59}},
        {"right and top", akRight | akTop, TRect{110, 70, 139, 109}},
        {"all four", akAll, TRect{10, 20, 139, 109}},
        {"left and right at the bottom", akLeft | akRight | akBottom, TRect{10, 20, 139, 59}},
        {"none: the centre keeps its proportion", 0, TRect{35, 40, 64, 79}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        QWidget parent;
        SetClientSize(&parent, 100, 100);
        QWidget child(&parent);
        PlaceControl(&child, 10, 20, 30, 40, c.anchors);
        EXPECT_EQ(Anchors(&child), c.anchors);
        parent.resize(200, 150);
        parent.show();   // the resize reaches the parent
        EXPECT_EQ(WindowBounds(&child), c.after);
    }
}

TEST(FormLayout, AnchoringLaterKeepsThePlaceAtThatMoment)
{
    QWidget parent;
    SetClientSize(&parent, 100, 100);
    parent.show();
    QWidget child(&parent);
    PlaceControl(&child, 10, 20, 30, 40);
    SetWindowBounds(&child, 50, 50, 20, 20);   // moved by the program
    // The distances are taken from the moved bounds, not from PlaceControl's: the parent's growth
    // by 20 and 30 takes 50, 50 to 70, 80.
    SetAnchors(&child, akRight | akTop);
    parent.resize(120, 130);
    EXPECT_EQ(WindowBounds(&child), (TRect{70, 80, 89, 99}));
}
