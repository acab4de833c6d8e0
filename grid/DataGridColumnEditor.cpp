/*
 * Edits a detached copy of a grid's columns. LoadColumnList turns each column into a list line
 * made of the caption and a flags word, the buttons change only those lines, and ApplyColumnList
 * rebuilds the columns from them after OK. The text field, combo and check boxes are a staging
 * area: selecting a line fills them, and what they hold reaches a line only through Add or Change,
 * so OK alone does not store it. Cancelling needs no undo, because the columns stay untouched
 * until ApplyColumnList runs.
 */
#include "DataGridColumnEditor.h"

#include "DataGrids.h"
#include "DialogCommands.h"
#include "Dialogs.h"
#include "FormLayout.h"
#include "ListBoxes.h"
#include "Texts.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStyle>

namespace {

QPushButton *button(QWidget *parent, const char *caption, const char *hint)
{
    auto *b = new QPushButton(MnemonicToQt(QString::fromLatin1(caption)), parent);   // owned by parent
    b->setToolTip(QString::fromLatin1(hint));
    // Qt makes push buttons in a QDialog candidates for the default button, which Enter presses;
    // this keeps Enter in the text field from setting one of them off.
    b->setAutoDefault(false);
    return b;
}

QCheckBox *checkBox(QWidget *parent, const char *caption)
{
    return new QCheckBox(MnemonicToQt(QString::fromLatin1(caption)), parent);   // owned by parent
}

} // namespace

TDGColumnEditor::TDGColumnEditor(QWidget *Owner) : TDialogForm(Owner)
{
    setWindowTitle(QStringLiteral("TDGColumn editor"));
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
    SetClientSize(this, 255, 360);

    BtnOk = button(this, "~Ok", "Click here to accept");
    BtnOk->setIcon(style()->standardIcon(QStyle::SP_DialogOkButton));
    PlaceControl(BtnOk, 10, 10, 90, 30);
    BtnCancel = button(this, "~Cancel", "Click here to cancel");
    BtnCancel->setIcon(style()->standardIcon(QStyle::SP_DialogCancelButton));
    PlaceControl(BtnCancel, 110, 10, 90, 30);

    EditText = new QLineEdit(this);
    EditText->setMaxLength(MaxTextLength);
    LabelText = new QLabel(MnemonicToQt(QStringLiteral("Te~xt:")), this);
    // The buddy gets the focus when the label's mnemonic is pressed.
    LabelText->setBuddy(EditText);
    PlaceControl(LabelText, 3, 305, 100, 15);
    PlaceControl(EditText, 90, 305, 100, 15);

    ComboAlignment = new QComboBox(this);
    // The item order is part of the data: ColumnFlags stores the item's index and ApplyColumnList
    // uses it as the alignment value, so Left must stay 0, Right 1 and Center 2.
    ComboAlignment->addItems({QStringLiteral("Left"), QStringLiteral("Right"), QStringLiteral("Center")});
    ComboAlignment->setCurrentIndex(0);
    LabelAlignment = new QLabel(MnemonicToQt(QStringLiteral("A~lignment:")), this);
    LabelAlignment->setBuddy(ComboAlignment);
    PlaceControl(LabelAlignment, 3, 285, 100, 15);
    PlaceControl(ComboAlignment, 90, 285, 100, 15);

    CBAllowSize = checkBox(this, "Allow~Size");
    PlaceControl(CBAllowSize, 90, 265, 100, 15);
    CBVisible = checkBox(this, "~Visible");
    PlaceControl(CBVisible, 90, 245, 100, 15);
    CBCanBeSorted = checkBox(this, "Ca~nBeSorted");
    PlaceControl(CBCanBeSorted, 90, 225, 100, 15);

    BtnAdd = button(this, "~Add", "add new column");
    PlaceControl(BtnAdd, 2, 190, 50, 30);
    BtnChange = button(this, "C~hange", "update column");
    PlaceControl(BtnChange, 52, 190, 60, 30);
    BtnDelete = button(this, "~Delete", "delete column");
    PlaceControl(BtnDelete, 112, 190, 60, 30);
    BtnUp = button(this, "~Up", "move item up");
    PlaceControl(BtnUp, 175, 190, 30, 30);
    BtnDown = button(this, "D~own", "move item down");
    PlaceControl(BtnDown, 205, 190, 40, 30);

    ListBox = new TListBox(this);
    ListBox->setToolTip(QStringLiteral("columns"));
    ListBox->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    PlaceControl(ListBox, 2, 50, 245, 130);

    SetTabOrder({EditText, ComboAlignment, CBAllowSize, CBVisible, CBCanBeSorted, BtnAdd, BtnChange, BtnDelete,
                 BtnUp, BtnDown, ListBox, BtnOk, BtnCancel});

    connect(BtnOk, &QPushButton::clicked, this, [this] { SetModalResult(cmOk); });
    connect(BtnCancel, &QPushButton::clicked, this, [this] { SetModalResult(cmCancel); });
    connect(BtnAdd, &QPushButton::clicked, this, [this] { BtnAddOnClick(this); });
    connect(BtnChange, &QPushButton::clicked, this, [this] { BtnChangeOnClick(this); });
    connect(BtnDelete, &QPushButton::clicked, this, [this] { BtnDeleteOnClick(this); });
    connect(BtnUp, &QPushButton::clicked, this, [this] { BtnUpOnClick(this); });
    connect(BtnDown, &QPushButton::clicked, this, [this] { BtnDownOnClick(this); });
    // The signal also comes when the selection becomes empty; the index is then negative and the
    // controls keep what they show.
    connect(ListBox, &QListWidget::itemSelectionChanged, this, [this] {
        const int index = ListBox->ItemIndex();
        if (index >= 0)
            ListBoxOnItemFocus(ListBox, index);
    });
}

void TDGColumnEditor::LoadColumnList(const TDGColumns &Columns)
{
    ListBox->BeginUpdate();
    ListBox->Clear();
    for (int i = 0; i < Columns.Count(); ++i) {
        const TDGColumn *c = Columns.Column(i);
        // Without the mask an alignment outside 0 to 3 would spill into the switch bits: 8 would
        // read back as cfAllowSize.
        uint32_t flags = uint32_t(c->Alignment()) & cfAlignmentMask;
        if (c->AllowSize())
            flags += cfAllowSize;
        if (c->Visible())
            flags += cfVisible;
        if (c->CanBeSorted)
            flags += cfCanBeSorted;
        // The line's object is the flags word itself, not a pointer. A sizable, visible,
        // unsortable column with alignment 1 gives 1 + 8 + 16 = 25; adding equals or-ing here,
        // because each bit is added at most once.
        ListBox->AddObject(c->GetText(), intptr_t(flags));
    }
    ListBox->EndUpdate();
}

void TDGColumnEditor::ApplyColumnList(TDGColumns &Columns) const
{
    Columns.BeginUpdate();
    Columns.Clear();
    for (int i = 0; i < ListBox->Count(); ++i) {
        const uint32_t flags = uint32_t(ListBox->Objects(i));
        TDGColumn *c = Columns.Add();
        c->SetText(ListBox->Strings(i));
        const uint32_t alignment = flags & cfAlignmentMask;
        // Two bits can also hold 3, which is no alignment; such a line leaves the column with the
        // alignment it got from Add.
        if (alignment <= uint32_t(taCenter))
            c->SetAlignment(int32_t(alignment));
        c->SetAllowSize(flags & cfAllowSize);
        c->SetVisible(flags & cfVisible);
        c->CanBeSorted = flags & cfCanBeSorted;
    }
    // SetVisible recomputes the shares only when the value changes, and then over the columns
    // added so far, so one pass over the finished list is needed. It runs before EndUpdate so that
    // whoever is notified there finds the final shares.
    Columns.UpdateProportions();
    Columns.EndUpdate();
}

uint32_t TDGColumnEditor::ColumnFlags() const
{
    // The combo's index is -1 when a line with alignment 3 was focused, since it has three items;
    // max turns that into Left, where a plain cast would set every bit of the word.
    uint32_t flags = uint32_t(std::max(0, ComboAlignment->currentIndex()));
    if (CBAllowSize->isChecked())
        flags += cfAllowSize;
    if (CBVisible->isChecked())
        flags += cfVisible;
    if (CBCanBeSorted->isChecked())
        flags += cfCanBeSorted;
    return flags;
}

// Reverses ColumnFlags: 25 selects index 1, checks AllowSize and Visible and clears CanBeSorted.
// Index must be a valid line; the signal handler filters out negative ones.
void TDGColumnEditor::ListBoxOnItemFocus(TObject *, int Index)
{
    const uint32_t flags = uint32_t(ListBox->Objects(Index));
    EditText->setText(ListBox->Strings(Index));
    ComboAlignment->setCurrentIndex(int(flags & cfAlignmentMask));
    CBAllowSize->setChecked(flags & cfAllowSize);
    CBVisible->setChecked(flags & cfVisible);
    CBCanBeSorted->setChecked(flags & cfCanBeSorted);
}

void TDGColumnEditor::BtnAddOnClick(TObject *)
{
    const int index = ListBox->ItemIndex() + 1;   // at the top when none is focused
    ListBox->InsertObject(index, EditText->text(), intptr_t(ColumnFlags()));
    // Focusing the new line makes the next Add go below it, so columns added in a row keep the
    // order in which they were entered.
    ListBox->SetItemIndex(index);
}

void TDGColumnEditor::BtnChangeOnClick(TObject *)
{
    const int index = ListBox->ItemIndex();
    if (index < 0)
        return;
    ListBox->SetStrings(index, EditText->text());
    ListBox->SetObjects(index, intptr_t(ColumnFlags()));
}

void TDGColumnEditor::BtnDeleteOnClick(TObject *)
{
    const int index = ListBox->ItemIndex();
    if (index < 0)
        return;
    ListBox->Delete(index);
    ListBox->SetItemIndex(std::min(index, ListBox->Count() - 1));
}

void TDGColumnEditor::BtnUpOnClick(TObject *)
{
    const int index = ListBox->ItemIndex();
    // Covers both no focus (-1) and the top line (0), which has nowhere to go.
    if (index <= 0)
        return;
    ListBox->Move(index, index - 1);
    // The focus follows the moved line, so pressing the button again carries the same column
    // further.
    ListBox->SetItemIndex(index - 1);
}

void TDGColumnEditor::BtnDownOnClick(TObject *)
{
    const int index = ListBox->ItemIndex();
    if (index < 0 || index >= ListBox->Count() - 1)
        return;
    ListBox->Move(index, index + 1);
    ListBox->SetItemIndex(index + 1);
}

int TDGColumnPropertyEditor::EditColumns(TDGColumns &Columns)
{
    TDGColumnEditor editor;
    editor.LoadColumnList(Columns);
    // Closing the window any other way than by OK counts as cancelling. The editor is a local
    // object, so its controls and lines go when this method returns.
    if (ShowModal(&editor) != cmOk)
        return 1;
    editor.ApplyColumnList(Columns);
    return 0;
}
