// TMenuItem: one item of a TPopupMenu, over a QAction that it appends to the
// menu. Its Caption is in the system's form ("~" marks the mnemonic letter);
// Tag is free for the owner's use; OnClick is raised when the user chooses
// the item (or Click is called), only while it is enabled. A separator shows
// a line and is never chosen. Freeing the item takes it out of the menu.
#pragma once

#include "Events.h"

#include <QPointer>
#include <QString>

class QAction;
class TPopupMenu;

class TMenuItem : public TObject {
public:
    // Appends the item at the end of the menu.
    TMenuItem(TPopupMenu &Menu, const QString &Caption, int Tag = 0);
    // Appends a separator.
    explicit TMenuItem(TPopupMenu &Menu);
    ~TMenuItem() override;
    TMenuItem(const TMenuItem &) = delete;
    TMenuItem &operator=(const TMenuItem &) = delete;

    QString Caption() const { return m_caption; }
    void SetCaption(const QString &Caption);
    bool Enabled() const;
    void SetEnabled(bool On);
    bool Checked() const;
    void SetChecked(bool On);
    bool IsSeparator() const;
    // Raises OnClick when the item is enabled and no separator.
    void Click();

    QAction *Action() const { return m_action; }

    int Tag = 0;
    TNotifyEvent OnClick;

private:
    QPointer<QAction> m_action;   // a child of the menu
    QString m_caption;
};
