/*
 * Shows the courses of one group in a table and keeps the table's layout in the profile. The
 * form's Tag is the group number and must be set before the first show or SetWindowed call,
 * because the one-time set-up reads everything by it. The table pulls its content through
 * callbacks: OnGetFields loads a row into CourseRec, from which the bars are then drawn,
 * OnBeforePaint renews what one paint shares, and OnCompare works on keys read once per sort. The
 * table sits either in the form or embedded in the MDI area, and placeGridIn moves it between the
 * two. Closing takes it back and writes the settings.
 */
#include "GroupView.h"

#include "Canvas.h"
#include "Commands.h"
#include "Counters64.h"
#include "ExtIniFiles.h"
#include "Forms.h"
#include "GraphView.h"
#include "ProfileEdit.h"
#include "Profiles.h"
#include "RuleView.h"
#include "Texts.h"

#include <QCloseEvent>
#include <QFile>
#include <QLayout>
#include <algorithm>

// Indexed by a cell's Selected flag: entry 0 for a plain row, entry 1 for a selected one. The
// graph pop-up draws with entry 1.
const TColor SendColors[2] = {0xFF9596, 0xFF4559};
const TColor ReceiveColors[2] = {0x45FF59, 0x40CF40};

namespace {

// Columns and sort fields share their numbers: 0 name, 1 bytes sent, 2 send speed, 3 bytes
// received, 4 receive speed, 5 the small graph. The loops and checks on 1 to 4 in this form mean
// the columns that have a unit.
constexpr int columnCount = 6;
constexpr int loadColumn = 5;

// Column 2 with "_width" gives "col2_width". These keys are stored in profiles, so a changed
// spelling loses the settings saved under the old one.
QString columnKey(int column, const char *suffix)
{
    return QStringLiteral("col%1%2").arg(column).arg(QLatin1String(suffix));
}

// Borrowed from the current profile, and nullptr without one: reading then falls back to defaults
// and closing writes no column settings.
TExtIniFile *settingsFile()
{
    return CurrentProfile ? CurrentProfile->Ini.get() : nullptr;
}

// -1, 0 or 1 as a is smaller than, equal to or larger than b.
template <class T>
int32_t sign(T a, T b)
{
    return a < b ? -1 : (a > b ? 1 : 0);
}

// Byte-wise, characters as unsigned bytes; a prefix is the smaller.
int32_t compareNames(const QByteArray &x, const QByteArray &y)
{
    const auto n = std::min(x.size(), y.size());
    for (qsizetype i = 0; i < n; ++i) {
        // Plain char may be signed, and then the bytes of non-ASCII UTF-8 characters would sort
        // before the ASCII letters.
        const auto cx = uint8_t(x[i]), cy = uint8_t(y[i]);
        if (cx != cy)
            return cx < cy ? -1 : 1;
    }
    // Reached when one name begins with the other: "ab" against "abc" compares 2 with 3 and gives
    // -1.
    return sign(x.size(), y.size());
}

// The value of a row in values read for a sort; a row the reading did not
// cover has that of a course that does not exist (empty name, zero figures).
template <class T>
const T &keyOf(const std::vector<T> &values, int32_t row)
{
    // Static, because the function returns a reference that has to stay valid after it ends.
    static const T none{};
    return row >= 0 && size_t(row) < values.size() ? values[size_t(row)] : none;
}

// Hands the events of the objects it watches to a function of the form.
class EventWatcher : public QObject {
public:
    EventWatcher(QObject *parent, std::function<bool(QObject *, QEvent *)> filter)
        : QObject(parent), m_filter(std::move(filter))
    {
    }
    // A true result stops the event before the watched object gets it.
    bool eventFilter(QObject *watched, QEvent *e) override { return m_filter(watched, e); }

private:
    std::function<bool(QObject *, QEvent *)> m_filter;
};

QString bytesText(Counter64 value, int32_t divisor)
{
    // Divides the by-value copy in place, so the caller's counter keeps its full figure.
    DivModCounter64(value, uint32_t(divisor));
    return GroupThousands(Counter64ToStr(value));
}

} // namespace

QByteArray GroupColumnsBlock()
{
    QFile block(QStringLiteral(":/layouts/FormGroup.rnDGColumns"));
    // Without the resource the result is an empty block, not an error.
    if (!block.open(QIODevice::ReadOnly))
        return {};
    return block.readAll();
}

TFormGroup::TFormGroup(QWidget *Owner) : TMdiChild(Owner)
{
    PopupMenuCol = std::make_unique<TPopupMenu>(this);
    // Builds a menu item whose Tag carries the value its handler works with: a divisor for the
    // units, a direction for sorting. The click handler copies the member pointer, since it
    // outlives this call.
    const auto item = [this](const QString &caption, int tag, void (TFormGroup::*onClick)(TObject *)) {
        auto i = std::make_unique<TMenuItem>(*PopupMenuCol, caption, tag);
        i->OnClick = [this, onClick](TObject *Sender) { (this->*onClick)(Sender); };
        return i;
    };
    MenuItemBytes = item(QStringLiteral("~Bytes"), 1, &TFormGroup::MenuItemDU);
    MenuItemKb = item(QStringLiteral("~Kb"), 1024, &TFormGroup::MenuItemDU);
    // The divisors step by 1024 once and by 1000 after that. They are also what the profile stores
    // for a column's unit, so after a change here SetColumnUnit would no longer recognise the old
    // values and would show bytes.
    MenuItemMb = item(QStringLiteral("~Mb"), 1024000, &TFormGroup::MenuItemDU);
    MenuItemGb = item(QStringLiteral("~Gb"), 1024000000, &TFormGroup::MenuItemDU);
    MenuItem5 = std::make_unique<TMenuItem>(*PopupMenuCol);
    MenuItem6 = item(QStringLiteral("Sort ~forward"), 1, &TFormGroup::MenuItemSort);
    MenuItem7 = item(QStringLiteral("Sort b~ackward"), -1, &TFormGroup::MenuItemSort);
    MenuItem8 = item(QStringLiteral("Sort by ~nubmers"), 0, &TFormGroup::MenuItemSort);
    MenuItem1 = std::make_unique<TMenuItem>(*PopupMenuCol);
    MenuItemHide = item(QStringLiteral("~Hide"), 0, &TFormGroup::MenuItemHideOnClick);
    PopupMenuCol->OnPopup = [this](TObject *Sender) { PopupMenuColOnPopup(Sender); };

    DataGridGroup = new TDataGrid(this);
    DataGridGroup->SetBorderStyle(1);
    DataGridGroup->SetColor(clLtGray);
    DataGridGroup->HeaderMenu = PopupMenuCol.get();
    DataGridGroup->ReadLayoutBlock(QString::fromLatin1(DGColumnsBlockName), GroupColumnsBlock());
    DataGridGroup->OnDrawCell = [this](TObject *S, TCanvas &C, TRect &R, int32_t Col, int32_t Row, bool Sel) {
        DataGridGroupOnDrawCell(S, C, R, Col, Row, Sel);
    };
    DataGridGroup->OnGetFields = [this](TObject *S, int32_t Row, TDGLine *Line) {
        DataGridGroupOnGetFields(S, Row, Line);
    };
    DataGridGroup->OnCompare = [this](TObject *S, int32_t Row1, int32_t Row2, int32_t Field, int32_t &Result) {
        DataGridGroupOnCompare(S, Row1, Row2, Field, Result);
    };
    DataGridGroup->OnRowSelect = [this](TObject *S, int32_t Row) { DataGridGroupOnRowSelect(S, Row); };
    DataGridGroup->OnFontChange = [this](TObject *S) { DataGridGroupOnFontChange(S); };
    DataGridGroup->OnBeforePaint = [this](TObject *S, const TRect &R) { DataGridGroupOnBeforePaint(S, R); };
    DataGridGroup->OnMouseDown = [this](TObject *S, int Button, Qt::KeyboardModifiers Shift, int X, int Y) {
        DataGridGroupOnMouseDown(S, Button, Shift, X, Y);
    };
    DataGridGroup->OnSetupShow = [this](TObject *S) { DataGridGroupOnSetupShow(S); };
    m_filter = new EventWatcher(this, [this](QObject *watched, QEvent *e) { return filterEvent(watched, e); });
    DataGridGroup->installEventFilter(m_filter);
    // A second, checked reference for the destructor: an embedded table belongs to another parent
    // and may be gone before the form.
    m_grid = DataGridGroup;
    setWidget(DataGridGroup);

    setClientSize();

    connect(this, &TMdiChild::aboutToActivate, this, [this] { FormGroupOnActivate(this); });
    FormGroupOnCreate(this);
}

TFormGroup::~TFormGroup()
{
    FormGroupOnDestroy(this);
    // The watcher calls back into this form; it goes before the base classes
    // destroy the children it watches, which would otherwise reach a form
    // that no longer exists.
    delete m_filter;
    m_filter = nullptr;
    // An embedded table stands outside the form: it goes with it.
    if (m_grid && m_grid->parentWidget() != this)
        delete m_grid.data();
}

void TFormGroup::FormGroupOnCreate(TObject *)
{
    const int32_t pointCount = Client ? Client->PointCount : 0;
    // One extra entry at each end lets DrawMiniGraph close the filled area down to the cell's
    // bottom. With 8 graph points there are 10 entries, and the curve uses 1 to 8.
    GraphPoints.assign(size_t(std::max(pointCount, 0)) + 2, TPoint{});
}

void TFormGroup::FormGroupOnDestroy(TObject *)
{
    GraphPoints.clear();
    GraphPoints.shrink_to_fit();
}

QString TFormGroup::GroupSection() const
{
    // Tag 0 gives "$group0": settings follow the group's number, not its name.
    return QStringLiteral("$group%1").arg(Tag);
}

// ---- Set-up and closing ----------------------------------------------------------

void TFormGroup::setupOnce()
{
    if (m_setUp)
        return;
    // Set before the handler runs, so a show event raised during the set-up does not start it
    // again.
    m_setUp = true;
    FormGroupOnSetupShow(this);
}

void TFormGroup::setClientSize()
{
    // The client area of the layout inside the frame.
    const QMargins frame = contentsMargins();
    resize(373 + frame.left() + frame.right(), 235 + frame.top() + frame.bottom());
}

void TFormGroup::FormGroupOnSetupShow(TObject *)
{
    // The default size comes first, so that the window state loaded below can replace it.
    setClientSize();
    TDataGrid &grid = *DataGridGroup;
    // SetCount takes an unsigned number, so a negative count has to become 0 here; cast directly,
    // -1 would ask for 4294967295 rows.
    grid.SetCount(uint32_t(Client ? std::max(Client->CourseCount(Tag), 0) : 0));
    const QString name = Client ? Client->GroupName(Tag) : QString();
    setWindowTitle(name);
    grid.SetHint(name);
    const QString section = GroupSection();
    if (CurrentProfile)
        CurrentProfile->LoadWindowState(this, section, QStringLiteral("win"));
    TExtIniFile *ini = settingsFile();
    const auto readInteger = [&](const QString &key, int def) {
        return ini ? ini->ReadInteger(section, key, def) : def;
    };
    // Sort type 1 is forward, 2 is backward and 0 is the order of the course numbers. Without a
    // stored value the table sorts forward by bytes sent.
    grid.SetSortField(readInteger(QStringLiteral("sortfield"), 1));
    grid.SetSortType(readInteger(QStringLiteral("sorttype"), 1));
    for (int k = 1; k <= 4; ++k)
        SetColumnUnit(k, readInteger(columnKey(k, "_du"), 1));
    // The default is the width the column already has from the layout block.
    for (int k = 0; k < columnCount; ++k)
        grid.Column(k)->SetWidth(readInteger(columnKey(k, "_width"), grid.Column(k)->Width()));
    // Starts at 1 because the name column has no stored visibility; the header menu cannot hide it
    // either.
    for (int k = 1; k < columnCount; ++k)
        grid.Column(k)->SetVisible(ini ? ini->ReadBool(section, columnKey(k, "_visible"), true) : true);
    grid.Columns().UpdateProportions();
    // The graph's time span in whole minutes: 1800 seconds are passed on as 30.
    grid.Column(loadColumn)->SetUnitSuffix(FormatTimeValue((Client ? Client->ScaleSeconds : 0) / 60));
}

void TFormGroup::closeEvent(QCloseEvent *e)
{
    int action = caHide;
    // The handler decides what closing means. caNone would refuse it, while caFree, which
    // FormGroupOnClose sets, makes Qt delete the form once the close is accepted.
    FormGroupOnClose(this, action);
    if (action == caNone) {
        e->ignore();
        return;
    }
    if (action == caFree)
        setAttribute(Qt::WA_DeleteOnClose);
    TMdiChild::closeEvent(e);
}

void TFormGroup::FormGroupOnClose(TObject *, int &Action)
{
    ProfileWriteBatch batch;
    // Embedded, the form stays hidden while its table comes back to it, and
    // stores no position or state: it keeps those it had when windowed.
    const bool embedded = m_embeddedIn;
    // This call clears m_embeddedIn, which is why the mode was read into embedded before it.
    placeGridIn(this, !embedded);
    Action = caFree;
    const QString section = GroupSection();
    if (CurrentProfile) {
        if (embedded)
            CurrentProfile->SaveWindowFont(this, section, QStringLiteral("win"));
        else
            CurrentProfile->SaveWindowState(this, section, QStringLiteral("win"));
    }
    TExtIniFile *ini = settingsFile();
    if (!ini)
        return;
    const TDataGrid &grid = *DataGridGroup;
    // Keys and column ranges must stay in step with those FormGroupOnSetupShow reads.
    ini->WriteInteger(section, QStringLiteral("sortfield"), grid.SortField());
    ini->WriteInteger(section, QStringLiteral("sorttype"), grid.SortType());
    for (int k = 1; k <= 4; ++k)
        ini->WriteInteger(section, columnKey(k, "_du"), grid.Column(k)->UnitDivisor);
    for (int k = 0; k < columnCount; ++k)
        ini->WriteInteger(section, columnKey(k, "_width"), grid.Column(k)->Width());
    for (int k = 1; k < columnCount; ++k)
        ini->WriteBool(section, columnKey(k, "_visible"), grid.Column(k)->Visible());
}

// ---- Modes ------------------------------------------------------------------------

void TFormGroup::placeGridIn(QWidget *parent, bool showGrid)
{
    // The parent is either this form or its MDI area. m_embeddedIn is null while the table is in
    // the form, and setVisible, BringToFront and FormGroupOnClose tell the mode by it.
    TDataGrid *grid = DataGridGroup;
    if (parent == this) {
        // Cleared before anything is shown, because setVisible ignores a request to show the form
        // as long as this is set.
        m_embeddedIn = nullptr;
        if (widget() != grid)
            setWidget(grid);
        if (showGrid)
            grid->show();
        else
            grid->hide();
        return;
    }
    // Embedding again in the same area changes nothing, so the table is not moved or restacked.
    if (parent == m_embeddedIn)
        return;
    if (widget() == grid)
        setWidget(nullptr);   // hands the table over without deleting it
    m_embeddedIn = parent;
    Area()->Embed(grid);
    setFocusProxy(grid);   // the keyboard focus follows the activation to the table in front
}

void TFormGroup::SetWindowed(bool Value)
{
    // An embedded form may never get a show event, so the set-up cannot be left to event() alone.
    setupOnce();
    // The hint is the group's name. It is shown when embedding is asked for, as the form's title
    // bar is hidden then; in a window of its own the title already gives the name.
    m_gridShowHint = !Value;
    // Without an area there is nowhere to embed the table, so the form is shown as a window
    // whatever Value says.
    if (Value || !Area()) {
        placeGridIn(this);
        show();
    } else {
        placeGridIn(Area());
        hide();
    }
}

bool TFormGroup::filterEvent(QObject *watched, QEvent *e)
{
    // True swallows the tooltip event, which keeps the hint from appearing while the form is
    // windowed.
    return watched == DataGridGroup && e->type() == QEvent::ToolTip && !m_gridShowHint;
}

void TFormGroup::setVisible(bool visible)
{
    if (visible && m_embeddedIn)
        return;   // embedded: the window stays hidden, also when it was just maximized
    TMdiChild::setVisible(visible);
}

bool TFormGroup::event(QEvent *e)
{
    // Covers a form that is shown without SetWindowed, and runs before the base class handles the
    // event.
    if (e->type() == QEvent::Show)
        setupOnce();
    return TMdiChild::event(e);
}

void TFormGroup::changeEvent(QEvent *e)
{
    if (e->type() != QEvent::WindowStateChange) {
        TMdiChild::changeEvent(e);
        return;
    }
    // A handler of the change may change the state again: only the
    // outermost change counts, and whether the window was visible is known
    // only before it.
    if (m_stateDepth++ == 0)
        m_visibleBeforeState = isVisible();
    TMdiChild::changeEvent(e);
    // If a handler inside the base call changes the state again, the depth goes 1, 2, 1, 0 and the
    // comparison below runs once, on the final state.
    if (--m_stateDepth != 0)
        return;
    const bool now = windowState() & Qt::WindowMaximized;
    // Minimising, for one, can change the window state and leave the maximized bit as it was;
    // nothing is reported then.
    if (now == m_maximized)
        return;
    // Stored before the handlers run: they may change the state once more, and that change is
    // compared with this value.
    m_maximized = now;
    if (now) {
        // A window maximized while hidden records its state but sends no command.
        if (m_visibleBeforeState)
            FormGroupOnMaximize(this);
    } else {
        FormGroupOnRestore(this);
    }
}

void TFormGroup::FormGroupOnMaximize(TObject *)
{
    // Sent before BringToFront: if the receiver embeds the table in response, BringToFront already
    // finds it embedded and raises it.
    SendCommand(this, cmGroupMaximized, 0);
    BringToFront();
}

void TFormGroup::FormGroupOnRestore(TObject *)
{
    SendCommand(this, cmGroupRestored, 0);
}

void TFormGroup::BringToFront()
{
    // An embedded table is not a child of the form, so raising the form would leave it where it is
    // in the area.
    if (m_embeddedIn && DataGridGroup->parentWidget() == m_embeddedIn)
        DataGridGroup->raise();
    TMdiChild::BringToFront();
}

void TFormGroup::RefreshData()
{
    // New statistics do not change the names, so a table sorted by name keeps its order and needs
    // just the repaint.
    if (DataGridGroup->SortField() != 0)
        DataGridGroup->Sort();
    DataGridGroup->Invalidate();   // one repaint, also after the sort's own
}

bool TFormGroup::FindInGroup(const TSearchParams &Params, bool Again)
{
    return DataGridGroup->Find(Params, Again);
}

void TFormGroup::LinkLost()
{
    // The flag keeps the graph pop-up from opening after the link is gone, even though the form
    // itself stays.
    m_linkLost = true;
    DataGridGroup->SetCount(0);
}

void TFormGroup::FormGroupOnActivate(TObject *)
{
    const int32_t r = DataGridGroup->SelectedRow();
    // Activating a form without a selected row leaves the rules pane as it is. A row selection, in
    // contrast, is passed on below even when it is -1.
    if (r >= 0 && FormRule)
        FormRule->ShowRules(Tag, r);
}

void TFormGroup::DataGridGroupOnRowSelect(TObject *, int32_t)
{
    if (FormRule)
        FormRule->ShowRules(Tag, DataGridGroup->SelectedRow());
}

void TFormGroup::DataGridGroupOnFontChange(TObject *)
{
    // The form follows the table's font. Setting it can pass the font down to the table and raise
    // this event again; the comparison ends that round trip.
    if (font() != DataGridGroup->font())
        setFont(DataGridGroup->font());
    if (DataGridGroup->isVisible())
        DataGridGroup->Invalidate();
}

void TFormGroup::DataGridGroupOnSetupShow(TObject *) {}

void TFormGroup::DataGridGroupOnMouseDown(TObject *, int Button, Qt::KeyboardModifiers, int X, int Y)
{
    const TDataGrid &grid = *DataGridGroup;
    // Y counts upwards from the bottom edge, so the header is the top strip: with a height of 200
    // and rows of 20, a click at Y 180 or above is on the header and is ignored.
    if (m_linkLost || Button != mbSecondary || grid.ColumnAt(X) != loadColumn ||
        Y >= grid.height() - grid.RowHeight())
        return;
    const TPoint p = grid.ClientToScreenPoint(X, Y);
    // With no row selected this passes -1, which asks for the graph of the whole group.
    ShowGraph(p.X, p.Y, Tag, grid.SelectedRow());
}

// ---- Rows ---------------------------------------------------------------------------

void TFormGroup::DataGridGroupOnGetFields(TObject *, int32_t Row, TDGLine *Line)
{
    if (!Client)
        return;
    // CourseRec stays filled after this call, and DataGridGroupOnDrawCell takes the speeds for its
    // bars from it. It therefore has to hold the row whose cells are drawn next.
    Client->GetCourse(Tag, Row, CourseRec);
    const TDataGrid &grid = *DataGridGroup;
    Line->SetField(0, CourseRec.Name);
    // Fills a pair of columns, the bytes and the speed beside them, each divided by its own
    // column's unit. A negative speed leaves both blank. Speeds are cut to whole units: 5000 at a
    // divisor of 1024 shows 4.
    const auto figures = [&](int field, const Counter64 &bytes, int32_t speed) {
        if (speed >= 0) {
            Line->SetField(field, bytesText(bytes, grid.Column(field)->UnitDivisor));
            Line->SetField(field + 1,
                           GroupThousands(QString::number(speed / grid.Column(field + 1)->UnitDivisor)));
        } else {
            Line->SetField(field, QString());
            Line->SetField(field + 1, QString());
        }
    };
    figures(1, CourseRec.Sent, CourseRec.SendSpeed);
    figures(3, CourseRec.Received, CourseRec.ReceiveSpeed);
    // No text here, since DrawMiniGraph paints this cell.
    Line->SetField(loadColumn, QString());
}

void TFormGroup::readSortKeys(int32_t SortField)
{
    // Takes a snapshot of the sort column, so that one sort compares fixed values although new
    // statistics may arrive meanwhile. A row's number is its index in the list; one of the three
    // lists is filled and the other two stay empty.
    SortKeys &keys = m_sortKeys;
    keys.serial = DataGridGroup->SortSerial();
    keys.field = SortField;
    keys.counters.clear();
    keys.speeds.clear();
    keys.names.clear();
    const int32_t rows = DataGridGroup->Count();
    for (int32_t row = 0; row < rows; ++row) {
        switch (SortField) {
        case 0: keys.names.push_back(Client->CourseName(Tag, row).toUtf8()); break;
        case 1: keys.counters.push_back(Client->CourseSent(Tag, row)); break;
        case 2: keys.speeds.push_back(Client->CourseSendSpeed(Tag, row)); break;
        case 3: keys.counters.push_back(Client->CourseReceived(Tag, row)); break;
        case 4: keys.speeds.push_back(Client->CourseReceiveSpeed(Tag, row)); break;
        default: return;
        }
    }
}

void TFormGroup::DataGridGroupOnCompare(TObject *, int32_t Row1, int32_t Row2, int32_t SortField,
                                        int32_t &Result)
{
    Result = 0;
    // The graph column has no order: its rows all compare as equal.
    if (!Client || SortField < 0 || SortField > 4)
        return;
    // The serial tells one sort from the next, so the first comparison of a sort reads the keys
    // and the later ones reuse them.
    if (m_sortKeys.serial != DataGridGroup->SortSerial() || m_sortKeys.field != SortField)
        readSortKeys(SortField);
    const SortKeys &k = m_sortKeys;
    // Row2 is given first, which turns the order round: for speeds of 300 in Row1 and 500 in Row2
    // the result is sign(500, 300), that is 1.
    switch (SortField) {
    case 0: Result = compareNames(keyOf(k.names, Row2), keyOf(k.names, Row1)); break;
    case 1:
    case 3: Result = CompareCounter64(keyOf(k.counters, Row2), keyOf(k.counters, Row1)); break;
    default: Result = sign(keyOf(k.speeds, Row2), keyOf(k.speeds, Row1)); break;
    }
}

void TFormGroup::SetColumnUnit(int32_t Column, int32_t Divisor)
{
    TDataGrid &grid = *DataGridGroup;
    grid.BeginUpdate();
    // Bytes is the fallback for a divisor that belongs to no menu item.
    TMenuItem *unit = MenuItemBytes.get();
    for (TMenuItem *i : {MenuItemKb.get(), MenuItemMb.get(), MenuItemGb.get()})
        if (i->Tag == Divisor) {
            unit = i;
            break;
        }
    // A stored value such as 0 ends up here as 1, which keeps the divisions in
    // DataGridGroupOnGetFields from dividing by zero.
    if (unit == MenuItemBytes.get())
        Divisor = 1;
    // The suffix is the menu caption without its mnemonic mark: "~Kb" gives "Kb", and "Kb/sec" for
    // a speed column.
    QString text = SplitMnemonic(unit->Caption()).text;
    if (Column == 2 || Column == 4)
        text += QStringLiteral("/sec");
    grid.Column(Column)->SetUnitSuffix(text);
    grid.Column(Column)->UnitDivisor = Divisor;
    grid.EndUpdate();
}

// ---- Painting ------------------------------------------------------------------------

void TFormGroup::DataGridGroupOnBeforePaint(TObject *, const TRect &)
{
    // Read once per paint so that the bars of all rows drawn in it share one scale.
    BarScale = Client ? Client->GroupSpeed(Tag) : 0;
    // Has the first graph cell of this paint compute the horizontal positions again; the other
    // rows reuse them, as their cells lie in the same column.
    AxisPending = true;
}

void TFormGroup::DataGridGroupOnDrawCell(TObject *, TCanvas &Canvas, TRect &Rect, int32_t Col, int32_t Row,
                                         bool Selected)
{
    const TRect cell = Rect;
    switch (Col) {
    case 2: DrawRatioBar(Canvas, cell, CourseRec.SendSpeed, SendColors[Selected]); break;
    case 4: DrawRatioBar(Canvas, cell, CourseRec.ReceiveSpeed, ReceiveColors[Selected]); break;
    case loadColumn: DrawMiniGraph(Canvas, cell, Row, Selected); break;
    default: break;
    }
}

void TFormGroup::DrawRatioBar(TCanvas &Canvas, const TRect &Cell, int32_t Speed, TColor Color)
{
    // Without a group speed there is nothing to measure against, and the division below would
    // fail.
    if (BarScale == 0)
        return;
    // Leaves an eighth of the cell free above and below the bar, 2 pixels each in a cell 16 high.
    const int32_t h = (Cell.Top - Cell.Bottom) / 8;
    // Not limited to the cell; far beyond the canvas it is cut at its edge.
    const int64_t width = std::min<int64_t>(int64_t(Cell.Right - Cell.Left) * Speed / BarScale,
                                            int64_t(Canvas.Width()) + 1);
    // In a cell 80 wide, a speed of 250 on a scale of 1000 gives a width of 20. The product is
    // formed in 64 bits, as width times speed can exceed 32. A speed of 0, or a negative one on a
    // positive scale, draws nothing.
    if (width <= 0)
        return;
    Canvas.FillRect(TRect{Cell.Left, Cell.Bottom + h, Cell.Left - 1 + int32_t(width), Cell.Top - h}, Color);
}

void TFormGroup::DrawMiniGraph(TCanvas &Canvas, const TRect &Cell, int32_t Row, bool Selected)
{
    if (!Client || GraphPoints.size() < 2)
        return;
    const int32_t room = int32_t(GraphPoints.size()) - 2;
    // Limits the count the link reports to the entries between the two end points, since it is
    // used as an index and as a length below.
    const auto count = [room](int32_t n) { return std::clamp(n, 0, room); };
    TPoint *fromPoint1 = GraphPoints.data() + 1;
    if (AxisPending) {
        const int32_t n = count(Client->GraphSetup(Cell, fromPoint1));
        // The end points stand exactly below the first and the last curve point, which gives the
        // filled area vertical sides.
        GraphPoints[0].X = GraphPoints[1].X;
        GraphPoints[size_t(n) + 1].X = GraphPoints[size_t(n)].X;
        AxisPending = false;
    }
    Canvas.SetPenColor(ReceiveColors[Selected]);
    const int32_t m = count(Client->CourseGraph(Tag, Row, 0, Cell, fromPoint1));
    // Both end points lie on the cell's bottom edge, so the polygon closes along the base line.
    GraphPoints[0].Y = Cell.Bottom;
    GraphPoints[size_t(m) + 1].Y = Cell.Bottom;
    Canvas.FillPolygon(GraphPoints.data(), m + 2, ReceiveColors[Selected]);
    Canvas.SetPenColor(SendColors[Selected]);
    // The send curve goes into the same buffer, so the receive area has to be painted before this
    // call overwrites it.
    const int32_t k = count(Client->CourseGraph(Tag, Row, 1, Cell, fromPoint1));
    Canvas.PolyLine(fromPoint1, k);
}

// ---- Header menu -----------------------------------------------------------------------

int32_t TFormGroup::menuColumn() const
{
    // The menu's Tag holds the column it applies to; a value outside the table becomes -1, which
    // the callers treat as no column.
    const int32_t c = PopupMenuCol->Tag;
    return c >= 0 && c < DataGridGroup->ColumnCount() ? c : -1;
}

void TFormGroup::PopupMenuColOnPopup(TObject *)
{
    const int32_t c = menuColumn();
    const TDataGrid &grid = *DataGridGroup;
    const bool column = c >= 0;
    for (TMenuItem *i : {MenuItemBytes.get(), MenuItemKb.get(), MenuItemMb.get()})
        i->SetEnabled(c >= 1 && c <= 4);
    // Offered for the byte totals but not for the speeds: the largest 32-bit speed divided by
    // 1024000000 is just 2.
    MenuItemGb->SetEnabled(c == 1 || c == 3);
    MenuItem6->SetEnabled(column && c != loadColumn);
    MenuItem7->SetEnabled(column && c != loadColumn);
    MenuItemHide->SetEnabled(column && c != 0);
    MenuItem8->SetEnabled(true);

    MenuItem6->SetChecked(column && grid.SortType() == 1 && grid.SortField() == c);
    MenuItem7->SetChecked(column && grid.SortType() == 2 && grid.SortField() == c);
    MenuItem8->SetChecked(grid.SortType() == 0);
    const bool hasUnit = c >= 1 && c <= 4;
    // hasUnit is tested first because c may be -1 here, which is no valid column to ask for a
    // divisor.
    for (TMenuItem *i : {MenuItemBytes.get(), MenuItemKb.get(), MenuItemMb.get(), MenuItemGb.get()})
        i->SetChecked(hasUnit && i->Tag == grid.Column(c)->UnitDivisor);

    // Built anew at each opening, one item per column hidden at that moment, with the column
    // number as its Tag.
    m_showItems.clear();
    for (int32_t i = 0; i < grid.ColumnCount(); ++i) {
        if (grid.Column(i)->Visible())
            continue;
        auto show = std::make_unique<TMenuItem>(
            *PopupMenuCol, QStringLiteral("Show \"%1\"").arg(grid.Column(i)->GetText()), i);
        show->OnClick = [this](TObject *Sender) { MenuItemShowOnClick(Sender); };
        m_showItems.push_back(std::move(show));
    }
}

void TFormGroup::MenuItemDU(TObject *Sender)
{
    const int32_t c = menuColumn();
    if (c < 1 || c > 4)
        return;
    SetColumnUnit(c, static_cast<TMenuItem *>(Sender)->Tag);
}

void TFormGroup::MenuItemSort(TObject *Sender)
{
    TDataGrid &grid = *DataGridGroup;
    const int tag = static_cast<TMenuItem *>(Sender)->Tag;
    grid.BeginUpdate();
    // Translates the menu tags to sort types: -1 becomes 2, 0 stays 0 and 1 stays 1.
    grid.SetSortType(tag < 0 ? 2 : (tag == 0 ? 0 : 1));
    grid.SetSortField(PopupMenuCol->Tag);
    grid.EndUpdate();
}

void TFormGroup::MenuItemHideOnClick(TObject *)
{
    const int32_t c = menuColumn();
    // Column 0 is refused, so the name column stays visible whatever else is hidden.
    if (c > 0)
        DataGridGroup->Column(c)->SetVisible(false);
}

void TFormGroup::MenuItemShowOnClick(TObject *Sender)
{
    const int32_t i = static_cast<TMenuItem *>(Sender)->Tag;
    if (i >= 0 && i < DataGridGroup->ColumnCount())
        DataGridGroup->Column(i)->SetVisible(true);
}
