/*
 * Builds a column of radio buttons from a list of captions and lays them out by hand. A button's
 * place in m_buttons is also its ID in the QButtonGroup, so the group's checkedId is the item
 * index, or -1 when none is on. The layout runs again after each change of the items or of the
 * size.
 */
#include "RadioGroups.h"

#include "Texts.h"

#include <QButtonGroup>
#include <QRadioButton>
#include <QStyle>
#include <QStyleOptionGroupBox>

TRadioGroup::TRadioGroup(const QString &caption, QWidget *parent)
    : QGroupBox(MnemonicToQt(caption), parent), m_group(new QButtonGroup(this))
{
}

void TRadioGroup::SetItems(const QStringList &items)
{
    // A deleted button leaves the group and the box by itself, so the IDs can start from 0 again;
    // the old choice goes with it.
    for (QRadioButton *b : m_buttons)
        delete b;
    m_buttons.clear();
    for (const QString &text : items) {
        auto *b = new QRadioButton(MnemonicToQt(text), this);   // owned by the box
        m_group->addButton(b, int(m_buttons.size()));
        m_buttons.push_back(b);
        // A child added to a box that is already on screen stays hidden until it is shown.
        b->show();
    }
    placeButtons();
}

int TRadioGroup::ItemIndex() const
{
    return m_group->checkedId();
}

void TRadioGroup::SetItemIndex(int index)
{
    if (index >= 0 && index < Count()) {
        m_buttons[size_t(index)]->setChecked(true);
        return;
    }
    // An exclusive group keeps one button on; lift that while clearing.
    m_group->setExclusive(false);
    for (QRadioButton *b : m_buttons)
        b->setChecked(false);
    m_group->setExclusive(true);
}

void TRadioGroup::resizeEvent(QResizeEvent *e)
{
    QGroupBox::resizeEvent(e);
    placeButtons();
}

void TRadioGroup::placeButtons()
{
    if (m_buttons.empty())
        return;
    QStyleOptionGroupBox option;
    initStyleOption(&option);
    const QRect inside =
        style()->subControlRect(QStyle::CC_GroupBox, &option, QStyle::SC_GroupBoxContents, this);
    const int n = int(m_buttons.size());
    const int margin = 8;
    const int width = std::max(0, inside.width() - 2 * margin);
    for (int i = 0; i < n; ++i) {
        // Multiplying before dividing spreads the remainder: 3 items in a height of 100 get the
        // edges 0, 33, 66 and 100, with nothing left over at the bottom.
        const int top = inside.top() + inside.height() * i / n;
        const int bottom = inside.top() + inside.height() * (i + 1) / n;
        // The button takes its preferred height, cut to the slot, and is centred: a height of 20
        // in a slot of 34 leaves 7 pixels above.
        const int h = std::min(bottom - top, m_buttons[size_t(i)]->sizeHint().height());
        m_buttons[size_t(i)]->setGeometry(inside.left() + margin, top + (bottom - top - h) / 2, width, h);
    }
}
