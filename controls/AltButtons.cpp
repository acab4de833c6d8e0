/*
 * Draws push buttons that carry an icon beside or above a caption, and builds on them a flat or
 * framed tool button that can stay down within a group. Setters and window events run CalcLayout,
 * which caches positions that Redraw later uses, passing a shrinking clip from frame to caption to
 * glyph. The tool button keeps its real state in DownState and what it shows in m_look, so a press
 * can be previewed and taken back before release. Buttons of one group find each other through
 * their common parent. Coordinates have their origin at the bottom left, so y grows upwards.
 */
#include "AltButtons.h"

#include "Commands.h"
#include "Icons.h"
#include "Texts.h"

#include <QApplication>
#include <algorithm>
#include <vector>

namespace {

// ReadBlock and WriteBlocks both use this name; changing it would leave icons in already stored
// data unread.
const QString iconBlock = QStringLiteral("rnIcon");

} // namespace

// ---- TAltBtn ----

TAltBtn::TAltBtn(QWidget *parent) : TButton(parent)
{
    resize(100, 30);
    SetPenColor(clBtnText);
    SetColor(clBtnFace);
}

// Defined here, where Icons.h is included, because destroying m_glyph needs the complete TIcon
// type.
TAltBtn::~TAltBtn() = default;

// Creates an empty icon on first use, so the reference is valid at any time. Changing the icon
// through it neither lays out nor repaints; the caller has to do both, as ReadBlock does.
TIcon &TAltBtn::Glyph()
{
    if (!m_glyph)
        m_glyph = std::make_unique<TIcon>();
    return *m_glyph;
}

// AssignGraphic returning false ends the call without a new layout or repaint.
void TAltBtn::SetGlyph(const TIcon *icon)
{
    if (!AssignGraphic(m_glyph, icon))
        return;
    CalcLayout();
    Invalidate();
}

// 0 puts the icon left of the caption, 1 right of it, 2 above it; any other value is accepted and
// puts it below.
void TAltBtn::SetLayout(int layout)
{
    if (layout == m_layout)
        return;
    m_layout = layout;
    CalcLayout();
    Invalidate();
}

// A negative margin centres the block. Otherwise it is the distance from the edge on the icon's
// side.
void TAltBtn::SetMargin(int margin)
{
    if (margin == m_margin)
        return;
    m_margin = margin;
    CalcLayout();
    Invalidate();
}

// A negative gap would lay the icon over the caption: such values are refused.
void TAltBtn::SetSpacing(int spacing)
{
    if (spacing == m_spacing || spacing < 0)
        return;
    m_spacing = spacing;
    CalcLayout();
    Invalidate();
}

// Text can be measured only with a canvas, so before the window exists this does nothing and
// WindowCreated catches up. Anything that changes caption, font, icon or size must call it again,
// since drawing trusts the cached values.
void TAltBtn::CalcLayout()
{
    if (!HasCanvas())
        return;
    const int w = width(), h = height();
    const MnemonicText m = SplitMnemonic(Caption());
    HasMnemonic = m.index >= 0;
    // Measured in the three pieces around the mnemonic, as separately measured pieces need not add
    // up to the width of the whole. "Save" with index 2 is measured as "Sa", "v" and "e".
    if (HasMnemonic)
        CaptionWidth = TextWidth(m.text.left(m.index)) + TextWidth(m.text.mid(m.index, 1)) +
                       TextWidth(m.text.mid(m.index + 1));
    else
        CaptionWidth = TextWidth(m.text);
    CaptionHeight = FontHeight();
    ShowCaption = !m.text.isEmpty();
    // Redraw dereferences m_glyph on the strength of this flag, so it must be false for a missing
    // icon.
    ShowGlyph = m_glyph && !m_glyph->Empty();
    GlyphWidth = ShowGlyph ? m_glyph->Width() : 0;
    GlyphHeight = ShowGlyph ? m_glyph->Height() : 0;
    const int gap = ShowGlyph && ShowCaption ? m_spacing : 0;
    // The positions keep their old values here, which does no harm because both Show flags are
    // false and nothing reads them.
    if (!ShowGlyph && !ShowCaption)
        return;
    switch (m_layout) {
    case 0:
    case 1:
        // Width 100, icon 16, gap 4 and caption 40 make a block of 60. Centred, it starts at 20:
        // layout 0 puts the icon at 20 and the caption at 40, layout 1 the caption at 20 and the
        // icon at 64. With margin 5, layout 1 starts the block at 100 - 60 - 5 = 35.
        BlockWidth = GlyphWidth + gap + CaptionWidth;
        BlockHeight = std::max(GlyphHeight, CaptionHeight);
        if (m_layout == 0)
            BlockX = m_margin >= 0 ? m_margin : (w - BlockWidth) / 2;
        else
            BlockX = m_margin >= 0 ? w - BlockWidth - m_margin : (w - BlockWidth) / 2;
        BlockY = (h - BlockHeight) / 2;
        GlyphX = m_layout == 0 ? BlockX : BlockX + CaptionWidth + gap;
        CaptionX = m_layout == 0 ? BlockX + GlyphWidth + gap : BlockX;
        GlyphY = BlockY + (BlockHeight - GlyphHeight) / 2;
        CaptionY = BlockY + (BlockHeight - CaptionHeight) / 2;
        break;
    default:
        // Height 60, icon 16, gap 4 and caption 12 make a block of 32 starting at 14. Layout 2
        // puts the caption at 14 and the icon above it at 30; otherwise the icon is at 14 and the
        // caption at 34.
        BlockHeight = GlyphHeight + gap + CaptionHeight;
        BlockWidth = std::max(GlyphWidth, CaptionWidth);
        BlockX = (w - BlockWidth) / 2;
        if (m_layout == 2)
            BlockY = m_margin >= 0 ? h - BlockHeight - m_margin : (h - BlockHeight) / 2;
        else
            BlockY = m_margin >= 0 ? m_margin : (h - BlockHeight) / 2;
        GlyphY = m_layout == 2 ? BlockY + CaptionHeight + gap : BlockY;
        CaptionY = m_layout == 2 ? BlockY : BlockY + GlyphHeight + gap;
        GlyphX = BlockX + (BlockWidth - GlyphWidth) / 2;
        CaptionX = BlockX + (BlockWidth - CaptionWidth) / 2;
        break;
    }
}

// Without a canvas the state is only remembered; WindowCreated applies it later.
void TAltBtn::SetDown(bool Value)
{
    if (Value == DownState)
        return;
    DownState = Value;
    if (HasCanvas())
        SetHighlight(Value);
}

// Once there is a canvas the button's highlight is the authority, not DownState.
bool TAltBtn::GetDown() const
{
    return HasCanvas() ? Highlight() : DownState;
}

void TAltBtn::WindowCreated()
{
    TButton::WindowCreated();
    CalcLayout();
    if (DownState) {
        // Cleared first, or SetDown(true) would see no change and return before setting the
        // highlight.
        DownState = false;
        SetDown(true);
    }
}

void TAltBtn::Resized()
{
    TButton::Resized();
    CalcLayout();
}

void TAltBtn::FontChanged()
{
    TButton::FontChanged();
    CalcLayout();
}

void TAltBtn::CaptionChanged()
{
    CalcLayout();
    Invalidate();
}

void TAltBtn::Redraw(TCanvas &canvas, const TRect &update)
{
    // m_painting stops a nested call from drawing while an outer one is still at work.
    if (!HasCanvas() || m_painting)
        return;
    m_painting = true;
    if (!canvas.HasClip() || canvas.ClipRect() != update)
        canvas.SetClipRect(update);
    const bool down = GetDown();
    // The frame must come first: it fills the background and narrows the clip for the caption and
    // icon.
    DrawFrame(canvas, down);
    if (ShowCaption)
        DrawCaption(canvas, Caption(), down);
    if (ShowGlyph)
        DrawGlyph(canvas, *m_glyph, down);
    canvas.RemoveClip();
    m_painting = false;
}

void TAltBtn::DrawFrame(TCanvas &canvas, bool Pressed)
{
    TRect r = ClientRect();
    DrawButtonFace(canvas, r, Pressed, Default(), hasFocus() && isEnabled());
    const TRect inside = IntersectRect(r, canvas.ClipRect());
    canvas.FillRect(inside, Color());
    canvas.SetClipRect(inside);
}

void TAltBtn::DrawCaption(TCanvas &canvas, const QString &Text, bool Pressed)
{
    canvas.SetBrushColor(Color());
    int x = CaptionX, y = CaptionY;
    // A pressed button shifts its content one pixel right and down; down is --y because y grows
    // upwards.
    if (Pressed) {
        ++x;
        --y;
    }
    TRect r{x, y, x + CaptionWidth - 1, y + CaptionHeight - 1};
    canvas.SetBackMix(bmOpaque);
    auto out = [&](int ox, int oy) {
        if (HasMnemonic)
            canvas.TextOutMnemonic(ox, oy, Text);
        else
            canvas.TextOut(ox, oy, Text);
    };
    // Disabled text is drawn twice, in white one pixel right and down, then in gray at its place.
    // The rectangle grows by that pixel on both sides to cover the two.
    if (!isEnabled()) {
        canvas.SetPenColor(clWhite);
        out(x + 1, y - 1);
        canvas.SetPenColor(clGray);
        out(x, y);
        ++r.Right;
        --r.Bottom;
    } else {
        canvas.SetPenColor(PenColor());
        out(x, y);
    }
    // Takes the caption's area out of the clip, so the icon drawn next cannot paint over it.
    canvas.ExcludeClipRect(r);
}

void TAltBtn::DrawGlyph(TCanvas &canvas, const TIcon &Icon, bool Pressed)
{
    int x = GlyphX, y = GlyphY;
    if (Pressed) {
        ++x;
        --y;
    }
    if (isEnabled())
        Icon.Draw(canvas, x, y);
    else
        Icon.DrawGreyed(canvas, TRect{x, y, x + GlyphWidth, y + GlyphHeight}, Color());
    canvas.ExcludeClipRect(TRect{x, y, x + GlyphWidth - 1, y + GlyphHeight - 1});
}

bool TAltBtn::ReadBlock(const QString &Name, const QByteArray &Data)
{
    if (Name != iconBlock)
        return TStoredBlocks::ReadBlock(Name, Data);
    // An empty block leaves the icon as it is but still counts as handled.
    if (!Data.isEmpty()) {
        // The icon knows its data under its own block name, so the button's name is exchanged for
        // it.
        Glyph().ReadBlock(TIcon::BlockName, Data);
        CalcLayout();
        Invalidate();
    }
    return true;
}

bool TAltBtn::WriteBlocks(TBlockWriter &Writer)
{
    if (!TStoredBlocks::WriteBlocks(Writer))
        return false;
    // A button whose icon was never created writes no icon block and still succeeds.
    if (m_glyph)
        Writer.WriteBlock(iconBlock, m_glyph->SaveToData());
    return true;
}

// ---- TAltSpeedButton ----

TAltSpeedButton::TAltSpeedButton(QWidget *parent) : TAltBtn(parent)
{
    SetCaption(QString());
    resize(30, 30);
    // Clicking the button leaves the keyboard focus where it was.
    setFocusPolicy(Qt::NoFocus);
}

// m_look overrides the real state for display: 1 shows the button up, 2 shows it down, and 0
// follows the inherited state.
bool TAltSpeedButton::GetDown() const
{
    if (m_look == 1)
        return false;
    if (m_look == 2)
        return true;
    return TAltBtn::GetDown();
}

void TAltSpeedButton::SetDown(bool Value)
{
    // A button outside any group cannot stay down, so a request for down becomes up.
    if (m_groupIndex == 0)
        Value = false;
    if (Value == DownState)
        return;
    // Without m_allowAllUp a down button refuses to be raised here; it comes up when another
    // button of its group goes down and GroupChanged runs.
    if (DownState && !m_allowAllUp)
        return;
    DownState = Value;
    // DownState has to be set before this, because the neighbours read it from the sender.
    if (Value)
        NotifyGroup();
    else
        m_look = 0;
    if (HasCanvas())
        SetHighlight(DownState);
    PaintNow();
    // Pins the look of a button that its own click cannot raise.
    if (DownState && !m_allowAllUp)
        m_look = 2;
}

void TAltSpeedButton::SetAllowAllUp(bool on)
{
    if (on == m_allowAllUp)
        return;
    m_allowAllUp = on;
    // GroupChanged copies the flag straight into the member, so the neighbours do not notify in
    // turn.
    NotifyGroup();
}

void TAltSpeedButton::SetGroupIndex(int index)
{
    if (index == m_groupIndex)
        return;
    m_groupIndex = index;
    // The joined group takes over this button's m_allowAllUp, and if this button is down, a down
    // neighbour comes up.
    NotifyGroup();
}

void TAltSpeedButton::SetStyle(int style)
{
    if (style == m_style)
        return;
    m_style = style;
    PaintNow();
}

void TAltSpeedButton::NotifyGroup()
{
    QWidget *parent = parentWidget();
    if (!parent || m_groupIndex == 0)
        return;
    // Only direct children of the same parent are reached. The sender is among them and is skipped
    // by GroupChanged.
    for (QObject *child : parent->children())
        if (auto *b = dynamic_cast<TAltSpeedButton *>(child))
            b->GroupChanged(this, m_groupIndex);
}

void TAltSpeedButton::GroupChanged(TAltSpeedButton *Sender, int GroupIndex)
{
    if (!Sender || Sender == this || GroupIndex != m_groupIndex)
        return;
    if (Sender->DownState && DownState) {
        // Written directly, since SetDown(false) would refuse when not all buttons may be up.
        DownState = false;
        m_look = 0;
        if (HasCanvas())
            SetHighlight(false);
        m_hot = false;
        CaptureMouse(false);
        PaintNow();
    }
    m_allowAllUp = Sender->m_allowAllUp;
}

void TAltSpeedButton::DrawFrame(TCanvas &canvas, bool Pressed)
{
    constexpr TColor H = clBtnHighlight, S = clBtnShadow, D = cl3DDkShadow, G = clGray;
    struct Ring {
        TColor topLeft, bottomRight;
    };
    // Rings run from the outside in. Style 0 always has two; other styles have two when pressed or
    // under the pointer and none otherwise, so the fill then reaches the edge.
    std::vector<Ring> rings;
    if (m_style == 0)
        rings = Pressed ? std::vector<Ring>{{S, H}, {D, H}} : std::vector<Ring>{{H, D}, {H, S}};
    else if (Pressed)
        rings = {{G, G}, {D, H}};
    else if (m_hot)
        rings = {{G, G}, {H, S}};
    TRect r = ClientRect();
    for (const Ring &ring : rings) {
        canvas.Frame3D(r, ring.topLeft, ring.bottomRight);
        r = InflateRect(r, -1, -1);
    }
    const TRect inside = IntersectRect(r, canvas.ClipRect());
    canvas.FillRect(inside, Color());
    canvas.SetClipRect(inside);
}

void TAltSpeedButton::MouseDown(int button, Qt::KeyboardModifiers shift, int x, int y)
{
    TAltBtn::MouseDown(button, shift, x, y);
    if (button != mbPrimary || m_groupIndex == 0)
        return;
    // A locked down button only keeps its look. Otherwise the press is tracked, and DownState
    // stays unchanged until the release.
    if (DownState && !m_allowAllUp) {
        m_look = 2;
    } else if (!DownState) {
        m_look = 2;
        PaintNow();
        m_tracking = true;
    } else {
        m_tracking = true;
    }
}

void TAltSpeedButton::MouseMove(Qt::KeyboardModifiers shift, int x, int y)
{
    TAltBtn::MouseMove(shift, x, y);
    const bool inside = ClientRect().contains(x, y);
    if (inside && !m_hot) {
        m_hot = true;
        // The capture keeps moves coming after the pointer has left, which is how the end of the
        // hot state is noticed.
        CaptureMouse(true);
        PaintNow();
    } else if (!inside && m_hot) {
        m_hot = false;
        CaptureMouse(false);
        PaintNow();
    }
    if (m_tracking) {
        // A button that is already down keeps its down look wherever the pointer goes; one that is
        // up looks down inside and up outside.
        const int want = DownState || inside ? 2 : 1;
        if (want != m_look) {
            m_look = want;
            PaintNow();
        }
    }
}

void TAltSpeedButton::MouseUp(int button, Qt::KeyboardModifiers shift, int x, int y)
{
    TAltBtn::MouseUp(button, shift, x, y);
    if (button != mbPrimary)
        return;
    // Reached by buttons without a group and by locked ones, whose press started no tracking.
    if (!m_tracking) {
        // the capture taken for hot tracking ends with Hot
        m_hot = false;
        CaptureMouse(false);
        PaintNow();
        return;
    }
    m_tracking = false;
    if (!ClientRect().contains(x, y)) {
        // the look follows the real state again (a press ended by Esc leaves
        // no move outside that would have shown the button up)
        m_look = DownState && !m_allowAllUp ? 2 : 0;
        PaintNow();
        return;
    }
    if (DownState) {
        if (m_allowAllUp) {
            m_look = 0;
            SetDown(false);
            // this release has clicked: the system's click report is dropped
            m_swallowClick = true;
            Click();
        } else {
            m_swallowClick = true;
        }
    } else {
        // Tracking starts only in a group, so this covers an index set to 0 between press and
        // release.
        if (m_groupIndex == 0) {
            m_look = 0;
            PaintNow();
        }
        // No Click() here: it follows from the click report that ButtonNotify receives.
        SetDown(true);
    }
}

void TAltSpeedButton::ButtonNotify(int code, intptr_t param)
{
    if (code != bnClicked || param != 0)
        return;
    if (!m_swallowClick)
        Click();
    // The flag covers a single report; left set, it would swallow the next real click.
    m_swallowClick = false;
}

void TAltSpeedButton::Click()
{
    // The command goes out before OnClick, and a button without a parent raises OnClick alone.
    if (parentWidget())
        SendCommand(this, Command);
    Raise(OnClick, this);
}

// A button disabled under the pointer (as Refresh by its own command) lets
// the pointer go: it would never see the move that leaves it.
void TAltSpeedButton::EnabledChanged()
{
    TAltBtn::EnabledChanged();
    if (!isEnabled()) {
        m_hot = false;
        m_tracking = false;
        // Drops the preview of an interrupted press, while a locked down button keeps look 2.
        if (m_look == 1 || (m_look == 2 && !(DownState && !m_allowAllUp)))
            m_look = 0;
        Invalidate();
    }
}

// A button inside the active modal window itself is not blocked.
bool TAltSpeedButton::modalBlocked() const
{
    const QWidget *modal = QApplication::activeModalWidget();
    return modal && modal != window();
}

bool TAltSpeedButton::KeyPress(int key, Qt::KeyboardModifiers shift)
{
    TAltBtn::KeyPress(key, shift);
    // SpacePressed filters out key repeat, so holding Space makes one press. The point 0, 0 lies
    // inside the button.
    if (!modalBlocked() && key == Qt::Key_Space && !SpacePressed) {
        SpacePressed = true;
        MouseDown(mbPrimary, Qt::NoModifier, 0, 0);
    }
    return true;
}

bool TAltSpeedButton::KeyRelease(int key, Qt::KeyboardModifiers shift)
{
    TAltBtn::KeyRelease(key, shift);
    if (modalBlocked() || !SpacePressed)
        return true;
    // Space releases inside and completes the press; Esc releases at -1, -1, outside the client
    // area, so MouseUp takes a tracked press back.
    if (key == Qt::Key_Space) {
        SpacePressed = false;
        MouseUp(mbPrimary, Qt::NoModifier, 0, 0);
    } else if (key == Qt::Key_Escape) {
        SpacePressed = false;
        MouseUp(mbPrimary, Qt::NoModifier, -1, -1);
    }
    return true;
}
