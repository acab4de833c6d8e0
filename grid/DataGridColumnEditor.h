// The column editor of the data grid (unit DataGrids): a dialog on a list of
// column captions, each line carrying a flags word, and the edit operation
// that runs it on a grid's columns.
#pragma once

#include "Forms.h"

#include <cstdint>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class TDGColumns;
class TListBox;

// The flags word of a line: the alignment in the low two bits, then one bit
// for each of the column's switches.
constexpr uint32_t cfAlignmentMask = 3;
constexpr uint32_t cfAllowSize = 8;
constexpr uint32_t cfVisible = 16;
constexpr uint32_t cfCanBeSorted = 32;

// TDGColumnEditor: the dialog of the column editor. It serves whoever lays
// out a form that holds a grid; the program has no form designer, so
// nothing at run time opens it: only TDGColumnPropertyEditor::EditColumns
// does. It knows the columns only through LoadColumnList and
// ApplyColumnList; widths, proportions and unit divisors are not carried,
// so every column it produces starts with the defaults (width 100).
// "~Ok" ends it with cmOk, "~Cancel" (and Escape) without.
class TDGColumnEditor : public TDialogForm {
    Q_OBJECT
public:
    explicit TDGColumnEditor(QWidget *Owner = nullptr);

    // One line per column, in order: caption and flags word.
    void LoadColumnList(const TDGColumns &Columns);
    // Replaces every column with one per line, inside one update bracket,
    // and recomputes the proportions.
    void ApplyColumnList(TDGColumns &Columns) const;
    // The flags word of the controls as they stand.
    uint32_t ColumnFlags() const;

    // The focused line fills the controls.
    void ListBoxOnItemFocus(TObject *Sender, int Index);
    void BtnAddOnClick(TObject *Sender);
    void BtnChangeOnClick(TObject *Sender);
    void BtnDeleteOnClick(TObject *Sender);
    void BtnUpOnClick(TObject *Sender);
    void BtnDownOnClick(TObject *Sender);

    // Components, owned by the dialog.
    QLineEdit *EditText;
    QComboBox *ComboAlignment;
    QCheckBox *CBAllowSize;
    QCheckBox *CBVisible;
    QCheckBox *CBCanBeSorted;
    TListBox *ListBox;
    QLabel *LabelText;
    QLabel *LabelAlignment;
    QPushButton *BtnOk;
    QPushButton *BtnCancel;
    QPushButton *BtnAdd;
    QPushButton *BtnChange;
    QPushButton *BtnDelete;
    QPushButton *BtnUp;
    QPushButton *BtnDown;
};

// TDGColumnPropertyEditor: edits a grid's columns with the column editor,
// which it creates without an owner and frees again.
class TDGColumnPropertyEditor {
public:
    // 0 when the dialog ended with OK and the columns were rebuilt from its
    // list; 1 when it was cancelled and the columns are as they were.
    int EditColumns(TDGColumns &Columns);
};
