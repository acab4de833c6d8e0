// TDockingToolbar and TDockingFrame: where the tool bar is for each docking
// state and side, what its form's showing and closing do to it, and what
// happens when its frame or its form goes away.
#include "Aligns.h"
#include "DockingToolbars.h"
#include "Windows.h"

#include <QApplication>
#include <QPointer>
#include <QTest>
#include <QWindow>
#include <gtest/gtest.h>

#include <memory>

namespace {

// A main window with docking frames at the left, right and bottom, a client
// area between them, and a form it owns that holds the docking tool bar.
class Docking : public ::testing::Test {
protected:
    void SetUp() override
    {
        host.resize(600, 400);
        for (TToolbarAlignment side : {taLeft, taRight, taBottom}) {
            frames[side] = new TDockingFrame(&host, side);
            frames[side]->resize(60, 60);
            SetAlign(frames[side], side == taLeft ? alLeft : side == taRight ? alRight : alBottom);
        }
        client = new QWidget(&host);
        SetAlign(client, alClient);
        form = new QWidget(&host, Qt::Window);
        form->resize(171, 224);
        bar = new TDockingToolbar(form);
        host.show();
        QCoreApplication::processEvents();
    }
    void TearDown() override { delete form; }

    QWidget host;
    TDockingFrame *frames[4] = {};
    QWidget *client = nullptr;
    QWidget *form = nullptr;   // owned here: deleting it is part of some tests
    TDockingToolbar *bar = nullptr;
};

} // namespace

TEST_F(Docking, DockedItFillsTheFrameAtItsSideOfTheWindowThatOwnsItsForm)
{
    // a frame of another window at the same side is not taken
    QWidget other;
    TDockingFrame otherRight(&other, taRight);

    bar->SetEnableDocking(edLeft | edRight | edBottom);
    bar->SetDockingState(dsDocked);
    EXPECT_EQ(bar->DockingState(), dsDocked);
    EXPECT_EQ(bar->Container(), frames[taRight]);
    // all of the frame but the grip strip along its inner (left) edge
    EXPECT_EQ(bar->geometry(), frames[taRight]->rect().adjusted(TToolbar::GripSize, 0, 0, 0));
    EXPECT_TRUE(bar->isVisibleTo(&host));
    EXPECT_FALSE(form->isVisible());

    struct Case {
        int align;
        int expected;
    };
    // the top is not enabled, 7 is no side: both change nothing
    for (const Case &c : {Case{taLeft, taLeft}, Case{taBottom, taBottom}, Case{taTop, taBottom},
                          Case{7, taBottom}, Case{-1, taBottom}, Case{taRight, taRight}}) {
        SCOPED_TRACE(c.align);
        bar->SetToolbarAlign(c.align);
        EXPECT_EQ(bar->ToolbarAlign(), c.expected);
        EXPECT_EQ(bar->Container(), frames[c.expected]);
        EXPECT_EQ(bar->parentWidget(), frames[c.expected]);
        EXPECT_EQ(bar->geometry(), frames[c.expected]->contentsRect());
    }
}

TEST_F(Docking, FloatingItIsShownInItsFormAndClosingTheFormHidesIt)
{
    bar->SetDockingState(dsDocked);
    bar->SetDockingState(dsFloating);
    EXPECT_EQ(bar->Container(), form);
    EXPECT_EQ(bar->parentWidget(), form);
    EXPECT_TRUE(form->isVisible());
    EXPECT_EQ(bar->geometry(), form->rect());
    form->resize(200, 250);
    EXPECT_EQ(bar->geometry(), QRect(0, 0, 200, 250));

    form->close();
    EXPECT_EQ(bar->DockingState(), dsHidden);
    EXPECT_EQ(bar->Container(), form);
    form->show();
    EXPECT_EQ(bar->DockingState(), dsFloating);
    EXPECT_TRUE(bar->isVisible());

    bar->SetDockingState(dsHidden);
    EXPECT_FALSE(form->isVisible());
    bar->SetDockingState(5);
    EXPECT_EQ(bar->DockingState(), dsHidden);
    bar->SetDockingState(dsDocked);
    EXPECT_EQ(bar->Container(), frames[taRight]);
    EXPECT_FALSE(form->isVisible());
}

TEST_F(Docking, AFrameThatGoesHandsTheBarBackAndTheNextFrameAtThatSideTakesIt)
{
    bar->SetDockingState(dsDocked);
    QPointer<TDockingToolbar> alive(bar);
    delete frames[taRight];
    ASSERT_TRUE(alive);
    EXPECT_EQ(bar->parentWidget(), form);
    EXPECT_FALSE(bar->isVisibleTo(form));
    EXPECT_EQ(bar->DockingState(), dsDocked);
    EXPECT_EQ(bar->Container(), nullptr);

    auto *again = new TDockingFrame(&host, taRight);
    EXPECT_EQ(bar->Container(), again);
    EXPECT_TRUE(bar->isVisibleTo(again));
}

TEST_F(Docking, TheBarGoesWithItsFormWhereverItIsDocked)
{
    bar->SetDockingState(dsDocked);
    QPointer<TDockingToolbar> alive(bar);
    delete form;
    form = nullptr;
    EXPECT_FALSE(alive);
    EXPECT_TRUE(frames[taRight]->findChildren<TDockingToolbar *>().isEmpty());
}

TEST_F(Docking, FrameBoundsSetItsSizeAndAChangedSizeRearrangesTheHolder)
{
    bar->SetDockingState(dsDocked);
    bar->SetMargin(8);
    auto *content = new QWidget(bar);
    content->show();
    SetAlign(content, alClient);
    int resizes = 0;
    bar->OnResize = [&](TObject *Sender) {
        EXPECT_EQ(Sender, bar);
        ++resizes;
    };

    TDockingFrame *right = frames[taRight];
    const TRect r = WindowBounds(right);
    SetWindowBounds(right, r.Left - 60, r.Bottom, 120, r.Top - r.Bottom + 1);
    EXPECT_EQ(right->Size(), 120);
    EXPECT_EQ(bar->width(), 120 - TToolbar::GripSize);
    EXPECT_EQ(client->geometry().right(), host.width() - 120 - 1);
    EXPECT_EQ(resizes, 1);
    EXPECT_EQ(content->geometry(), QRect(8, 8, 104 - TToolbar::GripSize, bar->height() - 16));

    right->SetSize(90);
    EXPECT_EQ(right->geometry().right(), host.width() - 1);
    EXPECT_EQ(client->geometry().right(), host.width() - 90 - 1);
    EXPECT_EQ(resizes, 2);
    right->SetSize(90);
    EXPECT_EQ(resizes, 2) << "no resize, no event";

    // the user drags the inner (left) edge of the right frame 30 pixels
    // left: the docked bar leaves that edge to the frame
    const QPoint edge = right->mapTo(&host, QPoint(0, right->height() / 2));
    ASSERT_EQ(host.childAt(edge), right);
    QWindow *window = host.windowHandle();
    QTest::mousePress(window, Qt::LeftButton, {}, edge);
    QTest::mouseMove(window, edge - QPoint(30, 0));
    QTest::mouseRelease(window, Qt::LeftButton, {}, edge - QPoint(30, 0));
    EXPECT_EQ(right->Size(), 120);
    EXPECT_EQ(client->geometry().right(), host.width() - 120 - 1);

    // collapsed to less than its margins, the content has no area
    right->SetSize(5);
    EXPECT_TRUE(content->geometry().isEmpty());
}

TEST(DockingWindow, AMainWindowThatGoesTakesItsFramesTheFormAndTheBar)
{
    auto host = std::make_unique<QWidget>();
    auto *frame = new TDockingFrame(host.get(), taRight);   // before the form, so it goes first
    auto *form = new QWidget(host.get(), Qt::Window);
    QPointer<TDockingToolbar> bar(new TDockingToolbar(form));
    bar->SetDockingState(dsDocked);
    ASSERT_EQ(bar->Container(), frame);
    host->show();
    host.reset();
    EXPECT_FALSE(bar);
}
