// Colours are 32-bit values: 0xRRGGBB for a plain colour, 0x80000000 plus an
// index for one of the platform's system colours, resolved against a palette
// only when something is drawn.
#pragma once

#include <QColor>
#include <QPalette>
#include <cstdint>

using TColor = uint32_t;

constexpr TColor clSystemBase = 0x80000000u;

// Plain colours the system names.
constexpr TColor clBlack = 0x000000;
constexpr TColor clWhite = 0xFFFFFF;
constexpr TColor clGray = 0x808080;
constexpr TColor clLtGray = 0xCCCCCC;
constexpr TColor clRed = 0xFF0000;

// System colours (index into the platform's table).
constexpr TColor clScrollbar = clSystemBase + 0x00;
constexpr TColor clBackground = clSystemBase + 0x01;
constexpr TColor clActiveCaption = clSystemBase + 0x02;
constexpr TColor clInactiveCaption = clSystemBase + 0x03;
constexpr TColor clMenu = clSystemBase + 0x04;
constexpr TColor clWindow = clSystemBase + 0x05;
constexpr TColor clWindowFrame = clSystemBase + 0x06;
constexpr TColor clMenuText = clSystemBase + 0x07;
constexpr TColor clWindowText = clSystemBase + 0x08;
constexpr TColor clCaptionText = clSystemBase + 0x09;
constexpr TColor clActiveBorder = clSystemBase + 0x0A;
constexpr TColor clInactiveBorder = clSystemBase + 0x0B;
constexpr TColor clAppWorkSpace = clSystemBase + 0x0C;
constexpr TColor clHighlight = clSystemBase + 0x0D;
constexpr TColor clHighlightText = clSystemBase + 0x0E;
constexpr TColor clBtnFace = clSystemBase + 0x0F;
constexpr TColor clBtnShadow = clSystemBase + 0x10;
constexpr TColor clGrayText = clSystemBase + 0x11;
constexpr TColor clBtnText = clSystemBase + 0x12;
constexpr TColor clInactiveCaptionText = clSystemBase + 0x13;
constexpr TColor clBtnHighlight = clSystemBase + 0x14;
constexpr TColor cl3DDkShadow = clSystemBase + 0x15;
constexpr TColor cl3DLight = clSystemBase + 0x16;
constexpr TColor clInfoText = clSystemBase + 0x17;
constexpr TColor clInfoBk = clSystemBase + 0x18;
constexpr TColor clDlgWindow = clSystemBase + 0x1A;

inline bool IsSystemColor(TColor c) { return (c & clSystemBase) != 0; }

// The colour to draw with: a plain colour as it is, a system colour from the
// palette's role for it (an unknown index gives the window background).
QColor ResolveColor(TColor c, const QPalette &palette);
// A plain colour from a QColor (alpha dropped).
TColor ColorFromQColor(const QColor &c);
