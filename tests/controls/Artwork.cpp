/*
 * Paints every picture from plain QPainter calls, so no image files are needed. A name from the
 * list selects a branch of the icon painter, and the finished QImage is passed through a temporary
 * TIcon or TBitmap to get its stored bytes. Nothing is cached or shared: each call draws afresh.
 */
#include "Artwork.h"

#include "Bitmaps.h"
#include "Icons.h"

#include <QPainter>
#include <QPainterPath>
#include <QPolygon>
#include <cmath>

QStringList ToolIconNames()
{
    // The order counts: the test window pairs these names by index with its hints and command
    // codes.
    return {"connect", "disconnect", "refresh", "save", "find", "again", "tile", "cascade", "help"};
}

QImage ToolIcon(const QString &name)
{
    QImage img(20, 20, QImage::Format_ARGB32);
    // A new QImage holds uninitialised pixels, so this must come before any drawing. A name that
    // matches no branch returns this empty picture.
    img.fill(Qt::transparent);
    QPainter p(&img);
    p.setPen(Qt::NoPen);
    const QColor dark(0x20, 0x20, 0x20);
    if (name == "connect" || name == "disconnect") {
        const QColor c = name == "connect" ? QColor(0x00, 0x90, 0x20) : QColor(0xC0, 0x10, 0x10);
        p.fillRect(2, 7, 6, 6, c);
        p.fillRect(12, 7, 6, 6, c);
        p.fillRect(0, 9, 2, 2, dark);
        p.fillRect(18, 9, 2, 2, dark);
        // The plugs leave columns 8 to 11 free: connected bridges them, disconnected keeps them
        // open with a short tick at either side.
        if (name == "connect") {
            p.fillRect(8, 9, 4, 2, dark);
        } else {
            p.fillRect(8, 4, 1, 3, dark);
            p.fillRect(11, 13, 1, 3, dark);
        }
    } else if (name == "refresh") {
        p.setPen(QPen(QColor(0x10, 0x60, 0xC0), 2));
        // Qt counts arc angles in sixteenths of a degree, anticlockwise from three o'clock: from
        // 30 to 330 degrees, leaving a 60 degree gap at the right.
        p.drawArc(4, 4, 12, 12, 30 * 16, 300 * 16);
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(0x10, 0x60, 0xC0));
        p.drawPolygon(QPolygon({QPoint(14, 1), QPoint(19, 6), QPoint(13, 8)}));
    } else if (name == "save") {
        p.fillRect(2, 2, 16, 16, QColor(0x20, 0x40, 0x90));
        p.fillRect(5, 2, 10, 6, QColor(0xE0, 0xE0, 0xE0));
        p.fillRect(11, 3, 2, 4, dark);
        p.fillRect(5, 11, 10, 7, Qt::white);
    } else if (name == "find" || name == "again") {
        p.setPen(QPen(dark, 2));
        p.setBrush(QColor(0xB0, 0xD8, 0xF0));
        p.drawEllipse(2, 2, 10, 10);
        p.setPen(QPen(QColor(0x80, 0x50, 0x10), 3));
        p.drawLine(12, 12, 17, 17);
        if (name == "again") {
            p.setPen(Qt::NoPen);
            p.setBrush(QColor(0x00, 0x90, 0x20));
            p.drawPolygon(QPolygon({QPoint(13, 1), QPoint(19, 5), QPoint(13, 9)}));
        }
    } else if (name == "tile" || name == "cascade") {
        const QColor frame(0x20, 0x40, 0x90), body(Qt::white);
        auto window = [&](int x, int y, int w, int h) {
            p.fillRect(x, y, w, h, frame);
            // Leaves a frame of one pixel at the sides and bottom and three at the top: height 16
            // gives a body of 12 rows.
            p.fillRect(x + 1, y + 3, w - 2, h - 4, body);
        };
        if (name == "tile") {
            window(1, 2, 8, 16);
            window(11, 2, 8, 16);
        } else {
            window(1, 1, 12, 10);
            window(4, 5, 12, 10);
            window(7, 9, 12, 10);
        }
    } else if (name == "help") {
        p.setBrush(QColor(0x10, 0x60, 0xC0));
        p.drawEllipse(1, 1, 18, 18);
        p.setPen(Qt::white);
        QFont f("DejaVu Sans", 10, QFont::Bold);
        // Replaces the 10 points above, so the glyph fits the circle at any screen resolution.
        f.setPixelSize(14);
        p.setFont(f);
        p.drawText(QRect(1, 1, 18, 18), Qt::AlignCenter, "?");
    }
    return img;
}

QByteArray ToolIconBlock(const QString &name)
{
    TIcon icon;
    icon.SetImage(ToolIcon(name));
    return icon.SaveToData();
}

QImage BusyStrip()
{
    QImage img(332, 30, QImage::Format_RGB32);
    img.fill(QColor(0xC0, 0xC0, 0xC0));
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    // Eight cells of 30 fill columns 0 to 239; the rest stays grey.
    for (int frame = 0; frame < 8; ++frame) {
        const QPointF centre(frame * 30 + 15, 15);
        for (int k = 0; k < 8; ++k) {
            // y grows downward, so k = 0 is the top dot and k = 2 the right one.
            const double a = k * M_PI / 4 - M_PI / 2;
            const QPointF at = centre + QPointF(std::cos(a) * 9, std::sin(a) * 9);
            // the lit dot walks round clockwise; frame 0 rests with none lit
            const bool lit = frame > 0 && k == frame - 1;
            // The dot just behind the lit one: frame 3 lights dot 2 and trails dot 1. Frame 1 has
            // no trail.
            const bool trail = frame > 0 && (k + 1) % 8 == (frame - 1 + 8) % 8 && frame > 1;
            p.setPen(Qt::NoPen);
            p.setBrush(lit ? QColor(0x00, 0x60, 0xD0) : trail ? QColor(0x60, 0x90, 0xD0) : QColor(0x70, 0x70, 0x70));
            p.drawEllipse(at, lit ? 3.2 : 2.4, lit ? 3.2 : 2.4);
        }
    }
    return img;
}

QByteArray BusyStripBlock()
{
    TBitmap bitmap;
    bitmap.SetImage(BusyStrip());
    return bitmap.SaveToData();
}
