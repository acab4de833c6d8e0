// TToolbar: its Size is the thickness for either orientation, and the user
// drags the inner edge only while it is Sizeable.
#include "Aligns.h"
#include "Toolbars.h"

#include <QApplication>
#include <QTest>
#include <gtest/gtest.h>

TEST(Toolbar, SizeIsTheThicknessAndTheInnerEdgeDragsOnlyWhileSizeable)
{
    QWidget host;
    host.resize(300, 200);
    auto *top = new TToolbar(&host, taTop);
    top->setGeometry(0, 0, 300, 30);
    auto *left = new TToolbar(&host, taLeft);
    left->setGeometry(0, 40, 30, 150);
    top->SetSize(34);
    left->SetSize(20);
    EXPECT_EQ(top->height(), 34);
    EXPECT_EQ(left->width(), 20);
    EXPECT_EQ(left->Size(), 20);
    host.show();
    QCoreApplication::processEvents();

    // the bottom edge of a top bar, pulled down by 6 pixels
    for (bool sizeable : {false, true}) {
        top->SetSize(34);
        top->SetSizeable(sizeable);
        QTest::mousePress(top, Qt::LeftButton, {}, QPoint(100, 33));
        QTest::mouseMove(top, QPoint(100, 39));
        QTest::mouseRelease(top, Qt::LeftButton, {}, QPoint(100, 39));
        EXPECT_EQ(top->Size(), sizeable ? 40 : 34) << sizeable;
    }
}

TEST(Toolbar, AlignedChildrenFollowTheBar)
{
    QWidget host;
    host.resize(300, 200);
    auto *bar = new TToolbar(&host, taTop);
    bar->setGeometry(0, 0, 300, 30);
    auto *grip = new QWidget(bar);
    grip->resize(10, 5);
    SetAlign(grip, alLeft);
    auto *free = new QWidget(bar);
    free->setGeometry(50, 3, 24, 24);
    EXPECT_EQ(grip->geometry(), QRect(0, 0, 10, 30));
    bar->SetSize(12);
    EXPECT_EQ(grip->geometry(), QRect(0, 0, 10, 12));
    EXPECT_EQ(free->geometry(), QRect(50, 3, 24, 24));
}
