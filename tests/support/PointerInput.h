// Pointer input as the window system delivers it: sent to the window, so
// that the widget under the pointer gets it (and a drag stays with the
// widget that took the press).
#pragma once

#include <QPoint>
#include <QTest>
#include <QWindow>

// A primary-button drag from one point of the window to another, by way of
// the point half-way.
inline void DragInWindow(QWindow *window, QPoint from, QPoint to)
{
    QTest::mousePress(window, Qt::LeftButton, {}, from);
    QTest::mouseMove(window, (from + to) / 2);
    QTest::mouseMove(window, to);
    QTest::mouseRelease(window, Qt::LeftButton, {}, to);
}
