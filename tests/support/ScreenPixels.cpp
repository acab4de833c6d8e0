/*
 * Grabs a widget's area from its top-level window or renders it anew, both in RGB32 so that two
 * pictures compare by pixels alone.
 */
#include "ScreenPixels.h"

#include <QPixmap>
#include <QScreen>
#include <QWidget>

QImage onScreen(QWidget *w, const QRect &r)
{
    QWidget *top = w->window();
    const QPoint p = w->mapTo(top, r.topLeft());
    return top->screen()->grabWindow(top->winId(), p.x(), p.y(), r.width(), r.height()).toImage().convertToFormat(
        QImage::Format_RGB32);
}

QImage freshlyPainted(QWidget *w, const QRect &r)
{
    return w->grab(r).toImage().convertToFormat(QImage::Format_RGB32);
}
