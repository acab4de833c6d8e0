// Window geometry in the system's coordinates: a window's bounds are left,
// bottom, right, top in its parent's bottom-left coordinates (the screen's
// for a top-level window); the screen's origin is its bottom-left corner.
#pragma once

#include "Geometry.h"

#include <QSize>
#include <QString>
#include <optional>

class QWidget;

// Width and height of the primary screen.
int ScreenWidth();
int ScreenHeight();

// Width and height of the part of the window's screen that windows may
// take (the whole screen less the desktop's panels).
QSize AvailableScreenSize(const QWidget *w);

// Height of the area a window's bounds are measured in: its parent's height,
// or the screen's for a top-level window.
int ParentAreaHeight(const QWidget *w);

TRect WindowBounds(const QWidget *w);
// Any values are safe: the edges are worked out in 64 bits, then positions
// are kept within +-16,777,215 and sizes within 0 to 16,777,215, Qt's limit.
void SetWindowBounds(QWidget *w, int left, int bottom, int width, int height);
// Sets bounds kept in a profile (of any size), fitted to where the window
// can be seen, at the window's minimum size at least. A top-level window is
// sized at most to the available area of the screen it lands on (the screen
// it covers most, else its own) and moved onto it, its frame included once the window manager has framed it. A child
// window is sized at most to its parent's area; it keeps its place while part
// of it lies in that area, and is moved onto the area when none does. A
// parent without an area yet (not laid out) bounds nothing beyond Qt's limit.
void SetStoredWindowBounds(QWidget *w, const TRect &bounds);
// Moves and, where needed, shrinks a top-level window onto the available
// area of its screen, frame included; one that lies there already stays.
void FitWindowToScreen(QWidget *w);

// A point of the widget (bottom-left coordinates) on the screen
// (bottom-left coordinates of the screen), and back.
TPoint ClientToScreen(const QWidget *w, const TPoint &p);
TPoint ScreenToClient(const QWidget *w, const TPoint &p);

// The window's parent window; nullptr for a top-level window (a form of
// its own, a floating window) and for a window without parent.
QWidget *WindowParent(const QWidget *w);

// The window's own visibility flag (not whether its parents are shown).
bool WindowVisible(const QWidget *w);

// Face name and point size of the window's font, and their setting (the
// font's other attributes stay).
QString WindowFontName(const QWidget *w);
int WindowFontSize(const QWidget *w);
void SetWindowFont(QWidget *w, const QString &face, int pointSize);

// Forms are top-level windows and multi-document child windows; only they
// have a window state: 0 normal, 1 minimized, 2 maximized.
constexpr int wsNormal = 0;
constexpr int wsMinimized = 1;
constexpr int wsMaximized = 2;
bool IsForm(const QWidget *w);
int FormWindowState(const QWidget *w);
// Values other than 0, 1 and 2 change nothing.
void SetFormWindowState(QWidget *w, int state);

// The face name of an installed font of that face (letter case does not
// matter) that comes in that point size; none when there is no such font.
std::optional<QString> FindScreenFont(const QString &face, int pointSize);
