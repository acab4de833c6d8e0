#include "Windows.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

namespace {

QRect screenGeometry()
{
    if (QScreen *s = QGuiApplication::primaryScreen())
        return s->geometry();
    return QRect(0, 0, 1024, 768);
}

} // namespace

int ScreenWidth()
{
    return screenGeometry().width();
}

int ScreenHeight()
{
    return screenGeometry().height();
}

int ParentAreaHeight(const QWidget *w)
{
    if (w->isWindow() || !w->parentWidget())
        return ScreenHeight();
    return w->parentWidget()->height();
}

TRect WindowBounds(const QWidget *w)
{
    return FromQtRect(w->geometry(), ParentAreaHeight(w));
}

void SetWindowBounds(QWidget *w, int left, int bottom, int width, int height)
{
    const TRect r{left, bottom, left + width - 1, bottom + height - 1};
    w->setGeometry(ToQtRect(r, ParentAreaHeight(w)));
}

TPoint ClientToScreen(const QWidget *w, const TPoint &p)
{
    const QPoint g = w->mapToGlobal(ToQtPoint(p, w->height()));
    return FromQtPoint(g, ScreenHeight());
}

TPoint ScreenToClient(const QWidget *w, const TPoint &p)
{
    const QPoint l = w->mapFromGlobal(ToQtPoint(p, ScreenHeight()));
    return FromQtPoint(l, w->height());
}
