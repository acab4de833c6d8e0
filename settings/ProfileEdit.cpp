/*
 * Fills a dialog with the settings of one profile and writes them back to its ini-file when the
 * dialog closes. LoadFromFile opens the file and runs the same reading code as the Undo button, so
 * Undo returns to what the file holds. The scale time slider sets the range of the update time
 * slider, so the scale always has to be set first. Closing without Cancel checks the port, picks a
 * name no other profile uses, writes the values and last updates the shared ProfileNames list.
 * NameIndex ties the loaded profile to its entry in that list, or is -1.
 */
#include "ProfileEdit.h"

#include "Bevels.h"
#include "Dialogs.h"
#include "ExtIniFiles.h"
#include "FormLayout.h"
#include "MessageTable.h"
#include "StringLists.h"
#include "SystemServices.h"
#include "Texts.h"
#include "Toolbars.h"
#include "TrackBars.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>

namespace {

const QString Section = QStringLiteral("profile");

// The area the layout's positions refer to lies above the tool bar.
constexpr int ClientWidth = 404;
constexpr int ClientHeight = 318;
constexpr int ToolbarHeight = 35;
// The server group box holds its five controls and its caption.
constexpr int GroupBoxHeight = 100;
// Enough for the highest port, 65535.
constexpr int PortFigures = 5;

// The name a profile is saved under: the typed one as it will be stored (cut
// at 255 characters), or, when another listed profile has that name, the
// first free one of the typed name followed by ":1", ":2", ..., each cut so
// that its suffix stays within the limit.
QString uniqueName(const QString &typed, const TStringList &others)
{
    // others must not hold the profile's own entry, or saving it unchanged would rename it. With
    // "Home" and "Home:1" taken, a typed "Home" becomes "Home:2". The suffix is always added to
    // the typed text, so suffixes do not pile up.
    QString name = CutText(typed);
    for (int i = 1; others.IndexOf(name) >= 0; ++i) {
        const QString suffix = u':' + QString::number(i);
        name = CutText(typed, MaxTextLength - int(suffix.size())) + suffix;
    }
    return name;
}

QLabel *label(QWidget *parent, const QString &caption, QWidget *focuses = nullptr)
{
    auto *l = new QLabel(MnemonicToQt(caption), parent);   // owned by parent
    // Qt moves the focus on a label's mnemonic only when the label has a buddy.
    if (focuses)
        l->setBuddy(focuses);
    return l;
}

QPushButton *toolButton(QWidget *parent, const QString &caption)
{
    auto *b = new QPushButton(MnemonicToQt(caption), parent);   // owned by parent
    b->setAutoDefault(false);   // Enter in a field presses none of them
    return b;
}

// A label whose text the program sets keeps its left and bottom edges and
// takes the width of its text.
void setLabelText(QLabel *l, const QString &text)
{
    const QRect g = l->geometry();
    l->setText(text);
    // The label only grows: after "288:00" a shorter text keeps the wider box, and a longer text
    // is not clipped.
    const int w = std::max(g.width(), l->sizeHint().width());
    l->setGeometry(g.x(), g.y(), w, g.height());
}

} // namespace

// Serves both units: minutes give HH:MM and seconds give MM:SS, so 125 gives "02:05". The first
// part has at least two figures but no upper limit: 17280 seconds give "288:00".
QString FormatTimeValue(int V)
{
    return QString::asprintf("%2.2d:%2.2d", V / 60, V % 60);
}

TFormProfile::TFormProfile(QWidget *Owner) : TDialogForm(Owner)
{
    setWindowTitle(QStringLiteral("New profile"));
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowMaximizeButtonHint | Qt::WindowCloseButtonHint);
    HelpContext = 20201;
    SetClientSize(this, ClientWidth, ClientHeight + ToolbarHeight);

    ClientArea = new QFrame(this);
    // Positions count from the bottom edge: the tool bar takes 0 to 35 and this area starts right
    // above it.
    PlaceControl(ClientArea, 0, ToolbarHeight, ClientWidth, ClientHeight, akAll);
    Bevel1 = new TBevel(ClientArea, bsBox, bsLowered);
    PlaceControl(Bevel1, 0, 0, ClientWidth, ClientHeight, akAll);

    QWidget *c = ClientArea;
    EditName = new QLineEdit(c);
    Label2 = label(c, QStringLiteral("~Profile name:"), EditName);
    PlaceControl(Label2, 12, 292, 93, DefaultSize);
    PlaceControl(EditName, 112, 292, 277, 22);

    GroupBox1 = new QGroupBox(MnemonicToQt(QStringLiteral("~Server")), c);
    PlaceControl(GroupBox1, 8, 188, 389, GroupBoxHeight);
    EditAddress = new QLineEdit(GroupBox1);
    Label3 = label(GroupBox1, QStringLiteral("~Address:"), EditAddress);
    PlaceControl(Label3, 8, 60, 77, DefaultSize);
    PlaceControl(EditAddress, 92, 60, 289, 22);
    EditPort = new QLineEdit(GroupBox1);
    EditPort->setMaxLength(PortFigures);
    // The pattern stops letters and signs while typing but accepts an empty field, so the number
    // itself is checked on closing.
    EditPort->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), EditPort));
    Label1 = label(GroupBox1, QStringLiteral("~Port:"), EditPort);
    PlaceControl(Label1, 8, 36, 77, DefaultSize);
    PlaceControl(EditPort, 92, 36, 77, 22);
    CheckBoxReconnect = new QCheckBox(MnemonicToQt(QStringLiteral("~Reconnect on disconnect")), GroupBox1);
    PlaceControl(CheckBoxReconnect, 8, 8, 345, 21);

    TrackScaleTime = new TTrackBar(c);
    // Minutes, from 10 to 48 hours. The end labels below are fixed texts, so a change of this
    // range needs a change of "00:10" and "48:00" too.
    TrackScaleTime->SetRange(10, 2880);
    TrackScaleTime->SetPosition(10);
    TrackScaleTime->SetFrequency(60);
    TrackScaleTime->SetPageSize(30);
    Label4 = label(c, QStringLiteral("~Scale time (HH:MM)"), TrackScaleTime);
    PlaceControl(Label4, 8, 160, 137, DefaultSize);
    PlaceControl(TrackScaleTime, 8, 136, 317, 22);
    // Despite its name, this marks the lower end of the scale time slider.
    LabUpdateTimeMax2 = label(c, QStringLiteral("00:10"));
    PlaceControl(LabUpdateTimeMax2, 4, 112, 45, DefaultSize);
    LabScaleTimeMax = label(c, QStringLiteral("48:00"));
    PlaceControl(LabScaleTimeMax, 260, 112, DefaultSize, DefaultSize);
    LabScaleTimeVal = label(c, QString());
    PlaceControl(LabScaleTimeVal, 328, 140, 49, DefaultSize);

    // No range is set here, because it depends on the scale time; TrackScaleTimeOnChange supplies
    // it together with the texts of the end labels.
    TrackUpdateTime = new TTrackBar(c);
    TrackUpdateTime->SetPageSize(5);
    Label5 = label(c, QStringLiteral("~Update time (MM:SS)"), TrackUpdateTime);
    PlaceControl(Label5, 8, 92, 141, DefaultSize);
    PlaceControl(TrackUpdateTime, 8, 68, 317, 22);
    LabUpdateTimeMin = label(c, QString());
    PlaceControl(LabUpdateTimeMin, 4, 44, 41, DefaultSize);
    LabUpdateTimeMax = label(c, QString());
    PlaceControl(LabUpdateTimeMax, 260, 44, DefaultSize, DefaultSize);
    LabUpdateTimeVal = label(c, QString());
    PlaceControl(LabUpdateTimeVal, 328, 72, 49, DefaultSize);

    ComboBoxLanguage = new QComboBox(c);
    Label6 = label(c, QStringLiteral("~Language:"), ComboBoxLanguage);
    PlaceControl(Label6, 12, 16, 93, DefaultSize);
    PlaceControl(ComboBoxLanguage, 112, 14, 141, 22);
    // The bevel covers the whole area, so it has to stay behind the fields.
    Bevel1->lower();

    Toolbar1 = new TToolbar(this, taBottom);
    Toolbar1->SetSizeable(false);
    PlaceControl(Toolbar1, 0, 0, ClientWidth, ToolbarHeight, akLeft | akRight | akBottom);
    Panel1 = new QFrame(Toolbar1);
    Panel1->setAutoFillBackground(true);
    QPalette grey = Panel1->palette();
    grey.setColor(QPalette::Window, QColor(204, 204, 204));
    Panel1->setPalette(grey);
    // Centred at 77, 5. The three buttons of 80 with gaps of 2 leave a margin of 3 on each side.
    PlaceControl(Panel1, (ClientWidth - 250) / 2, (ToolbarHeight - 25) / 2, 250, 25, 0);
    BtnUndo1 = toolButton(Panel1, QStringLiteral("~Undo"));
    BtnCancel1 = toolButton(Panel1, QStringLiteral("~Cancel"));
    BtnHelp1 = toolButton(Panel1, QStringLiteral("~Help"));
    PlaceControl(BtnUndo1, 3, 1, 80, 23);
    PlaceControl(BtnCancel1, 85, 1, 80, 23);
    PlaceControl(BtnHelp1, 167, 1, 80, 23);

    SetTabOrder({EditName, EditAddress, EditPort, CheckBoxReconnect, TrackScaleTime, TrackUpdateTime,
                 ComboBoxLanguage, BtnUndo1, BtnCancel1, BtnHelp1});
    CenterOnScreen(this);

    // The handlers are attached last, since the scale handler uses the update slider and labels
    // that did not exist when the scale slider got its first position.
    TrackScaleTime->OnChange = [this](TObject *s) { TrackScaleTimeOnChange(s); };
    TrackUpdateTime->OnChange = [this](TObject *s) { TrackUpdateTimeOnChange(s); };
    connect(BtnUndo1, &QPushButton::clicked, this, [this] { BtnUndoOnClick(this); });
    connect(BtnCancel1, &QPushButton::clicked, this, [this] { SetModalResult(mrCancel); });
    connect(BtnHelp1, &QPushButton::clicked, this, [this] { ShowHelpPanel(HelpContext); });
    OnClose = [this](TObject *s, int &action) { FormProfileOnClose(s, action); };
}

TFormProfile::~TFormProfile() = default;

void TFormProfile::LoadFromFile(const QString &FileName)
{
    // The constructor throws when the file cannot be opened; Ini and the fields then stay as they
    // were. A missing file is created empty, and the fields get their defaults.
    Ini = std::make_unique<TIniFile>(FileName);
    BtnUndoOnClick(this);
}

void TFormProfile::BtnUndoOnClick(TObject *)
{
    if (!Ini)
        return;
    const QString name = Ini->ReadString(Section, QStringLiteral("name"), QString());
    if (name.isEmpty()) {
        EditName->setText(QStringLiteral("Untitled"));
        NameIndex = -1;
    } else {
        EditName->setText(name);
        // ProfileNames has to be set before loading. Otherwise the index stays -1 and the
        // profile's own name would count as taken on saving.
        NameIndex = ProfileNames ? ProfileNames->IndexOf(name) : -1;
    }
    EditAddress->setText(Ini->ReadString(Section, QStringLiteral("address"), LocalHostName()));
    // A stored port longer than the field's five figures is shown whole, so
    // that closing refuses it rather than saving it cut.
    const QString port = QString::number(Ini->ReadInteger(Section, QStringLiteral("port"), 5460));
    // The limit is raised before the text is set, because setText cuts to it: 123456 needs a limit
    // of 6.
    EditPort->setMaxLength(std::max<int>(PortFigures, int(port.size())));
    EditPort->setText(port);
    CheckBoxReconnect->setChecked(Ini->ReadBool(Section, QStringLiteral("reconnect"), false));
    TrackScaleTime->SetPosition(Ini->ReadInteger(Section, QStringLiteral("scaletime"), 30));
    // Called directly, so that the update range is right before the update position is set, even
    // if the scale position did not change.
    TrackScaleTimeOnChange(this);
    // The default 18 is the lowest update time for the default scale of 30 minutes: 1800 / 100.
    TrackUpdateTime->SetPosition(Ini->ReadInteger(Section, QStringLiteral("updatetime"), 18));
}

void TFormProfile::TrackScaleTimeOnChange(TObject *)
{
    const int minutes = TrackScaleTime->Position();
    setLabelText(LabScaleTimeVal, FormatTimeValue(minutes));
    const int seconds = minutes * 60;
    // The update time runs from a hundredth to a tenth of the scale time, in whole seconds: 30
    // minutes allow 18 to 180, and 13 minutes allow 7 to 78.
    TrackUpdateTime->SetRange(seconds / 100, seconds / 10);
    TrackUpdateTime->SetFrequency(seconds / 10 < 3600 ? 60 : 600);
    setLabelText(LabUpdateTimeMax, FormatTimeValue(seconds / 10));
    setLabelText(LabUpdateTimeMin, FormatTimeValue(seconds / 100));
}

void TFormProfile::TrackUpdateTimeOnChange(TObject *)
{
    setLabelText(LabUpdateTimeVal, FormatTimeValue(TrackUpdateTime->Position()));
}

void TFormProfile::FormProfileOnClose(TObject *, int &Action)
{
    // Action is left alone here, so the dialog closes with nothing written.
    if (ModalResult() == mrCancel || !Ini)
        return;
    int port = 0;
    // An empty field fails the conversion, while 0 and 123456 convert but fall outside the range.
    // Leading zeros pass, and "00080" is stored as 80.
    if (!StrToIntStrict(EditPort->text(), port) || port < 1 || port > 65535) {
        ShowMessage(TMsgKind::Warning, LoadStr(msgWrongPort));
        // The dialog stays open with every edit, at the field to correct.
        Action = caNone;
        EditPort->setFocus(Qt::OtherFocusReason);
        EditPort->selectAll();
        return;
    }
    // The profile's own name as loaded is no clash. ProfileNames changes
    // only once every value is written: after a refused write the next
    // close sees the list as it was.
    TStringList others;
    if (ProfileNames) {
        others.Assign(*ProfileNames);
        // The bounds are tested because the list belongs to others too and may have become shorter
        // since loading.
        if (NameIndex >= 0 && NameIndex < others.Count())
            others.Delete(NameIndex);
    }
    const QString name = uniqueName(EditName->text(), others);
    // Each call changes the file on its own and throws when refused, so values written before a
    // refused one stay in the file and the list update below is skipped.
    Ini->WriteString(Section, QStringLiteral("name"), name);
    Ini->WriteString(Section, QStringLiteral("address"), EditAddress->text());
    Ini->WriteInteger(Section, QStringLiteral("port"), port);
    Ini->WriteBool(Section, QStringLiteral("reconnect"), CheckBoxReconnect->isChecked());
    Ini->WriteInteger(Section, QStringLiteral("scaletime"), TrackScaleTime->Position());
    Ini->WriteInteger(Section, QStringLiteral("updatetime"), TrackUpdateTime->Position());
    if (ProfileNames) {
        if (NameIndex >= 0 && NameIndex < ProfileNames->Count())
            ProfileNames->Delete(NameIndex);
        // The new index comes from Add, so a later save finds this entry as the profile's own.
        NameIndex = ProfileNames->Add(name);
    }
}
