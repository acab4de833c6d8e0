#include "Colors.h"

namespace {

QPalette::ColorRole roleOf(uint32_t index)
{
    switch (index) {
    case 0x00: return QPalette::Button;           // scroll bar
    case 0x01: return QPalette::Window;           // desktop background
    case 0x02: return QPalette::Highlight;        // active caption
    case 0x03: return QPalette::Mid;              // inactive caption
    case 0x04: return QPalette::Window;           // menu
    case 0x05: return QPalette::Base;             // window (client areas)
    case 0x06: return QPalette::Shadow;           // window frame
    case 0x07: return QPalette::WindowText;       // menu text
    case 0x08: return QPalette::Text;             // window text
    case 0x09: return QPalette::HighlightedText;  // caption text
    case 0x0A: return QPalette::Window;           // active border
    case 0x0B: return QPalette::Window;           // inactive border
    case 0x0C: return QPalette::Dark;             // application work space
    case 0x0D: return QPalette::Highlight;
    case 0x0E: return QPalette::HighlightedText;
    case 0x0F: return QPalette::Button;           // button face
    case 0x10: return QPalette::Dark;             // button shadow
    case 0x11: return QPalette::PlaceholderText;  // grey text
    case 0x12: return QPalette::ButtonText;
    case 0x13: return QPalette::Text;             // inactive caption text
    case 0x14: return QPalette::Light;            // button highlight
    case 0x15: return QPalette::Shadow;           // 3-D dark shadow
    case 0x16: return QPalette::Midlight;         // 3-D light
    case 0x17: return QPalette::ToolTipText;
    case 0x18: return QPalette::ToolTipBase;
    case 0x1A: return QPalette::Window;           // dialog background
    default: return QPalette::Window;
    }
}

} // namespace

QColor ResolveColor(TColor c, const QPalette &palette)
{
    if (IsSystemColor(c))
        return palette.color(QPalette::Active, roleOf(c & ~clSystemBase));
    return QColor((c >> 16) & 0xFF, (c >> 8) & 0xFF, c & 0xFF);
}

TColor ColorFromQColor(const QColor &c)
{
    return (TColor(c.red()) << 16) | (TColor(c.green()) << 8) | TColor(c.blue());
}
