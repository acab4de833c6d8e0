// Alignment of a control in its parent: an aligned control runs along one
// side of what its earlier aligned siblings left of the parent (Top, Bottom:
// full width, its own height; Left, Right: full height, its own width;
// Client: the rest), inside the parent's contents margins. A container
// calls ArrangeAligned after it was resized; SetAlign arranges the parent at
// once.
#pragma once

class QWidget;

enum TAlign { alNone = 0, alTop = 1, alBottom = 2, alLeft = 3, alRight = 4, alClient = 5 };

TAlign AlignOf(const QWidget *w);
void SetAlign(QWidget *w, TAlign align);
// Places the visible aligned children of container, in child order.
void ArrangeAligned(QWidget *container);
