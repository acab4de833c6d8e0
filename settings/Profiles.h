// Connection profiles: one settings file per profile in the home directory,
// the current profile with its open and close events, and the stored window
// state, lists, tab order and sizes of the open profile.
#pragma once

#include "Events.h"
#include "ExtIniFiles.h"
#include "Forms.h"
#include "Geometry.h"

#include <QString>
#include <QStringList>
#include <cstdint>
#include <memory>
#include <random>
#include <vector>

class DockingToolbarInterface;
class QPushButton;
class QWidget;
class TListBox;
class TStringList;

// The home directory, always with its trailing "/": "PLMHOME" when set and
// not empty (a "/" added when it lacks one; cut at 255 characters), else the
// program's folder. Fixed once by ProfilesInit.
extern QString HomeDir;
QString FindHomeDir();

// HomeDir followed by the number as "%8.8d.INI", cut at 255 characters.
QString ProfileFileName(int Number);

// TProfile: the open profile and its settings file. OpenProfile closes the
// open profile (OnClosing first, while the file is still open) and opens the
// new one (OnOpened after its file is open). Ini is set exactly while a
// profile is open; Number is -1 then too, except after a failed open, when
// it holds the number that could not be opened. The getters read the file
// anew at every call. Destroying the profile closes an open file without
// OnClosing.
class TProfile : public TObject {
public:
    TProfile() = default;
    TProfile(const TProfile &) = delete;
    TProfile &operator=(const TProfile &) = delete;

    int Number = -1;
    std::unique_ptr<TExtIniFile> Ini;
    TNotifyEvent OnOpened;
    TNotifyEvent OnClosing;

    // A negative number only closes. The file is ProfileFileName(Number)
    // unless the caller names the file it listed for that number.
    void OpenProfile(int Number);
    void OpenProfile(int Number, const QString &FileName);
    // The file of the open profile (after a failed open: the file that
    // could not be opened).
    QString ProfilePath() const;

    QString GetName() const;      // empty with no profile open
    QString GetAddress() const;
    uint16_t GetPort() const;     // "port" modulo 65536
    bool GetReconnect() const;
    int GetScaleTime() const;     // seconds
    int GetUpdateTime() const;    // seconds, as stored
    // Scale time div the refresh period the update time gives
    // (RefreshSeconds) + 2, never below 2.
    int GetPointCount() const;

    // Window state under a key prefix in a section ("_pos", "_state",
    // "_font_name", "_font_size").
    void LoadWindowState(QWidget *Control, const QString &Section, const QString &Prefix);
    void SaveWindowState(QWidget *Control, const QString &Section, const QString &Prefix);
    // Only the font part of it ("_font_name", "_font_size"), for a window
    // that keeps its stored position and state.
    void SaveWindowFont(QWidget *Control, const QString &Section, const QString &Prefix);
    // Docking, side and placement of the rules tool bar.
    void LoadRuleViewState(DockingToolbarInterface &Toolbar);
    void SaveRuleViewState(DockingToolbarInterface &Toolbar);

    TPoint GetGraphSize() const;
    void SetGraphSize(const TPoint &P);
    // The list's texts under Prefix + 0, 1, ...; the list ends at the first
    // empty or missing value.
    void LoadStrings(TStringList &List, const QString &Section, const QString &Prefix);
    void SaveStrings(const TStringList &List, const QString &Section, const QString &Prefix);
    // The stored order of Count side bar tabs (the identity when it cannot
    // be used); the stored order is erased, it is read only once.
    void LoadTabOrder(int Count, std::vector<int> &Order);
    void SaveTabOrderEntry(int Index, int Value);
    int GetSideBarSize() const;
    void SetSideBarSize(int Value);
    bool GetGroupWindowMode() const;
    void SetGroupWindowMode(bool Value);

    // With no profile open the getters give their defaults, the loaders
    // change nothing and the setters write nothing.

    // Says in one error box that these files refused a write, the first
    // time only while the profile stays open (ProfileWriteBatch); inside a
    // link hand-off the box comes once the hand-off has returned.
    void SayRefusedWrites(const QStringList &Files);

private:
    int readInteger(const QString &Key, int Default) const;

    QString m_fileName;   // empty: ProfileFileName(Number)
    bool m_refusalSaid = false;
};

// The program's one profile; created by ProfilesInit, freed by ProfilesExit.
extern TProfile *CurrentProfile;

// The refresh period, in seconds, that a stored update time gives: the
// update time, but at least 1 and at most a day.
int RefreshSeconds(int UpdateTime);

// ProfileWriteBatch: the scope of one handler's settings writes (a window
// closing, a group list, the end of a profile). It is an IniWriteBatch: the
// writes are seen at once and reach each file as one rewrite when the
// outermost scope ends. A write the file refuses raises nothing inside it:
// the handler's work goes on and only that setting is not stored; the end
// of the outermost scope says it through the profile's SayRefusedWrites.
class ProfileWriteBatch {
public:
    explicit ProfileWriteBatch(TProfile *Profile = CurrentProfile);
    ~ProfileWriteBatch();
    ProfileWriteBatch(const ProfileWriteBatch &) = delete;
    ProfileWriteBatch &operator=(const ProfileWriteBatch &) = delete;

private:
    IniWriteBatch m_batch;
    TProfile *m_profile;
};

void ProfilesInit();
void ProfilesExit();

// The numbers that Add gives new profiles: uniform in 0..99,999,999, the same
// sequence in every run of the program (a fixed start, never the clock).
class TProfileNumberGenerator {
public:
    int Next();

private:
    std::mt19937 m_engine{20201u};
};
TProfileNumberGenerator &ProfileNumberGenerator();

// TFormProfiles: the modal list of the profiles in HomeDir, by name, the
// default one marked " (default)". Every item keeps the name of the file it
// was listed from (letter case as found), and Connect (or choosing an
// item), Change, Delete and Set default act on that file; Add creates
// "%8.8d.INI". Connect opens the profile as CurrentProfile and ends the
// dialog; the others work on the files at once and rebuild the list. No
// file stays open between operations. A profile file that cannot be opened
// is left out of the list and named in one error box, once per dialog;
// other errors opening or writing a profile file pass out of the handler
// that met them.
class TFormProfiles : public TDialogForm {
    Q_OBJECT
public:
    // Lists the profiles (FormProfilesOnCreate); an open error passes out.
    explicit TFormProfiles(QWidget *Owner = nullptr);

    void FillProfileList();
    // Selects the first item of profile N; with none, the selection stays.
    void SelectProfileNumber(int N);
    // Runs the editor on the file and rebuilds the list.
    void EditProfile(const QString &FileName);

    void FormProfilesOnCreate(TObject *Sender);
    void FormProfilesOnSetupShow(TObject *Sender);
    void BtnConnectOnClick(TObject *Sender);
    void ListBoxProfilesOnItemSelect(TObject *Sender, int Index);
    void BtnAddOnClick(TObject *Sender);
    void BtnChangeOnClick(TObject *Sender);
    void BtnDeleteOnClick(TObject *Sender);
    void BtnDefaultOnClick(TObject *Sender);

    int DefaultNumber = -1;
    QString DefaultFile;   // the default profile's file; empty with none

    // Components, owned by the dialog.
    TListBox *ListBoxProfiles;
    QPushButton *BtnConnect;
    QPushButton *BtnAdd;
    QPushButton *BtnChange;
    QPushButton *BtnDefault;
    QPushButton *BtnDelete;
    QPushButton *BtnClose;
    QPushButton *BtnHelp;

private:
    int selectedNumber() const;    // -1 with no item selected
    QString selectedFile() const;  // empty with no item selected
    void selectFile(const QString &FileName);
    // Shows one box naming the files not named before by this dialog.
    void reportUnreadable(const QString &message, const QStringList &files);

    std::vector<QString> m_files;   // the file of every item
    QStringList m_reported;         // files named as unreadable so far
};

// Opens the default profile at once when Auto is set and there is one,
// else shows the profile list. The caller reads CurrentProfile->Number.
void SelectProfile(bool Auto);
