// The data grid's model, stored column block, sorting, selection, find, row
// text and page counting, on a grid that is not shown.
#include "DataGrids.h"
#include "GridOwner.h"
#include "Printers.h"
#include "Windows.h"

#include <QImage>
#include <QPainter>
#include <QScrollBar>
#include <gtest/gtest.h>
#include <random>

namespace {

// ------------------------------------------------------------------ columns

TEST(DataGridColumns, NewColumnHasTheDefaults)
{
    TDGColumns columns;
    // Add returns the new column itself, so the values read here are the ones set before any
    // writer has run.
    const TDGColumn *c = columns.Add();
    EXPECT_EQ(c->GetText(), QString());
    EXPECT_EQ(c->Width(), 100);
    EXPECT_EQ(c->Alignment(), taLeftJustify);
    EXPECT_TRUE(c->AllowSize());
    EXPECT_TRUE(c->Visible());
    EXPECT_TRUE(c->CanBeSorted);
    EXPECT_EQ(c->Proportion, 0);
    EXPECT_EQ(c->UnitDivisor, 0);
}

// One row of the suffix table. The texts are plain char literals that the test decodes as UTF-8.
struct SuffixCase {
    const char *caption;
    const char *unit;
    const char *expected;
};

// The text is cut at the first blank followed by "[" and the new suffix, with its own blank and
// brackets, is put there. "A [x] B [y]" with "Mb" thus loses " [x] B [y]" and becomes "A [Mb]". An
// empty unit still leaves the brackets.
TEST(DataGridColumns, SetUnitSuffixReplacesEverythingFromTheFirstBracket)
{
    const SuffixCase cases[] = {
        {"Course", "b", "Course [b]"},
        {"Send [Kb]", "Mb", "Send [Mb]"},
        {"A [x] B [y]", "Mb", "A [Mb]"},
        {"Send", "", "Send []"},
        {"[x]", "b", "[x] [b]"},   // "[" without the blank before it stays
    };
    for (const SuffixCase &c : cases) {
        TDGColumns columns;
        TDGColumn *col = columns.Add();
        col->SetText(QString::fromUtf8(c.caption));
        col->SetUnitSuffix(QString::fromUtf8(c.unit));
        EXPECT_EQ(col->GetText(), QString::fromUtf8(c.expected)) << c.caption;
    }
    TDGColumns columns;
    TDGColumn *col = columns.Add();
    // A caption holds at most 255 characters of this text. Adding the 5 characters of " [Kb]"
    // would make 260, and the same limit cuts it back to the 255 that were there, so a full
    // caption shows no unit at all.
    col->SetText(QString(300, u'x'));
    EXPECT_EQ(col->GetText().size(), 255);
    col->SetUnitSuffix(QStringLiteral("Kb"));
    EXPECT_EQ(col->GetText(), QString(255, u'x'));   // " [Kb]" falls beyond the cut
}

TEST(DataGridColumns, WritersNotifyAsDocumented)
{
    // The handler is installed only after both columns have been added and sized, so the vector
    // starts out empty and holds nothing but what the writers below cause.
    TDGColumns columns;
    std::vector<TDGColumn *> notified;
    TDGColumn *a = columns.Add();
    TDGColumn *b = columns.Add();
    a->SetWidth(61);
    b->SetWidth(62);
    columns.OnColumnsChange = [&](TObject *, TDGColumn *item) { notified.push_back(item); };

    // A new width is silent and leaves the proportions alone, even though it really changes here
    // from 61 to 70. Proportion is therefore still the default 0 below.
    a->SetWidth(70);
    a->SetAllowSize(true);
    a->SetVisible(true);   // unchanged: no recomputation, no notification
    EXPECT_TRUE(notified.empty());
    EXPECT_EQ(a->Proportion, 0);

    // Changes of text and alignment each report the column they touched, which gives two entries
    // for a.
    a->SetText(QStringLiteral("x"));
    a->SetAlignment(taCenter);
    EXPECT_EQ(notified, (std::vector<TDGColumn *>{a, a}));

    notified.clear();
    // Hiding a column reports it once and shares the proportions out again. Column a is then the
    // only visible sizable one and gets the whole 10000, while b is skipped and keeps its 0.
    b->SetVisible(false);
    EXPECT_EQ(notified, (std::vector<TDGColumn *>{b}));
    EXPECT_EQ(a->Proportion, 10000);   // recomputed without b
    EXPECT_EQ(b->Proportion, 0);

    notified.clear();
    // Between BeginUpdate and EndUpdate the added column is not reported. EndUpdate then raises
    // one notification with a null item, and Delete raises another. Null stands for a change of
    // the collection as a whole, so a handler must not dereference the item unchecked.
    columns.BeginUpdate();
    columns.Add();
    EXPECT_TRUE(notified.empty());
    columns.EndUpdate();
    columns.Delete(2);
    EXPECT_EQ(notified, (std::vector<TDGColumn *>{nullptr, nullptr}));
}

// Proportions are parts of 10000, computed over the visible sizable columns and rounded down: 61
// of 123 gives 4959 and 62 of 123 gives 5040. Their sum may fall short of 10000, as here with
// 9999.
TEST(DataGridColumns, UpdateProportionsSharesTheSizableWidth)
{
    TDGColumns columns;
    TDGColumn *a = columns.Add();
    TDGColumn *fixed = columns.Add();
    TDGColumn *b = columns.Add();
    TDGColumn *hidden = columns.Add();
    a->SetWidth(61);
    b->SetWidth(62);
    fixed->SetWidth(500);
    fixed->SetAllowSize(false);
    // The marks 7 and 8 show that fixed and hidden columns are left out of the writing as well as
    // of the sum. The 8 is set before the column is hidden, so it also has to survive the
    // recomputation that SetVisible causes.
    fixed->Proportion = 7;
    hidden->Proportion = 8;
    hidden->SetVisible(false);
    columns.UpdateProportions();
    EXPECT_EQ(a->Proportion, 4959);
    EXPECT_EQ(b->Proportion, 5040);
    EXPECT_EQ(fixed->Proportion, 7);
    EXPECT_EQ(hidden->Proportion, 8);

    // With a sum of 0 there is nothing to divide by, so the earlier proportions stay as they are
    // and are not reset to 0.
    a->SetWidth(0);
    b->SetWidth(0);
    columns.UpdateProportions();   // nothing to share: unchanged
    EXPECT_EQ(a->Proportion, 4959);
    EXPECT_EQ(b->Proportion, 5040);
}

// One row of the fitting table: the proportions to start from, the width to fill, and the widths
// expected in column order.
struct FitCase {
    const char *name;
    std::vector<int> proportions;   // -1: a fixed column of 40 pixels
    int total;
    std::vector<int> widths;
};

// The expected widths need not add up to the total: 149 + 152 is 301 for a total of 300. In the
// fixed case the 40 pixels come off first, and each half of the remaining 260 ends as 131.
TEST(DataGridColumns, FitWidthsFollowsTheRunningSumOfProportions)
{
    const FitCase cases[] = {
        {"two columns", {4959, 5040}, 300, {149, 152}},
        {"minimum of three", {10, 4990, 5000}, 300, {3, 148, 151}},
        {"fixed column subtracted", {5000, -1, 5000}, 300, {131, 40, 131}},
    };
    for (const FitCase &c : cases) {
        TDGColumns columns;
        // A sizable column gets its proportion written straight into the field and keeps its
        // default width, so the result can only come from the proportions. A negative entry makes
        // a column that FitWidths must pass over.
        for (int p : c.proportions) {
            TDGColumn *col = columns.Add();
            if (p < 0) {
                col->SetWidth(40);
                col->SetAllowSize(false);
            } else {
                col->Proportion = p;
            }
        }
        columns.FitWidths(c.total);
        std::vector<int> widths;
        for (int i = 0; i < columns.Count(); ++i)
            widths.push_back(columns.Column(i)->Width());
        EXPECT_EQ(widths, c.widths) << c.name;
    }
    // Here both the widths and the proportions are 0. Each column still gets the minimum of 3
    // pixels.
    TDGColumns zero;
    zero.Add()->SetWidth(0);
    zero.Add()->SetWidth(0);
    zero.FitWidths(300);
    EXPECT_EQ(zero.Column(0)->Width(), 3);
    EXPECT_EQ(zero.Column(1)->Width(), 3);
}

// Setting the same count again is harmless, so a line can be reused from row to row. A different
// count empties every field, including those that exist under both counts.
TEST(DataGridLine, SetFieldCountKeepsTextsOnlyForTheSameCount)
{
    TDGLine line;
    line.SetFieldCount(2);
    line.SetField(0, QStringLiteral("a"));
    line.SetField(1, QStringLiteral("b"));
    line.SetFieldCount(2);
    EXPECT_EQ(line.GetField(1), QStringLiteral("b"));
    line.SetFieldCount(3);
    EXPECT_EQ(line.FieldCount(), 3);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(line.GetField(i), QString());
    // An index past the last field is neither an error nor a reason to grow: the write is dropped
    // and the read gives an empty string.
    line.SetField(7, QStringLiteral("out of range"));   // ignored
    EXPECT_EQ(line.GetField(7), QString());
}

// ------------------------------------------------------------ stored block

QByteArray record(const QByteArray &text, int32_t width, int32_t alignment, char allowSize, char visible,
                  char sortable)
{
    // Builds one stored column by hand: byte 0 is the text length, the text starts at byte 1,
    // width and alignment take four bytes each at 256 and 260, and the three flags sit at 264 to
    // 266. The text must be at most 255 bytes, or it would run into the width and its length would
    // not fit in one byte.
    QByteArray r(DGColumnRecordSize, '\x55');   // filler the reader must ignore
    r[0] = char(text.size());
    for (int i = 0; i < text.size(); ++i)
        r[1 + i] = text[i];
    // The lowest byte goes first. The cast to unsigned makes the shifts well defined for negative
    // numbers: -5 becomes FB FF FF FF.
    for (int i = 0; i < 4; ++i) {
        r[256 + i] = char((uint32_t(width) >> (8 * i)) & 0xFF);
        r[260 + i] = char((uint32_t(alignment) >> (8 * i)) & 0xFF);
    }
    r[264] = allowSize;
    r[265] = visible;
    r[266] = sortable;
    return r;
}

QByteArray block(uint32_t n, const std::vector<QByteArray> &records)
{
    // The count is written as given and is not checked against the records. The edge cases depend
    // on this to build blocks whose count is too high or too low.
    QByteArray b;
    for (int i = 0; i < 4; ++i)
        b.append(char((n >> (8 * i)) & 0xFF));
    for (const QByteArray &r : records)
        b.append(r);
    return b;
}

TEST(DataGridBlock, ReaderTakesEveryWholeRecordInOrder)
{
    // The second record has a negative width and the flags 7 and 9. The width must come back as it
    // was stored, without clamping, and any flag other than zero must count as true.
    const QByteArray data = block(2, {record("Course", 120, taRightJustify, 1, 0, 0),
                                      record("Send [Kb]", -5, taCenter, 0, 7, 9)});
    TDataGrid grid;
    EXPECT_TRUE(grid.ReadLayoutBlock(QStringLiteral("rnDGColumns"), data));
    ASSERT_EQ(grid.ColumnCount(), 2);
    const TDGColumn *a = grid.Column(0);
    EXPECT_EQ(a->GetText(), QStringLiteral("Course"));
    EXPECT_EQ(a->Width(), 120);
    EXPECT_EQ(a->Alignment(), taRightJustify);
    EXPECT_TRUE(a->AllowSize());
    EXPECT_FALSE(a->Visible());
    EXPECT_FALSE(a->CanBeSorted);
    const TDGColumn *b = grid.Column(1);
    EXPECT_EQ(b->GetText(), QStringLiteral("Send [Kb]"));
    EXPECT_EQ(b->Width(), -5);
    EXPECT_EQ(b->Alignment(), taCenter);
    EXPECT_FALSE(b->AllowSize());
    EXPECT_TRUE(b->Visible());
    EXPECT_TRUE(b->CanBeSorted);

    // read twice: appended twice
    EXPECT_TRUE(grid.ReadLayoutBlock(QStringLiteral("rnDGColumns"), data));
    // Reading adds to the columns already present. A caller that wants to replace the layout has
    // to clear the columns first.
    EXPECT_EQ(grid.ColumnCount(), 4);
    EXPECT_EQ(grid.Column(2)->GetText(), QStringLiteral("Course"));
}

// The result says whether the block name was the grid's, compared exactly and with regard to case.
// It says nothing about the data: a block too short to hold its count is still taken, with no
// columns. The number of columns is the smaller of the count and the whole records present.
TEST(DataGridBlock, ReaderEdgeCases)
{
    struct Case {
        const char *name;
        QString blockName;
        QByteArray data;
        bool taken;
        int columns;
    };
    const QByteArray one = record("A", 10, 0, 1, 1, 1);
    // One byte less leaves the second record with 266 of its 267 bytes, so only the first one may
    // be read.
    QByteArray cut = block(2, {one, one});
    cut.chop(1);
    const Case cases[] = {
        {"N = 0", QStringLiteral("rnDGColumns"), block(0, {}), true, 0},
        {"N = 0 with a record", QStringLiteral("rnDGColumns"), block(0, {one}), true, 0},
        {"shorter than its count", QStringLiteral("rnDGColumns"), block(5, {one, one}), true, 2},
        {"last record cut", QStringLiteral("rnDGColumns"), cut, true, 1},
        {"no count", QStringLiteral("rnDGColumns"), QByteArray("\x01\x00", 2), true, 0},
        {"other name", QStringLiteral("rnDGColumn"), block(1, {one}), false, 0},
        {"name in other case", QStringLiteral("RNDGCOLUMNS"), block(1, {one}), false, 0},
    };
    for (const Case &c : cases) {
        TDataGrid grid;
        EXPECT_EQ(grid.ReadLayoutBlock(c.blockName, c.data), c.taken) << c.name;
        EXPECT_EQ(grid.ColumnCount(), c.columns) << c.name;
    }
}

TEST(DataGridBlock, WriterProducesTheBytesTheReaderTakes)
{
    // Checks the written bytes at fixed offsets first and then reads them back. A mistake made in
    // the same way by reader and writer would pass the second half but not the first.
    TDataGrid grid;
    TDGColumn *a = grid.Columns().Add();
    a->SetText(QStringLiteral("Course"));
    // Four different bytes make the byte order visible: the file form is 04 03 02 01.
    a->SetWidth(0x01020304);
    a->SetAlignment(taRightJustify);
    a->CanBeSorted = false;
    TDGColumn *b = grid.Columns().Add();
    // Each of these characters takes two bytes in UTF-8. The field has room for 255 bytes, which
    // would end in the middle of a character, so the text stops at 127 characters or 254 bytes.
    b->SetText(QString(200, QChar(0x00E4)));   // 400 bytes of UTF-8
    b->SetVisible(false);
    b->SetAllowSize(false);

    QString name;
    QByteArray data;
    // The writer hands the block's name and bytes to this callback, and the callback's result
    // becomes the result of WriteLayoutBlocks.
    EXPECT_TRUE(grid.WriteLayoutBlocks([&](const QString &n, const QByteArray &d) {
        name = n;
        data = d;
        return true;
    }));
    EXPECT_EQ(name, QStringLiteral("rnDGColumns"));
    ASSERT_EQ(data.size(), 4 + 2 * 267);
    EXPECT_EQ(data.left(4), QByteArray("\x02\x00\x00\x00", 4));
    const char *r0 = data.constData() + 4;
    // The length byte is read as unsigned, because 254 would be negative where char is signed.
    EXPECT_EQ(uint8_t(r0[0]), 6);
    EXPECT_EQ(QByteArray(r0 + 1, 6), QByteArray("Course"));
    EXPECT_EQ(QByteArray(r0 + 256, 4), QByteArray("\x04\x03\x02\x01", 4));
    EXPECT_EQ(QByteArray(r0 + 260, 4), QByteArray("\x01\x00\x00\x00", 4));
    EXPECT_EQ(QByteArray(r0 + 264, 3), QByteArray("\x01\x01\x00", 3));
    const char *r1 = data.constData() + 4 + 267;
    EXPECT_EQ(uint8_t(r1[0]), 254);   // 127 whole characters, none split
    EXPECT_EQ(QByteArray(r1 + 264, 3), QByteArray("\x00\x00\x01", 3));

    TDataGrid copy;
    copy.ReadLayoutBlock(name, data);
    ASSERT_EQ(copy.ColumnCount(), 2);
    EXPECT_EQ(copy.Column(0)->GetText(), QStringLiteral("Course"));
    EXPECT_EQ(copy.Column(0)->Width(), 0x01020304);
    EXPECT_EQ(copy.Column(1)->GetText(), QString(127, QChar(0x00E4)));
    EXPECT_FALSE(copy.Column(1)->Visible());
    // Compares the last 11 bytes of the second record: width, alignment and flags, after a full
    // round trip through a second grid.
    EXPECT_EQ(writeDGColumnsBlock(copy.Columns()).mid(4 + 267 + 256), data.mid(4 + 267 + 256));

    // a failing write is reported
    EXPECT_FALSE(grid.WriteLayoutBlocks([](const QString &, const QByteArray &) { return false; }));
}

// Having nothing to write counts as success, and the callback is not called. The column is added
// and cleared again so that the test covers a grid that once had columns.
TEST(DataGridBlock, GridWithoutColumnsWritesNoBlock)
{
    TDataGrid grid;
    grid.Columns().Add();
    grid.Columns().Clear();
    bool written = false;
    EXPECT_TRUE(grid.WriteLayoutBlocks([&](const QString &, const QByteArray &) { return written = true; }));
    EXPECT_FALSE(written);
}

// ------------------------------------------------------------------ sorting

std::vector<int32_t> indexOf(const TDataGrid &grid)
{
    // A missing index and an empty one both come back as an empty vector. Tests that must tell
    // them apart ask SortIndex itself.
    return grid.SortIndex() ? *grid.SortIndex() : std::vector<int32_t>{};
}

// The second direction reverses the comparison, not the finished order. For the keys 5, 3, 5 the
// orders are 1, 2, 0 and 2, 0, 1, and in both of them row 2 stands before its equal, row 0.
TEST(DataGridSort, TiesEndInDescendingDataRowOrderInBothDirections)
{
    struct Case {
        int type;
        std::vector<int32_t> order;
    };
    for (const Case &c : {Case{1, {1, 2, 0}}, Case{2, {2, 0, 1}}}) {
        TDataGrid grid;
        GridOwner owner;
        owner.setKeys({5, 3, 5});
        owner.attach(grid);
        grid.SetCount(3);
        grid.SetSortType(c.type);
        EXPECT_EQ(indexOf(grid), c.order) << "type " << c.type;
    }
}

// A null index means that display positions are data rows. It is null for sort type 0 and also
// when there is no comparison to sort with. A grid with a comparison but no rows has an index,
// which is empty.
TEST(DataGridSort, UnsortedOrNoComparisonMeansNoIndex)
{
    TDataGrid grid;
    GridOwner owner;
    owner.setKeys({2, 1});
    owner.attach(grid);
    grid.SetCount(2);
    grid.SetSortType(1);
    EXPECT_NE(grid.SortIndex(), nullptr);
    grid.SetSortType(0);
    EXPECT_EQ(grid.SortIndex(), nullptr);
    grid.OnCompare = nullptr;
    grid.SetSortType(1);
    EXPECT_EQ(grid.SortIndex(), nullptr);
    grid.SetCount(0);
    grid.OnCompare = [](TObject *, int32_t, int32_t, int32_t, int32_t &r) { r = 0; };
    grid.Sort();
    ASSERT_NE(grid.SortIndex(), nullptr);
    EXPECT_TRUE(grid.SortIndex()->empty());
}

// The insertion sort as the grid's order is defined: each row, from the
// last to the first, placed after the last placed row (scanning from the
// end) with which the comparison is not negative.
template <class Compare>
std::vector<int32_t> backwardScanSort(int32_t count, int type, Compare cmp)
{
    // For the keys 5, 3, 5 and type 1, row 2 is placed first. Row 1 has the smaller key and goes
    // before it, giving 1, 2. Row 0 ties with row 2 and goes behind it, giving 1, 2, 0.
    std::vector<int32_t> e(static_cast<size_t>(count), 0);
    if (count == 0)
        return e;
    const int32_t n = count - 1;
    e[size_t(n)] = n;
    // Before each step the positions i + 1 to n hold the rows i + 1 to n in their final relative
    // order, and position i is free.
    for (int32_t i = n - 1; i >= 0; --i) {
        bool placed = false;
        for (int32_t j = n; j >= i + 1; --j) {
            int32_t r = cmp(e[size_t(j)], i);
            // Reversing the sign here is harmless because the comparison passed in by literalOrder
            // returns just -1, 0 or 1.
            if (type == 2)
                r = -r;
            // Zero counts as a place found. The new row has the lowest number so far and lands
            // behind its equals, which is what puts ties in descending row order.
            if (r >= 0) {
                // The rows in front of the found place move down by one into the free position i,
                // which leaves position j for the new row.
                for (int32_t k = i; k < j; ++k)
                    e[size_t(k)] = e[size_t(k) + 1];
                e[size_t(j)] = i;
                placed = true;
                break;
            }
        }
        // No placed row comes before this one, so it takes the free position at the front and
        // nothing has to move.
        if (!placed)
            e[size_t(i)] = i;
    }
    return e;
}

// Gives the order the grid must reach for these keys. The sign is the opposite of the usual one:
// the result is negative when the second row has the smaller key, and positive when the first row
// belongs in front.
std::vector<int32_t> literalOrder(const std::vector<int64_t> &keys, int type)
{
    return backwardScanSort(int32_t(keys.size()), type, [&](int32_t r1, int32_t r2) {
        const int64_t a = keys[size_t(r1)], b = keys[size_t(r2)];
        return b < a ? -1 : (b > a ? 1 : 0);
    });
}

// ceil(log2(m + 1)) per insertion into a run of m: what a binary insertion
// of every row costs at most.
int64_t insertionBound(int32_t count)
{
    // For 7 rows the runs of 1 to 6 cost 1 + 2 + 2 + 3 + 3 + 3 = 14 comparisons. A single row
    // costs none.
    int64_t bound = 0;
    for (int32_t m = 1; m < count; ++m)
        bound += int64_t(std::ceil(std::log2(double(m) + 1)));
    return bound;
}

TEST(DataGridSort, MergeSortGivesTheOrderOfTheBackwardScan)
{
    // The fixed seed gives the same keys on every run of a build, so a failure can be repeated.
    std::mt19937 random(20261226);
    for (int32_t count : {1, 2, 7, 64, 777}) {
        // The range decides how many ties there are: with 1 all keys are equal, with 3 ties are
        // common, and with a million they are rare.
        for (int keyRange : {1, 3, 20, 1000000}) {
            std::uniform_int_distribution<int64_t> key(0, keyRange - 1);
            std::vector<int64_t> keys(static_cast<size_t>(count), 0);
            for (auto &k : keys)
                k = key(random);
            for (int type : {1, 2}) {
                SCOPED_TRACE(testing::Message() << count << " rows, keys < " << keyRange << ", type " << type);
                GridOwner owner;
                owner.setKeys(keys);
                TDataGrid grid;
                owner.attach(grid);
                grid.SetCount(uint32_t(count));
                // The counter is cleared after SetCount, so it covers just the sort that
                // SetSortType starts.
                owner.Compares = 0;
                grid.SetSortType(type);
                EXPECT_EQ(indexOf(grid), literalOrder(owner.Keys, type));
                // The cost of the first sort is held against the insertion bound and kept as the
                // measure for the later re-sort with a few changed keys.
                const int64_t first = owner.Compares;
                EXPECT_LE(first, insertionBound(count));

                // a refresh that moves nothing: one comparison per row at most
                owner.Compares = 0;
                grid.Sort();
                EXPECT_EQ(indexOf(grid), literalOrder(owner.Keys, type));
                EXPECT_LE(owner.Compares, std::max(count - 1, 0));

                // a refresh that changes a few rows
                std::uniform_int_distribution<int32_t> row(0, count - 1);
                // Changes up to 8 keys for 777 rows and one key for the smaller counts. The keys
                // are changed behind the grid's back, so the order is stale until Sort is called.
                for (int32_t n = 0; n < count / 100 + 1; ++n)
                    owner.Keys[size_t(row(random))] = key(random);
                owner.Compares = 0;
                grid.Sort();
                EXPECT_EQ(indexOf(grid), literalOrder(owner.Keys, type));
                // With fewer rows only the order is checked, not the cost.
                if (count >= 64) {
                    EXPECT_LE(owner.Compares, first) << "the re-sort costs more than the first sort";
                }

                // rows that come and go between two sorts
                for (const int32_t newCount : {count + 5, count / 2}) {
                    // SetCount must bring the order up to date by itself, as no Sort follows. The
                    // second pass starts from the grown keys of the first: 7 rows become 12 and
                    // then 3, and a single row ends at none.
                    std::vector<int64_t> grown = owner.Keys;
                    grown.resize(size_t(newCount), 0);
                    for (size_t i = keys.size(); i < grown.size(); ++i)
                        grown[i] = key(random);
                    owner.setKeys(grown);
                    grid.SetCount(uint32_t(newCount));
                    EXPECT_EQ(indexOf(grid), literalOrder(owner.Keys, type)) << newCount << " rows after";
                }
            }
        }
    }
}

TEST(DataGridSort, AnyResultOfTheComparisonIsTakenBySign)
{
    // a handler that answers with the extremes of 32 bits
    for (int type : {1, 2}) {
        // INT32_MIN has no positive counterpart in 32 bits, so the descending order cannot be had
        // by simply negating the result. The expected order comes from a comparison that answers
        // with -1, 0 and 1, so the size of the result must not matter.
        const std::vector<int64_t> keys{4, 1, 4, 9, 1, 0};
        TDataGrid grid;
        grid.OnCompare = [&](TObject *, int32_t row1, int32_t row2, int32_t, int32_t &result) {
            const int64_t a = keys[size_t(row1)], b = keys[size_t(row2)];
            result = b < a ? INT32_MIN : (b > a ? INT32_MAX : 0);
        };
        grid.SetCount(uint32_t(keys.size()));
        grid.SetSortType(type);
        EXPECT_EQ(indexOf(grid), literalOrder(keys, type)) << "type " << type;
    }
}

// When one sorted order replaces another, the grid looks up the selected data row in the new
// index, moves the selected position there and scrolls to it. The owner hears nothing, because the
// selected row itself is the same.
TEST(DataGridSort, SelectionFollowsItsRowFromOneSortedOrderToAnother)
{
    TDataGrid grid;
    grid.resize(200, 22 * 4);   // three rows in view
    GridOwner owner;
    owner.setKeys({0, 1, 2, 3, 4, 5, 6, 7, 8, 9});
    owner.Keys[0] = -3;
    owner.Keys[1] = -2;
    owner.Keys[7] = -1;         // data row 7 at position 2
    owner.attach(grid);
    grid.SetCount(10);
    grid.SetSortType(1);
    ASSERT_EQ((*grid.SortIndex())[2], 7);
    grid.SelectRow(2);
    // SelectRow has just raised its own event. It is cleared so that the check after Sort sees
    // what Sort alone raises.
    owner.Selected.clear();

    owner.Keys[7] = 5;          // ties with data row 5 and goes before it: position 5
    grid.Sort();
    EXPECT_EQ((*grid.SortIndex())[5], 7);
    EXPECT_EQ(grid.SelectedPos(), 5);
    EXPECT_EQ(grid.SelectedRow(), 7);
    // Position 5 becomes the last of the three rows in view, so the view starts at 3.
    EXPECT_EQ(grid.TopRow(), 3);   // scrolled into view
    EXPECT_TRUE(owner.Selected.empty());
    EXPECT_TRUE(bool(grid.OnRowSelect));   // handler restored
}

// Without an earlier index the position is kept, not the row. The order becomes 4, 3, 2, 1, 0, so
// position 3 now shows data row 1 where it showed row 3 before.
TEST(DataGridSort, FromUnsortedTheSelectionKeepsItsPosition)
{
    TDataGrid grid;
    GridOwner owner;
    owner.setKeys({9, 8, 7, 6, 5});
    owner.attach(grid);
    grid.SetCount(5);
    grid.SelectRow(3);
    grid.SetSortType(1);
    EXPECT_EQ(grid.SelectedPos(), 3);
    EXPECT_EQ(grid.SelectedRow(), 1);
}

// ---------------------------------------------------------------- selection

TEST(DataGridSelection, SetCountDropsARowThatNoLongerExists)
{
    struct Case {
        const char *name;
        int32_t selected, top, newCount;
        int32_t expectedSelected, expectedTop;
    };
    // With three rows in view, a top row that still exists moves up just far enough to fill the
    // view: 8 rows give 8 - 3 = 5. A top row past the end goes back to 0 and not to the last full
    // view: 4 rows give 0, not 1. A selection past the end is dropped, not moved to the last row.
    const Case cases[] = {
        {"selection beyond the end", 8, 0, 4, -1, 0},
        {"top row beyond the end", 2, 6, 4, 2, 0},
        {"both kept", 3, 2, 9, 3, 2},
        {"fewer rows below the top row than fit", 3, 6, 8, 3, 5},
        {"fewer rows than fit", 1, 1, 3, 1, 0},
        {"count 0 keeps the top row", 8, 6, 0, -1, 6},
    };
    for (const Case &c : cases) {
        TDataGrid grid;
        grid.resize(200, 22 * 4);   // three rows in view
        GridOwner owner;
        owner.setKeys(std::vector<int64_t>(10, 0));
        owner.attach(grid);
        grid.SetCount(10);
        // Selecting scrolls the row into view, so the scroll bar has to be set afterwards to get
        // the wanted top row.
        grid.SelectRow(c.selected);
        grid.ScrollBar()->setValue(c.top);
        ASSERT_EQ(grid.TopRow(), c.top) << c.name;
        grid.SetCount(uint32_t(c.newCount));
        EXPECT_EQ(grid.SelectedPos(), c.expectedSelected) << c.name;
        EXPECT_EQ(grid.TopRow(), c.expectedTop) << c.name;
        // A hidden bar has no position that matters. A visible one has to agree with the top row.
        if (!grid.ScrollBar()->isHidden()) {
            EXPECT_EQ(grid.ScrollBar()->value(), grid.TopRow()) << c.name;
        }
    }
}

TEST(DataGridSelection, SelectRowClampsAndRaisesOnlyOnAChange)
{
    TDataGrid grid;
    GridOwner owner;
    owner.setKeys({0, 0, 0, 0, 0});
    owner.attach(grid);
    grid.SelectRow(2);   // no rows: nothing
    EXPECT_EQ(grid.SelectedPos(), -1);
    grid.SetCount(5);
    struct Step {
        int32_t pos, expected;
        bool event;
    };
    // Positions outside the rows go to the nearest end: -5 selects 0 and 8 selects 4. Selecting 4
    // again is no change and raises no event.
    for (const Step &s : {Step{-5, 0, true}, Step{8, 4, true}, Step{4, 4, false}, Step{2, 2, true}}) {
        owner.Selected.clear();
        grid.SelectRow(s.pos);
        EXPECT_EQ(grid.SelectedPos(), s.expected) << s.pos;
        EXPECT_EQ(owner.Selected.size(), s.event ? 1u : 0u) << s.pos;
    }
    // The sort keeps position 2 selected, so selecting 0 afterwards is a real change. The event
    // carries data row 4, not position 0.
    grid.SetSortType(2);   // all equal: data rows 4, 3, 2, 1, 0
    owner.Selected.clear();
    grid.SelectRow(0);
    ASSERT_EQ(owner.Selected.size(), 1u);
    EXPECT_EQ(owner.Selected[0], (*grid.SortIndex())[0]);   // the data row
}

// Heights are counted upwards from the bottom edge. The header takes 178 to 200, so row 0 spans
// 156 to 178. Without a selection all four values are 0.
TEST(DataGridSelection, SelectedRowRectSpansTheRowInControlCoordinates)
{
    TDataGrid grid;   // 200 x 200, rows of 22
    GridOwner owner;
    owner.setKeys(std::vector<int64_t>(20, 0));
    owner.attach(grid);
    grid.SetCount(20);
    EXPECT_EQ(grid.SelectedRowRect(), (TRect{0, 0, 0, 0}));
    grid.SelectRow(0);
    EXPECT_EQ(grid.SelectedRowRect(), (TRect{0, 200 - 44, 200, 200 - 22}));
    // Eight rows fit under the header, so showing row 8 moves the top row to 1. The row is then
    // the lowest whole one, from 2 to 24.
    grid.SelectRow(8);   // scrolls: top row 1
    EXPECT_EQ(grid.TopRow(), 1);
    EXPECT_EQ(grid.SelectedRowRect(), (TRect{0, 200 - 22 * 9, 200, 200 - 22 * 8}));
}

TEST(DataGridSelection, ColumnAtCountsVisibleColumnsFromTheLeftEdge)
{
    TDataGrid grid;
    addColumns(grid, {100, 70, 50});
    grid.Column(1)->SetVisible(false);
    // The hidden column takes no room, so column 2 covers the pixels 100 to 149. The result is the
    // index among all columns, not among the visible ones.
    const std::pair<int, int> cases[] = {{-1, -1}, {0, 0}, {99, 0}, {100, 2}, {149, 2}, {150, -1}};
    for (auto [x, expected] : cases)
        EXPECT_EQ(grid.ColumnAt(x), expected) << x;
}

// The width is taken from or given to the next sizable column, and the fixed one between them is
// skipped. The pair keeps its 150 pixels, so asking for 1000 ends at 147 and 3. The result is the
// neighbour's index, or -1 if nothing changed.
TEST(DataGridSelection, ResizeToKeepsThePairsWidthAndAMinimumOfThree)
{
    struct Case {
        const char *name;
        int newWidth;
        int result, a, b;
    };
    const Case cases[] = {
        {"far left", -500, 2, 3, 147},
        {"far right", 1000, 2, 147, 3},
        {"ordinary", 80, 2, 80, 70},
        {"unchanged", 100, -1, 100, 50},
    };
    for (const Case &c : cases) {
        TDGColumns columns;
        columns.Add()->SetWidth(100);
        TDGColumn *fixed = columns.Add();
        fixed->SetAllowSize(false);
        columns.Add()->SetWidth(50);
        EXPECT_EQ(columns.Column(0)->ResizeTo(c.newWidth), c.result) << c.name;
        EXPECT_EQ(columns.Column(0)->Width(), c.a) << c.name;
        EXPECT_EQ(columns.Column(2)->Width(), c.b) << c.name;
        EXPECT_EQ(fixed->Width(), 100) << c.name;
    }
    TDGColumns last;
    last.Add();
    EXPECT_EQ(last.Column(0)->ResizeTo(50), -1);   // no neighbour
    // Unlike SetWidth, a resize also renews the proportions: 50 and 150 of 200 pixels are 2500 and
    // 7500.
    TDGColumns pair;
    pair.Add()->SetWidth(100);
    pair.Add()->SetWidth(100);
    pair.Column(0)->ResizeTo(50);
    EXPECT_EQ(pair.Column(0)->Proportion, 2500);
    EXPECT_EQ(pair.Column(1)->Proportion, 7500);
}

// --------------------------------------------------------------------- find

struct WordCase {
    const char *name;
    bool matches;
};

// A word ends at a blank or at either end of the text, so the hyphen in "a-ab" does not count. In
// "cab ab" the first occurrence lies inside a word, and the search does not go on to the second
// one.
TEST(DataGridFind, WholeWordsTestOnlyTheFirstOccurrence)
{
    const WordCase cases[] = {
        {"ab", true}, {"xab", false}, {"ab c", true}, {"c ab", true},
        {"x ab y", true}, {"cab ab", false}, {"abc", false}, {"a-ab", false},
    };
    for (const WordCase &c : cases) {
        TDataGrid grid;
        addColumns(grid, {100});
        GridOwner owner;
        owner.Rows = {{QString::fromUtf8(c.name)}};
        owner.Keys = {0};
        owner.attach(grid);
        grid.SetCount(1);
        const TSearchParams params{QStringLiteral("AB"), sfWordsOnly | sfForward};
        EXPECT_EQ(grid.Find(params, false), c.matches) << c.name;
    }
}

TEST(DataGridFind, StartAndDirection)
{
    // A search without sfForward runs backward, and none wraps around at the ends. With no
    // selection the cursor stands at -1: a forward search then begins at row 0, while a backward
    // one has no rows left to visit.
    struct Case {
        const char *name;
        QString text;
        uint32_t flags;
        bool again;
        int32_t selectedBefore;
        bool found;
        int32_t selectedAfter;
    };
    // names: 0 "alpha", 1 "Beta", 2 "alpha beta", 3 "GAMMA", 4 "Bär"
    const Case cases[] = {
        {"forward from the top", "alpha", sfForward, false, 3, true, 0},
        {"backward from the end", "alpha", 0, false, 1, true, 2},
        {"from the cursor forward", "alpha", sfForward | sfFromCursor, false, 1, true, 2},
        {"from the cursor without selection backward", "alpha", sfFromCursor, false, -1, false, -1},
        {"from the cursor without selection forward", "alpha", sfForward | sfFromCursor, false, -1, true, 0},
        {"again forward from the last row", "alpha", sfForward, true, 4, false, 4},
        {"again forward without selection", "alpha", sfForward, true, -1, true, 0},
        {"again backward without selection", "alpha", 0, true, -1, false, -1},
        {"again backward from the first row", "alpha", 0, true, 0, false, 0},
        {"again starts next to the selection", "alpha", sfForward, true, 0, true, 2},
        {"case is ignored", "gamma", sfForward, false, -1, true, 3},
        {"case counts", "gamma", sfForward | sfCaseSensitive, false, -1, false, -1},
        {"letters beyond ASCII", "BÄR", sfForward, false, -1, true, 4},
        {"empty text never matches", "", sfForward, false, 1, false, 1},
        {"not found keeps the selection", "delta", sfForward, false, 1, false, 1},
    };
    for (const Case &c : cases) {
        TDataGrid grid;
        addColumns(grid, {100, 50});
        GridOwner owner;
        for (const char *n : {"alpha", "Beta", "alpha beta", "GAMMA", "Bär"})
            owner.Rows.push_back({QString::fromUtf8(n), QString()});
        owner.Keys = {0, 0, 0, 0, 0};
        owner.attach(grid);
        grid.SetCount(5);
        // SelectRow would turn -1 into row 0, so the cases that need no selection must not call
        // it.
        if (c.selectedBefore >= 0)
            grid.SelectRow(c.selectedBefore);
        owner.Selected.clear();
        const TSearchParams params{c.text, c.flags};
        EXPECT_EQ(grid.Find(params, c.again), c.found) << c.name;
        EXPECT_EQ(grid.SelectedPos(), c.selectedAfter) << c.name;
        // A hit raises the select event once, as SelectRow does. A miss raises nothing and leaves
        // the selection alone.
        EXPECT_EQ(owner.Selected.size(), c.found ? 1u : 0u) << c.name;
    }
}

TEST(DataGridFind, SearchesTheDisplayOrderAndTheFirstColumnEvenWhenHidden)
{
    TDataGrid grid;
    addColumns(grid, {100, 50});
    grid.Column(0)->SetVisible(false);
    GridOwner owner;
    // The match is data row 0, which the sort puts last. The selection is therefore position 2,
    // while the event reports row 0.
    owner.setKeys({3, 1, 2});   // display order: data rows 1, 2, 0
    owner.attach(grid);
    grid.SetCount(3);
    grid.SetSortType(1);
    EXPECT_TRUE(grid.Find(TSearchParams{QStringLiteral("NAME0"), sfForward}, false));
    EXPECT_EQ(grid.SelectedPos(), 2);
    EXPECT_EQ(owner.Selected, std::vector<int32_t>{0});

    TDataGrid bare;
    bare.SetCount(3);
    EXPECT_FALSE(bare.Find(TSearchParams{QStringLiteral("x"), sfForward}, false));   // no handler
}

// ---------------------------------------------------------- row text, pages

TEST(DataGridExport, RowTextIsTheVisibleFieldsNulSeparated)
{
    // Each visible field is followed by a NUL, and two more NULs end the row. An empty field still
    // leaves its NUL, so later fields keep their place. "A", "" and "B" give 5 bytes and the end
    // makes 7.
    TDataGrid grid;
    addColumns(grid, {10, 10, 10, 10});
    grid.Column(1)->SetVisible(false);
    GridOwner owner;
    owner.Rows = {{"A", "hidden", "", "B"}, {QString(300, QChar(0x00E4)), "", "", "z"}};
    owner.Keys = {1, 0};
    owner.attach(grid);
    grid.SetCount(2);

    QByteArray buffer("untouched");
    grid.GetRowText(0, buffer);
    EXPECT_EQ(buffer, QByteArray("A\0\0B\0\0\0", 7));

    grid.SetSortType(1);   // display position 0 is now data row 1
    grid.GetRowText(0, buffer);
    // The parts are the cut first field and its NUL, the NUL of the empty third field, "z" with
    // its NUL, and the two closing NULs: 260 bytes. The hidden second field adds nothing.
    ASSERT_EQ(buffer.size(), 254 + 1 + 1 + 2 + 2);   // 127 whole characters
    EXPECT_EQ(QString::fromUtf8(buffer.constData()), QString(127, QChar(0x00E4)));
    EXPECT_EQ(buffer.right(6), QByteArray("\0\0z\0\0\0", 6));

    for (int i = 0; i < 4; ++i)
        grid.Column(i)->SetVisible(false);
    // With no visible column just the two closing NULs remain, and what the buffer held before is
    // gone.
    grid.GetRowText(0, buffer);
    EXPECT_EQ(buffer, QByteArray("\0\0", 2));

    // Without a handler to supply the fields the buffer is left as it was, so a caller cannot tell
    // an empty row by the buffer alone.
    TDataGrid bare;
    addColumns(bare, {10});
    bare.SetCount(1);
    buffer = "untouched";
    bare.GetRowText(0, buffer);
    EXPECT_EQ(buffer, QByteArray("untouched"));
}

TEST(DataGridPrint, PageCountAndPageCaptions)
{
    TDataGrid grid;
    addColumns(grid, {100, 50});
    GridOwner owner;
    owner.setKeys(std::vector<int64_t>(10, 0));
    owner.attach(grid);
    grid.SetCount(10);
    TCanvas &printer = Printer().Canvas();
    // The row height comes from the printer's own text height, so the grid's font has to be set on
    // that canvas before it is measured. With another font the page heights below would not hold
    // the intended number of rows.
    printer.SetFont(QFont(grid.font().family(), grid.font().pointSize()));
    const int rh = printer.TextHeight() + 2;
    // Four and a half rows hold four whole ones, one of which is the header. Ten rows at three a
    // page need 4 pages, and the half row is not used.
    const int pageHeight = rh * 4 + rh / 2;   // three rows under the header

    EXPECT_EQ(grid.PageCount(pageHeight), 4);
    EXPECT_EQ(grid.PageCount(rh * 11), 1);
    EXPECT_EQ(grid.PageCount(rh), 0);   // no whole row: no pages

    std::vector<int32_t> drawn;
    std::vector<TRect> before;
    // These handlers replace the owner's. They record which data rows are fetched and which
    // rectangle is announced before painting.
    grid.OnGetFields = [&](TObject *, int32_t row, TDGLine *) { drawn.push_back(row); };
    grid.OnBeforePaint = [&](TObject *, const TRect &r) { before.push_back(r); };
    const TRect page{0, 0, Printer().PageWidth() - 1, Printer().PageHeight() - 1};
    // Pages are numbered from 0 in the call and from 1 in the caption. The last page has just row
    // 9 left.
    EXPECT_EQ(grid.PrintPage(printer, page, pageHeight, 3), QStringLiteral("page 4 from 4"));
    EXPECT_EQ(drawn, std::vector<int32_t>{9});
    EXPECT_EQ(before, std::vector<TRect>{page});
    drawn.clear();
    EXPECT_EQ(grid.PrintPage(printer, page, pageHeight, 1), QStringLiteral("page 2 from 4"));
    EXPECT_EQ(drawn, (std::vector<int32_t>{3, 4, 5}));
    // Where no row fits there are no pages, and the caption is empty.
    EXPECT_EQ(grid.PrintPage(printer, page, rh, 0), QString());

    // a preview: its own canvas, the font scaled to the rectangle's height
    QImage preview(400, 300, QImage::Format_RGB32);
    // A painter must be gone before the image it draws on, and this order of declaration sees to
    // that.
    QPainter painter(&preview);
    TCanvas canvas(&painter, preview.size(), QPalette());
    const int points = grid.font().pointSize();
    drawn.clear();
    // Paging still goes by the printer's page height, so the preview shows the same rows 0 to 2 as
    // the printed page. Only the font follows the smaller rectangle, at 299 / pageHeight of its
    // size and not below 1 point.
    EXPECT_EQ(grid.PrintPage(canvas, TRect{0, 0, 399, 299}, pageHeight, 0), QStringLiteral("page 1 from 4"));
    EXPECT_EQ(canvas.Font().family(), grid.font().family());
    EXPECT_EQ(canvas.Font().pointSize(), std::max(1, points * 299 / pageHeight));
    EXPECT_EQ(drawn, (std::vector<int32_t>{0, 1, 2}));
}

// ---------------------------------------------------- geometry, scroll bar

TEST(DataGridLayout, ScrollBarShowsWhenTheRowsDoNotFit)
{
    struct Case {
        const char *name;
        int height, border;
        uint32_t count;
        bool shown;
        int max, large;
    };
    // A height of 200 holds nine rows of 22, so eight remain under the header and nine rows give a
    // range of 0 to 1. At a height of 30 no row fits under the header, yet the bar shows for one
    // row. At 20 the header itself does not fit, and the bar stays hidden.
    const Case cases[] = {
        {"eight fit", 200, 0, 8, false, 0, 0},
        {"nine do not", 200, 0, 9, true, 1, 8},
        {"bordered", 200, 1, 30, true, 22, 8},
        {"lower than its header", 20, 0, 5, false, 0, 0},
        {"only the header", 30, 0, 1, true, 1, 0},
    };
    for (const Case &c : cases) {
        TDataGrid grid;
        grid.resize(200, c.height);
        grid.SetBorderStyle(c.border);
        grid.SetCount(c.count);
        QScrollBar *bar = grid.ScrollBar();
        EXPECT_EQ(!bar->isHidden(), c.shown) << c.name;
        const TRect b = WindowBounds(bar);
        // The bar stands inside the border at the right edge and reaches from the bottom border up
        // to the header: 200 - 22 - 1 = 177 in the bordered case. These bounds hold for a hidden
        // bar too.
        EXPECT_EQ(b.Left, 200 - bar->width() - c.border) << c.name;
        EXPECT_EQ(b.Bottom, c.border) << c.name;
        EXPECT_EQ(b.height(), std::max(0, c.height - 22 - c.border)) << c.name;
        if (c.shown) {
            EXPECT_EQ(bar->minimum(), 0) << c.name;
            EXPECT_EQ(bar->maximum(), c.max) << c.name;
            EXPECT_EQ(bar->pageStep(), c.large) << c.name;
            EXPECT_EQ(bar->singleStep(), 1) << c.name;
        }
    }
    TDataGrid grid;
    EXPECT_EQ(grid.VisibleRows(), 8);
}

TEST(DataGridLayout, ResizeMovesTheTopRowUpToFillTheView)
{
    struct Case {
        const char *name;
        int rowsInView;
        int32_t expectedTop;
    };
    // The grid starts with 20 rows, eight of them in view from row 12. Room for ten moves the top
    // row up to 20 - 10 = 10, and room for 29 moves it to 0. A smaller view leaves it at 12, as
    // there is no gap to fill.
    const Case cases[] = {
        {"room for more rows than remain", 10, 10},
        {"room for all rows", 29, 0},
        {"smaller", 2, 12},
    };
    for (const Case &c : cases) {
        TDataGrid grid;
        GridOwner owner;
        owner.setKeys(std::vector<int64_t>(20, 0));
        owner.attach(grid);
        grid.show();   // resize notifications come to a shown control
        const int rh = grid.RowHeight();
        grid.resize(200, rh * 9);   // eight rows in view
        grid.SetCount(20);
        // 12 is the end of the bar's range, 20 rows less the 8 in view. The size and the count
        // must be set first, because a scroll bar limits its value to its range.
        grid.ScrollBar()->setValue(12);   // rows 12 to 19 in view
        ASSERT_EQ(grid.TopRow(), 12);
        grid.resize(200, rh * (c.rowsInView + 1));
        EXPECT_EQ(grid.VisibleRows(), c.rowsInView);
        EXPECT_EQ(grid.TopRow(), c.expectedTop) << c.name;
        if (!grid.ScrollBar()->isHidden()) {
            EXPECT_EQ(grid.ScrollBar()->value(), grid.TopRow()) << c.name;
        }
    }
}

} // namespace
