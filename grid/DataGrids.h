// The data grid: an owner-drawn table that keeps no cell data of its own.
// Its owner gives the number of rows (SetCount), fills the one shared row
// buffer on request (OnGetFields), compares rows for sorting (OnCompare), may
// draw over cells (OnDrawCell) and learns of the selection (OnRowSelect).
//
// Two kinds of row number: a data row is the owner's row number (every event
// passes data rows); a display position is a row's place in the order shown
// (SelectedPos and TopRow are display positions). While sorted, SortIndex
// maps display positions to data rows.
#pragma once

#include "Canvas.h"
#include "Collections.h"
#include "Controls.h"
#include "Menus.h"
#include "SearchParams.h"

#include <QByteArray>
#include <QString>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QScrollBar;
class TDGColumn;
class TDGLine;

using TColumnsChangeEvent = std::function<void(TObject *Sender, TDGColumn *Item)>;
using TDrawCellEvent = std::function<void(TObject *Sender, TCanvas &Canvas, TRect &Rect, int32_t Col,
                                          int32_t Row, bool Selected)>;
using TGetFieldsEvent = std::function<void(TObject *Sender, int32_t Row, TDGLine *Line)>;
// Result >= 0: Row1 (already placed) belongs before Row2 (being placed).
using TCompareEvent =
    std::function<void(TObject *Sender, int32_t Row1, int32_t Row2, int32_t Field, int32_t &Result)>;
using TRowSelectEvent = std::function<void(TObject *Sender, int32_t Row)>;
// Writes one named layout block; false when it could not be written.
using TLayoutBlockWriter = std::function<bool(const QString &Name, const QByteArray &Data)>;

// Alignment of a column's cell texts.
constexpr int32_t taLeftJustify = 0;
constexpr int32_t taRightJustify = 1;
constexpr int32_t taCenter = 2;

// A column of the grid: caption, width, alignment, and whether it sorts,
// sizes and shows. Owned by its TDGColumns. SetText, SetAlignment and a
// change of SetVisible notify the collection with this column; SetWidth and
// SetAllowSize notify nobody.
class TDGColumn : public TCollectionItem {
public:
    explicit TDGColumn(TCollection *collection);

    QString GetText() const { return m_text; }
    void SetText(const QString &text);          // cut at 255 characters
    // Replaces everything from the first " [" on with " [Unit]".
    void SetUnitSuffix(const QString &Unit);

    int32_t Width() const { return m_width; }
    void SetWidth(int32_t value) { m_width = value; }
    int32_t Alignment() const { return m_alignment; }
    void SetAlignment(int32_t value);
    bool AllowSize() const { return m_allowSize; }
    void SetAllowSize(bool value) { m_allowSize = value; }
    bool Visible() const { return m_visible; }
    void SetVisible(bool value);

    // Moves this column's right edge so that its width becomes NewWidth,
    // taking the difference from the next visible sizable column (neither
    // below 3 pixels). The neighbour's index, -1 when nothing changed.
    int32_t ResizeTo(int32_t NewWidth);

    bool CanBeSorted = true;
    int32_t Proportion = 0;       // share of the sizable width, 1/10000
    int32_t UnitDivisor = 0;      // the owner's; the grid never uses it

private:
    QString m_text;
    int32_t m_width = 100;
    int32_t m_alignment = taLeftJustify;
    bool m_allowSize = true;
    bool m_visible = true;
};

// The grid's columns, in order; indexes count hidden columns too.
// OnColumnsChange is raised for every change notification of the collection
// (Item nullptr when the collection as a whole changed).
class TDGColumns : public TCollection {
public:
    TDGColumns() = default;

    TDGColumn *Add() { return static_cast<TDGColumn *>(TCollection::Add()); }
    TDGColumn *Column(int index) const { return static_cast<TDGColumn *>(Items(index)); }

    // Proportion := Width * 10000 div S for the visible sizable columns, S
    // their total width; nothing when S is 0.
    void UpdateProportions();
    // Sets the widths of the visible sizable columns from their proportions
    // so that they cover Total less the widths of the visible fixed columns.
    void FitWidths(int32_t Total);

    void Update(TCollectionItem *item) override;

    TColumnsChangeEvent OnColumnsChange;

protected:
    std::unique_ptr<TCollectionItem> NewItem() override;
};

// The shared row buffer: FieldCount texts of at most 255 characters, kept
// until overwritten. Indexes outside 0 to FieldCount - 1 read as empty and
// are not written.
class TDGLine : public TObject {
public:
    TDGLine() = default;

    int32_t FieldCount() const { return m_fieldCount; }
    QString GetField(int32_t index) const;
    void SetField(int32_t index, const QString &text);
    // Keeps the texts when N equals FieldCount; otherwise N empty fields.
    void SetFieldCount(int32_t N);
    void ClearFields() { m_fields.clear(); }

private:
    int32_t m_fieldCount = 0;
    std::vector<QString> m_fields;
};

// The stored column block "rnDGColumns": N (unsigned 32-bit, little-endian),
// then N records of 267 bytes: caption as a length byte and 255 bytes (UTF-8,
// never split inside a character), Width, Alignment (signed 32-bit), and one
// byte each for AllowSize, Visible and CanBeSorted.
inline constexpr char DGColumnsBlockName[] = "rnDGColumns";
constexpr int DGColumnRecordSize = 267;
// Appends one column per record that lies wholly inside the block.
void readDGColumnsBlock(TDGColumns &columns, const QByteArray &block);
QByteArray writeDGColumnsBlock(const TDGColumns &columns);

// TDataGrid: see the top of this file. Owns its columns, its row buffer and
// its vertical scroll bar (a Qt child); does not own HeaderMenu. Repaints
// are held back while the update bracket (BeginUpdate/EndUpdate) is open.
// OnRowSelect is raised when the selection moves to another display
// position, never when it stays, and not when a re-sort carries the
// selection along with its row. The wheel over the grid moves its scroll bar
// (by the platform's wheel step while the bar is shown); a turn the grid
// cannot follow goes on to its parent.
class TDataGrid : public TControl {
    Q_OBJECT
public:
    explicit TDataGrid(QWidget *parent = nullptr);
    ~TDataGrid() override;

    // Model.
    TDGColumns &Columns() const { return *m_columns; }
    TDGColumn *Column(int32_t index) const { return m_columns->Column(index); }
    int32_t ColumnCount() const { return m_columns->Count(); }
    TDGLine &RowBuffer() const { return *m_rowBuffer; }
    int32_t Count() const { return m_count; }
    void SetCount(uint32_t Value);
    void BeginUpdate() { ++m_updateCount; }
    void EndUpdate();
    int32_t UpdateCount() const { return m_updateCount; }
    int32_t SelectedPos() const { return m_selectedPos; }
    // The data row of the selection, -1 for none.
    int32_t SelectedRow() const;
    int32_t TopRow() const { return m_topRow; }
    int32_t RowHeight() const { return m_rowHeight; }
    int32_t BorderStyle() const { return m_borderStyle; }
    void SetBorderStyle(int32_t value);
    TColor EntryColor() const { return m_entryColor; }
    void SetEntryColor(TColor value);
    void ColumnsChanged(TObject *Sender, TDGColumn *Item);

    // Layout and painting.
    int32_t VisibleRows() const;
    void UpdateLayout();
    QScrollBar *ScrollBar() const { return m_scrollBar; }
    // Draws the header and Rows rows from display position FirstRow into R;
    // only what overlaps U is framed, filled and given text. ScaleHeight 0
    // draws on screen; otherwise a logical page of ScaleHeight units fills
    // R's height and no row shows selection colours.
    void DrawGrid(TCanvas &Canvas, TRect R, const TRect &U, int32_t RH, int32_t FirstRow, int32_t Rows,
                  int32_t ScaleHeight);

    // Sorting and selection.
    int32_t SortType() const { return m_sortType; }
    void SetSortType(int32_t value);
    int32_t SortField() const { return m_sortField; }
    void SetSortField(int32_t value);
    // The data row of each display position; nullptr while unsorted.
    const std::vector<int32_t> *SortIndex() const { return m_sortIndex ? &*m_sortIndex : nullptr; }
    void Sort();
    // How many sorts have begun: OnCompare is raised only inside a sort, so
    // an owner that reads the compared values of its rows once per sort
    // knows by a new number that they are to be read again.
    uint32_t SortSerial() const { return m_sortSerial; }
    void SelectRow(int32_t Pos);
    TRect SelectedRowRect() const;
    int32_t ColumnAt(int32_t X) const;
    int32_t SizingCol() const { return m_sizingCol; }
    bool Sizing() const { return m_sizing; }

    // Find and export.
    bool Find(const TSearchParams &Params, bool Again);
    bool RowMatches(int32_t Position, const TSearchParams &Params, const QString &Pattern);
    // The visible texts of the row at display position Row, each at most 255
    // bytes of UTF-8 followed by a NUL, and two more NULs after the last.
    // Buffer is left as it is when no OnGetFields handler is set.
    void GetRowText(int32_t Row, QByteArray &Buffer);

    // Printing: draws page PageIndex (from 0) of a page PageHeight units high
    // into Rect of Canvas and returns its caption "page n from m"; empty and
    // nothing drawn for a page that holds no row.
    virtual QString PrintPage(TCanvas &Canvas, const TRect &Rect, int32_t PageHeight, int32_t PageIndex);
    int32_t PageCount(int32_t PageHeight);

    // Stored layouts: takes the block "rnDGColumns" (true) and leaves every
    // other name to the platform (false); writes "rnDGColumns" when the grid
    // has columns and returns the writer's result.
    virtual bool ReadLayoutBlock(const QString &Name, const QByteArray &Data);
    virtual bool WriteLayoutBlocks(const TLayoutBlockWriter &Write);

    bool DefaultDrawing = true;
    TColor SelEntryColor = 0x808080;
    TColor SelPenColor = 0xFFFFFF;
    TColor CellBorerColor = 0x000000;
    bool Ctl3d = true;                 // raised header frames in white and grey
    TPopupMenu *HeaderMenu = nullptr;  // not owned

    TDrawCellEvent OnDrawCell;
    TGetFieldsEvent OnGetFields;
    TCompareEvent OnCompare;
    TRowSelectEvent OnRowSelect;

protected:
    void Redraw(TCanvas &canvas, const TRect &update) override;
    void MouseDown(int button, Qt::KeyboardModifiers shift, int x, int y) override;
    void MouseUp(int button, Qt::KeyboardModifiers shift, int x, int y) override;
    void MouseClick(int button, Qt::KeyboardModifiers shift, int x, int y) override;
    void MouseMove(Qt::KeyboardModifiers shift, int x, int y) override;
    bool KeyPress(int key, Qt::KeyboardModifiers shift) override;
    void Resized() override;
    void FocusGained() override;
    void FocusLost() override;
    void WindowCreated() override;
    void FontChanged() override;
    void CaptionChanged() override;
    void wheelEvent(QWheelEvent *e) override;

    void ScrollBarChange();

private:
    void repaintRect(const TRect &r);
    void repaintAll();
    bool inHeaderLeftOfBar(int x, int y) const;
    // SelectedRowRect without its top pixel row, which is the lower grid
    // line of the row above: what a change of the selected row repaints.
    TRect selectedRowPixels() const;
    // When the rows from TopRow on no longer fill the rows in view, moves
    // TopRow up so that the last row ends at the bottom (not below 0); true
    // when it moved.
    bool fitTopRow();
    int32_t dataRowAt(int32_t position) const;
    void fetchRow(int32_t dataRow);
    void drawSortIndicator(TCanvas &canvas, const TRect &hr);
    // x of the sort indicator's left end in the inner header cell hr; -1
    // when no indicator is drawn there.
    int32_t sortIndicatorLeft(const TRect &hr) const;

    std::unique_ptr<TDGColumns> m_columns;
    std::unique_ptr<TDGLine> m_rowBuffer;
    QScrollBar *m_scrollBar = nullptr;   // owned by the grid as its Qt child
    std::optional<std::vector<int32_t>> m_sortIndex;
    int32_t m_indexField = 0;   // the sort field and type SortIndex was made for
    int32_t m_indexType = 0;
    uint32_t m_sortSerial = 0;
    int32_t m_sizingCol = -1;
    bool m_sizing = false;
    int32_t m_sortType = 0;
    int32_t m_sortField = 0;
    int32_t m_rowHeight = 22;
    int32_t m_updateCount = 0;
    int32_t m_count = 0;
    int32_t m_topRow = 0;
    TColor m_entryColor = 0xFFFFFF;
    int32_t m_borderStyle = 0;
    int32_t m_selectedPos = -1;
};
