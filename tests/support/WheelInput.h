// A turn of the mouse wheel as the window system delivers it: to the window,
// with the pointer at a point of a widget; Qt hands it to the widget under
// the pointer. One notch is 120 (QWheelEvent::DefaultDeltasPerStep); a
// negative vertical turn is towards the user (down).
#pragma once

#include <QGuiApplication>
#include <QWheelEvent>
#include <QWidget>
#include <QWindow>

inline void turnWheel(QWidget *w, const QPoint &at, const QPoint &turn, Qt::KeyboardModifiers modifiers = {})
{
    QWidget *top = w->window();
    const QPointF inWindow = w->mapTo(top, at);
    QWheelEvent e(inWindow, w->mapToGlobal(QPointF(at)), QPoint(), turn, Qt::NoButton, modifiers, Qt::NoScrollPhase,
                  false);
    QGuiApplication::sendEvent(top->windowHandle(), &e);
}

// Notches down (positive) or up (negative).
inline QPoint notchesDown(int n)
{
    return QPoint(0, -n * QWheelEvent::DefaultDeltasPerStep);
}
