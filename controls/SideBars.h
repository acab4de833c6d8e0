// TSideBar: a vertical control with a title row (Caption) above one header
// per text of Tabs; the header at Select is open and the page beneath it is
// painted by the owner through OnDrawTab. The user opens a tab with the
// primary button or Home, End, Up and Down, and moves a tab by dragging its
// header with the secondary button. When the headers and the smallest page
// do not fit, an internal scroll bar at the right scrolls headers and page.
//
// Owns Tabs (whose objects carry the owner's data) and the scroll bar (a Qt
// child). OnSelect is raised by SetSelect for every valid index, also when
// it equals Select or an update is open; never for an empty list or a
// negative index. OnDrawTab is raised only while at least one tab exists.
#pragma once

#include "Controls.h"
#include "StoredBlocks.h"
#include "StringLists.h"

#include <functional>
#include <memory>

class TScrollBar;

using TDrawTabEvent = std::function<void(TObject *Sender, const TRect &PageRect,
                                         const TRect &UpdateRect, TCanvas &Canvas)>;
using TSelectEvent = std::function<void(TObject *Sender, int Index)>;

class TSideBar : public TControl, public TStoredBlocks {
    Q_OBJECT
public:
    explicit TSideBar(QWidget *parent = nullptr, const QString &name = QStringLiteral("SideBar"));
    ~TSideBar() override;

    TStringList &Tabs() { return *m_tabs; }
    const TStringList &Tabs() const { return *m_tabs; }
    int BorderStyle() const { return m_borderStyle; }
    void SetBorderStyle(int style);
    int MinOpenTabHeight() const { return m_minOpenTabHeight; }
    void SetMinOpenTabHeight(int h) { m_minOpenTabHeight = h; }
    int Select() const { return m_select; }
    void SetSelect(int Index);
    bool DefaultDrawing() const { return m_defaultDrawing; }
    void SetDefaultDrawing(bool on) { m_defaultDrawing = on; }
    QString Caption() const { return m_caption; }
    void SetCaption(const QString &caption);
    int OpenHeight() const { return m_openHeight; }
    int DragIndex() const { return m_dragIndex; }
    int UpdateCount() const { return m_updateCount; }
    TScrollBar &ScrollBar() const { return *m_scrollBar; }

    void BeginUpdate();
    void EndUpdate();
    // Paints the open page at once, headers left alone.
    void RepaintPage();
    TRect PageRect() const;
    int TabAt(int X, int Y) const;
    int NeededHeight() const;
    void DrawPage(const TRect &UpdateRect);

    TDrawTabEvent OnDrawTab;
    TSelectEvent OnSelect;

    bool ReadBlock(const QString &Name, const QByteArray &Data) override;
    bool WriteBlocks(TBlockWriter &Writer) override;

protected:
    void Redraw(TCanvas &canvas, const TRect &update) override;
    void MouseDown(int button, Qt::KeyboardModifiers shift, int x, int y) override;
    void MouseUp(int button, Qt::KeyboardModifiers shift, int x, int y) override;
    void MouseMove(Qt::KeyboardModifiers shift, int x, int y) override;
    bool KeyPress(int key, Qt::KeyboardModifiers shift) override;
    void Resized() override;
    void FocusGained() override;
    void FocusLost() override;
    void WindowCreated() override;
    void FontChanged() override;
    // The side bar's own virtual operation: invalidates it.
    virtual void Changed();

private:
    int border() const { return m_borderStyle == 1 ? 1 : 0; }
    int textHeight() const { return FontHeight(); }
    int position() const;
    TRect innerRect() const;
    int headerRight() const;
    void tabsChanged();
    void reLayout();
    void drawPage(TCanvas &canvas, const TRect &update);
    // Draws the headers that reach into the rows update covers.
    void drawHeaders(TCanvas &canvas, const TRect &update);

    std::unique_ptr<TStringList> m_tabs;
    int m_borderStyle = 0;
    int m_minOpenTabHeight = 130;
    int m_select = 0;
    int m_updateCount = 0;
    int m_openHeight = 0;
    TScrollBar *m_scrollBar;   // Qt child of the side bar
    bool m_defaultDrawing = true;
    int m_dragIndex = -1;
    QString m_caption;
    TCanvas *m_canvas = nullptr;   // set while a paint runs
    bool m_pageOnly = false;
    TRect m_pageUpdate;
};
