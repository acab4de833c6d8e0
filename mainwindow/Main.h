// TFormMain: the program's main window, a multi-document frame. It owns the
// link's display (status bar panels, status icon, busy stripes and the
// animation box, period text), the refresh cycle and the reconnect countdown,
// the commands of its menus, tool bar buttons and shortcuts, the groups side
// bar with the figures and load graph of the open group, and the handlers of
// the current profile's open and close. It creates the one link object
// Client at its first show and frees it when it closes, after the profile
// has been closed and saved. One exists, in FormMain, for the whole run.
#pragma once

#include "Commands.h"
#include "Events.h"
#include "Geometry.h"
#include "SearchParams.h"

#include <QMainWindow>
#include <array>
#include <functional>
#include <memory>
#include <unordered_map>

class QAction;
class QMenu;
class QTimer;
class TAltSpeedButton;
class TAnimateBox;
class TBevel;
class TBitmap;
class TCanvas;
class TDockingFrame;
class TFormGroup;
class THideBar;
class TMdiArea;
class TMdiChild;
class TSaveDataGrid;
class TSideBar;
class TStatusBar;
class TTimer;
class TToolbar;

// The main window's own command codes.
constexpr int cmProductInfo = 0x900A;
constexpr int cmProfiles = 0x900B;
constexpr int cmCloseWindow = 0x900C;
constexpr int cmMaximizeAll = 0x900D;
constexpr int cmRefresh = 0x900E;
constexpr int cmDisconnect = 0x900F;
constexpr int cmConnect = 0x9010;
// cmGroupMaximized and cmGroupRestored come from the group window.
// The platform's commands the main window sends or answers.
constexpr int cmSave = 0x8005;
constexpr int cmQuit = 0x8009;
constexpr int cmTile = 0x8010;
constexpr int cmCascade = 0x8011;
constexpr int cmCloseAll = 0x8012;
constexpr int cmNext = 0x8013;
constexpr int cmPrevious = 0x8014;
constexpr int cmFind = 0x8019;
constexpr int cmHelpContents = 0x801C;
constexpr int cmHelpOnHelp = 0x801D;
constexpr int cmSearchAgain = 0x8021;

class TFormMain : public QMainWindow, public TObject, public TCommandTarget {
    Q_OBJECT
public:
    explicit TFormMain(QWidget *parent = nullptr);
    ~TFormMain() override;

    // The command path: FormMainOnCommand first, then the frame's own.
    void CommandMessage(int Command, intptr_t Param) override;

    // Handlers.
    void FormMainOnCreate(TObject *Sender);
    void FormMainOnDestroy(TObject *Sender);
    void FormMainOnSetupShow(TObject *Sender);
    void FirstIdle(TObject *Sender);
    void FormMainOnClose(TObject *Sender);
    // Sets Command to 0 when the command is one of the window's own.
    void FormMainOnCommand(int &Command);
    void ProfileOpened(TObject *Sender);
    void ProfileClosing(TObject *Sender);

    void ClientConnecting(TObject *Sender);
    void ClientDisconnected(TObject *Sender);
    void ClientError(TObject *Sender, int32_t Code);
    void ClientTransmitting(TObject *Sender);
    void ClientStatistics(TObject *Sender);
    void ClientGroups(TObject *Sender);
    void ClientBusy(TObject *Sender);
    void ClientDone(TObject *Sender);

    void TimerRefreshOnTimer(TObject *Sender);
    void TimerProgressOnTimer(TObject *Sender);
    void TimerReconnectOnTimer(TObject *Sender);
    void StatusBarOnDrawPanel(TObject *Sender, int Panel, const TRect &Rect, TCanvas &Canvas);

    void GroupsSideBarOnDrawTab(TObject *Sender, const TRect &PageRect, const TRect &UpdateRect, TCanvas &Canvas);
    void GroupsSideBarSelect(TObject *Sender, int Index);
    void GroupsSideBarOnFontChange(TObject *Sender);
    void GroupsSideBarOnMouseDown(TObject *Sender, int Button, Qt::KeyboardModifiers Shift, int X, int Y);
    // One line of the open page at the running y of GroupsSideBarOnDrawTab.
    void DrawTabLine(const QString &Text, int Gap);

    void SetStatusIcon(int Index);
    void SetRefreshEnabled(bool Enabled);
    QString PeriodText() const;
    void UpdatePeriodPanel();
    // Group windows: every child window of the client area is one, joined to
    // its side bar tab by its group number. Found by the number at once.
    TFormGroup *FindGroupWindow(int Group) const;
    void ShowGroupWindow(int Group);
    void ApplyGroupWindowMode(bool Windowed);
    void CloseGroupWindows();
    void FindInGroups(bool Again);
    void SaveGroupsToFile();

    // The refresh timer's interval for an update time in seconds: never
    // below one second, so a stored time of 0 or less cannot make it spin.
    static int RefreshInterval(int UpdateSeconds);

    // Components.
    TMdiArea *ClientArea = nullptr;
    TToolbar *ToolbarTop = nullptr;
    TToolbar *ToolbarLeft = nullptr;
    TToolbar *ToolbarRight = nullptr;
    TToolbar *ToolbarBottom = nullptr;
    TDockingFrame *DockingFrameRight = nullptr;
    TStatusBar *StatusBar = nullptr;
    TSideBar *GroupsSideBar = nullptr;
    THideBar *HideBar = nullptr;
    TBevel *Bevel1 = nullptr;
    TAnimateBox *AnimateBox = nullptr;
    TAltSpeedButton *BtnConnect = nullptr;
    TAltSpeedButton *BtnDisconnect = nullptr;
    TAltSpeedButton *BtnRefresh = nullptr;
    TAltSpeedButton *BtnSave = nullptr;
    TAltSpeedButton *BtnFind = nullptr;
    TAltSpeedButton *BtnSearchAgain = nullptr;
    TAltSpeedButton *BtnTile = nullptr;
    TAltSpeedButton *BtnCascade = nullptr;
    TAltSpeedButton *BtnHelp = nullptr;
    QAction *ItemConnect = nullptr;
    QAction *ItemDisconnect = nullptr;
    QAction *ItemRefresh = nullptr;
    QAction *ItemProfiles = nullptr;
    QAction *ItemExit = nullptr;
    QAction *ItemSaveToFile = nullptr;
    QAction *MenuItem2 = nullptr;   // Find
    QAction *MenuItem3 = nullptr;   // Search again
    std::unique_ptr<TTimer> TimerRefresh;
    std::unique_ptr<TTimer> TimerReconnect;
    std::unique_ptr<TTimer> TimerProgress;

    // Fields.
    TRect ProgressRect;
    TRect IconRect;
    std::array<std::unique_ptr<TBitmap>, 4> StatusBitmaps;
    int32_t StatusIcon = 3;
    TRect LoadGraphRect;
    TSaveDataGrid *Exporter = nullptr;   // a Qt child of the window
    bool GroupsWindowed = false;
    TSearchParams SearchParams;
    int ProgressPhase = 0;

    // Raised when the window is destroyed without its close handler (no
    // profile after the choice at start): the program ends.
    TNotifyEvent OnEndWithoutClose;

protected:
    // A menu item's hint (its status tip) shows in the status bar's text
    // panel while the item is highlighted.
    bool event(QEvent *e) override;
    void closeEvent(QCloseEvent *e) override;
    void showEvent(QShowEvent *e) override;

private:
    void buildMenu();
    void buildToolbars();
    TAltSpeedButton *addToolButton(int left, const QString &hint, int command, int icon);
    void frameCommand(int command);
    // Before Tile and Cascade: back to windowed mode.
    void showGroupWindowsSideBySide();
    // Next and Previous; embedded, they bring the next (previous) group's
    // table to the front, in the windows' order.
    void stepGroupWindow(bool forward);
    // Window > Close: the active child window; embedded, the next group's
    // table comes to the front.
    void closeActiveWindow();
    // Embedded: the side bar opens the tab of the group whose table is in
    // front, whenever another window becomes the active one.
    void followActiveGroup();
    // The help panel of the control with the focus: the side bar's, a group
    // window's, else the contents.
    int helpContextOfFocus() const;
    void drawStripes(TCanvas &canvas);
    void cancelCountdown();
    void RefreshGroupWindows();
    // The tab of the active child window's group, else the open tab.
    int activeGroupTab() const;
    int groupOfWindow(TMdiChild *window) const;
    bool findInGroupWindow(int group, TSearchParams &params, bool again);
    void drawGroupGraph(TCanvas &canvas, const TRect &update, int group);
    void showGroupGraph(const TPoint &screen);
    void scheduleIdle();
    // From a lost link to the next group list: the tables have no rows, and
    // the side bar's page shows no figures and opens no graph.
    bool m_linkLost = false;
    TCanvas *m_tabCanvas = nullptr;   // set while a page is drawn
    TRect m_tabPage;
    int m_tabY = 0;
    bool m_setUp = false;
    // While ClientGroups adds the tabs, the side bar's select is kept for
    // the end of the list (m_selectPending) instead of acting per tab.
    bool m_takingGroups = false;
    bool m_selectPending = false;
    // The side bar and the window in front are being brought into step:
    // the side bar's select shows nothing more, and the side bar follows
    // no window.
    bool m_sideBarInStep = false;
    std::unordered_map<int32_t, TFormGroup *> m_groupWindows;   // by group number
    std::unique_ptr<QTimer> m_idle;   // the idle turns of FirstIdle, every 100 ms until it is done
};

extern TFormMain *FormMain;

class TClient;
// Makes the link object at the first show: the real library's by default;
// tests give one over a library of their own.
using TClientFactory = std::function<std::unique_ptr<TClient>()>;
void SetClientFactory(TClientFactory factory);
// Frees the link object (ending its thread) and sets Client to nil; the
// events the link hands over while it ends reach no handler.
void FreeClient();
