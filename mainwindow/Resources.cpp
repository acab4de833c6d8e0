/*
 * Paints the program's small pictures at run time instead of loading them from image files. The
 * status bitmaps are found by name in one table, whose lamp value tells connector what to add to
 * the common drawing; the tool icons are chosen by enum value, and the busy animation is one strip
 * of frames. Each load call paints a new picture and passes its ownership to the caller, so no
 * picture is shared between calls.
 */
#include "Resources.h"

#include "Bitmaps.h"

#include <QImage>
#include <QPainter>

namespace {

const QColor Background(206, 207, 206);
const QColor Dark(64, 64, 64);
const QColor Olive(128, 128, 0);

enum Lamp { NoLamp, GreenLamp, RedLamp, StopRing };

// A network connector: a cable from the left into a junction box, a short
// lead out of it to the plug at the right; the lamp sits on the plug.
QImage connector(Lamp lamp)
{
    // A new QImage holds undefined pixels, so the fill must come before any drawing.
    QImage image(15, 12, QImage::Format_RGB32);
    image.fill(Background);
    QPainter p(&image);
    p.setPen(Dark);
    p.drawLine(0, 6, 4, 6);              // cable
    p.fillRect(5, 4, 4, 5, Olive);       // junction box
    // With a one pixel pen drawRect covers one pixel more than its width and height: here columns
    // 4 to 9 and rows 3 to 9, a frame just around the olive block in columns 5 to 8 and rows 4 to
    // 8.
    p.drawRect(4, 3, 5, 6);
    p.drawLine(10, 6, 11, 6);            // lead
    p.fillRect(12, 4, 2, 5, Dark);       // plug
    p.drawLine(14, 5, 14, 5);
    p.drawLine(14, 7, 14, 7);
    if (lamp == GreenLamp)
        p.fillRect(11, 0, 3, 3, QColor(0, 200, 0));
    else if (lamp == RedLamp)
        p.fillRect(11, 0, 3, 3, QColor(220, 0, 0));
    else if (lamp == StopRing) {
        p.setRenderHint(QPainter::Antialiasing, false);
        p.setPen(QPen(QColor(220, 0, 0), 1));
        p.drawEllipse(2, 0, 10, 11);
        p.drawLine(4, 9, 10, 2);
    }
    return image;
}

struct Entry {
    const char *name;
    Lamp lamp;
};

// LoadResBitmap takes the first match and ignores letter case, so two names must differ in more
// than case. StatusBitmapNames keeps this order.
const Entry Entries[] = {
    {"BMPNETOFF", NoLamp},
    {"BMPNETSEND", GreenLamp},
    {"BMPNETRECV", RedLamp},
    {"BMPNETSTOP", StopRing},
};

} // namespace

QStringList StatusBitmapNames()
{
    QStringList names;
    for (const Entry &e : Entries)
        names << QString::fromLatin1(e.name);
    return names;
}

std::unique_ptr<TBitmap> LoadResBitmap(const QString &Name)
{
    for (const Entry &e : Entries) {
        if (Name.compare(QLatin1String(e.name), Qt::CaseInsensitive) == 0) {
            auto bitmap = std::make_unique<TBitmap>();
            bitmap->SetImage(connector(e.lamp));
            return bitmap;
        }
    }
    return nullptr;
}

#include "Icons.h"

#include <QPainterPath>
#include <cmath>

std::unique_ptr<TIcon> LoadToolIcon(TToolIcon Icon)
{
    QImage image(20, 20, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    QPainter p(&image);
    const QColor ink(40, 40, 40), blue(30, 80, 200), green(0, 150, 0), red(200, 0, 0), paper(250, 250, 240);
    p.setPen(ink);
    switch (Icon) {
    case tiConnect:
    case tiDisconnect: {
        // two plugs, joined or apart
        const int gap = Icon == tiConnect ? 0 : 4;
        // Half the gap is taken from each cable, so the outer ends stay at columns 1 and 18. With
        // gap 4 the left half covers columns 1 to 7 and the right half 12 to 18, leaving 8 to 11
        // empty; with gap 0 the plugs meet between columns 9 and 10.
        p.fillRect(1, 8, 6 - gap / 2, 4, ink);
        p.fillRect(7 - gap / 2, 6, 3, 8, Icon == tiConnect ? green : red);
        p.fillRect(10 + gap / 2, 6, 3, 8, Icon == tiConnect ? green : red);
        p.fillRect(13 + gap / 2, 8, 6 - gap / 2, 4, ink);
        break;
    }
    case tiRefresh: {
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QPen(blue, 2));
        // Qt counts arc angles in sixteenths of a degree, counter-clockwise from three o'clock.
        // The arc runs from 30 to 310 degrees, and the arrow head sits at its start.
        p.drawArc(3, 3, 14, 14, 30 * 16, 280 * 16);
        QPainterPath head;
        head.moveTo(13, 1);
        head.lineTo(19, 5);
        head.lineTo(12, 8);
        head.closeSubpath();
        p.fillPath(head, blue);
        break;
    }
    case tiSave:
        p.fillRect(2, 2, 16, 16, blue);
        p.fillRect(5, 2, 10, 6, paper);
        p.fillRect(5, 11, 10, 7, QColor(200, 200, 200));
        p.fillRect(11, 12, 2, 4, ink);
        break;
    case tiFind:
    case tiSearchAgain:
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QPen(ink, 2));
        p.setBrush(paper);
        p.drawEllipse(2, 2, 10, 10);
        p.setPen(QPen(ink, 3));
        p.drawLine(11, 11, 17, 17);
        if (Icon == tiSearchAgain) {
            p.setPen(QPen(green, 2));
            p.drawLine(13, 3, 18, 3);
            p.drawLine(16, 1, 18, 3);
            p.drawLine(16, 5, 18, 3);
        }
        break;
    case tiTile:
        p.setBrush(paper);
        p.drawRect(1, 2, 8, 15);
        p.drawRect(10, 2, 8, 15);
        p.fillRect(2, 3, 7, 2, blue);
        p.fillRect(11, 3, 7, 2, blue);
        break;
    case tiCascade:
        p.setBrush(paper);
        // Painted back to front, so each window covers part of the one before. The last starts at
        // 7, 7 and reaches column 18 and row 17, still inside the 20 pixels.
        for (int i = 0; i < 3; ++i) {
            p.drawRect(1 + 3 * i, 1 + 3 * i, 11, 10);
            p.fillRect(2 + 3 * i, 2 + 3 * i, 10, 2, blue);
        }
        break;
    case tiHelp: {
        p.setRenderHint(QPainter::Antialiasing);
        p.setBrush(blue);
        p.setPen(Qt::NoPen);
        p.drawEllipse(1, 1, 18, 18);
        QFont f(QStringLiteral("DejaVu Sans"));
        f.setPixelSize(14);
        f.setBold(true);
        p.setFont(f);
        p.setPen(Qt::white);
        p.drawText(QRect(1, 1, 18, 18), Qt::AlignCenter, QStringLiteral("?"));
        break;
    }
    }
    p.end();
    auto icon = std::make_unique<TIcon>();
    icon->SetImage(image);
    return icon;
}

std::unique_ptr<TBitmap> LoadBusyAnimation()
{
    QImage image(8 * 30, 30, QImage::Format_RGB32);
    image.fill(QColor(0xCC, 0xCC, 0xCC));
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    for (int frame = 0; frame < 8; ++frame) {
        const QPointF centre(frame * 30 + 15, 15);
        for (int dot = 0; dot < 8; ++dot) {
            const double angle = (dot * 45.0) * 3.14159265358979 / 180.0;
            // The sine and negated cosine put dot 0 at the top and go clockwise, as y grows
            // downwards: dot 2, at 90 degrees, lies 9 pixels to the right of the centre.
            const QPointF at = centre + QPointF(9 * std::sin(angle), -9 * std::cos(angle));
            // How many frames ago the head was at this dot; adding 8 keeps the remainder from
            // going negative. In frame 2, dot 2 has age 0 and is the blue head, while dot 5 has
            // age 5 and gets grey 170. Age 7 would give 210 and is held at 200.
            const int age = (frame - dot + 8) % 8;
            const int shade = age == 0 ? 40 : std::min(200, 70 + 20 * age);
            p.setPen(Qt::NoPen);
            p.setBrush(age == 0 ? QColor(0x66, 0x66, 0xFF) : QColor(shade, shade, shade));
            p.drawEllipse(at, 2.5, 2.5);
        }
    }
    p.end();
    auto bitmap = std::make_unique<TBitmap>();
    bitmap->SetImage(image);
    return bitmap;
}
