// The window of one server group: a multi-document child whose only control
// is the table of the group's courses.
#pragma once

#include "ClientThread.h"
#include "Colors.h"
#include "DataGrids.h"
#include "Events.h"
#include "Geometry.h"
#include "MdiAreas.h"
#include "MenuItems.h"
#include "Menus.h"
#include "SearchParams.h"

#include <QByteArray>
#include <QPointer>
#include <QString>
#include <cstdint>
#include <memory>
#include <vector>

// Colours of the send and the receive figures, indexed by a row's selected
// flag (0 not selected, 1 selected): the ratio bars and load graphs of the
// group window and the traffic graph (which takes entry 1).
extern const TColor SendColors[2];
extern const TColor ReceiveColors[2];

// The commands a group window sends when it is maximized and restored.
constexpr int cmGroupMaximized = 0x9032;
constexpr int cmGroupRestored = 0x9033;

// TFormGroup: the window of the group in Tag, which the main window sets
// before it inserts the window (the insertion sets the window up from the
// section "$group" + Tag of the open profile). No owner: it frees itself
// when it closes, after writing that section back. The table pulls every
// row from the link Client when it paints, sorts, finds or exports.
//
// Windowed, the table stands in the child window; embedded, the child
// window is hidden and the table stands in the multi-document area itself
// (the main window's client area), filling it. Maximizing the shown window sends the command
// cmGroupMaximized, restoring it cmGroupRestored, to the nearest command
// target among its parents.
class TFormGroup : public TMdiChild, public TObject {
    Q_OBJECT
public:
    explicit TFormGroup(QWidget *Owner = nullptr);
    ~TFormGroup() override;

    void SetWindowed(bool Value);
    // New statistics: re-sorts unless sorted by name (or unsorted with the
    // name column chosen), and repaints the table in every case.
    void RefreshData();
    // Brings the embedded table to the front of the main window's client
    // area, then the window itself, which becomes the active one.
    void BringToFront() override;
    bool FindInGroup(const TSearchParams &Params, bool Again);
    // The link lost its connection and, with it, the courses: the table
    // shows no rows and opens no graph from then on (the next group list
    // makes the window anew). Rows without names are never shown.
    void LinkLost();

    // Handlers, bound in the constructor.
    void FormGroupOnCreate(TObject *Sender);
    void FormGroupOnDestroy(TObject *Sender);
    void FormGroupOnSetupShow(TObject *Sender);
    // The rules window shows the selected course's rules.
    void FormGroupOnActivate(TObject *Sender);
    void FormGroupOnClose(TObject *Sender, int &Action);
    void FormGroupOnMaximize(TObject *Sender);
    void FormGroupOnRestore(TObject *Sender);
    void DataGridGroupOnGetFields(TObject *Sender, int32_t Row, TDGLine *Line);
    void DataGridGroupOnCompare(TObject *Sender, int32_t Row1, int32_t Row2, int32_t SortField,
                                int32_t &Result);
    void DataGridGroupOnDrawCell(TObject *Sender, TCanvas &Canvas, TRect &Rect, int32_t Col, int32_t Row,
                                 bool Selected);
    void DataGridGroupOnBeforePaint(TObject *Sender, const TRect &Rect);
    void DataGridGroupOnRowSelect(TObject *Sender, int32_t Row);
    void DataGridGroupOnFontChange(TObject *Sender);
    void DataGridGroupOnMouseDown(TObject *Sender, int Button, Qt::KeyboardModifiers Shift, int X, int Y);
    void DataGridGroupOnSetupShow(TObject *Sender);
    void PopupMenuColOnPopup(TObject *Sender);
    void MenuItemDU(TObject *Sender);
    void MenuItemSort(TObject *Sender);
    void MenuItemHideOnClick(TObject *Sender);
    void MenuItemShowOnClick(TObject *Sender);

    QString GroupSection() const;
    // Gives the column the unit item whose Tag is Divisor (bytes for any
    // other value) and that unit in its title.
    void SetColumnUnit(int32_t Column, int32_t Divisor);

    // The "Show" items the header menu holds while it is open.
    const std::vector<std::unique_ptr<TMenuItem>> &ShowItems() const { return m_showItems; }
    // Whether the table shows its hint (the group name) as a tool tip.
    bool GridShowHint() const { return m_gridShowHint; }

    int32_t Tag = 0;              // the group
    int HelpContext = 30202;

    // Components, in the order of the layout; the form owns them.
    std::unique_ptr<TPopupMenu> PopupMenuCol;
    std::unique_ptr<TMenuItem> MenuItemBytes;
    std::unique_ptr<TMenuItem> MenuItemKb;
    std::unique_ptr<TMenuItem> MenuItemMb;
    std::unique_ptr<TMenuItem> MenuItemGb;
    std::unique_ptr<TMenuItem> MenuItem5;
    std::unique_ptr<TMenuItem> MenuItem6;
    std::unique_ptr<TMenuItem> MenuItem7;
    std::unique_ptr<TMenuItem> MenuItem8;
    std::unique_ptr<TMenuItem> MenuItem1;
    std::unique_ptr<TMenuItem> MenuItemHide;
    TDataGrid *DataGridGroup;     // a Qt child of the form or, embedded, of its parent

    TCourseRecord CourseRec;
    int32_t BarScale = 0;
    std::vector<TPoint> GraphPoints;
    bool AxisPending = false;

protected:
    void setVisible(bool visible) override;
    void closeEvent(QCloseEvent *e) override;
    void changeEvent(QEvent *e) override;
    bool event(QEvent *e) override;

private:
    void DrawRatioBar(TCanvas &Canvas, const TRect &Cell, int32_t Speed, TColor Color);
    void DrawMiniGraph(TCanvas &Canvas, const TRect &Cell, int32_t Row, bool Selected);
    void setupOnce();
    void setClientSize();
    // Puts the table into the form (showing it unless told not to) or,
    // embedded, into the area.
    void placeGridIn(QWidget *parent, bool showGrid = true);
    int32_t menuColumn() const;
    bool filterEvent(QObject *watched, QEvent *e);
    // Reads the values of SortField of every row from the link, for the
    // grid's present sort.
    void readSortKeys(int32_t SortField);

    // The compared values of the rows, read once per sort at its first
    // comparison: a comparison then reads no library, and one sort sees one
    // reading of the figures even while a reply changes them.
    struct SortKeys {
        uint32_t serial = 0;               // the grid's SortSerial they were read for
        int32_t field = -1;                // -1: nothing read yet
        std::vector<QByteArray> names;     // field 0, as UTF-8
        std::vector<Counter64> counters;   // fields 1 and 3
        std::vector<int32_t> speeds;       // fields 2 and 4
    };
    SortKeys m_sortKeys;

    bool m_setUp = false;
    int m_stateDepth = 0;
    bool m_visibleBeforeState = false;
    bool m_maximized = false;
    bool m_gridShowHint = false;
    bool m_linkLost = false;
    QPointer<QWidget> m_embeddedIn;    // the area that holds the table while embedded
    QPointer<TDataGrid> m_grid;        // DataGridGroup, while it exists
    QObject *m_filter = nullptr;       // watches the table; a Qt child
    std::vector<std::unique_ptr<TMenuItem>> m_showItems;
};

// The stored column block of the group window's table (six columns).
QByteArray GroupColumnsBlock();
