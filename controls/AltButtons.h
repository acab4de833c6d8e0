// Buttons that paint themselves.
//
// TAltBtn: a push button with an optional icon (Glyph) and its caption,
// placed as one block by Layout, Margin and Spacing, with a pressed and a
// disabled look. It owns its glyph; the glyph is kept in the stored block
// "rnIcon".
//
// TAltSpeedButton: the tool bar button built on it: no caption, a 3-D or a
// flat frame that follows the pointer (hot tracking), an optional down state
// shared with the buttons of the same parent and GroupIndex, and a click
// that sends Command on the command path to the window that holds it, then
// raises OnClick. Setting Down from code sends no command.
#pragma once

#include "Buttons.h"
#include "StoredBlocks.h"

#include <memory>

class TIcon;

class TAltBtn : public TButton, public TStoredBlocks {
    Q_OBJECT
public:
    explicit TAltBtn(QWidget *parent = nullptr);
    ~TAltBtn() override;

    // The reader creates an empty icon on first use.
    TIcon &Glyph();
    bool HasGlyph() const { return m_glyph != nullptr; }
    // Stores a copy (nil clears the glyph).
    void SetGlyph(const TIcon *icon);
    int Layout() const { return m_layout; }
    void SetLayout(int layout);
    int Margin() const { return m_margin; }
    void SetMargin(int margin);
    int Spacing() const { return m_spacing; }
    void SetSpacing(int spacing);

    void CalcLayout();
    virtual void SetDown(bool Value);
    virtual bool GetDown() const;

    // Computed by CalcLayout (bottom-left control coordinates).
    int GlyphX = 0, GlyphY = 0, GlyphWidth = 0, GlyphHeight = 0;
    int CaptionX = 0, CaptionY = 0, CaptionWidth = 0, CaptionHeight = 0;
    int BlockX = 0, BlockY = 0, BlockWidth = 0, BlockHeight = 0;
    bool ShowGlyph = false, ShowCaption = false, HasMnemonic = false;

    bool ReadBlock(const QString &Name, const QByteArray &Data) override;
    bool WriteBlocks(TBlockWriter &Writer) override;

protected:
    void Redraw(TCanvas &canvas, const TRect &update) override;
    void WindowCreated() override;
    void Resized() override;
    void FontChanged() override;
    void CaptionChanged() override;

    virtual void DrawFrame(TCanvas &canvas, bool Pressed);
    void DrawCaption(TCanvas &canvas, const QString &Text, bool Pressed);
    void DrawGlyph(TCanvas &canvas, const TIcon &Icon, bool Pressed);
    // Paints the whole button before returning.
    void PaintNow() { RepaintRect(ClientRect()); }

    bool DownState = false;
    bool SpacePressed = false;

private:
    std::unique_ptr<TIcon> m_glyph;
    int m_layout = 0;
    int m_margin = -1;
    int m_spacing = 4;
    bool m_painting = false;
};

class TAltSpeedButton : public TAltBtn {
    Q_OBJECT
public:
    explicit TAltSpeedButton(QWidget *parent = nullptr);

    bool AllowAllUp() const { return m_allowAllUp; }
    void SetAllowAllUp(bool on);
    int GroupIndex() const { return m_groupIndex; }
    void SetGroupIndex(int index);
    bool Down() const { return GetDown(); }
    int Style() const { return m_style; }
    void SetStyle(int style);
    bool Hot() const { return m_hot; }
    int Look() const { return m_look; }

    void SetDown(bool Value) override;
    bool GetDown() const override;
    void Click() override;

    void NotifyGroup();
    // The group message from another button of the parent.
    void GroupChanged(TAltSpeedButton *Sender, int GroupIndex);

protected:
    void DrawFrame(TCanvas &canvas, bool Pressed) override;
    void ButtonNotify(int code, intptr_t param) override;
    void MouseDown(int button, Qt::KeyboardModifiers shift, int x, int y) override;
    void MouseUp(int button, Qt::KeyboardModifiers shift, int x, int y) override;
    void MouseMove(Qt::KeyboardModifiers shift, int x, int y) override;
    bool KeyPress(int key, Qt::KeyboardModifiers shift) override;
    bool KeyRelease(int key, Qt::KeyboardModifiers shift) override;
    void EnabledChanged() override;

private:
    bool modalBlocked() const;

    bool m_tracking = false;
    bool m_swallowClick = false;
    int m_look = 0;
    bool m_allowAllUp = false;
    int m_groupIndex = 0;
    int m_style = 0;
    bool m_hot = false;
};
