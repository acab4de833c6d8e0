/*
 * Builds two fixed-size modal dialogs and runs them for the property editors at the end. In the
 * mask dialog the test field holds the mask in force: typing, picking a sample, changing the blank
 * and ticking the box each make a mask string and hand it to SetEditMask, which writes it back to
 * the controls. SetupDlg must run first, as it creates the controls the other methods use. List
 * items carry addresses of strings kept in m_masks, so the two are filled and emptied together.
 */
#include "MaskEditors.h"

#include "Dialogs.h"
#include "Edits.h"
#include "FormLayout.h"
#include "ListBoxes.h"
#include "Mask.h"
#include "SystemServices.h"
#include "Texts.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <algorithm>

namespace {

constexpr int DialogColor = 0xCCCCCC;

// Button kinds of the bitmap buttons.
enum TBitBtnKind { bkOK = 1, bkCancel = 2, bkHelp = 3 };

// The frame, colour and size the two dialogs share: a fixed dialog border
// with the system menu only, light grey, centred on the screen.
void setupFrame(TDialogForm *dialog, const QString &caption, int width, int height)
{
    dialog->setWindowTitle(caption);
    dialog->setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
    QPalette p = dialog->palette();
    p.setColor(QPalette::Window, QColor::fromRgb(QRgb(DialogColor)));
    dialog->setPalette(p);
    dialog->setAutoFillBackground(true);
    SetClientSize(dialog, width, height);
    dialog->setFixedSize(width, height);
    CenterOnScreen(dialog);
}

// A button with the picture of its kind; OK and Cancel end the dialog with
// their modal result, Help asks for the dialog's help panel.
QPushButton *bitBtn(TDialogForm *dialog, TBitBtnKind kind, int left, int bottom, const QString &caption,
                    const QString &hint)
{
    // Indexed by kind - 1, so the order must follow TBitBtnKind, which starts at 1: bkCancel = 2
    // takes entry 1.
    static const QStyle::StandardPixmap pictures[] = {QStyle::SP_DialogOkButton, QStyle::SP_DialogCancelButton,
                                                      QStyle::SP_DialogHelpButton};
    auto *b = new QPushButton(MnemonicToQt(caption), dialog);   // owned by the dialog
    b->setIcon(dialog->style()->standardIcon(pictures[kind - 1]));
    b->setToolTip(hint);
    b->setAutoDefault(false);
    PlaceControl(b, left, bottom, 90, 30);
    switch (kind) {
    case bkOK:
        b->setDefault(true);
        QObject::connect(b, &QPushButton::clicked, dialog, [dialog] { dialog->SetModalResult(mrOk); });
        break;
    case bkCancel:
        QObject::connect(b, &QPushButton::clicked, dialog, [dialog] { dialog->SetModalResult(mrCancel); });
        break;
    case bkHelp:
        QObject::connect(b, &QPushButton::clicked, dialog, [dialog] { ShowHelpPanel(dialog->HelpContext); });
        break;
    }
    return b;
}

void okCancelHelp(TDialogForm *dialog, int left)
{
    bitBtn(dialog, bkOK, left, 10, QStringLiteral("~Ok"), QStringLiteral("Click here to accept"));
    bitBtn(dialog, bkCancel, left + 100, 10, QStringLiteral("~Cancel"), QStringLiteral("Click here to cancel"));
    bitBtn(dialog, bkHelp, left + 200, 10, QStringLiteral("~Help"), QStringLiteral("Click here to get help"));
}

QLabel *label(QWidget *parent, const QString &caption, int left, int bottom, int width, int height)
{
    auto *l = new QLabel(caption, parent);   // owned by parent
    // Never narrower than its text in the font at hand.
    PlaceControl(l, left, bottom, std::max(width, l->sizeHint().width()), height);
    return l;
}

// The program directory without its trailing separator.
QString programDir()
{
    QString dir = ProgramDirectory();
    if (dir.endsWith(u'/') && dir.size() > 1)
        dir.chop(1);
    return dir;
}

// The mask split at its first two ";": false when one of them is missing.
struct MaskSections {
    QString part, save, rest;
};
// Leaves any further ";" in rest: "00-00;1;_" gives part "00-00", save "1" and rest "_", while
// "00;1;;" gives rest ";". When it returns false, s is untouched.
bool splitSections(const QString &mask, MaskSections &s)
{
    const qsizetype p = mask.indexOf(u';');
    if (p < 0)
        return false;
    const QString after = mask.mid(p + 1);
    const qsizetype q = after.indexOf(u';');
    if (q < 0)
        return false;
    s.part = mask.left(p);
    s.save = after.left(q);
    s.rest = after.mid(q + 1);
    return true;
}

} // namespace

TMaskEditTextPropEditDialog::TMaskEditTextPropEditDialog(QWidget *Owner) : TDialogForm(Owner) {}

void TMaskEditTextPropEditDialog::SetupDlg()
{
    setupFrame(this, QStringLiteral("Maked Text Editor"), 420, 400);
    okCancelHelp(this, 20);
}

TMaskEditMaskPropEditDialog::TMaskEditMaskPropEditDialog(QWidget *Owner) : TDialogForm(Owner) {}

TMaskEditMaskPropEditDialog::~TMaskEditMaskPropEditDialog() = default;

void TMaskEditMaskPropEditDialog::SetupDlg()
{
    setupFrame(this, QStringLiteral("EditMask Editor"), 460, 350);

    auto *masks = new QPushButton(MnemonicToQt(QStringLiteral("~Masks...")), this);   // owned by the dialog
    masks->setToolTip(QStringLiteral("Click here to load masks"));
    masks->setAutoDefault(false);
    PlaceControl(masks, 20, 10, 90, 30);
    connect(masks, &QPushButton::clicked, this, [this] { MasksClick(this); });

    label(this, QStringLiteral("Sample Masks"), 200, 275, 100, 20);
    ListBox = new TListBox(this);
    PlaceControl(ListBox, 200, 60, 240, 215);
    ListBox->OnItemFocus = [this](TObject *s, int index) { ListBoxItemFocus(s, index); };

    label(this, QStringLiteral("Input Mask"), 15, 275, 100, 20);
    Edit1 = new TEdit(this);
    PlaceControl(Edit1, 15, 250, 170, 20);
    Edit1->OnChange = [this](TObject *s) { MaskChanged(s); };

    label(this, QStringLiteral("Character for blanks:"), 15, 220, 120, 20);
    Edit2 = new TEdit(this);
    PlaceControl(Edit2, 145, 220, 30, 20);
    Edit2->OnChange = [this](TObject *s) { BlankChanged(s); };

    CheckBox = new QCheckBox(QStringLiteral("Save literal characters"), this);
    PlaceControl(CheckBox, 15, 190, 160, 20);
    connect(CheckBox, &QCheckBox::clicked, this, [this] { LiteralChanged(this); });

    auto *group = new QGroupBox(QStringLiteral("Test Input"), this);   // owned by the dialog
    PlaceControl(group, 15, 130, 170, 50);
    MaskEdit = InsertMaskEdit(group, 10, 10, 150, 20, QString(), QString());
    // Having a handler, even one that does nothing, keeps TextInvalid from raising
    // EEditTextInvalid when a half-typed test value is checked.
    MaskEdit->OnEditTextInvalid = [this](TObject *s) { EditTextInvalid(s); };

    okCancelHelp(this, 120);
    SetTabOrder({Edit1, Edit2, CheckBox, MaskEdit, ListBox, masks});

    // Comes last because LoadMask fills ListBox. If the file cannot be opened, the dialog still
    // comes up, with an empty list.
    LoadMask(programDir() + QStringLiteral("/Germany.msk"));
}

void TMaskEditMaskPropEditDialog::MasksClick(TObject *)
{
    const QString dir = programDir();
    const QString previous = QDir::currentPath();
    QDir::setCurrent(dir);
    TOpenDialogRequest request;
    request.Filter = QStringLiteral("Edit Masks|*.msk");
    request.FileName = dir + QStringLiteral("/*.msk");
    const TOpenDialogAnswer answer = RunOpenDialog(request);
    QDir::setCurrent(previous);
    if (answer.Confirmed)
        LoadMask(answer.FileName);
}

// A line reads description;sample;mask and is split at its first two ";", so the mask keeps its
// own separators: "Code;1234;00-00;1;_" gives the mask "00-00;1;_" and the list entry "Code
// (12-34)". The old items are cleared after the new file has opened, so a file that cannot be
// opened leaves the list as it was.
void TMaskEditMaskPropEditDialog::LoadMask(const QString &FileName)
{
    QFile file(FileName);
    if (!file.open(QIODevice::ReadOnly)) {
        ShowErrorBox(QStringLiteral("Cannot open:") + FileName);
        return;
    }
    ClearItems();
    // Formats the samples; never shown.
    TMaskEdit sampler;
    while (!file.atEnd()) {
        const QByteArray raw = file.readLine();
        // Tested before the blank-line check, because a failed read can also give an empty line,
        // which would be skipped without a message.
        if (file.error() != QFileDevice::NoError) {
            ShowErrorBox(QStringLiteral("Cannot read file:") + FileName);
            break;
        }
        QString line = QString::fromUtf8(raw);
        while (!line.isEmpty() && line.back() <= u' ')
            line.chop(1);
        if (line.isEmpty())
            continue;
        const qsizetype p = line.indexOf(u';');
        const qsizetype q = p < 0 ? -1 : line.indexOf(u';', p + 1);
        if (q < 0) {
            ShowErrorBox(QStringLiteral("Illegal file format:") + FileName);
            break;
        }
        const QString description = line.left(p);
        const QString sample = line.mid(p + 1, q - p - 1);
        const QString mask = line.mid(q + 1);
        sampler.SetEditMask(mask);
        const bool saveLiterals = sampler.SaveLiterals;
        // SaveLiterals is switched between the two calls: off, SetText takes the bare sample
        // "1234" and inserts the literals; on, Text returns them too, as "12-34".
        sampler.SaveLiterals = false;
        sampler.SetText(sample);
        sampler.SaveLiterals = true;
        const QString shown = sampler.Text();
        sampler.SaveLiterals = saveLiterals;
        // The list item stores the string's address as an integer. The string sits behind its own
        // pointer, so the address stays good when m_masks grows and moves its elements.
        m_masks.push_back(std::make_unique<QString>(mask));
        ListBox->AddObject(description + QStringLiteral(" (") + shown + QStringLiteral(")"),
                           reinterpret_cast<intptr_t>(m_masks.back().get()));
    }
}

// The list is emptied before the strings are freed, so no item is left pointing at a freed mask.
// ListBox is null until SetupDlg has run.
void TMaskEditMaskPropEditDialog::ClearItems()
{
    if (ListBox)
        ListBox->Clear();
    m_masks.clear();
}

void TMaskEditMaskPropEditDialog::SetEditMask(const QString &M)
{
    // With the handler in place, SetText could bring MaskChanged back here. When the call comes
    // from MaskChanged, the text already equals M and is not written again.
    Edit1->OnChange = nullptr;
    if (Edit1->Text() != M)
        Edit1->SetText(M);
    Edit1->OnChange = [this](TObject *s) { MaskChanged(s); };

    MaskEdit->SetEditMask(M);

    Edit2->OnChange = nullptr;
    // BlankChar and SaveLiterals are read after the test field has taken the mask, as that call
    // sets them from its sections.
    const QString blank(MaskEdit->BlankChar);
    if (Edit2->Text() != blank)
        Edit2->SetText(blank);
    Edit2->OnChange = [this](TObject *s) { BlankChanged(s); };

    // No guard is needed here: setChecked does not emit clicked, the signal that LiteralChanged
    // hangs on.
    CheckBox->setChecked(MaskEdit->SaveLiterals);
}

void TMaskEditMaskPropEditDialog::ListBoxItemFocus(TObject *, int Index)
{
    if (const auto *mask = reinterpret_cast<const QString *>(ListBox->Objects(Index)))
        SetEditMask(*mask);
}

void TMaskEditMaskPropEditDialog::EditTextInvalid(TObject *) {}

void TMaskEditMaskPropEditDialog::MaskChanged(TObject *)
{
    SetEditMask(Edit1->Text());
}

// Puts the first character of Edit2 in place of the whole third section: "00-00;1;_" with "*"
// becomes "00-00;1;*". An empty field stands for a space. A mask without both separators is left
// alone.
void TMaskEditMaskPropEditDialog::BlankChanged(TObject *)
{
    MaskSections s;
    if (!splitSections(MaskEdit->EditMask(), s))
        return;
    const QString text = Edit2->Text();
    const QChar blank = text.isEmpty() ? QChar(u' ') : text[0];
    SetEditMask(s.part + u';' + s.save + u';' + blank);
}

// Replaces the save section and keeps the rest, so unticking the box turns "00-00;1;_" into
// "00-00;0;_".
void TMaskEditMaskPropEditDialog::LiteralChanged(TObject *)
{
    MaskSections s;
    if (!splitSections(MaskEdit->EditMask(), s))
        return;
    SetEditMask(s.part + (CheckBox->isChecked() ? QStringLiteral(";1") : QStringLiteral(";0")) + u';' + s.rest);
}

// m_component must not be null, as its mask is read at once. Value changes on OK alone and takes
// the test field's mask, which follows the edits made in the dialog.
int TMaskEditMaskPropertyEditor::Edit(QString &Value)
{
    TMaskEditMaskPropEditDialog dialog;
    dialog.SetupDlg();
    dialog.SetEditMask(m_component->EditMask());
    int result = 1;
    if (ShowModal(&dialog) == mrOk) {
        Value = dialog.MaskEdit->EditMask();
        result = 0;
    }
    // During destruction m_masks goes before the child list box, so the items are cleared while
    // both still exist.
    dialog.ClearItems();
    return result;
}

int TMaskEditTextPropertyEditor::Edit(QString &Value)
{
    TMaskEditTextPropEditDialog dialog;
    dialog.SetupDlg();
    if (ShowModal(&dialog) != mrOk)
        return 1;
    Value.clear();
    return 0;
}
