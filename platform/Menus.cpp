/*
 * Raises OnPopup before showing the menu, so a handler can still change its items, and converts
 * the given point to Qt's coordinates with the screen height.
 */
#include "Menus.h"

#include "Geometry.h"
#include "Windows.h"

TPopupMenu::TPopupMenu(QWidget *parent) : m_menu(std::make_unique<QMenu>(parent)) {}

TPopupMenu::~TPopupMenu() = default;

void TPopupMenu::Popup(int screenX, int screenY)
{
    Raise(OnPopup, this);
    m_menu->popup(ToQtPoint(TPoint{screenX, screenY}, ScreenHeight()));
}
