#include "SideBars.h"

#include "ScrollBars.h"

#include <algorithm>

namespace {

const QString tabsBlock = QStringLiteral("rnSideBarTabs");

} // namespace

TSideBar::TSideBar(QWidget *parent, const QString &name)
    : TControl(parent), m_tabs(std::make_unique<TStringList>()), m_scrollBar(new TScrollBar(this, sbVertical))
{
    setObjectName(name);
    resize(200, 300);
    SetColor(clLtGray);
    m_caption = name;
    m_tabs->OnChange = [this](TObject *) { tabsChanged(); };
    m_scrollBar->hide();
    m_scrollBar->OnChange = [this](TObject *) {
        // Inside an update bracket the repaint is left to EndUpdate, so reLayout can set range and
        // position without one for each.
        if (m_updateCount == 0)
            Changed();
    };
}

TSideBar::~TSideBar()
{
    // m_tabs is destroyed after this body has run; without a handler, a change reported then
    // cannot reach a partly destroyed side bar.
    m_tabs->OnChange = nullptr;
}

void TSideBar::SetBorderStyle(int style)
{
    m_borderStyle = style;
    Changed();
}

void TSideBar::SetCaption(const QString &caption)
{
    m_caption = caption;
    Changed();
}

void TSideBar::Changed()
{
    Invalidate();
}

void TSideBar::BeginUpdate()
{
    ++m_updateCount;
}

void TSideBar::EndUpdate()
{
    if (--m_updateCount > 0)
        return;
    m_updateCount = 0;
    // after the list shrank inside the bracket, the last tab stays open
    if (m_tabs->Count() > 0 && m_select >= m_tabs->Count())
        m_select = m_tabs->Count() - 1;
    Changed();
}

// An Index past the end is cut to the last tab; a negative one, or an empty list, does nothing.
// OnSelect is raised before m_select changes, and also when the tab is already open or an update
// bracket keeps the choice from being stored.
void TSideBar::SetSelect(int Index)
{
    if (Index >= m_tabs->Count())
        Index = m_tabs->Count() - 1;
    if (Index < 0)
        return;
    Raise(OnSelect, this, Index);
    if (m_updateCount == 0 && Index != m_select) {
        m_select = Index;
        Changed();
    }
}

// If five tabs with the last one open shrink to three, SetSelect raises OnSelect with 2 but stores
// nothing inside the bracket; EndUpdate then brings m_select from 4 to 2.
void TSideBar::tabsChanged()
{
    BeginUpdate();
    SetSelect(m_select);
    reLayout();
    EndUpdate();
}

int TSideBar::position() const
{
    return m_scrollBar->Visible() ? m_scrollBar->Position() : 0;
}

TRect TSideBar::innerRect() const
{
    return InflateRect(ClientRect(), -border(), -border());
}

int TSideBar::headerRight() const
{
    return innerRect().Right - (m_scrollBar->Visible() ? m_scrollBar->width() : 0);
}

// Counts the headers, the smallest page and the caption line, without borders: four tabs, text
// height 13 and a minimum page of 100 need 4 * 20 + 100 + 12 = 192. Without a canvas there is no
// text to measure.
int TSideBar::NeededHeight() const
{
    if (!HasCanvas())
        return 0;
    const int t = textHeight();
    return m_tabs->Count() * (t + 7) + m_minOpenTabHeight + t - 1;
}

// At a height of 300 without border, a need of 192 leaves 108 spare, so a minimum page of 100
// grows to 208. At a height of 150 the page keeps its 100 and the scroll bar gets a maximum of 42.
void TSideBar::reLayout()
{
    BeginUpdate();
    const int b = border();
    m_openHeight = m_minOpenTabHeight;
    const int spare = height() - 2 * b - NeededHeight();
    if (spare > 0) {
        m_openHeight += spare;
        m_scrollBar->SetVisible(false);
        m_scrollBar->SetPosition(0);
    } else {
        m_scrollBar->SetMax(-spare);
        m_scrollBar->SetVisible(true);
    }
    if (HasCanvas()) {
        const int w = ScrollBarWidth();
        m_scrollBar->SetBounds(width() - w - b, b, w, height() - 2 * b - textHeight() - 1);
    }
    EndUpdate();
}

void TSideBar::Resized()
{
    reLayout();
}

void TSideBar::WindowCreated()
{
    TControl::WindowCreated();
    // A layout made before the window existed may have had no text height to work with, so it is
    // done again.
    reLayout();
}

void TSideBar::FontChanged()
{
    BeginUpdate();
    TControl::FontChanged();
    reLayout();
    EndUpdate();
}

void TSideBar::FocusGained()
{
    TControl::FocusGained();
    Changed();
}

void TSideBar::FocusLost()
{
    TControl::FocusLost();
    Changed();
}

// With height 300, text height 13, no border, no scrolling and tab 1 open, Top is 300 - 13 - 2 - 2
// * 20 = 245; a page height of 208 puts Bottom at 245 - 208 + 3 = 40.
TRect TSideBar::PageRect() const
{
    const int t = textHeight(), b = border();
    TRect r;
    r.Top = height() + position() - t - 2 - (m_select + 1) * (t + 7) - b;
    r.Left = 2 + b;
    r.Right = width() - 3 - b - (m_scrollBar->Visible() ? m_scrollBar->width() : 0);
    r.Bottom = r.Top - m_openHeight + 3;
    return r;
}

// Returns -1 for the caption line, the open page and the space below the last tab. With text
// height 13, an inner top of 300 and no scrolling, tab 0 covers Y 267 to 286. The caption is
// tested first, since scrolled headers can lie behind it.
int TSideBar::TabAt(int, int Y) const
{
    const int t = textHeight();
    const TRect r = innerRect();
    if (Y >= r.Top - t)
        return -1;
    int top = r.Top - t - 1 + position();
    for (int i = 0; i < m_tabs->Count(); ++i) {
        if (Y <= top && Y > top - (t + 7))
            return i;
        top -= t + 7;
        if (i == m_select)
            top -= m_openHeight;
        if (Y > top)
            return -1;   // within the open page
    }
    return -1;
}

void TSideBar::MouseDown(int button, Qt::KeyboardModifiers shift, int x, int y)
{
    setFocus(Qt::MouseFocusReason);
    const int i = TabAt(x, y);
    if (i != -1) {
        if (button == mbPrimary) {
            SetSelect(i);
        } else if (button == mbSecondary) {
            // The secondary button starts a move; capturing the mouse brings the release here even
            // when it happens outside.
            SetCursorId(crDrag);
            m_dragIndex = i;
            CaptureMouse(true);
        }
    }
    TControl::MouseDown(button, shift, x, y);
}

void TSideBar::MouseMove(Qt::KeyboardModifiers shift, int x, int y)
{
    if (m_dragIndex >= 0)
        return;
    TControl::MouseMove(shift, x, y);
}

void TSideBar::MouseUp(int button, Qt::KeyboardModifiers shift, int x, int y)
{
    if (button != mbSecondary || m_dragIndex < 0) {
        TControl::MouseUp(button, shift, x, y);
        return;
    }
    const int j = TabAt(x, y);
    if (j != -1) {
        // The selection follows its tab and is set before Move, whose change event reads m_select
        // in tabsChanged. Taking the tab out shifts later ones down, putting it back shifts those
        // from j on up: moving 1 to 3 turns a selection of 2 into 1, moving 3 to 0 turns 1 into 2.
        if (m_select == m_dragIndex) {
            m_select = j;
        } else {
            if (m_select > m_dragIndex)
                --m_select;
            if (m_select >= j)
                ++m_select;
        }
        m_tabs->Move(m_dragIndex, j);
    }
    SetCursorId(crDefault);
    m_dragIndex = -1;
    CaptureMouse(false);
}

bool TSideBar::KeyPress(int key, Qt::KeyboardModifiers shift)
{
    // Other modifiers, such as the keypad flag, do not block these keys.
    if ((shift & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier)) == 0) {
        switch (key) {
        case Qt::Key_End: SetSelect(m_tabs->Count() - 1); break;
        case Qt::Key_Home: SetSelect(0); break;
        case Qt::Key_Up: SetSelect(m_select - 1); break;
        case Qt::Key_Down: SetSelect(m_select + 1); break;
        default: break;
        }
    }
    return TControl::KeyPress(key, shift);
}

void TSideBar::RepaintPage()
{
    DrawPage(ClientRect());
}

void TSideBar::DrawPage(const TRect &UpdateRect)
{
    // m_canvas is set while Redraw runs, so a call from inside a paint draws at once instead of
    // asking for another paint.
    if (m_canvas) {
        drawPage(*m_canvas, UpdateRect);
        return;
    }
    if (m_tabs->Count() == 0 || !HasCanvas())
        return;
    // outside a paint: paint the page now, and nothing else
    const TRect area = IntersectRect(UpdateRect, PageRect());
    // Makes Redraw leave the rest of the background alone. The flag holds just for this call, so
    // RepaintRect has to paint before it returns.
    m_pageOnly = true;
    m_pageUpdate = UpdateRect;
    RepaintRect(area);
    m_pageOnly = false;
}

void TSideBar::drawPage(TCanvas &canvas, const TRect &update)
{
    if (m_tabs->Count() == 0)
        return;
    const TRect pr = PageRect();
    TRect u = update;
    // Keeps a page that is scrolled up from painting over the caption line.
    u.Top = std::min(u.Top, height() - textHeight() - 1 - 2 * border());
    canvas.SetClipRect(IntersectRect(u, pr));
    if (!OnDrawTab || m_defaultDrawing)
        canvas.FillRect(IntersectRect(u, pr), Color());
    Raise(OnDrawTab, this, pr, u, canvas);
}

void TSideBar::Redraw(TCanvas &canvas, const TRect &update)
{
    if (!HasCanvas())
        return;
    m_canvas = &canvas;
    if (m_pageOnly) {
        drawPage(canvas, m_pageUpdate);
    } else {
        // the window's erase: pixels the outlines leave (the wide pen of a
        // slanted edge covers its columns only in part) show Color
        canvas.FillRect(update, Color());
        drawPage(canvas, update);
    }
    // A page painted alone is clipped to the page: of what follows only the
    // open tab's white left edge, whose wide pen reaches one column into the
    // page, is drawn again, so the page looks as after a whole paint.

    TRect r = ClientRect();
    canvas.SetClipRect(r);
    if (m_borderStyle == 1) {
        canvas.Frame3D(r, clGray, clWhite);
        r = innerRect();
        canvas.SetClipRect(r);
    }
    const int t = textHeight();
    canvas.SetBackMix(bmOpaque);
    if (hasFocus()) {
        canvas.SetPenColor(Color());
        canvas.SetBrushColor(clGray);
    } else {
        canvas.SetPenColor(PenColor());
        canvas.SetBrushColor(Color());
    }
    canvas.TextOut(r.Left, r.Top - t + 1, m_caption);
    canvas.FillRect(TRect{r.Left + canvas.TextWidth(m_caption), r.Top - t + 1, r.Right, r.Top});
    canvas.SetBrushColor(Color());
    canvas.SetPenColor(clGray);
    canvas.SetPenWidth(1);
    canvas.SetPenStyle(psSolid);
    canvas.Line(r.Left, r.Top - t, r.Right, r.Top - t);

    const TRect headers{r.Left, r.Bottom, headerRight(), r.Top - t - 1};
    canvas.SetClipRect(headers);
    if (m_tabs->Count() == 0)
        canvas.FillRect(headers, Color());
    else
        drawHeaders(canvas, update);
    m_canvas = nullptr;
}

void TSideBar::drawHeaders(TCanvas &canvas, const TRect &update)
{
    const TRect r = innerRect();
    const int t = textHeight(), t1 = t - 1, s = t1 / 4;
    const int l = r.Left, rt = headerRight();
    const TColor color = Color();
    int top = r.Top - t - 1 + position();
    for (int i = 0; i < m_tabs->Count(); ++i) {
        const bool open = i == m_select;
        int bottom = top - t1 - 8;
        if (open)
            bottom -= m_openHeight;
        // A header's strokes reach from 5 rows below its bottom (the left
        // edge) to 1 row above its top, and the wide pen one row further:
        // a header wholly above or below the update draws nothing there.
        if (bottom - 7 > update.Top || top + 2 < update.Bottom) {
            top = bottom;
            continue;
        }
        const QString text = m_tabs->Strings(i);
        const int w = canvas.TextWidth(text);
        canvas.FillRect(TRect{l + 1, top - t1 - 2, l + 5, top - 1}, color);
        canvas.FillRect(TRect{l + 5 + w, top - t1 - 2, l + 10 + w, top - 1}, color);
        canvas.FillRect(TRect{l + 11 + w, top - t1 - 4, rt, top}, color);
        canvas.FillRect(TRect{l, top - t1 - 7, rt, top - t1 - 5}, color);
        canvas.SetPenColor(PenColor());
        canvas.SetBrushColor(color);
        canvas.TextOut(l + 5, top - t1 - 2, text);

        canvas.SetPenColor(clWhite);
        canvas.SetPenWidth(2);
        const TPoint outline[] = {{l, open ? bottom : bottom - 5},
                                  {l + 1, top},
                                  {l + w + 11, top},
                                  {l + w + 10 + s, top - t1 + s},
                                  {rt, top - t1 + s}};
        canvas.PolyLine(outline, 5);
        // The grey right edge runs on the header area's last column: the
        // second column of the wide pen lies right of the area and is clipped,
        // so one grey column shows, with Color between it and the page.
        canvas.SetPenColor(clGray);
        if (i > 0 && i - 1 != m_select)
            canvas.Line(rt, top - t1 + s + 2, rt, top + 1);
        if (open) {
            canvas.Line(rt, top - t1 + s - 2, rt, bottom + 2);
            canvas.LineTo(l, bottom + 2);
        } else {
            canvas.Line(rt, top - t1 + s - 2, rt, top - t1 - 7);
        }
        canvas.SetPenWidth(1);
        const TPoint groove[] = {{l + 2, top - t1 - 3}, {l + w + 10, top - t1 - 3}, {l + w + 10 + s, top - t1 + s}};
        canvas.PolyLine(groove, 3);
        canvas.SetPenColor(clWhite);
        const TPoint light[] = {{l + 2, top - t1 - 4}, {l + w + 11, top - t1 - 4}, {l + w + 11 + s, top - t1 + s}};
        canvas.PolyLine(light, 3);
        top = bottom;
    }
}

bool TSideBar::ReadBlock(const QString &Name, const QByteArray &Data)
{
    if (Name != tabsBlock)
        return TStoredBlocks::ReadBlock(Name, Data);
    // Takes the text up to the first zero byte, which WriteBlocks appends; data without one is
    // taken whole.
    const qsizetype end = Data.indexOf('\0');
    m_tabs->SetText(QString::fromUtf8(end < 0 ? Data : Data.left(end)));
    return true;
}

bool TSideBar::WriteBlocks(TBlockWriter &Writer)
{
    if (!TStoredBlocks::WriteBlocks(Writer))
        return false;
    QByteArray data = m_tabs->Text().toUtf8();
    data.append('\0');
    Writer.WriteBlock(tabsBlock, data);
    return true;
}
