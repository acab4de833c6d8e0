/*
 * Places controls and keeps them in place when their container changes size. PlaceControl sets the
 * bounds and hands the control to SetAnchors, which finds or creates one AnchorKeeper for the
 * parent. The keeper sees the events of the container and of its anchored controls: a control that
 * moves has its distances taken again, and a container that is resized has the stored distances
 * applied to its controls.
 */
#include "FormLayout.h"

#include "Windows.h"

#include <QEvent>
#include <QHash>
#include <QPointer>
#include <QWidget>

namespace {

const char *const KeeperName = "plm_anchor_keeper";

// Lives as a child of a container and re-places its anchored controls when
// the container changes size.
class AnchorKeeper : public QObject {
public:
    explicit AnchorKeeper(QWidget *container) : QObject(container), m_container(container)
    {
        setObjectName(KeeperName);
        container->installEventFilter(this);
    }

    static AnchorKeeper *of(QWidget *container, bool create)
    {
        // Looks among direct children only, so the keeper of a nested container is not taken for
        // this one's.
        auto *k = container->findChild<AnchorKeeper *>(KeeperName, Qt::FindDirectChildrenOnly);
        if (!k && create)
            k = new AnchorKeeper(container);   // owned by the container
        return k;
    }

    void anchor(QWidget *w, TAnchors anchors)
    {
        if (!m_rules.contains(w))
            w->installEventFilter(this);
        Rule &r = m_rules[w];
        // The hash key is a bare pointer that stays after the control is destroyed; this QPointer
        // becomes null then, which is how apply() notices.
        r.control = w;
        r.anchors = anchors;
        remember(r);
    }

    TAnchors anchors(const QWidget *w) const
    {
        const auto it = m_rules.constFind(const_cast<QWidget *>(w));
        return it == m_rules.constEnd() ? akDefault : it->anchors;
    }

protected:
    bool eventFilter(QObject *o, QEvent *e) override
    {
        // Moves made by apply() itself must not be remembered. With distances 10 and 10, a
        // container shrunk to 15 gives the control width 0; remembering that would turn the right
        // distance into 5 and the old width would not come back.
        if (m_applying)
            return false;
        if (o == m_container && e->type() == QEvent::Resize) {
            apply();
        } else if (e->type() == QEvent::Move || e->type() == QEvent::Resize) {
            const auto it = m_rules.find(static_cast<QWidget *>(o));
            if (it != m_rules.end())
                remember(*it);
        }
        // The event is only watched, so the widget still handles it.
        return false;
    }

private:
    struct Rule {
        QPointer<QWidget> control;
        TAnchors anchors = akDefault;
        int left = 0, right = 0, top = 0, bottom = 0;   // distances to the edges
        double centreX = 0.5, centreY = 0.5;             // proportions of the centre
    };

    void remember(Rule &r) const
    {
        // This is Qt geometry, with y counted from the top, so the top distance is simply y.
        const QRect g = r.control->geometry();
        // At least 1, because the centre proportions are divided by these.
        const int cw = std::max(1, m_container->width()), ch = std::max(1, m_container->height());
        r.left = g.x();
        r.right = cw - (g.x() + g.width());
        r.top = g.y();
        r.bottom = ch - (g.y() + g.height());
        r.centreX = (g.x() + g.width() / 2.0) / cw;
        r.centreY = (g.y() + g.height() / 2.0) / ch;
    }

    // One axis: position and size from the anchors to its two edges.
    static void axis(bool low, bool high, int lowDist, int highDist, double centre, int extent,
                     int &pos, int &size)
    {
        // Both edges anchored: the size gives way. With distances 20 and 30, an extent of 300
        // gives position 20 and size 250, and the size stops at 0 when the extent is too small.
        if (low && high) {
            pos = lowDist;
            size = std::max(0, extent - lowDist - highDist);
        } else if (high) {
            // The size stays: extent 300, distance 30 and size 50 give position 220.
            pos = extent - highDist - size;
        } else if (low) {
            pos = lowDist;
        } else {
            // Neither edge: a centre of 0.5 in extent 300 with size 50 gives 125; the added 0.5
            // rounds positive positions to the nearest pixel.
            pos = int(centre * extent - size / 2.0 + 0.5);
        }
    }

    void apply()
    {
        m_applying = true;
        for (auto it = m_rules.begin(); it != m_rules.end();) {
            // Rules of destroyed controls are dropped here; erase() returns the next entry, so the
            // loop must not step on as well.
            if (!it->control) {
                it = m_rules.erase(it);
                continue;
            }
            QRect g = it->control->geometry();
            int x = g.x(), y = g.y(), w = g.width(), h = g.height();
            axis(it->anchors & akLeft, it->anchors & akRight, it->left, it->right, it->centreX,
                 m_container->width(), x, w);
            axis(it->anchors & akTop, it->anchors & akBottom, it->top, it->bottom, it->centreY,
                 m_container->height(), y, h);
            it->control->setGeometry(x, y, w, h);
            ++it;
        }
        m_applying = false;
    }

    QWidget *m_container;
    QHash<QWidget *, Rule> m_rules;
    bool m_applying = false;
};

} // namespace

void SetClientSize(QWidget *w, int width, int height)
{
    w->resize(width, height);
}

void PlaceControl(QWidget *w, int left, int bottom, int width, int height, TAnchors anchors)
{
    const QSize hint = w->sizeHint();
    SetWindowBounds(w, left, bottom, width == DefaultSize ? hint.width() : width,
                    height == DefaultSize ? hint.height() : height);
    // Comes after the bounds are set, because the keeper measures the distances at this moment.
    SetAnchors(w, anchors);
}

void SetAnchors(QWidget *w, TAnchors anchors)
{
    // A control without a parent has no edges to keep to and is left alone.
    if (QWidget *parent = w->parentWidget())
        AnchorKeeper::of(parent, true)->anchor(w, anchors);
}

TAnchors Anchors(const QWidget *w)
{
    QWidget *parent = w->parentWidget();
    // Asking does not create a keeper; a control that was never anchored answers akDefault.
    AnchorKeeper *k = parent ? AnchorKeeper::of(parent, false) : nullptr;
    return k ? k->anchors(w) : akDefault;
}

void CenterOnScreen(QWidget *w)
{
    const TRect b = WindowBounds(w);
    SetWindowBounds(w, (ScreenWidth() - b.width()) / 2, (ScreenHeight() - b.height()) / 2, b.width(),
                    b.height());
}

void SetTabOrder(std::initializer_list<QWidget *> controls)
{
    QWidget *previous = nullptr;
    for (QWidget *w : controls) {
        // Qt links the controls in pairs, so the first one only serves as the start of the chain.
        if (previous)
            QWidget::setTabOrder(previous, w);
        previous = w;
    }
}
