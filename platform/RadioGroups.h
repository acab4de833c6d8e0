// TRadioGroup: a group box holding one radio button per item, stacked
// evenly inside the box below its caption, with at most one item chosen
// (ItemIndex, -1 for none). Captions take "~" mnemonics. The buttons are
// owned by the box and rebuilt whenever the items are set.
#pragma once

#include <QGroupBox>
#include <QStringList>
#include <vector>

class QButtonGroup;
class QRadioButton;

class TRadioGroup : public QGroupBox {
    Q_OBJECT
public:
    explicit TRadioGroup(const QString &caption, QWidget *parent = nullptr);

    void SetItems(const QStringList &items);
    int Count() const { return int(m_buttons.size()); }
    QRadioButton *Button(int index) const { return m_buttons.at(size_t(index)); }

    int ItemIndex() const;
    // An index outside the items clears the choice.
    void SetItemIndex(int index);

protected:
    void resizeEvent(QResizeEvent *e) override;

private:
    void placeButtons();

    QButtonGroup *m_group;                  // owned by the box
    std::vector<QRadioButton *> m_buttons;  // owned by the box
};
