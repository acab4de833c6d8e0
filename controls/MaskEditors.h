// The two editors of a masked edit's properties, for a form designer: the
// "EditMask Editor" (pick a sample mask from a masks file or type one, set
// the blank character and literal saving, try it in a test field) and the
// "Maked Text Editor". This program has no form designer: nothing at run
// time opens them; a designer would call the property editors' Edit.
#pragma once

#include "Forms.h"

#include <QString>
#include <memory>
#include <vector>

class QCheckBox;
class TEdit;
class TListBox;
class TMaskEdit;

// "Maked Text Editor": OK, Cancel and Help only. Built by SetupDlg.
class TMaskEditTextPropEditDialog : public TDialogForm {
    Q_OBJECT
public:
    explicit TMaskEditTextPropEditDialog(QWidget *Owner = nullptr);
    void SetupDlg();
};

// "EditMask Editor". SetupDlg builds it and loads the default masks file
// (ProgramDirectory + "Germany.msk"); the four controls follow the mask
// through SetEditMask without their change events running back into it.
// Each list item's object is a mask string owned by the dialog until
// ClearItems. The test field never reports an invalid input.
class TMaskEditMaskPropEditDialog : public TDialogForm {
    Q_OBJECT
public:
    explicit TMaskEditMaskPropEditDialog(QWidget *Owner = nullptr);
    ~TMaskEditMaskPropEditDialog() override;

    // Children of the dialog, made by SetupDlg.
    TListBox *ListBox = nullptr;
    TEdit *Edit1 = nullptr;
    TEdit *Edit2 = nullptr;
    QCheckBox *CheckBox = nullptr;
    TMaskEdit *MaskEdit = nullptr;

    void SetupDlg();
    // Asks for a masks file ("*.msk") and loads it.
    void MasksClick(TObject *Sender);
    // Fills the list from the masks file; a failure shows "Cannot open:",
    // "Cannot read file:" or "Illegal file format:" with the file name, and
    // the items read before it stay.
    void LoadMask(const QString &FileName);
    void ClearItems();
    void SetEditMask(const QString &M);
    void ListBoxItemFocus(TObject *Sender, int Index);
    void EditTextInvalid(TObject *Sender);
    void MaskChanged(TObject *Sender);
    void BlankChanged(TObject *Sender);
    void LiteralChanged(TObject *Sender);

private:
    std::vector<std::unique_ptr<QString>> m_masks;
};

// The edit operations of the designer's two string property editors for a
// TMaskEdit: each takes the property's value, may replace it, and returns 0
// when accepted, 1 when cancelled.
class TMaskEditMaskPropertyEditor {
public:
    explicit TMaskEditMaskPropertyEditor(TMaskEdit *Component) : m_component(Component) {}
    // Value becomes the mask chosen in the "EditMask Editor".
    int Edit(QString &Value);

private:
    TMaskEdit *m_component;
};

class TMaskEditTextPropertyEditor {
public:
    explicit TMaskEditTextPropertyEditor(TMaskEdit *Component) : m_component(Component) {}
    // OK in the "Maked Text Editor" empties Value.
    int Edit(QString &Value);

private:
    TMaskEdit *m_component;
};
