/*
 * Wraps a QAction that is a child of the popup's QMenu and passes its triggered signal on to
 * OnClick. The menu may be destroyed before the item; the QPointer then turns null, and the
 * queries answer false while a new caption is still stored.
 */
#include "MenuItems.h"

#include "Menus.h"
#include "Texts.h"

#include <QAction>

TMenuItem::TMenuItem(TPopupMenu &Menu, const QString &Caption, int Tag)
    : Tag(Tag), m_action(new QAction(Menu.Menu())), m_caption(Caption)
{
    m_action->setText(MnemonicToQt(Caption));
    QObject::connect(m_action, &QAction::triggered, m_action, [this] { Raise(OnClick, this); });
    Menu.Menu()->addAction(m_action);
}

TMenuItem::TMenuItem(TPopupMenu &Menu) : m_action(new QAction(Menu.Menu()))
{
    m_action->setSeparator(true);
    Menu.Menu()->addAction(m_action);
}

TMenuItem::~TMenuItem()
{
    // Null when the menu went first, which delete accepts; otherwise the action leaves the menu as
    // it is destroyed.
    delete m_action.data();
}

void TMenuItem::SetCaption(const QString &Caption)
{
    m_caption = Caption;
    if (m_action)
        m_action->setText(MnemonicToQt(Caption));
}

bool TMenuItem::Enabled() const
{
    return m_action && m_action->isEnabled();
}

void TMenuItem::SetEnabled(bool On)
{
    if (m_action)
        m_action->setEnabled(On);
}

bool TMenuItem::Checked() const
{
    return m_action && m_action->isChecked();
}

void TMenuItem::SetChecked(bool On)
{
    if (!m_action)
        return;
    // An item without a mark is not checkable either, so choosing it does not put a mark on it.
    m_action->setCheckable(On);
    m_action->setChecked(On);
}

bool TMenuItem::IsSeparator() const
{
    return m_action && m_action->isSeparator();
}

void TMenuItem::Click()
{
    if (m_action && m_action->isEnabled() && !m_action->isSeparator())
        m_action->trigger();
}
