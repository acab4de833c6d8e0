#include "Windows.h"

#include "MdiAreas.h"

#include <QFontDatabase>
#include <QFontInfo>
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

QWidget *WindowParent(const QWidget *w)
{
    if (w->isWindow())
        return nullptr;
    return w->parentWidget();
}

bool WindowVisible(const QWidget *w)
{
    return !w->isHidden();
}

QString WindowFontName(const QWidget *w)
{
    return w->font().family();
}

int WindowFontSize(const QWidget *w)
{
    const QFont f = w->font();
    if (f.pointSize() > 0)
        return f.pointSize();
    return QFontInfo(f).pointSize();
}

void SetWindowFont(QWidget *w, const QString &face, int pointSize)
{
    QFont f = w->font();
    f.setFamily(face);
    if (pointSize > 0)
        f.setPointSize(pointSize);
    w->setFont(f);
}

bool IsForm(const QWidget *w)
{
    return w->isWindow() || qobject_cast<const TMdiChild *>(w) != nullptr;
}

int FormWindowState(const QWidget *w)
{
    const Qt::WindowStates s = w->windowState();
    if (s & Qt::WindowMinimized)
        return wsMinimized;
    if (s & (Qt::WindowMaximized | Qt::WindowFullScreen))
        return wsMaximized;
    return wsNormal;
}

void SetFormWindowState(QWidget *w, int state)
{
    switch (state) {
    case wsNormal: w->setWindowState(Qt::WindowNoState); break;
    case wsMinimized: w->setWindowState(Qt::WindowMinimized); break;
    case wsMaximized: w->setWindowState(Qt::WindowMaximized); break;
    default: break;
    }
}

std::optional<QString> FindScreenFont(const QString &face, int pointSize)
{
    if (face.isEmpty() || pointSize <= 0)
        return std::nullopt;
    for (const QString &family : QFontDatabase::families()) {
        if (family.compare(face, Qt::CaseInsensitive) != 0)
            continue;
        if (!QFontDatabase::isScalable(family) &&
            !QFontDatabase::pointSizes(family).contains(pointSize))
            return std::nullopt;
        return family;
    }
    return std::nullopt;
}
