/*
 * Docks child widgets along the sides of their container, each taking its strip from the area that
 * the earlier ones left. The alignment is stored on the widget itself as a dynamic property, so
 * any QWidget can be aligned without a special base class.
 */
#include "Aligns.h"

#include <QVariant>
#include <QWidget>

namespace {

const char *const alignProperty = "plmAlign";

} // namespace

TAlign AlignOf(const QWidget *w)
{
    // A widget without the property yields an invalid QVariant, whose toInt is 0, which is alNone.
    return TAlign(w->property(alignProperty).toInt());
}

void SetAlign(QWidget *w, TAlign align)
{
    w->setProperty(alignProperty, int(align));
    if (w->parentWidget())
        ArrangeAligned(w->parentWidget());
}

void ArrangeAligned(QWidget *container)
{
    QRect area = container->contentsRect();
    for (QObject *o : container->children()) {
        auto *w = qobject_cast<QWidget *>(o);
        // isHidden, unlike isVisible, lets children be placed while the container itself is not
        // shown yet.
        if (!w || w->isWindow() || w->isHidden())
            continue;
        switch (AlignOf(w)) {
        case alTop:
            w->setGeometry(area.left(), area.top(), area.width(), w->height());
            area.setTop(area.top() + w->height());
            break;
        case alBottom:
            // QRect's bottom is its last row, hence the + 1: with rows 0 to 99 and a height of 10
            // the child starts at 90 and the area then ends at 89.
            w->setGeometry(area.left(), area.bottom() + 1 - w->height(), area.width(), w->height());
            area.setBottom(area.bottom() - w->height());
            break;
        case alLeft:
            w->setGeometry(area.left(), area.top(), w->width(), area.height());
            area.setLeft(area.left() + w->width());
            break;
        case alRight:
            w->setGeometry(area.right() + 1 - w->width(), area.top(), w->width(), area.height());
            area.setRight(area.right() - w->width());
            break;
        case alClient:
            w->setGeometry(area);
            break;
        case alNone:
            break;
        }
    }
}
