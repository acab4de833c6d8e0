// What the user sees of a widget: the pixels its window's backing store
// holds now, that is what the real sequence of repaints left there, beside
// the same area painted afresh.
#pragma once

#include <QImage>
#include <QRect>

class QWidget;

// The pixels of r (Qt coordinates of w) as the window's backing store holds
// them now.
QImage onScreen(QWidget *w, const QRect &r);

// The same area painted afresh.
QImage freshlyPainted(QWidget *w, const QRect &r);
