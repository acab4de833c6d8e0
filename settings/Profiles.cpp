#include "Profiles.h"

#include "DockingToolbars.h"
#include "StringLists.h"
#include "SystemServices.h"
#include "Texts.h"
#include "Windows.h"

#include <QWidget>
#include <algorithm>
#include <cstdint>

QString HomeDir;
TProfile *CurrentProfile = nullptr;

namespace {

const QString ProfileSection = QStringLiteral("profile");
const QString TabOrderSection = QStringLiteral("taborder");

std::unique_ptr<TProfile> g_currentProfile;

int saturate(int64_t v)
{
    return int(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX));
}

QString tabOrderKey(int index)
{
    return QString::asprintf("idx%3.3d", index);
}

} // namespace

QString FindHomeDir()
{
    const QString env = CutText(qEnvironmentVariable("PLMHOME"));
    if (!env.isEmpty())
        return env;
    return CutText(ProgramDirectory());
}

QString ProfileFileName(int Number)
{
    return CutText(HomeDir + QString::asprintf("%8.8d.INI", Number));
}

// ---- Opening and closing --------------------------------------------------

void TProfile::OpenProfile(int number)
{
    if (Ini) {
        Raise(OnClosing, this);
        Ini.reset();
        Number = -1;
    }
    if (number < 0)
        return;
    Number = number;
    Ini = std::make_unique<TExtIniFile>(ProfilePath());
    Raise(OnOpened, this);
}

QString TProfile::ProfilePath() const
{
    return ProfileFileName(Number);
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
    return uint16_t(uint32_t(readInteger(QStringLiteral("port"), 0)));
}

bool TProfile::GetReconnect() const
{
    return readInteger(QStringLiteral("reconnect"), 0) != 0;
}

int TProfile::GetScaleTime() const
{
    return saturate(int64_t(readInteger(QStringLiteral("scaletime"), 1)) * 60);
}

int TProfile::GetUpdateTime() const
{
    return readInteger(QStringLiteral("updatetime"), -1);
}

int TProfile::GetPointCount() const
{
    const int64_t scale = GetScaleTime();
    const int64_t update = GetUpdateTime();
    if (update <= 0)
        return 2;
    return saturate(std::max<int64_t>(scale / update + 2, 2));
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
        if (WindowParent(Control) || onScreen) {
            const auto size = [](int64_t low, int64_t high) {
                return int(std::clamp<int64_t>(high - low + 1, 0, 16777215));
            };
            SetWindowBounds(Control, r.Left, r.Bottom, size(r.Left, r.Right), size(r.Bottom, r.Top));
        }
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
    if (WindowVisible(Control))
        Ini->WriteRect(Section, Prefix + QStringLiteral("_pos"), WindowBounds(Control));
    if (IsForm(Control))
        Ini->WriteInteger(Section, Prefix + QStringLiteral("_state"), FormWindowState(Control));
    Ini->WriteString(Section, Prefix + QStringLiteral("_font_name"), WindowFontName(Control));
    Ini->WriteInteger(Section, Prefix + QStringLiteral("_font_size"), WindowFontSize(Control));
}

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

void TProfile::SaveStrings(const TStringList &List, const QString &Section, const QString &Prefix)
{
    if (!Ini)
        return;
    int i = 0;
    for (; i < List.Count(); ++i)
        Ini->WriteString(Section, Prefix + QString::number(i), List.Strings(i));
    for (;; ++i) {
        const QString key = Prefix + QString::number(i);
        if (Ini->ReadString(Section, key, QString()).isEmpty())
            break;
        Ini->DeleteKey(Section, key);
    }
}

void TProfile::LoadTabOrder(int Count, std::vector<int> &Order)
{
    Order.resize(size_t(std::max(Count, 0)));
    for (int i = 0; i < int(Order.size()); ++i)
        Order[size_t(i)] = i;
    if (!Ini)
        return;
    TStringList entries;
    Ini->ReadSectionValues(TabOrderSection, entries);
    if (entries.Count() == Count) {
        std::vector<int> stored;
        std::vector<bool> taken(Order.size(), false);
        for (int i = 0; i < Count; ++i) {
            int v = -1;
            const QString text = Ini->ReadString(TabOrderSection, tabOrderKey(i), QString());
            if (!StrToIntStrict(text, v) || v < 0 || v >= Count || taken[size_t(v)])
                break;
            taken[size_t(v)] = true;
            stored.push_back(v);
        }
        if (int(stored.size()) == Count)
            Order = stored;
    }
    Ini->EraseSection(TabOrderSection);
}

void TProfile::SaveTabOrderEntry(int Index, int Value)
{
    if (Ini)
        Ini->WriteInteger(TabOrderSection, tabOrderKey(Index), Value);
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
    CurrentProfile = nullptr;
    g_currentProfile.reset();
}
