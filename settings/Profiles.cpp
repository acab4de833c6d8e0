#include "Profiles.h"

#include "Dialogs.h"
#include "DockingToolbars.h"
#include "Errors.h"
#include "FileSearch.h"
#include "FormLayout.h"
#include "ListBoxes.h"
#include "MessageTable.h"
#include "ProfileEdit.h"
#include "StringLists.h"
#include "SystemServices.h"
#include "Texts.h"
#include "Windows.h"

#include <QPushButton>
#include <QWidget>
#include <algorithm>
#include <cstdint>

// Empty until ProfilesInit sets it; file names are built by plain concatenation, so the value has
// to end in a separator.
QString HomeDir;
// A borrowed pointer to what g_currentProfile owns. The dialog's Connect and Delete handlers use
// it without a null check, so they need ProfilesInit to have run.
TProfile *CurrentProfile = nullptr;

namespace {

const QString ProfileSection = QStringLiteral("profile");
const QString TabOrderSection = QStringLiteral("taborder");

std::unique_ptr<TProfile> g_currentProfile;

// Brings a 64-bit result back into int range by clamping, so a huge stored value ends at the
// nearest limit instead of wrapping to the other sign.
int saturate(int64_t v)
{
    return int(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX));
}

// Pads to at least three digits: index 7 gives "idx007". Saving and loading both build their keys
// here and so agree.
QString tabOrderKey(int index)
{
    return QString::asprintf("idx%3.3d", index);
}

} // namespace

QString FindHomeDir()
{
    QString env = qEnvironmentVariable("PLMHOME");
    if (!env.isEmpty()) {
        if (!env.endsWith(u'/'))
            env += u'/';
        return CutText(env);
    }
    return CutText(ProgramDirectory());
}

QString ProfileFileName(int Number)
{
    return CutText(HomeDir + QString::asprintf("%8.8d.INI", Number));
}

// ---- Opening and closing --------------------------------------------------

void TProfile::OpenProfile(int number)
{
    OpenProfile(number, ProfileFileName(number));
}

void TProfile::OpenProfile(int number, const QString &FileName)
{
    if (Ini) {
        Raise(OnClosing, this);
        Ini.reset();
        Number = -1;
        m_fileName.clear();
    }
    if (number < 0)
        return;
    Number = number;
    m_fileName = FileName;
    m_refusalSaid = false;
    Ini = std::make_unique<TExtIniFile>(FileName);
    Raise(OnOpened, this);
}

QString TProfile::ProfilePath() const
{
    // With no profile open and no failed open, Number is -1 and the path built from it means
    // nothing, so callers check Number first.
    return m_fileName.isEmpty() ? ProfileFileName(Number) : m_fileName;
}

// ---- Connection settings ----------------------------------------------------

int TProfile::readInteger(const QString &Key, int Default) const
{
    return Ini ? Ini->ReadInteger(ProfileSection, Key, Default) : Default;
}

QString TProfile::GetName() const
{
    return Ini ? Ini->ReadString(ProfileSection, QStringLiteral("name"), QString()) : QString();
}

QString TProfile::GetAddress() const
{
    return Ini ? Ini->ReadString(ProfileSection, QStringLiteral("address"), QString()) : QString();
}

uint16_t TProfile::GetPort() const
{
    // The casts keep the low 16 bits: a stored 70000 gives 4464, and -1 gives 65535.
    return uint16_t(uint32_t(readInteger(QStringLiteral("port"), 0)));
}

bool TProfile::GetReconnect() const
{
    return readInteger(QStringLiteral("reconnect"), 0) != 0;
}

int TProfile::GetScaleTime() const
{
    // The file holds minutes. The product is formed in 64 bits because a large stored value times
    // 60 would overflow int; a missing key counts as 1 and gives 60 seconds.
    return saturate(int64_t(readInteger(QStringLiteral("scaletime"), 1)) * 60);
}

int TProfile::GetUpdateTime() const
{
    // The default of -1 marks a missing interval, which GetPointCount catches before it divides.
    return readInteger(QStringLiteral("updatetime"), -1);
}

int RefreshSeconds(int UpdateTime)
{
    return std::clamp(UpdateTime, 1, 24 * 60 * 60);
}

int TProfile::GetPointCount() const
{
    const int64_t scale = GetScaleTime();
    return saturate(std::max<int64_t>(scale / RefreshSeconds(GetUpdateTime()) + 2, 2));
}

// ---- Window state -----------------------------------------------------------

void TProfile::LoadWindowState(QWidget *Control, const QString &Section, const QString &Prefix)
{
    if (!Ini)
        return;
    const TRect r = Ini->ReadRect(Section, Prefix + QStringLiteral("_pos"), TRect{});
    if (r != TRect{}) {
        const bool onScreen = r.Left < ScreenWidth() && r.Bottom < ScreenHeight() && r.Right > 0 &&
                              r.Top > 0;
        if (WindowParent(Control) || onScreen)
            SetStoredWindowBounds(Control, r);
    }
    if (IsForm(Control)) {
        const int state = Ini->ReadInteger(Section, Prefix + QStringLiteral("_state"), wsNormal);
        if (state != wsMinimized)
            SetFormWindowState(Control, state);
    }
    const QString face = Ini->ReadString(Section, Prefix + QStringLiteral("_font_name"), WindowFontName(Control));
    const int size = Ini->ReadInteger(Section, Prefix + QStringLiteral("_font_size"), WindowFontSize(Control));
    if (const auto found = FindScreenFont(face, size))
        SetWindowFont(Control, *found, size);
}

void TProfile::SaveWindowState(QWidget *Control, const QString &Section, const QString &Prefix)
{
    if (!Ini)
        return;
    // A hidden window leaves the stored position alone, so the last visible placement survives.
    // State and font are written either way.
    if (WindowVisible(Control))
        Ini->WriteRect(Section, Prefix + QStringLiteral("_pos"), WindowBounds(Control));
    if (IsForm(Control))
        Ini->WriteInteger(Section, Prefix + QStringLiteral("_state"), FormWindowState(Control));
    SaveWindowFont(Control, Section, Prefix);
}

void TProfile::SaveWindowFont(QWidget *Control, const QString &Section, const QString &Prefix)
{
    if (!Ini)
        return;
    Ini->WriteString(Section, Prefix + QStringLiteral("_font_name"), WindowFontName(Control));
    Ini->WriteInteger(Section, Prefix + QStringLiteral("_font_size"), WindowFontSize(Control));
}

// The docking state and side are set before the container is asked for, and without a container
// the placement is skipped. The placement uses the prefix "ruleview", so its keys, such as
// "ruleview_pos", lie next to the docking keys in the profile section.
void TProfile::LoadRuleViewState(DockingToolbarInterface &Toolbar)
{
    if (!Ini)
        return;
    const bool docked = Ini->ReadBool(ProfileSection, QStringLiteral("ruleview_docking"), true);
    Toolbar.SetDockingState(docked ? dsDocked : dsFloating);
    Toolbar.SetToolbarAlign(Ini->ReadInteger(ProfileSection, QStringLiteral("ruleview_align"), taRight));
    if (QWidget *container = Toolbar.Container())
        LoadWindowState(container, ProfileSection, QStringLiteral("ruleview"));
}

void TProfile::SaveRuleViewState(DockingToolbarInterface &Toolbar)
{
    if (!Ini)
        return;
    Ini->WriteBool(ProfileSection, QStringLiteral("ruleview_docking"), Toolbar.DockingState() == dsDocked);
    Ini->WriteInteger(ProfileSection, QStringLiteral("ruleview_align"), Toolbar.ToolbarAlign());
    if (QWidget *container = Toolbar.Container())
        SaveWindowState(container, ProfileSection, QStringLiteral("ruleview"));
}

// ---- Sizes, modes, lists and the tab order ---------------------------------------

TPoint TProfile::GetGraphSize() const
{
    // The two coordinates fall back separately: a file with only graphsize_x still gets 140 for
    // the height.
    return TPoint{readInteger(QStringLiteral("graphsize_x"), 200), readInteger(QStringLiteral("graphsize_y"), 140)};
}

void TProfile::SetGraphSize(const TPoint &P)
{
    if (!Ini)
        return;
    Ini->WriteInteger(ProfileSection, QStringLiteral("graphsize_x"), P.X);
    Ini->WriteInteger(ProfileSection, QStringLiteral("graphsize_y"), P.Y);
}

int TProfile::GetSideBarSize() const
{
    return readInteger(QStringLiteral("sidebarsize"), 150);
}

void TProfile::SetSideBarSize(int Value)
{
    if (Ini)
        Ini->WriteInteger(ProfileSection, QStringLiteral("sidebarsize"), Value);
}

bool TProfile::GetGroupWindowMode() const
{
    return readInteger(QStringLiteral("groupwindowmode"), 1) != 0;
}

void TProfile::SetGroupWindowMode(bool Value)
{
    if (Ini)
        Ini->WriteBool(ProfileSection, QStringLiteral("groupwindowmode"), Value);
}

void TProfile::LoadStrings(TStringList &List, const QString &Section, const QString &Prefix)
{
    // Cleared before the check for an open profile, so the caller gets an empty list, not its old
    // contents, when there is none.
    List.Clear();
    if (!Ini)
        return;
    for (int i = 0;; ++i) {
        const QString text = Ini->ReadString(Section, Prefix + QString::number(i), QString());
        if (text.isEmpty())
            break;
        List.Add(text);
    }
}

// Texts should not be empty: LoadStrings stops at the first empty one and would not return those
// after it.
void TProfile::SaveStrings(const TStringList &List, const QString &Section, const QString &Prefix)
{
    if (!Ini)
        return;
    int i = 0;
    for (; i < List.Count(); ++i)
        Ini->WriteString(Section, Prefix + QString::number(i), List.Strings(i));
    // Removes what a longer list left behind. Saving 2 texts over 5 deletes keys 2, 3 and 4 and
    // stops at the missing 5; without this the next load would append the three old texts.
    for (;; ++i) {
        const QString key = Prefix + QString::number(i);
        if (Ini->ReadString(Section, key, QString()).isEmpty())
            break;
        Ini->DeleteKey(Section, key);
    }
}

// Order starts as 0, 1, 2 and so on, and is replaced only by a stored order that holds each index
// below Count exactly once. A negative Count gives an empty order.
void TProfile::LoadTabOrder(int Count, std::vector<int> &Order)
{
    Order.resize(size_t(std::max(Count, 0)));
    for (int i = 0; i < int(Order.size()); ++i)
        Order[size_t(i)] = i;
    if (!Ini)
        return;
    TStringList entries;
    Ini->ReadSectionValues(TabOrderSection, entries);
    // A different number of entries means the order was saved for another set of tabs, so it is
    // not used.
    if (entries.Count() == Count) {
        std::vector<int> stored;
        std::vector<bool> taken(Order.size(), false);
        for (int i = 0; i < Count; ++i) {
            int v = -1;
            const QString text = Ini->ReadString(TabOrderSection, tabOrderKey(i), QString());
            // The range tests come before taken is indexed, which keeps a bad value from reaching
            // outside the vector. With Count 3, the entries 2, 0, 1 are accepted; 2, 0, 2 stops at
            // the repeat with two values stored, and the identity stays.
            if (!StrToIntStrict(text, v) || v < 0 || v >= Count || taken[size_t(v)])
                break;
            taken[size_t(v)] = true;
            stored.push_back(v);
        }
        if (int(stored.size()) == Count)
            Order = stored;
    }
    // Erased even when the order was rejected, so the tabs need to be saved again through
    // SaveTabOrderEntry before the next load can find an order.
    Ini->EraseSection(TabOrderSection);
}

void TProfile::SaveTabOrderEntry(int Index, int Value)
{
    if (Ini)
        Ini->WriteInteger(TabOrderSection, tabOrderKey(Index), Value);
}

void TProfile::SayRefusedWrites(const QStringList &Files)
{
    if (m_refusalSaid || Files.isEmpty())
        return;
    m_refusalSaid = true;
    ShowMessageUnblocking(TMsgKind::Error, TIniFile::WriteErrorMessage() + QStringLiteral("\n\n") + Files.join(u'\n'));
}

ProfileWriteBatch::ProfileWriteBatch(TProfile *Profile) : m_profile(Profile) {}

ProfileWriteBatch::~ProfileWriteBatch()
{
    const QStringList refused = m_batch.End();
    if (refused.isEmpty() || !m_profile)
        return;
    try {
        m_profile->SayRefusedWrites(refused);
    } catch (...) {
        // A destructor raises nothing: the refusal then stays unsaid.
    }
}

// ---- Profile numbers ------------------------------------------------------------------

int TProfileNumberGenerator::Next()
{
    // Uniform without modulo bias: take only draws below a whole multiple of the range.
    constexpr uint32_t Range = 100000000u;
    // 4294967295 / 100000000 is 42, so Limit is 4200000000. A draw of 4100000005 gives 5; draws
    // from 4200000000 up are repeated, because they would make the numbers below 94967296 slightly
    // more likely.
    constexpr uint32_t Limit = (uint32_t(0xFFFFFFFFu) / Range) * Range;
    uint32_t v;
    do
        v = uint32_t(m_engine());
    while (v >= Limit);
    return int(v % Range);
}

TProfileNumberGenerator &ProfileNumberGenerator()
{
    // Built at the first call and kept for the rest of the run, so later calls continue the
    // sequence instead of starting it again.
    static TProfileNumberGenerator generator;
    return generator;
}

// ---- The profile list -----------------------------------------------------------------

namespace {

// Added to the list text only; the name in the file stays as it is.
const QString DefaultMark = QStringLiteral(" (default)");

QPushButton *button(QWidget *parent, const char *caption, int bottom)
{
    auto *b = new QPushButton(MnemonicToQt(QString::fromLatin1(caption)), parent);   // owned by parent
    PlaceControl(b, 308, bottom, 89, DefaultSize);
    return b;
}

} // namespace

// The controls and their handlers are set up before FormProfilesOnCreate at the end, because
// filling the list needs ListBoxProfiles and may already show an error box.
TFormProfiles::TFormProfiles(QWidget *Owner) : TDialogForm(Owner)
{
    setWindowTitle(QStringLiteral("Profiles"));
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
    HelpContext = 20000;
    // The column of buttons starts at 272 above the bottom and ends at 397
    // from the left: the client area is made large enough for it (it was
    // drawn as 393 x 280), with the list box's margins of 8 on the left and
    // right and 7 above, and the list box reaches up to the top button.
    const int buttonHeight = QPushButton(QStringLiteral("X")).sizeHint().height();
    // With a button height of 25, top is 297: the client area becomes 405 wide and 304 high, and
    // the list box 289 high, from 8 up to 297.
    const int top = 272 + buttonHeight;
    SetClientSize(this, std::max(393, 308 + 89 + 8), std::max(280, top + 7));

    ListBoxProfiles = new TListBox(this);
    ListBoxProfiles->SetItemHeight(16);
    PlaceControl(ListBoxProfiles, 8, 8, 288, std::max(265, top - 8), akAll);
    BtnConnect = button(this, "~Connect", 272);
    BtnAdd = button(this, "~Add", 236);
    BtnChange = button(this, "C~hange", 200);
    BtnDefault = button(this, "~Set default", 164);
    BtnDelete = button(this, "~Delete", 128);
    BtnClose = button(this, "C~lose", 92);
    BtnHelp = button(this, "~Help", 56);
    BtnConnect->setDefault(true);
    SetTabOrder({ListBoxProfiles, BtnConnect, BtnChange, BtnAdd, BtnDelete, BtnDefault, BtnClose, BtnHelp});
    CenterOnScreen(this);

    ListBoxProfiles->OnItemSelect = [this](TObject *s, int i) { ListBoxProfilesOnItemSelect(s, i); };
    connect(BtnConnect, &QPushButton::clicked, this, [this] { BtnConnectOnClick(this); });
    connect(BtnAdd, &QPushButton::clicked, this, [this] { BtnAddOnClick(this); });
    connect(BtnChange, &QPushButton::clicked, this, [this] { BtnChangeOnClick(this); });
    connect(BtnDefault, &QPushButton::clicked, this, [this] { BtnDefaultOnClick(this); });
    connect(BtnDelete, &QPushButton::clicked, this, [this] { BtnDeleteOnClick(this); });
    connect(BtnClose, &QPushButton::clicked, this, [this] { SetModalResult(mrCancel); });
    connect(BtnHelp, &QPushButton::clicked, this, [this] { ShowHelpPanel(HelpContext); });
    OnSetupShow = [this](TObject *s) { FormProfilesOnSetupShow(s); };
    FormProfilesOnCreate(this);
}

void TFormProfiles::FormProfilesOnCreate(TObject *)
{
    DefaultNumber = -1;
    FillProfileList();
}

void TFormProfiles::FormProfilesOnSetupShow(TObject *)
{
    // The buttons keep to the upper right corner when the dialog is resized, while the list box,
    // anchored on all sides, takes up the change.
    for (QPushButton *b : findChildren<QPushButton *>())
        SetAnchors(b, akRight | akTop);
}

// Rebuilds the items, m_files and the default from the directory. Clearing drops the selection,
// and only the current profile is selected again, so a handler that wants another item selected
// does that after the call.
void TFormProfiles::FillProfileList()
{
    DefaultNumber = -1;
    DefaultFile.clear();
    m_files.clear();
    QString openError;
    QStringList unreadable;
    {
        // Ends the update on leaving the block, by an exception too. The block closes before
        // reportUnreadable, so the list is no longer in an update while the error box is open.
        struct UpdateBracket {
            TListBox *list;
            ~UpdateBracket() { list->EndUpdate(); }
        } bracket{ListBoxProfiles};
        ListBoxProfiles->BeginUpdate();
        ListBoxProfiles->Clear();
        for (const TSearchRec &f : FindFiles(HomeDir + QStringLiteral("????????.INI"))) {
            if (f.Directory)
                continue;
            int n = -1;
            // The pattern also matches names such as "ABCDEFGH.INI"; only those whose first eight
            // characters are a number of 0 or more count as profiles.
            if (!StrToIntStrict(f.Name.left(8), n) || n < 0)
                continue;
            const QString file = HomeDir + f.Name;
            std::unique_ptr<TExtIniFile> ini;
            try {
                ini = std::make_unique<TExtIniFile>(file);
            } catch (const EIniFileError &e) {
                // Later failures overwrite the message but add to the list of files, so the single
                // box shows the last message above the file names.
                openError = e.Message();
                unreadable << file;
                continue;
            }
            const QString name = ini->ReadString(QStringLiteral("profile"), QStringLiteral("name"), QString());
            // A file without a name is not listed. An Add that is cancelled saves no name and so
            // puts no item in the list.
            if (name.isEmpty())
                continue;
            QString text = name;
            if (ini->ReadBool(QStringLiteral("profile"), QStringLiteral("default"), false)) {
                // The first marked file in search order stays the default; marks found after it
                // are cleared in their files.
                if (DefaultNumber < 0) {
                    DefaultNumber = n;
                    DefaultFile = file;
                    text += DefaultMark;
                } else {
                    // A second mark goes; a file that refuses the write
                    // keeps it and is listed without it all the same.
                    try {
                        ini->WriteBool(QStringLiteral("profile"), QStringLiteral("default"), false);
                    } catch (const EIniFileError &) {
                    }
                }
            }
            // The item and its file are added as a pair, so index i means the same profile in
            // both. Reordering one of them alone would make Delete or Change act on the wrong
            // file.
            ListBoxProfiles->AddObject(text, n);
            m_files.push_back(file);
        }
        if (CurrentProfile && CurrentProfile->Number >= 0)
            selectFile(CurrentProfile->ProfilePath());
    }
    reportUnreadable(openError, unreadable);
}

// The list is refilled after each edit or deletion, and the same bad file fails each time;
// m_reported keeps the user from seeing it named again.
void TFormProfiles::reportUnreadable(const QString &message, const QStringList &files)
{
    QStringList fresh;
    for (const QString &f : files)
        if (!m_reported.contains(f))
            fresh << f;
    if (fresh.isEmpty())
        return;
    m_reported << fresh;
    ShowMessage(TMsgKind::Error, message + QStringLiteral("\n\n") + fresh.join(u'\n'));
}

void TFormProfiles::SelectProfileNumber(int N)
{
    for (int i = 0; i < ListBoxProfiles->Count(); ++i) {
        if (ListBoxProfiles->Objects(i) == N) {
            ListBoxProfiles->SetItemIndex(i);
            return;
        }
    }
}

// Compares the full path exactly, letter case included. Without a match the selection stays as it
// is.
void TFormProfiles::selectFile(const QString &FileName)
{
    for (int i = 0; i < int(m_files.size()) && i < ListBoxProfiles->Count(); ++i) {
        if (m_files[size_t(i)] == FileName) {
            ListBoxProfiles->SetItemIndex(i);
            return;
        }
    }
}

int TFormProfiles::selectedNumber() const
{
    const int i = ListBoxProfiles->ItemIndex();
    return i < 0 ? -1 : int(ListBoxProfiles->Objects(i));
}

QString TFormProfiles::selectedFile() const
{
    const int i = ListBoxProfiles->ItemIndex();
    return i < 0 || i >= int(m_files.size()) ? QString() : m_files[size_t(i)];
}

void TFormProfiles::EditProfile(const QString &FileName)
{
    // Declared before the editor, which borrows its address, so it outlives the editor on each way
    // out.
    TStringList names;
    for (int i = 0; i < ListBoxProfiles->Count(); ++i)
        names.Add(ListBoxProfiles->Strings(i));
    auto editor = std::make_unique<TFormProfile>(this);
    editor->ProfileNames = &names;
    try {
        editor->LoadFromFile(FileName);
    } catch (const Exception &e) {
        // A file that cannot be read is said in a box; the list stays.
        editor.reset();
        ShowMessage(TMsgKind::Error, e.Message());
        return;
    }
    ShowModal(editor.get());
    // Refilled however the editor ended; after a cancel this only reads the files again.
    FillProfileList();
}

void TFormProfiles::BtnConnectOnClick(TObject *)
{
    if (ListBoxProfiles->ItemIndex() < 0)
        return;
    // If opening throws, the modal result is not set and the dialog stays up for another choice.
    CurrentProfile->OpenProfile(selectedNumber(), selectedFile());
    SetModalResult(mrOk);
}

// Uses the list's current item, not the index passed in. An exception from Connect skips the
// Close.
void TFormProfiles::ListBoxProfilesOnItemSelect(TObject *Sender, int)
{
    BtnConnectOnClick(Sender);
    Close();
}

// The generator repeats its sequence in each run, so early draws can be numbers given out before;
// those still listed are skipped. The file name comes from the number alone.
void TFormProfiles::BtnAddOnClick(TObject *)
{
    auto listed = [this](int n) {
        for (int i = 0; i < ListBoxProfiles->Count(); ++i)
            if (ListBoxProfiles->Objects(i) == n)
                return true;
        return false;
    };
    int n;
    do
        n = ProfileNumberGenerator().Next();
    while (listed(n));
    EditProfile(ProfileFileName(n));
}

void TFormProfiles::BtnChangeOnClick(TObject *)
{
    if (ListBoxProfiles->ItemIndex() < 0)
        return;
    // Copied before the edit, because EditProfile rebuilds m_files and the index may then stand
    // for another profile.
    const QString file = selectedFile();
    EditProfile(file);
    selectFile(file);
}

void TFormProfiles::BtnDeleteOnClick(TObject *)
{
    const int index = ListBoxProfiles->ItemIndex();
    if (index < 0)
        return;
    const QString file = selectedFile();
    // The test of Number keeps the path comparison to a profile that was really chosen. The file
    // in use is refused before the user is asked to confirm.
    if (CurrentProfile->Number >= 0 && file == CurrentProfile->ProfilePath()) {
        ShowMessage(TMsgKind::Warning, LoadStr(msgCannotDeleteCurrent));
        return;
    }
    if (ShowMessage(TMsgKind::Question, FmtLoadStr(msgDeleteProfile, {ListBoxProfiles->Strings(index)})) != mrYes)
        return;
    DeleteFile(file);
    // The rescan also resets DefaultNumber and DefaultFile if the deleted profile was the default.
    FillProfileList();
}

void TFormProfiles::BtnDefaultOnClick(TObject *)
{
    if (ListBoxProfiles->ItemIndex() < 0)
        return;
    const QString file = selectedFile();
    if (file == DefaultFile)
        return;
    // A file that cannot be opened is named and left alone; the other one
    // still takes its part of the change.
    auto mark = [this](const QString &f, bool value) {
        std::unique_ptr<TExtIniFile> ini;
        try {
            ini = std::make_unique<TExtIniFile>(f);
        } catch (const EIniFileError &e) {
            reportUnreadable(e.Message(), {f});
            return;
        }
        ini->WriteBool(QStringLiteral("profile"), QStringLiteral("default"), value);
    };
    // The old mark goes first. With two marks, FillProfileList would keep whichever file it finds
    // first, which could be the old default.
    if (!DefaultFile.isEmpty())
        mark(DefaultFile, false);
    mark(file, true);
    FillProfileList();
    selectFile(file);
}

void SelectProfile(bool Auto)
{
    // The dialog is built even when it is not shown, since its constructor finds the default
    // profile; an unreadable file can therefore bring up an error box in this case too. Leaving
    // the list without connecting keeps CurrentProfile as it was.
    auto dialog = std::make_unique<TFormProfiles>();
    if (Auto && dialog->DefaultNumber >= 0)
        CurrentProfile->OpenProfile(dialog->DefaultNumber, dialog->DefaultFile);
    else
        ShowModal(dialog.get());
}

// ---- Unit start and end -------------------------------------------------------------

void ProfilesInit()
{
    g_currentProfile = std::make_unique<TProfile>();
    CurrentProfile = g_currentProfile.get();
    HomeDir = FindHomeDir();
}

void ProfilesExit()
{
    // The borrowed pointer is cleared before its object is destroyed. Destroying the profile
    // raises no OnClosing, so a caller whose handlers save state closes it first with
    // OpenProfile(-1).
    CurrentProfile = nullptr;
    g_currentProfile.reset();
}
