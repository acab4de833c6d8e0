// The multi-document area of a frame window and its child frames, built so
// that inserting, showing, activating and closing a child cost the same
// whether the area holds ten children or ten thousand.
//
// TMdiArea: the client area of a multi-document frame. It keeps its child
// frames in the windows' order (the order of insertion), knows the active
// one, and arranges them (Tile, Cascade) inside itself as it is: nothing a
// child does changes the area's own size or that of the window around it.
// A widget embedded in the area itself (Embed) fills it for as long as it
// stays the area's child. Raises childActivated whenever another child (or
// none) becomes the active one; never for the one that already is.
//
// Activation: a click anywhere in a shown child (title, frame or any widget
// inside it) and the keyboard focus entering one make it the active child;
// SetActiveChild and BringToFront do the same from code, also for a hidden
// child (a frame whose content stands elsewhere). The active child is
// raised, drawn with the active caption colours and gets the keyboard focus
// (through its focus proxy, which setWidget sets to the content). Showing a
// child does not activate it. When the active child closes, the topmost
// shown child becomes active (none when no child is shown); CloseAll closes
// every child without activating one another in between.
//
// TMdiChild: a child frame with a title bar (caption, system menu, maximize
// and restore button), moved by dragging its title and sized by dragging
// its edges. A double click on the title maximizes it, or restores it when
// maximized. The window state is the widget's own (setWindowState,
// showMaximized, showNormal): maximized, the child covers the whole area
// and follows the area's size; restored, it returns to its normal
// geometry. It is never smaller than its title bar with room to take it
// (its minimum size). Its content (setWidget) fills the inside of the frame; the
// child does not own a content handed out by setWidget(nullptr). A child
// belongs to the area it was added to until it is destroyed.
#pragma once

#include "Colors.h"

#include <QPointer>
#include <QWidget>
#include <list>
#include <memory>
#include <unordered_set>
#include <vector>

class QMenu;
class TMdiChild;

class TMdiArea : public QWidget {
    Q_OBJECT
public:
    explicit TMdiArea(QWidget *parent = nullptr);
    ~TMdiArea() override;

    void SetBackgroundColor(TColor color);

    // Inserts the child, hidden or shown as it is, last in the windows'
    // order and on top of the others, at the next cascade position.
    void AddChild(TMdiChild *child);
    // In the windows' order.
    std::vector<TMdiChild *> Children() const;
    // From the bottom to the top.
    std::vector<TMdiChild *> ChildrenInStackingOrder() const;
    int ChildCount() const { return int(m_children.size()); }

    TMdiChild *ActiveChild() const { return m_active; }
    // nullptr: no child is active.
    void SetActiveChild(TMdiChild *child);
    // The child after (forward) or before the given one in the windows'
    // order, wrapping round; only shown ones unless includeHidden. With
    // from = nullptr the first (last) such child. nullptr when none.
    TMdiChild *NeighbourChild(const TMdiChild *from, bool forward, bool includeHidden) const;
    // The next (previous) shown child after the active one becomes active.
    void ActivateNext();
    void ActivatePrevious();

    // The shown children side by side in the windows' order, filling the
    // area; where they cannot all reach a useful size they overlap.
    void Tile();
    // The shown children from the bottom to the top, each one title bar
    // lower and further right than the one before, each at its own size
    // when that fits and shows its content, else at about two thirds of the
    // area; none maximized.
    void Cascade();
    // Asks every child to close, from the last to the first.
    void CloseAll();

    // Height of a child's frame above its content: its border and title.
    int TitleBarHeight() const;

    // Places w in the area itself, filling it, on top of the children.
    void Embed(QWidget *w);

    // While an update is open the area stands hidden: the children added
    // and shown meanwhile appear together at the matching EndUpdate,
    // without the work every show of a child in a shown window costs.
    void BeginUpdate();
    void EndUpdate();

Q_SIGNALS:
    void childActivated(TMdiChild *child);

protected:
    void resizeEvent(QResizeEvent *e) override;
    void childEvent(QChildEvent *e) override;
    bool eventFilter(QObject *watched, QEvent *e) override;

private:
    friend class TMdiChild;
    void childDestroyed(TMdiChild *child);
    void childClosing(TMdiChild *child);
    // The shown child of this area that holds w (w itself or a parent), or
    // nullptr.
    TMdiChild *childHolding(QWidget *w) const;
    void focusChanged(QWidget *now);
    TMdiChild *topmostShown(const TMdiChild *except) const;
    void raiseChild(TMdiChild *child);

    std::list<TMdiChild *> m_children;
    TMdiChild *m_active = nullptr;
    std::unordered_set<QObject *> m_embedded;
    bool m_closingAll = false;
    int m_updateDepth = 0;
    bool m_shownBeforeUpdate = false;
};

class TMdiChild : public QWidget {
    Q_OBJECT
public:
    explicit TMdiChild(QWidget *parent = nullptr);
    ~TMdiChild() override;

    // The content; the child takes it as its Qt child and focus proxy.
    // nullptr hands the present content back to the caller (it stays where
    // it is, no longer laid out by the child).
    void setWidget(QWidget *w);
    QWidget *widget() const { return m_widget; }

    // The area the child was added to, or nullptr.
    TMdiArea *Area() const { return m_area; }
    bool IsActive() const;
    // Raises the child and makes it the active child of its area.
    virtual void BringToFront();

    // Size of the frame around the content: border on every side, plus the
    // title bar at the top.
    static int BorderWidth();
    static int TitleHeight();

Q_SIGNALS:
    // The child is about to become the active one.
    void aboutToActivate();

protected:
    void paintEvent(QPaintEvent *e) override;
    void resizeEvent(QResizeEvent *e) override;
    void moveEvent(QMoveEvent *e) override;
    void mousePressEvent(QMouseEvent *e) override;
    void mouseMoveEvent(QMouseEvent *e) override;
    void mouseReleaseEvent(QMouseEvent *e) override;
    void mouseDoubleClickEvent(QMouseEvent *e) override;
    void leaveEvent(QEvent *e) override;
    void changeEvent(QEvent *e) override;
    void closeEvent(QCloseEvent *e) override;

private:
    friend class TMdiArea;
    // What lies under a point of the frame.
    enum class Part { None, Content, Title, SystemMenu, MaximizeButton, Left, Right, Top, Bottom,
                      TopLeft, TopRight, BottomLeft, BottomRight };
    Part partAt(const QPoint &p) const;
    QRect titleRect() const;
    QRect systemMenuRect() const;
    QRect maximizeRect() const;
    void layoutContent();
    void applyWindowState();
    // Maximized: covers the whole area.
    void fillArea();
    void placedFromOutside();
    void showSystemMenu();
    void toggleMaximized();
    void setCursorFor(Part part);
    void dragTo(const QPoint &global);

    TMdiArea *m_area = nullptr;
    std::list<TMdiChild *>::iterator m_place;
    QPointer<QWidget> m_widget;
    QRect m_normalGeometry;       // where the child stands when not maximized
    bool m_maximizedShown = false;
    bool m_placing = false;       // the child places itself for its state
    Part m_drag = Part::None;     // the part a drag with the primary button holds
    QPoint m_dragStart;           // global position at the press
    QRect m_geometryAtPress;
    bool m_buttonDown = false;    // the maximize button pressed and under the pointer
    std::unique_ptr<QMenu> m_systemMenu;
};
