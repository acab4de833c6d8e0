// TPopupMenu: the platform's context menu over a QMenu. Its owner fills the
// QMenu (Menu()); Tag is free for the owner's use. Popup shows it at a point
// of the screen given in the system's bottom-left screen coordinates and
// returns at once; OnPopup is raised right before it shows.
#pragma once

#include "Events.h"

#include <QMenu>
#include <memory>

class TPopupMenu : public TObject {
public:
    explicit TPopupMenu(QWidget *parent = nullptr);
    ~TPopupMenu() override;

    QMenu *Menu() const { return m_menu.get(); }
    void Popup(int screenX, int screenY);

    int Tag = 0;
    TNotifyEvent OnPopup;

private:
    std::unique_ptr<QMenu> m_menu;
};
