/*
 * Lets the user edit a set of search parameters and keeps the list of recent search texts.
 * SetParams stores the caller's object and fills the controls, the setup before showing then loads
 * the history into the combo box, and the Find button writes the controls back before the dialog
 * ends. The history is one global list shared by successive dialogs; the code here checks it for
 * null, so the dialog also works without one.
 */
#include "FindCourse.h"

#include "DialogCommands.h"
#include "FormLayout.h"
#include "RadioGroups.h"
#include "StringLists.h"
#include "Texts.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

TStringList *SearchHistory = nullptr;

namespace {

// The dialog never lets the history grow beyond this.
constexpr int HistoryLength = 15;

} // namespace

void FindCourseInit()
{
    // A repeated call starts over with an empty list instead of leaking the old one; deleting null
    // does nothing.
    delete SearchHistory;
    SearchHistory = new TStringList;   // freed by FindCourseExit
}

void FindCourseExit()
{
    delete SearchHistory;
    // With the pointer null, a second call is harmless and a dialog used later skips the history.
    SearchHistory = nullptr;
}

TFormFind::TFormFind(QWidget *Owner) : TDialogForm(Owner)
{
    setWindowTitle(QStringLiteral("Find course"));
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
    SetClientSize(this, 314, 213);
    setFixedSize(314, 213);

    EditFind = new QComboBox(this);
    EditFind->setEditable(true);
    EditFind->setMaxVisibleItems(HistoryLength);
    EditFind->setDuplicatesEnabled(false);
    EditFind->setInsertPolicy(QComboBox::NoInsert);   // the history is the dialog's business
    EditFind->lineEdit()->setMaxLength(MaxTextLength);
    Label1 = new QLabel(MnemonicToQt(QStringLiteral("Find:")), this);
    Label1->setBuddy(EditFind);
    PlaceControl(Label1, 4, 188, 45, 22);
    PlaceControl(EditFind, 56, 188, 253, 22);

    GBOptions = new QGroupBox(MnemonicToQt(QStringLiteral("Options")), this);
    PlaceControl(GBOptions, 4, 112, 149, 69);
    CBCaseSens = new QCheckBox(MnemonicToQt(QStringLiteral("Ca~se sensitive")), GBOptions);
    PlaceControl(CBCaseSens, 8, 28, 125, DefaultSize);
    CBWordsOnly = new QCheckBox(MnemonicToQt(QStringLiteral("~Words only")), GBOptions);
    PlaceControl(CBWordsOnly, 8, 8, 125, DefaultSize);

    RGScope = new TRadioGroup(QStringLiteral("Scope"), this);
    RGScope->SetItems({QStringLiteral("~All groups"), QStringLiteral("C~urrent group")});
    PlaceControl(RGScope, 156, 112, 149, 69);
    RGOrigin = new TRadioGroup(QStringLiteral("Origin"), this);
    RGOrigin->SetItems({QStringLiteral("~Entire scope"), QStringLiteral("F~rom cursor")});
    PlaceControl(RGOrigin, 4, 40, 149, 69);
    RGDirection = new TRadioGroup(QStringLiteral("Direction"), this);
    RGDirection->SetItems({QStringLiteral("F~orward"), QStringLiteral("~Backward")});
    PlaceControl(RGDirection, 156, 40, 149, 69);

    BtnFind = new QPushButton(MnemonicToQt(QStringLiteral("~Find")), this);
    BtnFind->setDefault(true);
    PlaceControl(BtnFind, 72, 4, DefaultSize, DefaultSize);
    BtnCancel = new QPushButton(MnemonicToQt(QStringLiteral("~Cancel")), this);
    // Without this, Cancel would become the default button on receiving the focus; now Find keeps
    // that role.
    BtnCancel->setAutoDefault(false);
    PlaceControl(BtnCancel, 160, 4, DefaultSize, DefaultSize);

    // Qt's own tab order follows creation and would begin with EditFind, which is built first;
    // here it comes last.
    SetTabOrder({CBCaseSens, CBWordsOnly, RGScope->Button(0), RGScope->Button(1), RGOrigin->Button(0),
                 RGOrigin->Button(1), RGDirection->Button(0), RGDirection->Button(1), BtnFind, BtnCancel,
                 EditFind});

    OnSetupShow = [this](TObject *s) { FormFindOnSetupShow(s); };
    connect(BtnFind, &QPushButton::clicked, this, [this] {
        // The parameters are written before the modal result is set, so the caller finds them
        // complete when the dialog ends with cmOk.
        BtnFindOnClick(this);
        SetModalResult(cmOk);
    });
    connect(BtnCancel, &QPushButton::clicked, this, [this] { SetModalResult(cmCancel); });
}

void TFormFind::SetParams(TSearchParams &P)
{
    // The address is kept until Find is clicked, so the caller's object must outlive the dialog's
    // use.
    Params = &P;
    EditFind->setEditText(P.SearchText);
    CBCaseSens->setChecked(P.SearchFlags & sfCaseSensitive);
    CBWordsOnly->setChecked(P.SearchFlags & sfWordsOnly);
    // A set flag means the first item for scope and direction but the second for origin. With
    // sfAllGroups and sfForward set and sfFromCursor clear, all three groups show item 0.
    // BtnFindOnClick reads the indexes by the same mapping, so both must change together.
    RGScope->SetItemIndex(P.SearchFlags & sfAllGroups ? 0 : 1);
    RGOrigin->SetItemIndex(P.SearchFlags & sfFromCursor ? 1 : 0);
    RGDirection->SetItemIndex(P.SearchFlags & sfForward ? 0 : 1);
}

void TFormFind::FormFindOnSetupShow(TObject *)
{
    // Saved first, because clear() also empties the edit field.
    const QString text = EditFind->currentText();
    EditFind->clear();
    if (SearchHistory)
        EditFind->addItems(SearchHistory->ToQStringList());
    // The newest history text takes precedence over the one given to SetParams, which survives
    // just when there is no history to show.
    if (EditFind->count() > 0)
        EditFind->setCurrentIndex(0);
    else
        EditFind->setEditText(text);
}

void TFormFind::BtnFindOnClick(TObject *)
{
    if (!Params)
        return;
    // The text is cut once, so the parameters and the history receive the same string.
    const QString text = CutText(EditFind->currentText());
    Params->SearchText = text;
    // Built up from zero, so other bits the caller had in SearchFlags are dropped. Adding works
    // like a bitwise or as long as the flags are distinct bits, since each is added at most once.
    uint32_t flags = 0;
    if (CBCaseSens->isChecked())
        flags += sfCaseSensitive;
    if (CBWordsOnly->isChecked())
        flags += sfWordsOnly;
    if (RGScope->ItemIndex() == 0)
        flags += sfAllGroups;
    if (RGOrigin->ItemIndex() == 1)
        flags += sfFromCursor;
    if (RGDirection->ItemIndex() == 0)
        flags += sfForward;
    Params->SearchFlags = flags;
    // An empty text still reaches the parameters but is not remembered.
    if (text.isEmpty() || !SearchHistory)
        return;
    // Makes room before inserting: with 15 entries the oldest, at the end, is removed and the list
    // is back at 15 afterwards; with 14 nothing is removed and it grows to 15.
    if (SearchHistory->Count() > HistoryLength - 1)
        SearchHistory->Delete(SearchHistory->Count() - 1);
    SearchHistory->Insert(0, text);
}
