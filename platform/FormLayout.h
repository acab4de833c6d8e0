// Building forms in code from layout tables: positions are given as left,
// bottom, width, height in the parent's bottom-left coordinates and are
// converted here, once. Anchors say which edges of its parent a control
// keeps its distances to when the parent is resized (left and bottom unless
// told otherwise, as the coordinates run from the bottom left); a control
// anchored to neither of two opposite edges keeps its centre at the same
// proportion.
#pragma once

#include <initializer_list>

class QWidget;

enum TAnchor { akLeft = 1, akTop = 2, akRight = 4, akBottom = 8 };
using TAnchors = int;
constexpr TAnchors akDefault = akLeft | akBottom;
constexpr TAnchors akAll = akLeft | akTop | akRight | akBottom;

// A width or height of DefaultSize is the control's own (its size hint).
constexpr int DefaultSize = -1;

// Sets the size of a form's client area (or of any container).
void SetClientSize(QWidget *w, int width, int height);

// Places the control in its parent (whose size must already be set) and
// anchors it.
void PlaceControl(QWidget *w, int left, int bottom, int width, int height, TAnchors anchors = akDefault);

// Anchors the control from its present place on; later moves of the control
// by the program are kept too.
void SetAnchors(QWidget *w, TAnchors anchors);
TAnchors Anchors(const QWidget *w);

// Moves a top-level window so that it stands in the middle of the screen.
void CenterOnScreen(QWidget *w);

// The keyboard focus goes through the controls in this order.
void SetTabOrder(std::initializer_list<QWidget *> controls);
