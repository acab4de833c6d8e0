/*
 * Runs the main window and ties the link client, the open profile, the groups side bar and the
 * group windows together. Menu items and the refresh timer go through CommandMessage, which offers
 * a command to FormMainOnCommand first and passes what is left to frameCommand. The first show
 * creates the client and wires its events; an idle timer then asks for a profile, and opening one
 * sets the server and connects. From there the client's events lead: a group list rebuilds tabs
 * and windows, statistics repaint them and restart the refresh timer, and an error may start a
 * five-second countdown to a new connect.
 */
#include "Main.h"

#include "Aligns.h"
#include "Application.h"
#include "AltButtons.h"
#include "AnimateBoxes.h"
#include "Bevels.h"
#include "Bitmaps.h"
#include "Canvas.h"
#include "ClientThread.h"
#include "Colors.h"
#include "Counters64.h"
#include "DataGridFiles.h"
#include "Dialogs.h"
#include "DockingToolbars.h"
#include "DialogCommands.h"
#include "FindCourse.h"
#include "FormLayout.h"
#include "GraphView.h"
#include "GroupView.h"
#include "HelpWindows.h"
#include "HideBars.h"
#include "Icons.h"
#include "MdiAreas.h"
#include "MessageTable.h"
#include "Profiles.h"
#include "Resources.h"
#include "RuleView.h"
#include "SideBars.h"
#include "StatusBars.h"
#include "Texts.h"
#include "Timers.h"
#include "Toolbars.h"
#include "Windows.h"

#include <QApplication>
#include <QCloseEvent>
#include <QMenuBar>
#include <QPointer>
#include <QStatusTipEvent>
#include <QTimer>

TFormMain *FormMain = nullptr;

namespace {

// Owns the link; the global Client is a bare pointer to the same object, set in
// FormMainOnSetupShow and cleared in FreeClient.
std::unique_ptr<TClient> g_client;
TClientFactory g_clientFactory;

// The frame's client: the tool bars along its sides, the docking frame of
// the rules pane and the multi-document area in the rest.
class ClientPane : public QWidget {
public:
    explicit ClientPane(QWidget *parent) : QWidget(parent) {}

protected:
    void resizeEvent(QResizeEvent *e) override
    {
        QWidget::resizeEvent(e);
        // The sides given with SetAlign take effect here, so a resized frame gets its bars and
        // client area laid out anew.
        ArrangeAligned(this);
    }
};

// Without the wanted face and size on this machine the widget keeps the font it has.
void setFontIfInstalled(QWidget *w, const QString &face, int size)
{
    if (const auto found = FindScreenFont(face, size))
        SetWindowFont(w, *found, size);
}

// These indices are the order of the AddPanel calls in buildToolbars; a panel put in between has
// to move them too.
constexpr int StatusPanelProgress = 0;
constexpr int StatusPanelIcon = 1;
constexpr int StatusPanelPeriod = 2;
constexpr int StatusPanelMessage = 3;
constexpr TColor StripeColor = 0x6666FF;
constexpr int GroupsSideBarHelpContext = 30201;
const QString ProfileSection = QStringLiteral("profile");

} // namespace

void SetClientFactory(TClientFactory factory)
{
    // Read once, at the first show of the main window; a factory set after that no longer changes
    // the client in use.
    g_clientFactory = std::move(factory);
}

void FreeClient()
{
    // While the link ends it still hands over the events of its last turn;
    // the windows they would update are closing, so none of them is served.
    if (g_client) {
        TClient &link = *g_client;
        link.OnConnecting = link.OnDisconnected = link.OnTransmitting = link.OnStatistics = link.OnGroups =
            link.OnRules = link.OnBusy = link.OnDone = nullptr;
        // OnError also takes the error code, so its type differs from the handlers in the chain
        // above and it is cleared by itself.
        link.OnError = nullptr;
    }
    // Cleared before the object goes, so that code reached while the link is being destroyed and
    // testing Client finds null and not a half-destroyed link.
    Client = nullptr;
    g_client.reset();
}

// ---- Construction: the layout ----------------------------------------------------

TFormMain::TFormMain(QWidget *parent) : QMainWindow(parent)
{
    setWindowTitle(LoadStr(msgProductName));
    setMinimumSize(400, 200);
    setFontIfInstalled(this, QStringLiteral("WarpSans Bold"), 9);
    resize(760, 520);

    auto *pane = new ClientPane(this);
    // buildToolbars fetches the pane through centralWidget(), so it has to be in place before that
    // call.
    setCentralWidget(pane);
    buildMenu();
    buildToolbars();

    DockingFrameRight = new TDockingFrame(pane, taRight);
    SetAlign(DockingFrameRight, alRight);

    ClientArea = new TMdiArea(pane);
    ClientArea->SetBackgroundColor(clGray);
    QObject::connect(ClientArea, &TMdiArea::childActivated, this, [this] { followActiveGroup(); });
    SetAlign(ClientArea, alClient);

    // No interval is set here: it belongs to the profile, and ProfileOpened sets it before the
    // timer can be started by a reply.
    TimerRefresh = std::make_unique<TTimer>();
    TimerRefresh->OnTimer = [this](TObject *s) { TimerRefreshOnTimer(s); };
    TimerReconnect = std::make_unique<TTimer>();
    TimerReconnect->SetInterval(1000);
    TimerReconnect->OnTimer = [this](TObject *s) { TimerReconnectOnTimer(s); };
    TimerProgress = std::make_unique<TTimer>();
    TimerProgress->SetInterval(50);
    TimerProgress->OnTimer = [this](TObject *s) { TimerProgressOnTimer(s); };

    m_idle = std::make_unique<QTimer>();
    // Ten looks a second for the moment the window is up and active; FormMainOnSetupShow starts
    // this timer and FirstIdle stops it.
    m_idle->setInterval(100);
    QObject::connect(m_idle.get(), &QTimer::timeout, this, [this] { FirstIdle(this); });

    FormMainOnCreate(this);
}

TFormMain::~TFormMain()
{
    m_idle->stop();
    FormMainOnDestroy(this);
    // The global is cleared only if it still names this window, so another main window registered
    // meanwhile is left alone.
    if (FormMain == this)
        FormMain = nullptr;
}

void TFormMain::buildMenu()
{
    // Makes an entry that sends its command number through CommandMessage. The action is returned
    // so that entries whose state changes later, such as ItemRefresh and ItemSaveToFile, can be
    // kept in fields.
    auto item = [this](QMenu *menu, const QString &caption, int command, QKeySequence key = {}) {
        QAction *a = menu->addAction(MnemonicToQt(caption));
        if (!key.isEmpty())
            a->setShortcut(key);
        QObject::connect(a, &QAction::triggered, this, [this, command] { CommandMessage(command, 0); });
        return a;
    };
    QMenu *client = menuBar()->addMenu(MnemonicToQt(QStringLiteral("~Client")));
    ItemConnect = item(client, QStringLiteral("~Connect"), cmConnect);
    // Qt sends this text as a status tip event while the entry is highlighted; event() puts it
    // into the message panel.
    ItemConnect->setStatusTip(QStringLiteral("Connect to server"));
    ItemConnect->setToolTip(QStringLiteral("Connect to server"));
    ItemDisconnect = item(client, QStringLiteral("~Disconnect"), cmDisconnect);
    ItemRefresh = item(client, QStringLiteral("~Refresh"), cmRefresh);
    client->addSeparator();
    ItemProfiles = item(client, QStringLiteral("~Profiles..."), cmProfiles);
    client->addSeparator();
    ItemExit = item(client, QStringLiteral("~Exit"), cmQuit);

    QMenu *groups = menuBar()->addMenu(MnemonicToQt(QStringLiteral("~Groups")));
    ItemSaveToFile = item(groups, QStringLiteral("~Save to file..."), cmSave, QKeySequence(Qt::CTRL | Qt::Key_S));
    MenuItem2 = item(groups, QStringLiteral("~Find..."), cmFind, QKeySequence(Qt::CTRL | Qt::Key_F));
    MenuItem3 = item(groups, QStringLiteral("S~earch again"), cmSearchAgain, QKeySequence(Qt::CTRL | Qt::Key_L));

    QMenu *window = menuBar()->addMenu(MnemonicToQt(QStringLiteral("~Window")));
    item(window, QStringLiteral("~Tile"), cmTile);
    item(window, QStringLiteral("~Cascade"), cmCascade);
    item(window, QStringLiteral("C~lose all"), cmCloseAll);
    window->addSeparator();
    item(window, QStringLiteral("~Maximize"), cmMaximizeAll);
    item(window, QStringLiteral("~Next"), cmNext);
    item(window, QStringLiteral("~Previous"), cmPrevious);
    item(window, QStringLiteral("Cl~ose"), cmCloseWindow);

    // F1: the help panel of the control with the focus.
    auto *contextHelp = new QAction(this);
    contextHelp->setShortcut(QKeySequence(Qt::Key_F1));
    contextHelp->setShortcutContext(Qt::WindowShortcut);
    // The action is in no menu, so the window itself must hold it, or F1 would do nothing.
    addAction(contextHelp);
    QObject::connect(contextHelp, &QAction::triggered, this, [this] { ShowHelpPanel(helpContextOfFocus()); });

    QMenu *help = menuBar()->addMenu(MnemonicToQt(QStringLiteral("~Help")));
    item(help, QStringLiteral("~Contents"), cmHelpContents);
    item(help, QStringLiteral("~Help on help"), cmHelpOnHelp);
    item(help, QStringLiteral("~Product information"), cmProductInfo);
}

TAltSpeedButton *TFormMain::addToolButton(int left, const QString &hint, int command, int icon)
{
    auto *b = new TAltSpeedButton(ToolbarTop);
    PlaceControl(b, left, 6, 24, 24);
    b->SetColor(clLtGray);
    b->SetHint(hint);
    // The button carries the same command number as the matching menu entry, so both ways lead to
    // one piece of code.
    b->Command = command;
    const std::unique_ptr<TIcon> glyph = LoadToolIcon(TToolIcon(icon));
    b->SetGlyph(glyph.get());
    return b;
}

void TFormMain::buildToolbars()
{
    QWidget *pane = centralWidget();
    // The positions below count on a width of 760: the bevel spans it and the animation starts at
    // 760 - 34 = 726. Their right anchors relate to that width, so the bars get it before the
    // controls are placed.
    pane->resize(760, 480);

    ToolbarTop = new TToolbar(pane, taTop);
    ToolbarTop->SetSizeable(false);
    ToolbarTop->resize(760, 34);
    SetAlign(ToolbarTop, alTop);
    ToolbarTop->setFont(font());

    HideBar = new THideBar(ToolbarTop);
    HideBar->SetSize(10);
    Bevel1 = new TBevel(ToolbarTop, bsTopLine, bsLowered);
    PlaceControl(Bevel1, 0, 32, 760, 2, akLeft | akRight | akTop);

    // Left edges step by 24, the button width, inside a cluster and by 28 between clusters: 18,
    // 42, 66, then 66 + 28 = 94.
    BtnConnect = addToolButton(18, QStringLiteral("Connect"), cmConnect, tiConnect);
    BtnDisconnect = addToolButton(42, QStringLiteral("Disconnect"), cmDisconnect, tiDisconnect);
    // The two buttons share group 1 and show the state of the link. Disconnect starts pressed
    // because no link exists yet; ClientConnecting and ClientDisconnected press one or the other
    // later.
    BtnConnect->SetGroupIndex(1);
    BtnDisconnect->SetGroupIndex(1);
    BtnDisconnect->SetDown(true);
    BtnRefresh = addToolButton(66, QStringLiteral("Refresh"), cmRefresh, tiRefresh);
    // Becomes available with the first statistics, when ClientStatistics calls
    // SetRefreshEnabled(true).
    BtnRefresh->setEnabled(false);
    BtnSave = addToolButton(94, QStringLiteral("Save to file"), cmSave, tiSave);
    BtnFind = addToolButton(118, QStringLiteral("Find"), cmFind, tiFind);
    BtnSearchAgain = addToolButton(142, QStringLiteral("Search again"), cmSearchAgain, tiSearchAgain);
    BtnTile = addToolButton(170, QStringLiteral("Tile"), cmTile, tiTile);
    BtnCascade = addToolButton(194, QStringLiteral("Cascade"), cmCascade, tiCascade);
    BtnHelp = addToolButton(222, QStringLiteral("Help"), cmHelpContents, tiHelp);

    AnimateBox = new TAnimateBox(ToolbarTop);
    const std::unique_ptr<TBitmap> strip = LoadBusyAnimation();
    AnimateBox->SetBitmap(strip.get());
    AnimateBox->SetFrameSize(TFrameSize{30, 30});
    AnimateBox->SetFrameCount(8);
    AnimateBox->SetFullCycle(true);
    PlaceControl(AnimateBox, 760 - 34, 1, 30, 30, akRight | akBottom);
    // Runs from the start until the first ClientDone or ClientError stops it.
    AnimateBox->SetRunning(true);

    ToolbarBottom = new TToolbar(pane, taBottom);
    ToolbarBottom->SetSizeable(false);
    ToolbarBottom->resize(760, 25);
    SetAlign(ToolbarBottom, alBottom);
    StatusBar = new TStatusBar(ToolbarBottom);
    StatusBar->SetColor(0xCCCCCC);
    setFontIfInstalled(StatusBar, QStringLiteral("Helv"), 8);
    SetAlign(StatusBar, alClient);
    // The first two panels are owner-drawn: StatusBarOnDrawPanel paints them and records their
    // rectangles in ProgressRect and IconRect. The other two are plain text, and the last shows
    // the product name until a link message replaces it.
    StatusBar->AddPanel({spsOwnerDraw, spaCenter, 50, QString()});
    StatusBar->AddPanel({spsOwnerDraw, spaLeft, 20, QString()});
    StatusBar->AddPanel({spsText, spaCenter, 230, QString()});
    StatusBar->AddPanel({spsText, spaLeft, 100, LoadStr(msgProductName)});
    StatusBar->OnDrawPanel = [this](TObject *s, int panel, const TRect &r, TCanvas &c) {
        StatusBarOnDrawPanel(s, panel, r, c);
    };
    // The stripes come through the overlay and not through the panel handler, but they depend on
    // it: drawStripes paints into the ProgressRect that the handler worked out.
    StatusBar->OnDrawOverlay = [this](TObject *, TCanvas &c) { drawStripes(c); };

    ToolbarLeft = new TToolbar(pane, taLeft);
    ToolbarLeft->SetSizeable(true);
    ToolbarLeft->SetSize(150);
    ToolbarLeft->SetMinSize(150);
    setFontIfInstalled(ToolbarLeft, QStringLiteral("WarpSans"), 9);
    SetAlign(ToolbarLeft, alLeft);
    GroupsSideBar = new TSideBar(ToolbarLeft, QStringLiteral("GroupsSideBar"));
    GroupsSideBar->SetCaption(QStringLiteral(" Groups"));
    GroupsSideBar->SetMinOpenTabHeight(170);
    // The page's content is drawn wholly by GroupsSideBarOnDrawTab.
    GroupsSideBar->SetDefaultDrawing(false);
    GroupsSideBar->SetBorderStyle(1);
    GroupsSideBar->setFont(ToolbarLeft->font());
    GroupsSideBar->OnDrawTab = [this](TObject *s, const TRect &p, const TRect &u, TCanvas &c) {
        GroupsSideBarOnDrawTab(s, p, u, c);
    };
    GroupsSideBar->OnSelect = [this](TObject *s, int i) { GroupsSideBarSelect(s, i); };
    GroupsSideBar->OnFontChange = [this](TObject *s) { GroupsSideBarOnFontChange(s); };
    GroupsSideBar->OnMouseDown = [this](TObject *s, int b, Qt::KeyboardModifiers sh, int x, int y) {
        GroupsSideBarOnMouseDown(s, b, sh, x, y);
    };

    ToolbarRight = new TToolbar(pane, taRight);
    ToolbarRight->SetSizeable(false);
    ToolbarRight->SetSize(2);
    SetAlign(ToolbarRight, alRight);
}

int TFormMain::helpContextOfFocus() const
{
    QWidget *focus = QApplication::focusWidget();
    if (!focus)
        return hcContents;
    // The bar itself is tested as well as its children, since isAncestorOf is false for a widget
    // and itself. In the loop below the table is asked for separately because, when embedded, it
    // is no child of its group window and g->isAncestorOf would miss it.
    if (focus == GroupsSideBar || GroupsSideBar->isAncestorOf(focus))
        return GroupsSideBarHelpContext;
    // a group window's table, in the window or, embedded, in the client area
    for (TMdiChild *w : ClientArea->Children())
        if (auto *g = qobject_cast<TFormGroup *>(w))
            if (g == focus || g->isAncestorOf(focus) || g->DataGridGroup == focus ||
                g->DataGridGroup->isAncestorOf(focus))
                return g->HelpContext;
    return hcContents;
}

// ---- Create, destroy, first show, idle, close -----------------------------------

void TFormMain::FormMainOnCreate(TObject *)
{
    // The list must hold at least four names. Their order fixes the meaning of the index given to
    // SetStatusIcon: 0 after a finished request, 1 and 2 while busy, 3 without a link or after an
    // error.
    const QStringList names = StatusBitmapNames();
    for (int i = 0; i < 4; ++i)
        StatusBitmaps[size_t(i)] = LoadResBitmap(names[i]);
    StatusIcon = 3;
}

void TFormMain::FormMainOnDestroy(TObject *)
{
    // StatusBarOnDrawPanel tests the picture for null, so a repaint that comes after this leaves
    // the icon out.
    for (auto &b : StatusBitmaps)
        b.reset();
}

void TFormMain::showEvent(QShowEvent *e)
{
    if (!m_setUp) {
        // Set before the call, so that a further show event raised during the set-up cannot run it
        // a second time and create a second client.
        m_setUp = true;
        FormMainOnSetupShow(this);
    }
    QMainWindow::showEvent(e);
    activateWindow();
}

void TFormMain::FormMainOnSetupShow(TObject *)
{
    // Without a factory the plain TClient is used.
    g_client = g_clientFactory ? g_clientFactory() : std::make_unique<TClient>();
    Client = g_client.get();
    Client->OnConnecting = [this](TObject *s) { ClientConnecting(s); };
    Client->OnDisconnected = [this](TObject *s) { ClientDisconnected(s); };
    Client->OnError = [this](TObject *s, int32_t code) { ClientError(s, code); };
    Client->OnTransmitting = [this](TObject *s) { ClientTransmitting(s); };
    Client->OnStatistics = [this](TObject *s) { ClientStatistics(s); };
    Client->OnGroups = [this](TObject *s) { ClientGroups(s); };
    Client->OnBusy = [this](TObject *s) { ClientBusy(s); };
    Client->OnDone = [this](TObject *s) { ClientDone(s); };

    // Wired after the client exists, because ProfileOpened uses Client without testing it for
    // null.
    CurrentProfile->OnClosing = [this](TObject *s) { ProfileClosing(s); };
    CurrentProfile->OnOpened = [this](TObject *s) { ProfileOpened(s); };

    FormRule = new TFormRule(this);   // a Qt child: goes with the main window

    SetAlign(GroupsSideBar, alClient);
    if (QWidget *container = FormRule->DockingToolbar->Container(); container && container != FormRule)
        container->resize(5, 5);
    if (FormRule->DockingToolbar->DockingState() == dsDocked)
        DockingFrameRight->SetSize(5);

    setWindowTitle(LoadStr(msgProductName));
    Exporter = new TSaveDataGrid(this);
    Exporter->LoadPlugins(HomeDir + QStringLiteral("PLUGINS/"));
    // Without an export plug-in nothing can be written, so the button and the menu entry are
    // switched off together.
    BtnSave->setEnabled(Exporter->HasPlugins());
    ItemSaveToFile->setEnabled(Exporter->HasPlugins());

    m_idle->start();
    // Windowed is the mode as long as no profile is open; ProfileOpened then applies the one
    // stored in the profile.
    ApplyGroupWindowMode(true);
}

void TFormMain::FirstIdle(TObject *)
{
    // Number -1 stands for no open profile. While the window is hidden or inactive this returns
    // and the next tick, 100 ms later, looks again.
    if (!isVisible() || CurrentProfile->Number != -1 || !isActiveWindow())
        return;
    // Stopped first: should the choice of a profile run an event loop of its own, the next tick
    // would otherwise come in here again.
    m_idle->stop();
    SelectProfile(true);
    if (CurrentProfile->Number == -1) {
        // The program ends: the window goes without its close handler.
        Raise(OnEndWithoutClose, this);
        // This runs inside the timeout of m_idle, which the window owns. Deleting the window
        // directly would destroy the timer in the middle of its own signal, so the deletion waits
        // for the event loop.
        deleteLater();
    }
}

bool TFormMain::event(QEvent *e)
{
    // Taken before QMainWindow sees it, which would look for a Qt status bar; this window has its
    // own. Qt sends an empty tip when the highlight leaves an entry, and that clears the hint
    // again.
    if (e->type() == QEvent::StatusTip) {
        StatusBar->SetPanelHint(StatusPanelMessage, static_cast<QStatusTipEvent *>(e)->tip());
        return true;
    }
    return QMainWindow::event(e);
}

void TFormMain::closeEvent(QCloseEvent *e)
{
    // The profile is closed and the link freed before the event is accepted; nothing in this path
    // refuses the close.
    FormMainOnClose(this);
    e->accept();
}

void TFormMain::FormMainOnClose(TObject *)
{
    // A settings file that cannot be written is reported; the window closes
    // and the link ends all the same.
    SafeCall([] { CurrentProfile->OpenProfile(-1); });
    // Must come after the profile is closed: ProfileClosing disconnects through Client and closes
    // the group windows while the link still exists.
    FreeClient();
}

// ---- Commands -------------------------------------------------------------------

void TFormMain::CommandMessage(int Command, intptr_t)
{
    // A copy, because FormMainOnCommand takes it by reference and sets it to 0 once it has dealt
    // with it. cmSave comes back as 0 and ends here; cmTile comes back unchanged and goes on to
    // frameCommand.
    int command = Command;
    FormMainOnCommand(command);
    if (command != 0)
        frameCommand(command);
}

void TFormMain::FormMainOnCommand(int &Command)
{
    switch (Command) {
    case cmSave:
        SaveGroupsToFile();
        break;
    case cmFind:
        FindInGroups(false);
        break;
    case cmSearchAgain:
        FindInGroups(true);
        break;
    case cmProductInfo:
        ShowHelpPanel(50000);
        break;
    case cmProfiles:
        SelectProfile(false);
        break;
    case cmCloseWindow:
        closeActiveWindow();
        break;
    case cmMaximizeAll:
        for (TMdiChild *w : ClientArea->Children())
            SetFormWindowState(w, wsMaximized);
        break;
    case cmRefresh:
        // Refresh stays off, its timer included, until the reply arrives in ClientStatistics.
        // Requests from the timer therefore cannot pile up, and the interval counts from the
        // reply: with 30 seconds and a reply after 2, requests lie 32 seconds apart.
        SetRefreshEnabled(false);
        if (Client)
            Client->RequestStatistics();
        break;
    case cmDisconnect:
        // The countdown ends before Disconnect is called, as ClientDisconnected shows the
        // disconnected state only when no countdown runs. The repaint follows the stop, so the
        // figure is gone from the panel.
        if (TimerReconnect->Running()) {
            StatusBar->SetPanelText(StatusPanelMessage, LoadStr(msgConnectionNotActive));
            cancelCountdown();
            StatusBar->RepaintRect(ProgressRect);
        }
        if (Client)
            Client->Disconnect();
        break;
    case cmConnect:
        if (Client)
            Client->Connect();
        break;
    case cmGroupMaximized:
        // A maximized group window means embedded mode for all group windows, and a restored one
        // means windowed mode for all.
        ApplyGroupWindowMode(false);
        break;
    case cmGroupRestored:
        ApplyGroupWindowMode(true);
        break;
    default:
        // Leaves Command as it is, which tells CommandMessage that it is still to be served.
        return;
    }
    Command = 0;
}

void TFormMain::frameCommand(int command)
{
    switch (command) {
    case cmQuit:
        // Goes through closeEvent, so the profile is saved and the link ended as with any other
        // close.
        close();
        break;
    case cmTile:
        showGroupWindowsSideBySide();
        ClientArea->Tile();
        break;
    case cmCascade:
        showGroupWindowsSideBySide();
        ClientArea->Cascade();
        break;
    case cmCloseAll:
        ClientArea->CloseAll();
        break;
    case cmNext:
        stepGroupWindow(true);
        break;
    case cmPrevious:
        stepGroupWindow(false);
        break;
    case cmHelpContents:
        ShowHelpPanel(hcContents);
        break;
    case cmHelpOnHelp:
        ShowHelpPanel(hcHelpOnHelp);
        break;
    default:
        break;
    }
}

// ---- Profiles -------------------------------------------------------------------

int TFormMain::RefreshInterval(int UpdateSeconds)
{
    // Timer intervals are in milliseconds: 30 seconds become 30000.
    return RefreshSeconds(UpdateSeconds) * 1000;
}

void TFormMain::ProfileOpened(TObject *)
{
    TProfile &p = *CurrentProfile;
    GraphSize = p.GetGraphSize();
    p.LoadWindowState(this, ProfileSection, QStringLiteral("mainwin"));
    p.LoadRuleViewState(*FormRule->DockingToolbar);
    setWindowTitle(LoadStr(msgProductName) + QStringLiteral(" (") + p.GetName() + QStringLiteral(")"));
    ToolbarLeft->SetSize(p.GetSideBarSize());
    // There may be no search history, in which case the stored one is not read here, nor written
    // in ProfileClosing.
    if (SearchHistory)
        p.LoadStrings(*SearchHistory, ProfileSection, QStringLiteral("srchhis"));
    SearchParams.SearchFlags = uint32_t(p.Ini->ReadInteger(ProfileSection, QStringLiteral("srchflags"), 0));
    // Address, port, point count and scale are all set before Connect below, so the new link
    // starts with this profile's values.
    Client->SetServerAddress(p.GetAddress());
    Client->ServerPort = p.GetPort();
    Client->PointCount = p.GetPointCount();
    Client->ScaleSeconds = p.GetScaleTime();
    TimerRefresh->SetInterval(RefreshInterval(p.GetUpdateTime()));
    // Applied before the connect, so that the windows made for the group list are created in the
    // profile's mode.
    ApplyGroupWindowMode(p.GetGroupWindowMode());
    Client->Connect();
    HideBar->SetExpanded(p.Ini->ReadBool(ProfileSection, QStringLiteral("toolbarvisible"), true));
}

void TFormMain::ProfileClosing(TObject *)
{
    ProfileWriteBatch batch;
    TProfile &p = *CurrentProfile;
    p.SetGroupWindowMode(GroupsWindowed);
    // Both timers stop before the disconnect. A countdown left running would connect again after
    // the profile is gone, and ClientDisconnected would keep its failure text.
    SetRefreshEnabled(false);
    cancelCountdown();
    if (Client)
        Client->Disconnect();
    CloseGroupWindows();
    const TStringList &tabs = GroupsSideBar->Tabs();
    // Entry i holds the number of the group shown at tab i: tabs showing groups 2, 0, 1 give the
    // entries 0 = 2, 1 = 0 and 2 = 1. This has to happen before the tabs are cleared; with no tabs
    // nothing is written. ClientGroups reads the order back for the first list after a profile is
    // opened.
    for (int i = 0; i < tabs.Count(); ++i)
        p.SaveTabOrderEntry(i, int(tabs.Objects(i)));
    GroupsSideBar->Tabs().Clear();
    setWindowTitle(LoadStr(msgProductName));
    p.SetSideBarSize(ToolbarLeft->Size());
    p.SaveRuleViewState(*FormRule->DockingToolbar);
    p.SaveWindowState(this, ProfileSection, QStringLiteral("mainwin"));
    p.SetGraphSize(GraphSize);
    if (SearchHistory)
        p.SaveStrings(*SearchHistory, ProfileSection, QStringLiteral("srchhis"));
    p.Ini->WriteInteger(ProfileSection, QStringLiteral("srchflags"), int(SearchParams.SearchFlags));
    p.Ini->WriteBool(ProfileSection, QStringLiteral("toolbarvisible"), HideBar->Expanded());
}

// ---- Link display -------------------------------------------------------------------

void TFormMain::SetStatusIcon(int Index)
{
    StatusIcon = Index;
    // IconRect is the place worked out when the panel was last drawn, so just the picture is
    // repainted and not the whole bar.
    StatusBar->RepaintRect(IconRect);
}

void TFormMain::SetRefreshEnabled(bool Enabled)
{
    BtnRefresh->setEnabled(Enabled);
    ItemRefresh->setEnabled(Enabled);
    if (Enabled) {
        // A running timer is left alone, so enabling twice does not begin its interval anew.
        if (!TimerRefresh->Running())
            TimerRefresh->Start();
    } else {
        TimerRefresh->Stop();
    }
}

QString TFormMain::PeriodText() const
{
    // Without a link the text is the bare separator, the same as a link with an empty start and
    // end gives. SaveGroupsToFile uses it as the title of the export.
    if (!Client)
        return QStringLiteral(" - ");
    return (Client->PeriodStart() + QStringLiteral(" - ") + Client->PeriodEnd()).left(255);
}

void TFormMain::UpdatePeriodPanel()
{
    const QString s = PeriodText();
    // The panel is made as wide as its text plus 10 pixels, since the length of the period changes
    // with the figures.
    StatusBar->SetPanelWidth(StatusPanelPeriod, StatusBar->TextWidth(s) + 10);
    StatusBar->SetPanelText(StatusPanelPeriod, s);
}

void TFormMain::ClientConnecting(TObject *)
{
    StatusBar->SetPanelText(StatusPanelMessage, LoadStr(msgConnecting));
    BtnConnect->SetDown(true);
}

void TFormMain::ClientBusy(TObject *)
{
    TimerProgress->Start();
    AnimateBox->SetRunning(true);
    // The test for a link and for state 21 together choose the picture: 1 in that state, 2 in any
    // other and also without a client.
    SetStatusIcon(Client && Client->ConnectionState() == 21 ? 1 : 2);
}

void TFormMain::ClientDone(TObject *)
{
    // Stopped before the repaint: drawStripes draws nothing once the timer is at rest, so the
    // repaint leaves the panel clear of stripes.
    TimerProgress->Stop();
    AnimateBox->SetRunning(false);
    StatusBar->RepaintRect(ProgressRect);
    // A connect that ends after the user disconnected leaves the link
    // without a connection: the status keeps showing the disconnect.
    if (Client && Client->ConnectionState() == 0)
        return;
    StatusBar->SetPanelText(StatusPanelMessage, LoadStr(msgConnectionActive));
    SetStatusIcon(0);
}

void TFormMain::ClientTransmitting(TObject *)
{
    StatusBar->SetPanelText(StatusPanelMessage, LoadStr(msgTransmitting));
}

void TFormMain::ClientStatistics(TObject *)
{
    RefreshGroupWindows();
    GroupsSideBar->RepaintPage();
    RepaintGraph();
    UpdatePeriodPanel();
    // Comes last and starts the wait for the next request, which cmRefresh had stopped when it
    // sent this one.
    SetRefreshEnabled(true);
}

void TFormMain::ClientDisconnected(TObject *)
{
    SetRefreshEnabled(false);
    // The courses went with the link: no table keeps rows it cannot name,
    // the page shows no figures and no graph stays open.
    m_linkLost = true;
    // With m_linkLost set the tab page is drawn blank and clicks on its graph are ignored, until
    // the next group list resets it in ClientGroups.
    for (TMdiChild *w : ClientArea->Children())
        if (auto *g = qobject_cast<TFormGroup *>(w))
            g->LinkLost();
    GroupsSideBar->RepaintPage();
    if (FormGraph)
        FormGraph->close();
    // During a countdown the message panel keeps the reason of the failure and the buttons stay as
    // they are, because a new connect is already on its way.
    if (!TimerReconnect->Running()) {
        StatusBar->SetPanelText(StatusPanelMessage, LoadStr(msgDisconnected));
        SetStatusIcon(3);
        BtnDisconnect->SetDown(true);
    }
    UpdatePeriodPanel();
}

void TFormMain::ClientError(TObject *, int32_t Code)
{
    TimerProgress->Stop();
    AnimateBox->SetRunning(false);
    StatusBar->RepaintRect(ProgressRect);
    SetStatusIcon(3);

    // A code without an entry leaves id at 0 and the text empty.
    int id = 0;
    switch (Code) {
    case -1: id = msgServerNotFound; break;
    case -2: id = msgTimeout; break;
    case -3: id = msgResetWhileLinking; break;
    case -4: id = msgReceiveError; break;
    case -5: id = msgWrongAnswer; break;
    case -7: id = msgRulesNotSet; break;
    default: break;
    }
    const QString text = id ? LoadStr(id) : QString();
    // Codes -1 and -7 end in a message box even when the profile wants to reconnect. The other
    // codes start the countdown if the profile has reconnect on, and end in the box if not.
    if (Code == -1 || Code == -7 || !CurrentProfile->GetReconnect()) {
        // The done event of a failed connect has just said "Connection is
        // active"; while the box is up the status names the failure instead.
        StatusBar->SetPanelText(StatusPanelMessage, text);
        ShowMessage(TMsgKind::Error, text + QStringLiteral("."));
        return;
    }
    // The 5 in the text must match the 5 that TimerReconnectOnTimer counts from.
    StatusBar->SetPanelText(StatusPanelMessage, text + FmtLoadStr(msgReconnectAfter, {5LL}));
    TimerReconnect->Tag = 0;
    // The panel shows the figure only while the countdown runs, so the
    // timer runs before the first figure is painted; restarted, so that a
    // countdown begun anew gives its 5 a whole second.
    TimerReconnect->Stop();
    TimerReconnect->Start();
    // Called directly so that the 5 shows at once and not a second later.
    TimerReconnectOnTimer(TimerReconnect.get());
}

void TFormMain::TimerReconnectOnTimer(TObject *)
{
    TTimer &t = *TimerReconnect;
    // Tag counts the figures already shown. The direct call shows 5 and sets Tag to 1; the ticks
    // after 1 to 4 seconds show 4, 3, 2, 1; the tick after 5 seconds finds Tag = 5 and connects.
    if (t.Tag < 5) {
        StatusBar->SetPanelText(StatusPanelProgress, QString::number(5 - t.Tag));
        ++t.Tag;
        StatusBar->RepaintRect(ProgressRect);
    } else {
        StatusBar->SetPanelText(StatusPanelProgress, QString());
        // Tag and timer are reset before Connect. If the attempt fails at once and ClientError
        // begins a new countdown, a stop placed after the call would end that one.
        t.Tag = 0;
        t.Stop();
        if (Client)
            Client->Connect();
    }
}

void TFormMain::cancelCountdown()
{
    TimerReconnect->Stop();
    TimerReconnect->Tag = 0;
}

void TFormMain::TimerRefreshOnTimer(TObject *)
{
    // Takes the same way as the menu entry, so the timer is stopped and the button is off while
    // the reply is awaited.
    CommandMessage(cmRefresh, 0);
}

void TFormMain::StatusBarOnDrawPanel(TObject *, int Panel, const TRect &Rect, TCanvas &Canvas)
{
    TRect r = Rect;
    DrawLoweredFrame(Canvas, r);
    // In these rectangles y grows upwards, so Top is greater than Bottom. The fill stays one pixel
    // inside the frame just drawn.
    r = InflateRect(r, -1, -1);
    Canvas.FillRect(r, StatusBar->Color());
    if (Panel == StatusPanelIcon) {
        // Centres a box of 15 by 12 pixels. From 52 to 70 across, the left edge is (122 - 15) / 2
        // = 53 and the right one 68. SetStatusIcon repaints this very box.
        IconRect.Left = (r.Left + r.Right - 15) / 2;
        IconRect.Bottom = (r.Bottom + r.Top - 12) / 2;
        IconRect.Right = IconRect.Left + 15;
        IconRect.Top = IconRect.Bottom + 12;
        // The clamp keeps any value of StatusIcon inside the four pictures.
        if (const TBitmap *b = StatusBitmaps[size_t(std::clamp(StatusIcon, 0, 3))].get())
            Canvas.Draw(IconRect.Left, IconRect.Bottom, b->Image());
    } else if (Panel == StatusPanelProgress) {
        // One pixel in at the sides and three above and below; the stripes are clipped to this
        // rectangle.
        ProgressRect = InflateRect(r, -1, -3);
        // The figure is drawn while the countdown runs, so stopping the timer and repainting is
        // enough to remove it.
        if (TimerReconnect->Running()) {
            const QString text = StatusBar->Panel(StatusPanelProgress).Text;
            Canvas.SetFont(StatusBar->font());
            const int x = (r.Left + r.Right - Canvas.TextWidth(text)) / 2;
            const int y = (r.Bottom + r.Top - Canvas.TextHeight()) / 2;
            Canvas.SetPenColor(StatusBar->PenColor());
            Canvas.SetBackMix(bmTransparent);
            Canvas.TextRect(r, x, y, text);
        }
    }
}

void TFormMain::TimerProgressOnTimer(TObject *)
{
    if (!isVisible())
        return;
    const int h = ProgressRect.Top - ProgressRect.Bottom;
    // Without height there is nothing to move, and a period of 2 * h would be meaningless.
    if (h <= 0)
        return;
    StatusBar->RepaintRect(ProgressRect);   // the stripes at phase p

    // Stripes are h wide and alternate between two colours, so the pattern repeats after 2 * h
    // pixels. With h = 14 the phase runs from 0 to 27; 28 would look the same as 0. At one step
    // per 50 ms a round takes 1.4 seconds.
    if (++ProgressPhase >= 2 * h)
        ProgressPhase = 0;
}

void TFormMain::drawStripes(TCanvas &canvas)
{
    if (!TimerProgress->Running() || !isVisible())
        return;
    const int L = ProgressRect.Left, B = ProgressRect.Bottom, R = ProgressRect.Right, T = ProgressRect.Top;
    const int h = T - B;
    // Also keeps the division by h below from dividing by zero.
    if (h <= 0 || R < L)
        return;
    // The slanted stripes reach beyond the rectangle on both sides; without the clip they would
    // paint over the frame and the next panel.
    canvas.SetClipRect(ProgressRect);
    // Starting at -1 keeps the left end covered as the phase moves the stripes to the right. With
    // h = 14 and phase 27, stripe 0 starts at L - 14 + 27 = L + 13 on the upper edge, and stripe
    // -1 at L - 1 fills the space before it.
    for (int i = -1; i <= (R - L) / h + 1; ++i) {
        const int x = L - h + i * h + ProgressPhase;
        // A parallelogram leaning right: its lower edge lies about h pixels to the left of the
        // upper one.
        const TPoint points[4] = {{x, T}, {x + h - 1, T}, {x, B}, {x - h - 1, B}};
        // The remainder is compared with 0 because -1 % 2 is -1 in C++; a comparison with 1 would
        // give stripe -1 the wrong colour.
        canvas.FillPolygon(points, 4, i % 2 == 0 ? StripeColor : StatusBar->Color());
    }
    canvas.RemoveClip();
}

// ---- Groups ---------------------------------------------------------------------

void TFormMain::ClientGroups(TObject *)
{
    ProfileWriteBatch batch;
    FormRule->ClearRules();
    GroupsSideBar->BeginUpdate();
    // The old windows go before the new ones are made, as both are known by group number and
    // ShowGroupWindow would otherwise bring up an old one.
    CloseGroupWindows();
    m_linkLost = false;
    const int n = Client->GroupCount();
    // A negative count would turn into a huge size, so it is cut to 0; the loops below then do not
    // run.
    std::vector<int> order(size_t(std::max(n, 0)));
    TStringList &tabs = GroupsSideBar->Tabs();
    if (tabs.Count() > 0) {
        // Tabs still there come from an earlier link under the same profile. Their order is kept
        // if the number of groups is unchanged: tabs 2, 0, 1 with n = 3 stay so. With n = 4 the
        // numbers may no longer fit, and the order becomes 0, 1, 2, 3.
        for (int i = 0; i < n; ++i)
            order[size_t(i)] = tabs.Count() == n ? int(tabs.Objects(i)) : i;
        tabs.Clear();
    } else {
        CurrentProfile->LoadTabOrder(n, order);
    }
    {
        // Each new tab raises the side bar's select; what it shows is shown
        // once, for the tab open at the end of the list. The windows appear
        // together when all are in, also when an error ends the list early.
        struct Taking {
            TFormMain &form;
            ~Taking()
            {
                // The flag falls after EndUpdate, so a select raised while the windows appear is
                // still just noted in m_selectPending.
                form.ClientArea->EndUpdate();
                form.m_takingGroups = false;
            }
        };
        m_takingGroups = true;
        m_selectPending = false;
        ClientArea->BeginUpdate();
        // Stands directly after BeginUpdate, so that the destructor's EndUpdate has its
        // counterpart however the block is left.
        const Taking taking{*this};
        for (int i = 0; i < n; ++i) {
            // The tab carries its group number as its object. Position and group differ as soon as
            // the order is not 0, 1, 2, so the other methods read Objects(i) to learn the group
            // and do not use i.
            tabs.AddObject(Client->GroupName(order[size_t(i)]), order[size_t(i)]);
            ShowGroupWindow(order[size_t(i)]);
        }
    }
    GroupsSideBar->EndUpdate();
    if (m_selectPending) {
        m_selectPending = false;
        GroupsSideBarSelect(GroupsSideBar, GroupsSideBar->Select());
    }
    UpdatePeriodPanel();
    // The first figures are asked for at once, not one refresh interval
    // later (every figure would read 0 until then); their reply starts the
    // refresh cycle.
    CommandMessage(cmRefresh, 0);
}

void TFormMain::GroupsSideBarSelect(TObject *, int Index)
{
    if (m_takingGroups) {
        m_selectPending = true;
        return;
    }
    if (m_sideBarInStep)
        return;   // the side bar follows the window in front
    const TStringList &tabs = GroupsSideBar->Tabs();
    if (Index >= 0 && Index < tabs.Count()) {
        // Bringing the window to the front can activate it and so call followActiveGroup, which
        // would select a tab and end up here again. The flag stops that circle on both sides.
        m_sideBarInStep = true;
        ShowGroupWindow(int(tabs.Objects(Index)));
        m_sideBarInStep = false;
    }
    // Showing a window may take the focus; it goes back to the bar so the keyboard stays with the
    // list.
    GroupsSideBar->setFocus();
}

void TFormMain::GroupsSideBarOnFontChange(TObject *)
{
    // A font given to the side bar becomes the font of the main window too.
    setFont(GroupsSideBar->font());
}

void TFormMain::GroupsSideBarOnMouseDown(TObject *, int Button, Qt::KeyboardModifiers, int X, int Y)
{
    // LoadGraphRect is where the graph was last drawn. Without a link the page is blank but the
    // rectangle keeps its old place, hence the test of m_linkLost.
    if (m_linkLost || Button != 0 || !LoadGraphRect.contains(X, Y))
        return;
    showGroupGraph(GroupsSideBar->ClientToScreenPoint(X, Y));
}

void TFormMain::DrawTabLine(const QString &Text, int Gap)
{
    // Valid only while GroupsSideBarOnDrawTab runs, which sets the canvas, the page and the
    // starting height.
    TCanvas &c = *m_tabCanvas;
    const TRect &pg = m_tabPage;
    const int W = c.TextWidth(Text), H = c.TextHeight();
    const int old = m_tabY;
    // Moves from the top of the line to its bottom, y growing upwards. From 200 with a text height
    // of 16 the text stands at 185; with a gap of 4 the next line starts from 181.
    m_tabY -= H - 1;
    const TColor back = GroupsSideBar->Color();
    // The text's cell is filled too: with the fills below it covers the
    // line's whole band, so new figures never land on old ones.
    c.SetPenColor(GroupsSideBar->PenColor());
    c.SetBrushColor(back);
    c.SetBackMix(bmOpaque);
    c.TextOut(pg.Left + 5, m_tabY, Text);
    c.FillRect(TRect{pg.Left, m_tabY, pg.Left + 5, old}, back);
    c.FillRect(TRect{pg.Left + 5 + W, m_tabY, pg.Right, old}, back);
    c.FillRect(TRect{pg.Left, m_tabY - Gap, pg.Right, m_tabY}, back);
    m_tabY -= Gap;
}

void TFormMain::GroupsSideBarOnDrawTab(TObject *, const TRect &PageRect, const TRect &UpdateRect, TCanvas &Canvas)
{
    const TStringList &tabs = GroupsSideBar->Tabs();
    const int sel = GroupsSideBar->Select();
    if (!Client || sel < 0 || sel >= tabs.Count())
        return;
    if (m_linkLost) {
        // Only the part that needs painting is filled, and no figures are asked of a link that has
        // lost its groups.
        Canvas.FillRect(IntersectRect(PageRect, UpdateRect), GroupsSideBar->Color());
        return;
    }
    const int g = int(tabs.Objects(sel));
    const int L = PageRect.Left, B = PageRect.Bottom, R = PageRect.Right, T = PageRect.Top;
    m_tabCanvas = &Canvas;
    m_tabPage = PageRect;
    m_tabY = T;
    Canvas.SetFont(GroupsSideBar->font());
    DrawTabLine(FmtLoadStr(msgDirections, {(long long)Client->CourseCount(g)}), 4);
    DrawTabLine(FmtLoadStr(msgSpeed, {FormatSpeed(Client->GroupSpeed(g))}), 4);
    DrawTabLine(FmtLoadStr(msgSent, {FormatBytes(Client->GroupSent(g))}), 4);
    DrawTabLine(FmtLoadStr(msgReceived, {FormatBytes(Client->GroupReceived(g))}), 4);
    DrawTabLine(LoadStr(msgLoad), 4);
    // The canvas belongs to this paint call and must not be used by a later one.
    m_tabCanvas = nullptr;
    int y = m_tabY;
    // The graph is at most as high as the page is wide and leaves 10 pixels below. On a page 150
    // wide with B = 0, y = 120 gives a height of 110, while y = 300 gives 150 and not 290.
    const int hg = std::min(y - B - 10, R - L);
    const TColor back = GroupsSideBar->Color();
    // The page is not cleared as a whole, so the strips beside the graph, and below it the rest of
    // the page, are filled one by one; a strip left out would keep old pixels.
    Canvas.FillRect(TRect{L, y - hg, L + 5, y}, back);
    Canvas.FillRect(TRect{R - 5, y - hg, R, y}, back);
    LoadGraphRect = TRect{L + 6, y - hg, R - 6, y};
    DrawLoweredFrame(Canvas, LoadGraphRect);
    // The frame is drawn on the outer rectangle; from here on the field means the inside, which
    // drawGroupGraph fills and the mouse handler tests.
    LoadGraphRect = InflateRect(LoadGraphRect, -1, -1);
    drawGroupGraph(Canvas, UpdateRect, g);
    y -= hg + 1;
    Canvas.FillRect(TRect{L, B, R, y}, back);
}

// ---- Group windows, find and save -----------------------------------------------

TFormGroup *TFormMain::FindGroupWindow(int Group) const
{
    const auto it = m_groupWindows.find(Group);
    return it == m_groupWindows.end() ? nullptr : it->second;
}

void TFormMain::ShowGroupWindow(int Group)
{
    if (TFormGroup *w = FindGroupWindow(Group)) {
        // A window already in front is not raised again, which spares a needless activation.
        if (ClientArea->ActiveChild() != w)
            w->BringToFront();
        return;
    }
    auto *w = new TFormGroup();   // the client area becomes its Qt parent
    // groupOfWindow reads the group number back from here.
    w->Tag = Group;
    w->hide();
    ClientArea->AddChild(w);
    m_groupWindows[Group] = w;
    QObject::connect(w, &QObject::destroyed, this, [this, Group, w] {
        // The entry goes only if it still names this very window, since a new one for the same
        // group may have taken its place. The pointer is merely compared, not followed: the object
        // is already being destroyed.
        if (const auto it = m_groupWindows.find(Group); it != m_groupWindows.end() && it->second == w)
            m_groupWindows.erase(it);
    });
    w->SetWindowed(GroupsWindowed);
    // A window made for a tab the user picked comes to the front; those of
    // a group list wait for the side bar's select at its end.
    if (!m_takingGroups)
        w->BringToFront();
}

void TFormMain::ApplyGroupWindowMode(bool Windowed)
{
    if (Windowed == GroupsWindowed)
        return;
    TFormGroup *front = nullptr;
    for (TMdiChild *w : ClientArea->Children())
        if (auto *g = qobject_cast<TFormGroup *>(w)) {
            g->SetWindowed(Windowed);
            // Ends up as the last group window in the list, the one to show if none is active.
            front = g;
        }
    // Set after the windows have changed, so an activation during the loop is still judged by the
    // old mode. That is why followActiveGroup is called expressly below once embedded mode holds.
    GroupsWindowed = Windowed;
    // Embedded, the active window is the one whose table is in front.
    if (!Windowed) {
        if (auto *active = qobject_cast<TFormGroup *>(ClientArea->ActiveChild()))
            front = active;
        if (front)
            front->BringToFront();
        followActiveGroup();
    }
}

void TFormMain::stepGroupWindow(bool forward)
{
    if (GroupsWindowed) {
        if (forward)
            ClientArea->ActivateNext();
        else
            ClientArea->ActivatePrevious();
        return;
    }
    TMdiChild *active = ClientArea->ActiveChild();
    auto *next = qobject_cast<TFormGroup *>(ClientArea->NeighbourChild(active, forward, true));
    // There may be no other group window, or the neighbour may be the active window itself when it
    // is alone.
    if (!next || next == active)
        return;
    next->BringToFront();
}

void TFormMain::closeActiveWindow()
{
    TMdiChild *active = ClientArea->ActiveChild();
    if (!active)
        return;
    if (GroupsWindowed) {
        active->close();
        return;
    }
    // The neighbour is looked up before the close, while the active window still has a place in
    // the list. The guarded pointer turns null if that neighbour is destroyed by the close as
    // well.
    TMdiChild *after = ClientArea->NeighbourChild(active, true, true);
    const QPointer<TFormGroup> next = after != active ? qobject_cast<TFormGroup *>(after) : nullptr;
    active->close();
    // Embedded, some table should be in front; the neighbour steps in only if the close has not
    // already made another window active.
    if (next && !ClientArea->ActiveChild())
        next->BringToFront();
}

void TFormMain::followActiveGroup()
{
    const int group = groupOfWindow(ClientArea->ActiveChild());
    // The bar follows the front window in embedded mode only. Windowed, the two may differ, and a
    // window that is no group window gives -1.
    if (GroupsWindowed || m_sideBarInStep || group < 0)
        return;
    const TStringList &tabs = GroupsSideBar->Tabs();
    for (int i = 0; i < tabs.Count(); ++i)
        if (int(tabs.Objects(i)) == group) {
            if (i != GroupsSideBar->Select()) {
                // Selecting a tab raises GroupsSideBarSelect; the flag makes it return at once, as
                // the window is already in front.
                m_sideBarInStep = true;
                GroupsSideBar->SetSelect(i);
                m_sideBarInStep = false;
            }
            return;
        }
}

void TFormMain::showGroupWindowsSideBySide()
{
    // Windows side by side are windowed: the maximized ones are restored
    // first, while still hidden (which, as a restore always does, brings
    // windowed mode back), so that none shows up maximized again and takes
    // the others with it; then the mode is windowed in any case.
    for (TMdiChild *w : ClientArea->Children())
        if (qobject_cast<TFormGroup *>(w) && w->isMaximized())
            w->showNormal();
    ApplyGroupWindowMode(true);
}

void TFormMain::CloseGroupWindows()
{
    ProfileWriteBatch batch;
    const std::vector<TMdiChild *> windows = ClientArea->Children();
    // CloseAll changes the list of children, so the loop works on a copy, and the guarded pointers
    // turn null for windows already destroyed; deleting null does nothing.
    std::vector<QPointer<TMdiChild>> all(windows.begin(), windows.end());
    ClientArea->CloseAll();   // from the last to the first
    // Deleted now and not by a later event, so that m_groupWindows has lost the old entries before
    // ClientGroups makes windows with the same numbers.
    for (auto it = all.rbegin(); it != all.rend(); ++it)
        delete it->data();
}

void TFormMain::RefreshGroupWindows()
{
    for (TMdiChild *w : ClientArea->Children())
        if (auto *g = qobject_cast<TFormGroup *>(w))
            g->RefreshData();
}

void TFormMain::drawGroupGraph(TCanvas &canvas, const TRect &update, int group)
{
    DrawTrafficGraph(canvas, LoadGraphRect, update, group, -1);
}

void TFormMain::showGroupGraph(const TPoint &screen)
{
    const TStringList &tabs = GroupsSideBar->Tabs();
    const int sel = GroupsSideBar->Select();
    if (sel >= 0 && sel < tabs.Count())
        ShowGraph(screen.X, screen.Y, int32_t(tabs.Objects(sel)), -1);
}

int TFormMain::activeGroupTab() const
{
    const TStringList &tabs = GroupsSideBar->Tabs();
    // In windowed mode the window in front need not match the selected tab, so the window is asked
    // first; the selected tab serves when no group window is active.
    if (TMdiChild *active = ClientArea->ActiveChild()) {
        const int group = groupOfWindow(active);
        for (int i = 0; i < tabs.Count(); ++i)
            if (int(tabs.Objects(i)) == group)
                return i;
    }
    return GroupsSideBar->Select();
}

void TFormMain::FindInGroups(bool Again)
{
    if (!Client || Client->GroupCount() == 0)
        return;
    if (!Again) {
        auto dialog = std::make_unique<TFormFind>();
        dialog->SetParams(SearchParams);
        // Anything but cmOk ends the search before a tab or window is touched.
        const bool ok = ShowModal(dialog.get()) == cmOk;
        dialog.reset();
        if (!ok)
            return;
    }
    // A copy, because sfFromCursor is cleared on the way through the groups and the stored
    // settings must keep it for the next search.
    TSearchParams P = SearchParams;
    const int count = GroupsSideBar->Tabs().Count();
    if (count == 0)
        return;
    int i;
    // A repeated search, one in a single group and one from the cursor start at the group in
    // front. A search through all groups starts at an end: with 4 tabs at 0 forwards and at 3
    // backwards.
    if (Again || !(P.SearchFlags & sfAllGroups) || (P.SearchFlags & sfFromCursor))
        i = activeGroupTab();
    else
        i = (P.SearchFlags & sfForward) ? 0 : count - 1;
    bool found = false;
    for (;;) {
        GroupsSideBar->SetSelect(i);
        const int group = int(GroupsSideBar->Tabs().Objects(i));
        // The group's window may have been closed by the user, and it is made again here so that
        // there is a table to search.
        ShowGroupWindow(group);
        found = findInGroupWindow(group, P, Again);
        if (found || !(P.SearchFlags & sfAllGroups))
            break;
        i += (P.SearchFlags & sfForward) ? 1 : -1;
        // The cursor and the last match count for the first group alone; the following ones are
        // searched from their end in the chosen direction.
        P.SearchFlags &= ~sfFromCursor;
        Again = false;
        // There is no wrapping round: forwards from tab 2 of 4 the search visits 2 and 3 and ends
        // at 4, leaving 0 and 1 out.
        if (i == -1 || i == count)
            break;
    }
    if (!found)
        ShowMessage(TMsgKind::Information, FmtLoadStr(msgSearchNotFound, {P.SearchText}));
}

int TFormMain::groupOfWindow(TMdiChild *window) const
{
    const auto *g = qobject_cast<TFormGroup *>(window);
    // The cast gives null for a null pointer and for other kinds of window, so both yield -1,
    // which callers take as no group.
    return g ? g->Tag : -1;
}

bool TFormMain::findInGroupWindow(int group, TSearchParams &params, bool again)
{
    TFormGroup *w = FindGroupWindow(group);
    return w && w->FindInGroup(params, again);
}

void TFormMain::SaveGroupsToFile()
{
    const QString title = PeriodText();
    if (Exporter->BeginExport(title)) {
        const TStringList &tabs = GroupsSideBar->Tabs();
        // Grids are written in the order of the tabs and under their titles; a group that has no
        // window at the moment is left out.
        for (int i = 0; i < tabs.Count(); ++i)
            if (TFormGroup *w = FindGroupWindow(int(tabs.Objects(i))))
                Exporter->ExportGrid(*w->DataGridGroup, tabs.Strings(i));
    }
    // Called in either case, also when BeginExport returned false.
    Exporter->EndExport();
}
