/*
 * Shows and prints a table whose cell text it does not keep: OnGetFields fills one shared row
 * buffer, a row at a time, whenever a row is drawn, searched or copied out. Screen positions and
 * data rows are different numbers. Sort builds an index from position to data row, the selection
 * and the top row are positions, and the events receive data rows. DrawGrid serves both the screen
 * and the printer, refitting column widths from stored shares before it draws. Vertical
 * coordinates grow upward, so a rectangle's Top is the larger value and the header lies at the
 * high end.
 */
#include "DataGrids.h"

#include "Printers.h"
#include "ScrollBars.h"
#include "Texts.h"
#include "Windows.h"

#include <QFontInfo>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QtEndian>
#include <algorithm>
#include <cstring>

// ---------------------------------------------------------------- TDGColumn

TDGColumn::TDGColumn(TCollection *collection) : TCollectionItem(collection) {}

void TDGColumn::SetText(const QString &text)
{
    m_text = CutText(text, MaxTextLength);
    Changed();
}

// Replaces an earlier unit instead of adding a second one: all from the first " [" on is dropped
// before the new unit is put on. "Depth [m]" given "ft" becomes "Depth [ft]". A caption with " ["
// in its own text loses everything after that point too.
void TDGColumn::SetUnitSuffix(const QString &Unit)
{
    QString s = GetText();
    const qsizetype p = s.indexOf(QStringLiteral(" ["));
    if (p >= 0)
        s.truncate(p);
    SetText(CutText(s + QStringLiteral(" [") + Unit + QStringLiteral("]"), MaxTextLength));
}

void TDGColumn::SetAlignment(int32_t value)
{
    m_alignment = value;
    Changed();
}

void TDGColumn::SetVisible(bool value)
{
    if (value == m_visible)
        return;
    m_visible = value;
    // A hidden column does not count in the shares, so they are worked out again before the change
    // is announced; the next FitWidths then divides the room among the columns that are left.
    if (auto *columns = static_cast<TDGColumns *>(Collection()))
        columns->UpdateProportions();
    Changed();
}

// Moves the border between this column and the next visible, resizable one, so the sum of the two
// widths stays the same. Gives the index of that partner, from which the caller knows how far to
// repaint, or -1 when nothing changed: no collection, no partner, or the same width.
int32_t TDGColumn::ResizeTo(int32_t NewWidth)
{
    auto *columns = static_cast<TDGColumns *>(Collection());
    if (!columns)
        return -1;
    TDGColumn *next = nullptr;
    for (int i = Index() + 1; i < columns->Count(); ++i) {
        TDGColumn *c = columns->Column(i);
        if (c->Visible() && c->AllowSize()) {
            next = c;
            break;
        }
    }
    if (!next)
        return -1;
    // The partner takes the difference, and the limit of 3 is applied to either side. With widths
    // 50 and 40 and a wish of 100, w2 would be -10; it becomes 3 and this column gets 87.
    int32_t w2 = m_width - NewWidth + next->Width();
    if (w2 < 3) {
        w2 = 3;
        NewWidth = m_width + next->Width() - 3;
    }
    if (NewWidth < 3) {
        NewWidth = 3;
        w2 = m_width + next->Width() - 3;
    }
    if (NewWidth == m_width)
        return -1;
    columns->BeginUpdate();
    next->SetWidth(w2);
    SetWidth(NewWidth);
    // FitWidths computes widths from the shares alone, so without new shares the next drawing
    // would put the old widths back.
    columns->UpdateProportions();
    columns->EndUpdate();
    return next->Index();
}

// --------------------------------------------------------------- TDGColumns

std::unique_ptr<TCollectionItem> TDGColumns::NewItem()
{
    return std::make_unique<TDGColumn>(this);
}

void TDGColumns::Update(TCollectionItem *item)
{
    // The cast holds because NewItem creates nothing but TDGColumn.
    Raise(OnColumnsChange, this, static_cast<TDGColumn *>(item));
}

// Stores each visible, resizable column's part of their common width in ten-thousandths, rounded
// down. Widths 100, 200 and 300 give 1666, 3333 and 5000. Hidden and fixed columns keep the share
// they had.
void TDGColumns::UpdateProportions()
{
    int64_t s = 0;
    for (int i = 0; i < Count(); ++i) {
        const TDGColumn *c = Column(i);
        if (c->Visible() && c->AllowSize())
            s += c->Width();
    }
    // No resizable width to share: the old shares stay, and the division below is avoided.
    if (s == 0)
        return;
    for (int i = 0; i < Count(); ++i) {
        TDGColumn *c = Column(i);
        if (c->Visible() && c->AllowSize())
            c->Proportion = int32_t(int64_t(c->Width()) * 10000 / s);
    }
}

// Fixed columns keep their width and are taken off Total; the resizable ones divide the rest by
// their shares. Widths may add up to more than Total, because no resizable column gets less than
// 3.
void TDGColumns::FitWidths(int32_t Total)
{
    int64_t s = 0;
    for (int i = 0; i < Count(); ++i) {
        const TDGColumn *c = Column(i);
        if (!c->Visible())
            continue;
        if (c->AllowSize())
            s += c->Width();
        else
            Total -= c->Width();
    }
    // DrawGrid ends a cell at its left edge plus width minus 1, so with these two units the last
    // right edge can reach one unit past the rectangle.
    Total += 2;
    int64_t given = 0, cum = 0;
    for (int i = 0; i < Count(); ++i) {
        TDGColumn *c = Column(i);
        if (!c->Visible() || !c->AllowSize())
            continue;
        int64_t w;
        if (s == 0) {
            w = 3;
        } else {
            // Each width is the distance between two rounded running totals, so rounding losses do
            // not add up. Shares 1666, 3333 and 5000 of 600 give 99, 200 and 300. A column raised
            // to 3 enlarges "given", and the columns after it make up for that.
            cum += c->Proportion;
            w = cum * Total / 10000 - given;
            if (w < 3)
                w = 3;
        }
        c->SetWidth(int32_t(w));
        given += w;
    }
}

// ------------------------------------------------------------------ TDGLine

QString TDGLine::GetField(int32_t index) const
{
    if (index < 0 || size_t(index) >= m_fields.size())
        return QString();
    return m_fields[size_t(index)];
}

void TDGLine::SetField(int32_t index, const QString &text)
{
    if (index < 0 || size_t(index) >= m_fields.size())
        return;
    m_fields[size_t(index)] = CutText(text, MaxTextLength);
}

// With an unchanged count the texts stay as they are. The grid reuses one buffer from row to row,
// so an OnGetFields handler has to set every field, empty ones too, or the text of an earlier row
// shows.
void TDGLine::SetFieldCount(int32_t N)
{
    if (N == m_fieldCount)
        return;
    ClearFields();
    m_fields.resize(size_t(std::max(N, 0)));
    m_fieldCount = N;
}

// ---------------------------------------------------- the stored column block

namespace {

// One length byte and up to 255 bytes of UTF-8 text.
constexpr int TextFieldSize = 256;

// Takes the number from any address. That matters here, as a record as written below has 267
// bytes, which puts the numbers of later records off any four-byte boundary.
int32_t readInt32(const char *p)
{
    return qFromLittleEndian<int32_t>(p);
}

void appendInt32(QByteArray &out, int32_t v)
{
    char b[4];
    qToLittleEndian<int32_t>(v, b);
    out.append(b, 4);
}

} // namespace

// Adds the stored columns after those already in the collection; it does not clear it first.
// Shares are not part of the block: the grid works them out from the widths in WindowCreated.
void readDGColumnsBlock(TDGColumns &columns, const QByteArray &block)
{
    if (block.size() < 4)
        return;
    const uint32_t n = qFromLittleEndian<uint32_t>(block.constData());
    const qsizetype records = (block.size() - 4) / DGColumnRecordSize;
    // The stored count is capped by the whole records that are really there. A block that claims 5
    // columns but holds 2 records and a piece of a third gives 2 columns.
    const qsizetype count = std::min<qsizetype>(qsizetype(n), records);
    for (qsizetype k = 0; k < count; ++k) {
        const char *r = block.constData() + 4 + k * DGColumnRecordSize;
        // Taken as unsigned, since a length above 127 would come out negative where char is
        // signed. The largest value, 255, still ends inside the text field.
        const int len = static_cast<unsigned char>(r[0]);
        TDGColumn *c = columns.Add();
        c->SetText(QString::fromUtf8(r + 1, len));
        c->SetWidth(readInt32(r + 256));
        // The number is taken as stored; DrawGrid sets a column with an unknown alignment to the
        // left.
        c->SetAlignment(readInt32(r + 260));
        c->SetAllowSize(r[264] != 0);
        c->SetVisible(r[265] != 0);
        c->CanBeSorted = r[266] != 0;
    }
}

// Writes the column count, then for each column a text field of fixed size, width, alignment and
// three flag bytes. The order and offsets have to match readDGColumnsBlock, or stored layouts can
// no longer be read.
QByteArray writeDGColumnsBlock(const TDGColumns &columns)
{
    QByteArray out;
    out.reserve(4 + columns.Count() * DGColumnRecordSize);
    appendInt32(out, columns.Count());
    for (int i = 0; i < columns.Count(); ++i) {
        const TDGColumn *c = columns.Column(i);
        // The limit is in bytes, not characters, so that the length fits the single byte in front
        // of the text.
        const QByteArray text = ToUtf8Limited(c->GetText(), TextFieldSize - 1);
        // Zeros fill the unused end of the field, so equal columns give equal bytes.
        QByteArray field(TextFieldSize, '\0');
        field[0] = char(text.size());
        std::memcpy(field.data() + 1, text.constData(), size_t(text.size()));
        out.append(field);
        appendInt32(out, c->Width());
        appendInt32(out, c->Alignment());
        out.append(char(c->AllowSize() ? 1 : 0));
        out.append(char(c->Visible() ? 1 : 0));
        out.append(char(c->CanBeSorted ? 1 : 0));
    }
    return out;
}

// ---------------------------------------------------------------- TDataGrid

TDataGrid::TDataGrid(QWidget *parent) : TControl(parent)
{
    resize(200, 200);
    SetParentPenColor(true);
    SetParentColor(true);
    m_columns = std::make_unique<TDGColumns>();
    m_columns->OnColumnsChange = [this](TObject *sender, TDGColumn *item) { ColumnsChanged(sender, item); };
    m_rowBuffer = std::make_unique<TDGLine>();
    // The bar is a Qt child of the grid and is deleted with it. It has to exist before
    // UpdateLayout, which sizes and hides or shows it. It takes no focus, so a click on it leaves
    // the arrow keys with the grid.
    m_scrollBar = new QScrollBar(Qt::Vertical, this);
    m_scrollBar->setFocusPolicy(Qt::NoFocus);
    m_scrollBar->resize(m_scrollBar->sizeHint().width(), m_scrollBar->height());
    connect(m_scrollBar, &QScrollBar::valueChanged, this, [this] { ScrollBarChange(); });
    UpdateLayout();
}

TDataGrid::~TDataGrid()
{
    // The columns go without notifying a half-destroyed grid.
    m_columns->OnColumnsChange = nullptr;
}

// Asks for nothing while an update is open. The area is not lost, because the EndUpdate that
// closes the outermost update repaints the whole control.
void TDataGrid::repaintRect(const TRect &r)
{
    if (m_updateCount == 0)
        InvalidateRect(r);
}

void TDataGrid::repaintAll()
{
    if (m_updateCount == 0)
        Invalidate();
}

// Updates nest, and only the last EndUpdate repaints. A surplus call is set back to 0, so it
// cannot unbalance later pairs.
void TDataGrid::EndUpdate()
{
    --m_updateCount;
    if (m_updateCount <= 0) {
        m_updateCount = 0;
        Invalidate();
    }
}

// Turns a screen position into a data row. With the index 2, 0, 1 position 0 is data row 2.
// Unsorted grids, negative positions and positions past the index give the position itself.
int32_t TDataGrid::dataRowAt(int32_t position) const
{
    if (m_sortType != 0 && m_sortIndex && position >= 0 && size_t(position) < m_sortIndex->size())
        return (*m_sortIndex)[size_t(position)];
    return position;
}

// Fills the shared buffer, so the texts hold only until the next fetch or drawing.
void TDataGrid::fetchRow(int32_t dataRow)
{
    m_rowBuffer->SetFieldCount(ColumnCount());
    Raise(OnGetFields, this, dataRow, m_rowBuffer.get());
}

int32_t TDataGrid::SelectedRow() const
{
    if (m_selectedPos < 0)
        return -1;
    return dataRowAt(m_selectedPos);
}

void TDataGrid::SetBorderStyle(int32_t value)
{
    BeginUpdate();
    m_borderStyle = value;
    UpdateLayout();
    EndUpdate();
}

void TDataGrid::SetEntryColor(TColor value)
{
    m_entryColor = value;
    // Every row that is not selected shows this colour.
    repaintAll();
}

void TDataGrid::ColumnsChanged(TObject *, TDGColumn *)
{
    repaintAll();
}

void TDataGrid::CaptionChanged()
{
    Invalidate();
}

// ------------------------------------------------------ layout and painting

int32_t TDataGrid::VisibleRows() const
{
    // Counts whole rows only, less one for the header: a height of 200 with rows of 18 gives 10. A
    // control lower than one row gives -1, which callers have to expect.
    return height() / m_rowHeight - 1;
}

void TDataGrid::UpdateLayout()
{
    const int32_t visible = VisibleRows();
    // Compared as unsigned numbers, so a visible count of -1 turns into the largest value and the
    // bar stays hidden when the control is too low for any row.
    const bool shown = uint32_t(m_count) > uint32_t(visible);
    // Set by the program, the bar reports no change (ScrollBarChange follows
    // the user's scrolling only).
    const QSignalBlocker quiet(m_scrollBar);
    if (shown) {
        m_scrollBar->setMinimum(0);
        // The highest top row is the one that puts the last row at the bottom: 100 rows with 10
        // visible give 90.
        m_scrollBar->setMaximum(m_count - visible);
        m_scrollBar->setSingleStep(1);
        m_scrollBar->setPageStep(visible);
        m_scrollBar->setValue(m_topRow);
    }
    const int b = m_borderStyle == 1 ? 1 : 0;
    const int barWidth = m_scrollBar->width();
    // Starts at the bottom edge and stops one row height below the top, so the bar stands beside
    // the rows and not beside the header.
    SetWindowBounds(m_scrollBar, width() - barWidth - b, b, barWidth,
                    std::max(0, height() - m_rowHeight - b));
    m_scrollBar->setVisible(shown);
}

void TDataGrid::ScrollBarChange()
{
    m_topRow = m_scrollBar->value();
    const TRect bar = WindowBounds(m_scrollBar);
    // The header does not move with the rows, so only the part below the bar's top and left of the
    // bar is repainted.
    repaintRect(TRect{0, 0, bar.Left, bar.Top});
}

void TDataGrid::wheelEvent(QWheelEvent *e)
{
    ScrollByWheel(e, m_scrollBar, nullptr);
}

// Pulls the top row back when fewer rows follow it than fit. With 100 rows, 10 visible and top row
// 95 it becomes 90; if all rows fit it becomes 0. True says that the top row was moved.
bool TDataGrid::fitTopRow()
{
    const int32_t visible = VisibleRows();
    if (visible <= 0 || m_topRow <= 0 || m_topRow > m_count || m_count - m_topRow >= visible)
        return false;
    m_topRow = std::max(m_count - visible, 0);
    return true;
}

void TDataGrid::Resized()
{
    BeginUpdate();
    if (fitTopRow()) {
        const QSignalBlocker quiet(m_scrollBar);
        // UpdateLayout sets the bar's value only when the bar is shown. Setting it here as well
        // keeps bar and top row equal when the larger window makes the bar disappear.
        m_scrollBar->setValue(m_topRow);
    }
    UpdateLayout();
    EndUpdate();
}

void TDataGrid::FocusGained()
{
    TControl::FocusGained();
    // DrawGrid gives the selected row other colours with and without focus, so that row alone
    // needs repainting.
    if (m_updateCount == 0)
        InvalidateRect(selectedRowPixels());
}

void TDataGrid::FocusLost()
{
    TControl::FocusLost();
    if (m_updateCount == 0)
        InvalidateRect(selectedRowPixels());
}

// Brings up to date what was set before the window existed: shares from the widths, the sort
// index, and the row height, which FontChanged can measure only once there is a canvas.
void TDataGrid::WindowCreated()
{
    TControl::WindowCreated();
    m_columns->UpdateProportions();
    Sort();
    FontChanged();
}

void TDataGrid::FontChanged()
{
    if (HasCanvas()) {
        m_rowHeight = FontHeight() + 2;
        UpdateLayout();
    }
    TControl::FontChanged();
}

void TDataGrid::Redraw(TCanvas &canvas, const TRect &update)
{
    if (!HasCanvas())
        return;
    TRect r = ClientRect();
    if (m_borderStyle == 1) {
        canvas.Frame3D(r, clGray, clWhite);
        r = InflateRect(r, -1, -1);
    }
    // The bar leaves a corner free beside the header, which is filled here because DrawGrid does
    // not reach it: its rectangle is cut to end just left of the bar.
    if (!m_scrollBar->isHidden()) {
        const int barWidth = m_scrollBar->width();
        canvas.FillRect(TRect{r.Right - barWidth, r.Top - m_rowHeight + 1, r.Right, r.Top}, Color());
        r.Right = WindowBounds(m_scrollBar).Left - 1;
    }
    DrawGrid(canvas, r, update, m_rowHeight, m_topRow, VisibleRows(), 0);
}

// Gives the left edge of the sort mark, or -1 without sorting or room. The geometry and the room
// test repeat those of drawSortIndicator and have to change together with them, as DrawGrid cuts
// the caption at this edge. A cell ending at 100 with a height of 16 gives 88.
int32_t TDataGrid::sortIndicatorLeft(const TRect &hr) const
{
    if (m_sortType != 1 && m_sortType != 2)
        return -1;
    const int32_t xL = hr.Right - (3 * (hr.Top - hr.Bottom)) / 4;
    return hr.Left < xL ? xL : -1;
}

void TDataGrid::drawSortIndicator(TCanvas &canvas, const TRect &hr)
{
    const int h = hr.Top - hr.Bottom;
    const int a = (3 * h) / 4, b = h / 2, c = h / 4;
    const int xL = hr.Right - a, xM = hr.Right - b, xR = hr.Right - c;
    const int yHi = hr.Bottom + a, yLo = hr.Bottom + c;
    canvas.SetPenWidth(2);
    if (hr.Left < xL) {
        // Direction 1 draws a triangle with its point down, direction 2 one with its point up.
        if (m_sortType == 1) {
            canvas.SetPenColor(clBlack);
            canvas.MoveTo(xM, yLo);
            canvas.LineTo(xL, yHi);
            canvas.LineTo(xR, yHi);
            canvas.SetPenColor(clWhite);
            canvas.LineTo(xM, yLo);
        } else if (m_sortType == 2) {
            canvas.SetPenColor(clBlack);
            canvas.MoveTo(xM, yHi);
            canvas.LineTo(xL, yLo);
            canvas.SetPenColor(clWhite);
            canvas.LineTo(xR, yLo);
            canvas.LineTo(xM, yHi);
        }
    }
    // Width and colour are put back, since DrawGrid goes on with the same canvas.
    canvas.SetPenWidth(1);
    canvas.SetPenColor(PenColor());
}

// ScaleHeight 0 means the screen: RH is in the canvas's own units and the selection is shown.
// Otherwise R stands for a page ScaleHeight high, with RH measured on that page, and no row is
// marked. The columns keep the widths of whichever rectangle was drawn last.
void TDataGrid::DrawGrid(TCanvas &Canvas, TRect R, const TRect &U, int32_t RH, int32_t FirstRow,
                         int32_t Rows, int32_t ScaleHeight)
{
    m_rowBuffer->SetFieldCount(ColumnCount());
    m_columns->FitWidths(R.Right - R.Left);
    Canvas.SetBrushColor(Color());
    Canvas.SetBackMix(bmTransparent);
    Canvas.SetPenColor(PenColor());

    // Gives the lower edge of strip k, where strip 1 is the header. For a page it multiplies
    // before dividing, so rounding does not pile up: RH 52 on a page of 3000, drawn 600 high, puts
    // strip 1 at 10 and strip 10 at 104 below the start, not at 100.
    auto rowY = [&](int32_t k) -> int32_t {
        if (ScaleHeight == 0)
            return R.Top + 1 - k * RH;
        return R.Top + 1 - int32_t(int64_t(k) * RH * (R.Top - R.Bottom) / ScaleHeight);
    };

    // Header.
    int32_t x = R.Left;
    for (int32_t i = 0; i < ColumnCount(); ++i) {
        const TDGColumn *col = Column(i);
        if (!col->Visible())
            continue;
        TRect hr{x, rowY(1), x + col->Width() - 1, R.Top};
        // Moves on before the overlap test, because a skipped cell still takes up its width.
        x = hr.Right + 1;
        if (!RectsOverlap(hr, U))
            continue;
        Canvas.Frame3D(hr, Ctl3d ? clWhite : Color(), clGray);
        hr = InflateRect(hr, -1, -1);
        Canvas.FillRect(hr, Color());
        // A caption too long for its cell is cut with a mark, left of the
        // sort indicator so that the mark shows.
        const int32_t indicator = i == m_sortField ? sortIndicatorLeft(hr) : -1;
        QString caption = col->GetText();
        if (Canvas.TextWidth(caption) > hr.Right - hr.Left - 2)
            caption = Canvas.ElidedText(caption, (indicator >= 0 ? indicator - 2 : hr.Right) - hr.Left - 2);
        Canvas.TextRect(hr, hr.Left + 3, hr.Bottom, caption);
        if (i == m_sortField)
            drawSortIndicator(Canvas, hr);
    }

    // Rows.
    const bool focused = hasFocus();
    int32_t y = rowY(1);
    for (int32_t d = 0;; ++d) {
        const int32_t row = FirstRow + d;
        // Past the last row or the last whole strip, the rest down to the bottom is filled in one
        // piece. An empty grid comes here on the first pass.
        if (row >= m_count || d >= Rows) {
            Canvas.FillRect(TRect{R.Left, R.Bottom, R.Right, y - 1}, m_entryColor);
            break;
        }
        const int32_t prevY = y;
        // One strip for the header and one to get from the upper to the lower edge of row d.
        y = rowY(d + 2);
        Canvas.SetPenColor(CellBorerColor);
        Canvas.Line(R.Left, y, R.Right, y);

        TColor back = m_entryColor, text = PenColor();
        if (row == m_selectedPos && ScaleHeight == 0) {
            back = focused ? SelEntryColor : Color();
            text = focused ? SelPenColor : PenColor();
        }
        const int32_t dataRow = dataRowAt(row);
        // Asked for every row in view, also for those outside the update rectangle; the field
        // count was set once at the top.
        Raise(OnGetFields, this, dataRow, m_rowBuffer.get());

        x = R.Left;
        for (int32_t i = 0; i < ColumnCount(); ++i) {
            const TDGColumn *col = Column(i);
            if (!col->Visible())
                continue;
            TRect cr{x, y, x + col->Width() - 1, prevY - 1};
            x = cr.Right + 1;
            if (!RectsOverlap(cr, U))
                continue;
            Canvas.SetPenColor(CellBorerColor);
            Canvas.Line(cr.Right, cr.Bottom, cr.Right, cr.Top);
            // Leaves the grid lines at the right and bottom edges out of the cell, so the fill
            // does not cover them.
            cr.Right -= 1;
            cr.Bottom += 1;
            if (DefaultDrawing)
                Canvas.FillRect(cr, back);
            // Runs between background and text, so what the handler paints lies under the text.
            // With DefaultDrawing off the background is left to the handler, while the text is
            // still drawn.
            Raise(OnDrawCell, this, Canvas, cr, i, dataRow, row == m_selectedPos);
            QString field = m_rowBuffer->GetField(i);
            const int w = Canvas.TextWidth(field);
            int tx;
            if (w > cr.Right - cr.Left) {
                // Wider than its cell: its start and a cut mark, whatever
                // the alignment, so that no other number can be read.
                field = Canvas.ElidedText(field, cr.Right - cr.Left);
                tx = cr.Left + 1;
            } else {
                switch (col->Alignment()) {
                case taRightJustify: tx = cr.Right - w; break;
                case taCenter: tx = (cr.Right + cr.Left - w) / 2 - 1; break;
                default: tx = cr.Left + 1; break;
                }
            }
            Canvas.SetPenColor(text);
            Canvas.TextRect(cr, tx, cr.Bottom, field);
        }
    }
}

// ---------------------------------------------------- sorting and selection

void TDataGrid::SetSortType(int32_t value)
{
    m_sortType = value;
    Sort();
}

void TDataGrid::SetSortField(int32_t value)
{
    m_sortField = value;
    Sort();
}

namespace {

// How many of the sorted entries run[first, last) go before `key`: probes
// 1, 3, 7, ... entries ahead, then a binary search inside the last step;
// about 2 log2 of the answer comparisons.
template <class Before>
size_t leadingBefore(const std::vector<int32_t> &run, size_t first, size_t last, int32_t key, Before &before)
{
    size_t below = 0, above = 1;   // run[first + below - 1] goes before key; run[first + above - 1] is unknown
    // If 5 of 20 entries go before key, entries 1 and 3 pass and entry 7 stops the loop; the
    // search between 3 and 7 then asks entries 5 and 6 and gives 5.
    while (first + above <= last && !before(key, run[first + above - 1])) {
        below = above;
        above = 2 * above + 1;
    }
    // The doubling can step past the run. The cap is one past its last entry, so the search below
    // never asks about an entry outside it.
    above = std::min(above, last - first + 1);
    while (below + 1 < above) {   // the answer lies in [below, above - 1]
        const size_t mid = below + (above - below) / 2;
        if (before(key, run[first + mid - 1]))
            above = mid;
        else
            below = mid;
    }
    return below;
}

// Sorts the entries of `from` in [lo, hi) into `to`, which holds the same
// entries there on entry, by merging sorted halves: never more comparisons
// than a binary insertion of each entry would take. With `adaptive` (an
// order that mostly holds already), two halves in order are joined at the
// cost of one comparison, and a merge that keeps taking from one side
// skips ahead on it by search, so rows that kept their place cost little.
template <class Before>
void mergeSort(std::vector<int32_t> &to, std::vector<int32_t> &from, size_t lo, size_t hi, bool adaptive,
               Before &before)
{
    if (hi - lo < 2)
        return;
    const size_t mid = lo + (hi - lo) / 2;
    // The two vectors swap roles at each level: the halves are sorted into "from" and merged from
    // there into "to". A single entry is left uncopied, which is why both vectors must start out
    // equal.
    mergeSort(from, to, lo, mid, adaptive, before);
    mergeSort(from, to, mid, hi, adaptive, before);
    const auto src = from.begin();
    // If the right half's first entry does not go before the left half's last, the halves are
    // already in order.
    if (adaptive && !before(from[mid], from[mid - 1])) {
        std::copy(src + lo, src + hi, to.begin() + lo);
        return;
    }
    constexpr int Streak = 7;   // takes in a row from one side before skipping ahead
    size_t i = lo, j = mid, k = lo;
    int fromLeft = 0, fromRight = 0;
    // Takes the next entry of one side (at p, up to end); after a streak,
    // also every further one that goes before the other side's next (at q).
    auto take = [&](size_t &p, size_t end, int &streak, int &otherStreak, size_t q) {
        to[k++] = from[p++];
        otherStreak = 0;
        if (adaptive && ++streak >= Streak) {
            // The entry at q exists, because the loop below runs only while both sides have
            // entries. One search serves both sides, since for two different rows before(a, b) is
            // the exact opposite of before(b, a).
            const size_t n = p < end ? leadingBefore(from, p, end, from[q], before) : 0;
            std::copy(src + p, src + p + n, to.begin() + k);
            k += n;
            p += n;
            streak = 0;
        }
    };
    while (i < mid && j < hi) {
        if (before(from[j], from[i]))
            take(j, hi, fromRight, fromLeft, i);
        else
            take(i, mid, fromLeft, fromRight, j);
    }
    // One side is used up by now, so one of these two copies moves nothing.
    const auto rest = std::copy(src + i, src + mid, to.begin() + k);
    std::copy(src + j, src + hi, rest);
}

} // namespace

// The order is that of placing each data row, from the last to the first,
// right after the last placed row with which the comparison (negated for
// direction 2) is not negative, so rows that compare equal end in
// descending data-row order. For a consistent comparison that is the
// order in which row a goes before row b exactly when the comparison,
// asked with the higher data row first as the placing asks it, says so; a
// merge sort reaches it in O(n log n) comparisons from any start, and a
// re-sort by the same field and direction starts from the order before.
void TDataGrid::Sort()
{
    ++m_sortSerial;
    int32_t oldRow = -1;
    // The selected data row has to be looked up while the old index still exists, so that the
    // selection can follow it to its new position.
    if (m_sortIndex && m_selectedPos >= 0 && size_t(m_selectedPos) < m_sortIndex->size())
        oldRow = (*m_sortIndex)[size_t(m_selectedPos)];
    std::optional<std::vector<int32_t>> previous = std::move(m_sortIndex);
    // An optional that was moved from still counts as holding a value; the reset makes the grid
    // count as unsorted while the comparisons run.
    m_sortIndex.reset();
    if (m_sortType == 0 || !OnCompare)
        return;

    const bool negate = m_sortType == 2;
    const int32_t field = m_sortField;
    // Asks the handler with the higher data row first, whichever way round the question came, and
    // turns the answer if needed. If rows 3 and 7 compare equal, 7 goes before 3 in both
    // directions.
    auto before = [this, negate, field](int32_t a, int32_t b) {
        const bool swapped = a < b;
        int32_t result = 0;
        OnCompare(this, swapped ? b : a, swapped ? a : b, field, result);
        const bool higherFirst = negate ? result <= 0 : result >= 0;
        return swapped ? !higherFirst : higherFirst;
    };

    const size_t count = size_t(m_count);
    std::vector<int32_t> index;
    index.reserve(count);
    // The old order is a useful start only for the same field and direction. With the old index 2,
    // 0, 1 and now four rows, the start is 2, 0, 1, 3; with two rows it is 0, 1. Either way each
    // row appears once, as the sort over count entries requires.
    const bool resort = previous && m_indexField == m_sortField && m_indexType == m_sortType;
    if (resort) {
        // the rows that still exist in their order, then the new ones
        for (int32_t row : *previous)
            if (row < m_count)
                index.push_back(row);
        for (int32_t row = m_count - 1; row >= int32_t(previous->size()); --row)
            index.push_back(row);
    } else {
        for (int32_t row = m_count - 1; row >= 0; --row)
            index.push_back(row);
    }
    previous.reset();
    std::vector<int32_t> buffer = index;
    mergeSort(index, buffer, 0, count, resort, before);
    m_sortIndex = std::move(index);
    m_indexField = m_sortField;
    m_indexType = m_sortType;

    BeginUpdate();
    if (oldRow != -1) {
        const auto &idx = *m_sortIndex;
        const auto it = std::find(idx.begin(), idx.end(), oldRow);
        if (it != idx.end()) {
            const int32_t p = int32_t(it - idx.begin());
            // SelectRow is used here to move and scroll to the same data row, which is no new
            // choice by the user, so the event is taken out meanwhile. Restore puts it back even
            // if an exception leaves the block.
            TRowSelectEvent saved = std::move(OnRowSelect);
            OnRowSelect = nullptr;
            struct Restore {
                TRowSelectEvent &slot;
                TRowSelectEvent &saved;
                ~Restore() { slot = std::move(saved); }
            } restore{OnRowSelect, saved};
            SelectRow(p);
            m_selectedPos = p;
        }
    }
    EndUpdate();
}

void TDataGrid::SetCount(uint32_t Value)
{
    BeginUpdate();
    m_count = int32_t(std::min<uint32_t>(Value, INT32_MAX));
    if (uint32_t(m_topRow) > uint32_t(m_count - 1))
        m_topRow = 0;
    // Fewer rows below the top row than fit: the last row goes to the
    // bottom, so that no blank rows show and the bar's position (which
    // cannot pass its maximum) stays TopRow.
    fitTopRow();
    UpdateLayout();
    // Has to follow the new count, from which the index is built, and come before the selection
    // test: a selected row that still exists may move from a position past the end to a valid one.
    Sort();
    if (m_selectedPos >= m_count)
        m_selectedPos = -1;
    EndUpdate();
}

// Any position is accepted and brought into range, so callers need no checks of their own. The
// event is raised only when the position changes, and it carries the data row.
void TDataGrid::SelectRow(int32_t Pos)
{
    if (m_count == 0)
        return;
    const TRect oldRect = selectedRowPixels();
    Pos = std::clamp(Pos, 0, m_count - 1);
    if (Pos == m_selectedPos)
        return;
    m_selectedPos = Pos;
    const int32_t visible = VisibleRows();
    bool scrolled = false;
    // Scrolls just far enough: with 10 visible rows and top row 0, position 12 makes row 3 the top
    // row.
    if (Pos < m_topRow) {
        m_topRow = Pos;
        scrolled = true;
    } else if (Pos > m_topRow + visible - 1) {
        m_topRow = Pos - visible + 1;
        scrolled = true;
    }
    if (scrolled) {
        // After scrolling every row has moved, so the closing EndUpdate repaints everything
        // instead of two rows.
        BeginUpdate();
        UpdateLayout();
        EndUpdate();
    } else {
        repaintRect(oldRect);
        repaintRect(selectedRowPixels());
    }
    const bool indexed = m_sortIndex && size_t(Pos) < m_sortIndex->size();
    Raise(OnRowSelect, this, indexed ? (*m_sortIndex)[size_t(Pos)] : Pos);
}

TRect TDataGrid::SelectedRowRect() const
{
    if (m_selectedPos < m_topRow || m_selectedPos > m_topRow + VisibleRows())
        return TRect{0, 0, 0, 0};
    // Counts down from the control's top, with one strip for the header: at height 200 and row
    // height 18 the top row reaches from 164 to 182.
    const int32_t top = height() - (m_selectedPos - m_topRow + 1) * m_rowHeight;
    return TRect{0, top - m_rowHeight, width(), top};
}

TRect TDataGrid::selectedRowPixels() const
{
    TRect r = SelectedRowRect();
    if (r.Top > r.Bottom)
        r.Top -= 1;   // the lower grid line of the row above
    return r;
}

// A border belongs to the column on its right: with widths 50 and 30, X 50 is the second column.
// Gives -1 outside the columns.
int32_t TDataGrid::ColumnAt(int32_t X) const
{
    int32_t left = 0;
    for (int32_t i = 0; i < ColumnCount(); ++i) {
        const TDGColumn *c = Column(i);
        if (!c->Visible())
            continue;
        if (left <= X && X < left + c->Width())
            return i;
        left += c->Width();
    }
    return -1;
}

// ------------------------------------------------------------------- input

bool TDataGrid::inHeaderLeftOfBar(int x, int y) const
{
    if (y < height() - m_rowHeight)
        return false;
    return m_scrollBar->isHidden() || x < WindowBounds(m_scrollBar).Left;
}

void TDataGrid::MouseDown(int button, Qt::KeyboardModifiers shift, int x, int y)
{
    setFocus(Qt::MouseFocusReason);
    // MouseMove has already found the border under the pointer, so a press there starts a resize
    // and selects nothing.
    m_sizing = m_sizingCol >= 0;
    CaptureMouse(m_sizing);
    if (m_sizing)
        return;
    if (y < height() - m_rowHeight) {
        // At height 200 and row height 18, y 170 gives the top row and y 160 the one after it. A
        // press below the last row selects the last row, as SelectRow limits the position.
        SelectRow((height() - y - m_rowHeight) / m_rowHeight + m_topRow);
        TControl::MouseDown(button, shift, x, y);
        return;
    }
    if (inHeaderLeftOfBar(x, y) && button == mbSecondary && HeaderMenu) {
        // Tells the menu's handlers which column was meant; -1 if the pointer is beside the
        // columns.
        HeaderMenu->Tag = ColumnAt(x);
        const TPoint p = ClientToScreenPoint(x, y);
        HeaderMenu->Popup(p.X, p.Y);
        return;
    }
    TControl::MouseDown(button, shift, x, y);
}

void TDataGrid::MouseUp(int button, Qt::KeyboardModifiers shift, int x, int y)
{
    m_sizing = false;
    CaptureMouse(false);
    TControl::MouseUp(button, shift, x, y);
}

void TDataGrid::MouseClick(int button, Qt::KeyboardModifiers shift, int x, int y)
{
    // MouseUp ends the drag but leaves m_sizingCol set, so a click that comes with the end of a
    // resize does not sort as well.
    if (inHeaderLeftOfBar(x, y) && m_sizingCol < 0 && button == mbPrimary) {
        const int32_t c = ColumnAt(x);
        if (c >= 0 && Column(c)->CanBeSorted) {
            if (c == m_sortField) {
                // A second click on the sorted column turns the direction; another column keeps
                // the present one. The fields are set directly, because each of the setters would
                // run a sort of its own.
                m_sortType = m_sortType == 1 ? 2 : 1;
            } else {
                m_sortField = c;
                if (m_sortType == 0)
                    m_sortType = 1;
            }
            Sort();
        }
    }
    TControl::MouseClick(button, shift, x, y);
}

void TDataGrid::MouseMove(Qt::KeyboardModifiers shift, int x, int y)
{
    TControl::MouseMove(shift, x, y);
    if (m_sizingCol >= ColumnCount()) {   // the column went away meanwhile
        m_sizingCol = -1;
        m_sizing = false;
    }
    if (m_sizing) {
        int32_t left = 0;
        for (int32_t i = 0; i < m_sizingCol; ++i)
            if (Column(i)->Visible())
                left += Column(i)->Width();
        const int32_t n = Column(m_sizingCol)->ResizeTo(x - left);
        if (n == -1)
            return;
        // Only the dragged column and its partner, with what lies between, have changed, so the
        // repaint ends at column n.
        int32_t right = left;
        for (int32_t i = m_sizingCol; i <= n; ++i)
            if (Column(i)->Visible())
                right += Column(i)->Width();
        repaintRect(TRect{left, 0, right, height()});
        return;
    }
    if (y >= height() - m_rowHeight && ColumnCount() > 1) {
        int32_t e = 0;
        // The last column has no neighbour to its right to trade width with, so its border is not
        // offered.
        for (int32_t i = 0; i <= ColumnCount() - 2; ++i) {
            const TDGColumn *c = Column(i);
            if (!c->Visible())
                continue;
            e += c->Width();
            if (std::abs(x - e) >= 4)
                continue;
            if (c->AllowSize()) {
                // The same search for a partner as in ResizeTo, so the resize cursor shows only
                // where a drag can have an effect.
                for (int32_t k = i + 1; k < ColumnCount(); ++k) {
                    if (Column(k)->Visible() && Column(k)->AllowSize()) {
                        m_sizingCol = i;
                        SetCursorId(crHSplit);
                        return;
                    }
                }
            }
            break;
        }
    }
    m_sizingCol = -1;
    SetCursorId(crDefault);
}

bool TDataGrid::KeyPress(int key, Qt::KeyboardModifiers shift)
{
    bool moved = true;
    switch (key) {
    case Qt::Key_Up: SelectRow(m_selectedPos - 1); break;
    case Qt::Key_Down: SelectRow(m_selectedPos + 1); break;
    case Qt::Key_PageUp: SelectRow(m_selectedPos - VisibleRows() - 1); break;
    case Qt::Key_PageDown: SelectRow(m_selectedPos + VisibleRows() - 1); break;
    case Qt::Key_Home: SelectRow(0); break;
    case Qt::Key_End: SelectRow(m_count - 1); break;
    default: moved = false; break;
    }
    // The base class gets every key, also those used here; a navigation key counts as used even if
    // the selection could not move.
    const bool used = TControl::KeyPress(key, shift);
    return moved || used;
}

// ---------------------------------------------------------- find and export

bool TDataGrid::Find(const TSearchParams &Params, bool Again)
{
    if (!OnGetFields || m_count == 0)
        return false;
    const bool forward = (Params.SearchFlags & sfForward) != 0;
    int32_t start;
    if (Again) {
        if (forward) {
            if (m_selectedPos == m_count - 1)
                return false;
            start = m_selectedPos + 1;
        } else {
            if (m_selectedPos == 0)
                return false;
            start = m_selectedPos - 1;
        }
    } else if (Params.SearchFlags & sfFromCursor) {
        start = m_selectedPos;
    } else {
        start = forward ? 0 : m_count - 1;
    }
    const bool caseSensitive = (Params.SearchFlags & sfCaseSensitive) != 0;
    const QString pattern = caseSensitive ? Params.SearchText : Params.SearchText.toUpper();
    if (forward) {
        // With nothing selected the start can be -1; the search then begins at the first row.
        for (int32_t p = std::max(start, 0); p <= m_count - 1; ++p)
            if (RowMatches(p, Params, pattern)) {
                SelectRow(p);
                return true;
            }
    } else {
        for (int32_t p = std::min(start, m_count - 1); p >= 0; --p)
            if (RowMatches(p, Params, pattern)) {
                SelectRow(p);
                return true;
            }
    }
    return false;
}

bool TDataGrid::RowMatches(int32_t Position, const TSearchParams &Params, const QString &Pattern)
{
    // Only field 0 is compared, whether its column is visible or not.
    fetchRow(dataRowAt(Position));
    QString name = m_rowBuffer->GetField(0);
    if (!(Params.SearchFlags & sfCaseSensitive))
        name = name.toUpper();
    // indexOf finds an empty text in every name, so without this test an empty search would match
    // the first row it meets.
    if (Pattern.isEmpty())
        return false;
    const qsizetype p = name.indexOf(Pattern);
    if (p < 0)
        return false;
    if (Params.SearchFlags & sfWordsOnly) {
        const qsizetype end = p + Pattern.size();
        // Only spaces and the ends of the name bound a word: "red" is a word in "red blue" but not
        // in "red-blue".
        const bool startsWord = p == 0 || name.at(p - 1) == u' ';
        const bool endsWord = end == name.size() || name.at(end) == u' ';
        return startsWord && endsWord;
    }
    return true;
}

// Row is a screen position. The visible fields follow in column order, each closed by a zero byte,
// and two more zeros close the row: "a" and "b" give a, 0, b, 0, 0, 0. Without an OnGetFields
// handler Buffer is left unchanged.
void TDataGrid::GetRowText(int32_t Row, QByteArray &Buffer)
{
    if (!OnGetFields)
        return;
    fetchRow(dataRowAt(Row));
    Buffer.clear();
    for (int32_t i = 0; i < ColumnCount(); ++i) {
        if (!Column(i)->Visible())
            continue;
        Buffer.append(ToUtf8Limited(m_rowBuffer->GetField(i), MaxTextLength));
        Buffer.append('\0');
    }
    Buffer.append('\0');
    Buffer.append('\0');
}

// ---------------------------------------------------------------- printing

namespace {

// The grid's face at its point size.
QFont printFont(const QFont &screen)
{
    // A font set in pixels has no point size and Qt gives -1; QFontInfo then supplies the size of
    // the font really used.
    int points = screen.pointSize();
    if (points <= 0)
        points = QFontInfo(screen).pointSize();
    QFont f(screen.family());
    f.setPointSize(std::max(points, 1));
    return f;
}

} // namespace

// Draws one page, counted from 0, on the printer or on a preview, and gives its caption. Rows are
// measured with the printer's font in both cases, so a preview breaks its pages where the paper
// does. The text is empty, and no row is drawn, if the page has no room for a row below the
// header.
QString TDataGrid::PrintPage(TCanvas &Canvas, const TRect &Rect, int32_t PageHeight, int32_t PageIndex)
{
    TCanvas &printer = Printer().Canvas();
    const QFont face = printFont(font());
    printer.SetFont(face);
    if (PageHeight <= 0)
        return QString();
    if (&Canvas != &printer) {
        QFont preview = face;
        // Shrinks the type as the page is shrunk: 10 points on a page of 3000 shown 600 high
        // become 2.
        preview.setPointSize(std::max(1, int(int64_t(face.pointSize()) * (Rect.Top - Rect.Bottom) / PageHeight)));
        Canvas.SetFont(preview);
    }
    const int32_t rh = printer.TextHeight() + 2;
    Raise(OnBeforePaint, this, Rect);
    // Each page repeats the header, which costs one row: a page of 3000 with rows of 50 holds 59,
    // so page index 2 starts at position 118.
    const int32_t rowsPerPage = PageHeight / rh - 1;
    if (rowsPerPage < 1)
        return QString();
    DrawGrid(Canvas, Rect, Rect, rh, PageIndex * rowsPerPage, rowsPerPage, PageHeight);
    return QStringLiteral("page %1 from %2").arg(PageIndex + 1).arg(PageCount(PageHeight));
}

// Computes the rows per page just as PrintPage does; the two have to stay alike or the last pages
// are lost or blank. With 59 rows a page, 120 rows need 3 pages, and an empty grid needs none.
int32_t TDataGrid::PageCount(int32_t PageHeight)
{
    TCanvas &printer = Printer().Canvas();
    printer.SetFont(printFont(font()));
    const int32_t rh = printer.TextHeight() + 2;
    const int32_t rowsPerPage = PageHeight / rh - 1;
    if (rowsPerPage < 1)
        return 0;
    return m_count / rowsPerPage + (m_count % rowsPerPage != 0 ? 1 : 0);
}

// ---------------------------------------------------------- stored layouts

bool TDataGrid::ReadLayoutBlock(const QString &Name, const QByteArray &Data)
{
    // False means only that the block has another name. True is given even if the data was too
    // short to yield a column.
    if (Name != QLatin1String(DGColumnsBlockName))
        return false;
    readDGColumnsBlock(*m_columns, Data);
    return true;
}

bool TDataGrid::WriteLayoutBlocks(const TLayoutBlockWriter &Write)
{
    // The platform keeps no blocks of its own for a control.
    if (ColumnCount() == 0)
        return true;
    return Write(QString::fromLatin1(DGColumnsBlockName), writeDGColumnsBlock(*m_columns));
}
