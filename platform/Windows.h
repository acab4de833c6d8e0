// Window geometry in the system's coordinates: a window's bounds are left,
// bottom, right, top in its parent's bottom-left coordinates (the screen's
// for a top-level window); the screen's origin is its bottom-left corner.
#pragma once

#include "Geometry.h"

class QWidget;

// Width and height of the primary screen.
int ScreenWidth();
int ScreenHeight();

// Height of the area a window's bounds are measured in: its parent's height,
// or the screen's for a top-level window.
int ParentAreaHeight(const QWidget *w);

TRect WindowBounds(const QWidget *w);
void SetWindowBounds(QWidget *w, int left, int bottom, int width, int height);

// A point of the widget (bottom-left coordinates) on the screen
// (bottom-left coordinates of the screen), and back.
TPoint ClientToScreen(const QWidget *w, const TPoint &p);
TPoint ScreenToClient(const QWidget *w, const TPoint &p);
