// What the stored window state needs of a docking tool bar: where it is
// (docked in a docking frame of the main window, floating in its own
// window, or neither), the side it docks to, and the window that holds it
// now. Setting DockingState or ToolbarAlign moves the tool bar; the window
// that holds it afterwards is its Container.
#pragma once

#include "Toolbars.h"   // ToolbarAlign takes the tool bar alignments: taLeft, taRight, taBottom

#include <QPointer>

class QWidget;

// DockingState values.
constexpr int dsHidden = 0;     // neither docked nor shown
constexpr int dsDocked = 1;
constexpr int dsFloating = 2;

class DockingToolbarInterface {
public:
    virtual ~DockingToolbarInterface() = default;
    virtual int DockingState() const = 0;
    virtual void SetDockingState(int state) = 0;
    virtual int ToolbarAlign() const = 0;
    virtual void SetToolbarAlign(int align) = 0;
    // The docking frame while docked, the floating window otherwise.
    virtual QWidget *Container() const = 0;
};

// EnableDocking: one bit per side a tool bar may dock to, 1 << alignment.
constexpr int edLeft = 1 << taLeft;
constexpr int edRight = 1 << taRight;
constexpr int edTop = 1 << taTop;
constexpr int edBottom = 1 << taBottom;

class TDockingToolbar;

// TDockingFrame: the bar along one side of a main window into which docking
// tool bars dock; a docked tool bar fills it but for the grip strip along
// its inner edge, by which the user drags the frame wider and narrower (see
// TToolbar). Its holder places it at its side with the aligned layout
// (SetAlign). Unlike a plain tool bar its thickness is no fixed size, so
// setting its bounds sets its Size too; a changed Size, however it came,
// re-arranges the holder. A frame that goes away hands its docked tool bars
// back to their own windows, hidden; they stay docked and come back in the
// next frame of that side.
class TDockingFrame : public TToolbar {
    Q_OBJECT
public:
    explicit TDockingFrame(QWidget *parent = nullptr, TToolbarAlignment side = taRight);
    ~TDockingFrame() override;

    void SetSize(int size) override;

protected:
    void Resized() override;

private:
    int m_arrangedSize = -1;   // the Size the holder was last arranged for
};

// TDockingToolbar: a tool bar that is docked in the docking frame at side
// ToolbarAlign of the window that owns its form, or floats in its form (the
// form is shown exactly while it floats), or is neither (dsHidden). Showing
// the form brings a hidden tool bar back floating; hiding or closing the
// form while it floats makes it hidden. Docked with no frame at its side it
// waits, hidden, for one. Its content stays Margin pixels inside its edges;
// OnResize is raised whenever its size changes. The form owns it wherever
// it is docked.
class TDockingToolbar : public TControl, public DockingToolbarInterface {
    Q_OBJECT
public:
    explicit TDockingToolbar(QWidget *form);
    ~TDockingToolbar() override;

    int DockingState() const override { return m_state; }
    // Values other than dsHidden, dsDocked and dsFloating change nothing.
    void SetDockingState(int state) override;
    int ToolbarAlign() const override { return m_align; }
    // A side outside EnableDocking changes nothing.
    void SetToolbarAlign(int align) override;
    QWidget *Container() const override;

    int EnableDocking() const { return m_enableDocking; }
    void SetEnableDocking(int sides) { m_enableDocking = sides; }
    int Margin() const { return m_margin; }
    void SetMargin(int margin);
    QWidget *Form() const { return m_form; }

    TNotifyEvent OnResize;

protected:
    void Redraw(TCanvas &canvas, const TRect &update) override;
    void Resized() override;
    bool eventFilter(QObject *o, QEvent *e) override;

private:
    friend class TDockingFrame;
    // Puts the tool bar where its state and side say.
    void place();
    void intoForm();
    TDockingFrame *frameAtSide() const;

    QPointer<QWidget> m_form;
    int m_state = dsHidden;
    int m_align = taRight;
    int m_enableDocking = edLeft | edRight | edTop | edBottom;
    int m_margin = 0;
    bool m_placing = false;
};
