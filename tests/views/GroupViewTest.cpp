// The group window in a multi-document area, against a scripted link and a
// real profile settings file.
#include "Commands.h"
#include "ExtIniFiles.h"
#include "GraphView.h"
#include "GroupView.h"
#include "MdiAreas.h"
#include "Profiles.h"
#include "RuleView.h"
#include "ViewsPlm.h"
#include "Windows.h"

#include <QApplication>
#include <QPointer>
#include <QTemporaryDir>
#include <QTest>
#include <QToolTip>
#include <QVBoxLayout>
#include <QWindow>
#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <string>

namespace {

// The main window's part: a command target around the multi-document area
// that records the commands and switches the group window mode as the main
// window does.
class MainStandIn : public QWidget, public TCommandTarget {
public:
    // Zero margins let the area fill the whole widget, so resizing this widget resizes the client
    // area with it. The area and the layout are owned by the widget through Qt's parent links.
    MainStandIn()
    {
        area = new TMdiArea(this);
        auto *layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(area);
        resize(700, 450);
    }
    // The command is recorded before reacts is looked at, so commands grows even while switching
    // is off. One command applies to all the listed windows: 0x9032 embeds them, and any other
    // value, such as 0x9033, makes them windowed.
    void CommandMessage(int Command, intptr_t) override
    {
        commands.push_back(Command);
        if (!reacts)
            return;
        for (const QPointer<TFormGroup> &f : forms)
            if (f)
                f->SetWindowed(Command != 0x9032);
    }
    TMdiArea *area;
    std::vector<int> commands;
    // Set to false when a test wants to call SetWindowed() itself, or wants a maximized window to
    // stay a window.
    bool reacts = true;
    // Group windows free themselves on closing, so the list holds guarded pointers. A closed
    // window leaves a null entry that the loops must test for.
    std::vector<QPointer<TFormGroup>> forms;
};

// The header texts in column order, hidden columns included, with units and scale time as the user
// would read them.
QStringList titles(const TFormGroup &f)
{
    QStringList t;
    for (int i = 0; i < f.DataGridGroup->ColumnCount(); ++i)
        t << f.DataGridGroup->Column(i)->GetText();
    return t;
}

// The field texts of every row in the order shown, hidden columns included.
std::vector<QStringList> shownRows(TFormGroup &f)
{
    // The rows are asked for through the grid's own OnGetFields handler, so the texts are those
    // the window supplies for painting. One TDGLine serves all rows; its field count has to be set
    // before the first call.
    TDataGrid &grid = *f.DataGridGroup;
    std::vector<QStringList> rows;
    TDGLine line;
    line.SetFieldCount(grid.ColumnCount());
    for (int pos = 0; pos < grid.Count(); ++pos) {
        const auto *index = grid.SortIndex();
        // Position and data row differ only while a sort is active. With sort type 0, or without
        // an index, the position is the data row itself.
        const int row = index && grid.SortType() != 0 ? (*index)[size_t(pos)] : pos;
        grid.OnGetFields(&grid, row, &line);
        QStringList r;
        for (int i = 0; i < line.FieldCount(); ++i)
            r << line.GetField(i);
        rows.push_back(r);
    }
    return rows;
}

// Field 0 is the course name, which makes an expected order readable without row numbers.
QStringList shownNames(TFormGroup &f)
{
    QStringList names;
    for (const QStringList &r : shownRows(f))
        names << r[0];
    return names;
}

// The data rows in the order shown.
std::vector<int> shownOrder(const TFormGroup &f)
{
    // Element p of the result is the data row shown at position p: {3, 2, 0, 1} means that row 3
    // is on top and row 1 at the bottom. No field texts are fetched.
    const TDataGrid &grid = *f.DataGridGroup;
    std::vector<int> order;
    for (int pos = 0; pos < grid.Count(); ++pos) {
        const auto *index = grid.SortIndex();
        order.push_back(index && grid.SortType() != 0 ? (*index)[size_t(pos)] : pos);
    }
    return order;
}

// An x inside column c of the grid, -1 when it shows nowhere.
int xOfColumn(const TDataGrid &grid, int c)
{
    // Asks the grid pixel by pixel, so the result stays right after columns are hidden or resized.
    // The extra 3 pixels move the point off the column's left edge.
    for (int x = 0; x < grid.width(); ++x)
        if (grid.ColumnAt(x) == c)
            return x + 3;
    return -1;
}

class GroupWindow : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Each course lists name, bytes sent, bytes received, send speed and receive speed, while
        // the table shows send speed before bytes received. A negative speed means no data. Alpha
        // and gamma both sent 5000 bytes so that the default sort meets a tie.
        plm.groups = {
            {"Office",
             {{"alpha", 5000, 70000, 300, 1200},
              {"beta", 1234567, 3000, 2048, -1},
              {"gamma", 5000, 1024000000, -5, 1024},
              {"delta", 100, 0, 0, 0}}},
            {"Lab", {{"one", 1, 2, 3, 4}}},
            {"Empty", {}},
        };
        // The ratio bars are measured against this figure: a course at 2048 fills half of its
        // cell.
        plm.groupSpeed = 4096;
        // Both globals are kept here and put back in TearDown(), so that the next test doesn't
        // start with a pointer to this fixture's profile.
        m_oldHome = HomeDir;
        m_oldProfile = CurrentProfile;
        HomeDir = dir.path() + u'/';
        CurrentProfile = &profile;
        profile.OpenProfile(1);
        main.show();
    }
    void TearDown() override
    {
        // The windows go first, while CurrentProfile still points to the open test profile.
        // Entries whose window has already freed itself are null, and deleting null does nothing.
        for (const QPointer<TFormGroup> &f : main.forms)
            delete f.data();
        // A test may end with its graph still open. The global is cleared as well, so that the
        // next test starts without one.
        delete FormGraph;
        FormGraph = nullptr;
        flush();
        profile.OpenProfile(-1);
        CurrentProfile = m_oldProfile;
        HomeDir = m_oldHome;
    }
    static void flush()
    {
        // Deferred deletes are sent explicitly, because processEvents() need not deliver those
        // posted outside a running event loop. Without this call a closed window could still exist
        // when a test checks that it is gone.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCoreApplication::processEvents();
    }

    // A group window as the main window makes one.
    TFormGroup &open(int group, bool windowed = true)
    {
        // The Tag is the group's index in plm.groups and also the number in its settings section,
        // as in "$group0". It is set before the window joins the area and is switched to its mode.
        // The returned reference is valid only until the window closes.
        auto *f = new TFormGroup();   // frees itself when it closes
        f->Tag = group;
        main.area->AddChild(f);
        f->SetWindowed(windowed);
        main.forms.push_back(f);
        return *f;
    }
    void closeAll()
    {
        // Closing writes each window's settings to the profile. The flush then frees the windows,
        // so references obtained from open() must not be used after this call.
        for (const QPointer<TFormGroup> &f : main.forms)
            if (f)
                f->close();
        flush();
        main.forms.clear();
    }
    // Opens the header menu of column c as the grid does.
    void openMenu(TFormGroup &f, int c)
    {
        // The Tag carries the column to the popup handler and to the items clicked afterwards; -1
        // stands for no column. The handler is called directly, so the items are brought up to
        // date without a menu appearing on screen.
        f.PopupMenuCol->Tag = c;
        f.PopupMenuColOnPopup(f.PopupMenuCol.get());
    }
    TExtIniFile &ini() { return *profile.Ini; }

    ViewsPlm plm{8, 1800};
    QTemporaryDir dir;
    TProfile profile;
    // Declared after the link, the directory and the profile, and so destroyed before them: the
    // area and what is left in it go while those still exist.
    MainStandIn main;

private:
    QString m_oldHome;
    TProfile *m_oldProfile = nullptr;
};

} // namespace

// Decodes the stored block with the reader for grid columns and compares the result with the
// expected table. The titles here are bare; units and scale time are added only when a window
// opens.
TEST(GroupLayout, StoredColumnBlockHoldsTheSixColumns)
{
    const QByteArray block = GroupColumnsBlock();
    EXPECT_EQ(block.size(), 1606);
    TDGColumns columns;
    readDGColumnsBlock(columns, block);
    struct Column {
        const char *title;
        int width, alignment;
        bool sortable;
    };
    const Column expected[] = {
        {"Course", 61, taLeftJustify, true},   {"Send", 62, taRightJustify, true},
        {"Send ratio", 62, taLeftJustify, true}, {"Receive", 62, taRightJustify, true},
        {"Receive ratio", 62, taLeftJustify, true}, {"Load", 62, taLeftJustify, false},
    };
    // Asserted rather than expected, because the loop below indexes six columns.
    ASSERT_EQ(columns.Count(), 6);
    for (int i = 0; i < 6; ++i) {
        const TDGColumn &c = *columns.Column(i);
        EXPECT_EQ(c.GetText(), QLatin1String(expected[i].title));
        EXPECT_EQ(c.Width(), expected[i].width) << i;
        EXPECT_EQ(c.Alignment(), expected[i].alignment) << i;
        EXPECT_EQ(c.CanBeSorted, expected[i].sortable) << i;
        EXPECT_TRUE(c.AllowSize() && c.Visible()) << i;
    }
}

// The profile is new and has no "$group0" section, so everything checked here is a default.
TEST_F(GroupWindow, ANewWindowShowsBytesSortedForwardByBytesSent)
{
    TFormGroup &f = open(0);
    EXPECT_EQ(f.windowTitle(), QStringLiteral("Office"));
    EXPECT_EQ(f.DataGridGroup->Hint(), QStringLiteral("Office"));
    EXPECT_FALSE(f.GridShowHint());
    // The column widths add up to 61 + 5 * 62 = 371 pixels, which fit into the 373 of the table.
    EXPECT_EQ(f.DataGridGroup->size(), QSize(373, 235));
    EXPECT_EQ(titles(f), (QStringList{"Course", "Send [Bytes]", "Send ratio [Bytes/sec]", "Receive [Bytes]",
                                      "Receive ratio [Bytes/sec]", "Load [00:30]"}));
    EXPECT_EQ(f.DataGridGroup->SortField(), 1);
    EXPECT_EQ(f.DataGridGroup->SortType(), 1);
    for (int i = 0; i < 6; ++i) {
        EXPECT_TRUE(f.DataGridGroup->Column(i)->Visible());
        EXPECT_EQ(f.DataGridGroup->Column(i)->Width(), i == 0 ? 61 : 62);
    }
    // 100 < 5000 = 5000 < 1234567; the two 5000s in descending row order
    EXPECT_EQ(shownNames(f), (QStringList{"delta", "gamma", "alpha", "beta"}));
    // Alpha is third in this order. Thousands are parted by a space, and the Load field has no
    // text because its cell is filled by a drawn graph.
    EXPECT_EQ(shownRows(f)[2], (QStringList{"alpha", "5 000", "300", "70 000", "1 200", ""}));
}

TEST_F(GroupWindow, TheLoadTitleShowsTheScaleTime)
{
    // The title gives hours and minutes: 1800 seconds are 00:30, two days stay 48:00 instead of
    // turning into days, and 59 seconds are cut to 00:00 rather than rounded up. The scale is set
    // before each open() because the title is checked on a fresh window.
    for (auto [seconds, title] : {std::pair{1800, "Load [00:30]"}, {172800, "Load [48:00]"}, {59, "Load [00:00]"}}) {
        plm.client->ScaleSeconds = seconds;
        TFormGroup &f = open(1);
        EXPECT_EQ(f.DataGridGroup->Column(5)->GetText(), QLatin1String(title));
    }
}

// A stored divisor must be one of the four unit values. Others, such as 7 or 0, fall back to 1,
// which also keeps a zero from being divided by.
TEST_F(GroupWindow, StoredDivisorsGiveUnitsAndDividedFigures)
{
    struct Case {
        const char *key;
        int stored;
        int column;
        QString title;
        int divisor;
    };
    const Case cases[] = {
        {"col1_du", 1024, 1, "Send [Kb]", 1024},
        {"col2_du", 1024000000, 2, "Send ratio [Gb/sec]", 1024000000},
        {"col3_du", 1024000, 3, "Receive [Mb]", 1024000},
        {"col4_du", 7, 4, "Receive ratio [Bytes/sec]", 1},
        {"col3_du", 0, 3, "Receive [Bytes]", 1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.key);
        // The previous pass saved its settings when its window closed, so the section is erased to
        // keep one case's divisors out of the next.
        ini().EraseSection("$group0");
        ini().WriteInteger("$group0", c.key, c.stored);
        TFormGroup &f = open(0);
        EXPECT_EQ(f.DataGridGroup->Column(c.column)->GetText(), c.title);
        EXPECT_EQ(f.DataGridGroup->Column(c.column)->UnitDivisor, c.divisor);
        openMenu(f, c.column);
        // An item's Tag is the divisor it stands for, so exactly the item of the column's current
        // unit may be checked.
        for (TMenuItem *unit : {f.MenuItemBytes.get(), f.MenuItemKb.get(), f.MenuItemMb.get(), f.MenuItemGb.get()})
            EXPECT_EQ(unit->Checked(), unit->Tag == c.divisor) << unit->Caption().toStdString();
        closeAll();
    }
    // The figures in those units: beta sent 1,234,567 bytes, 2048 b/s.
    ini().EraseSection("$group0");
    // Division cuts off the fraction: 1234567 / 1024 is 1205.6 and shows as 1 205, while 2048 /
    // 1024 shows as 2. Column 4 has no stored divisor and stays in bytes.
    ini().WriteInteger("$group0", "col1_du", 1024);
    ini().WriteInteger("$group0", "col2_du", 1024);
    ini().WriteInteger("$group0", "col3_du", 1024000);
    TFormGroup &f = open(0);
    const auto rows = shownRows(f);
    // A negative speed blanks the byte count next to it too. Beta's receive speed of -1 empties
    // both receive cells although 3000 bytes are recorded; gamma's send speed of -5 does the same
    // on the send side.
    EXPECT_EQ(rows[3], (QStringList{"beta", "1 205", "2", "", "", ""})) << "no receive data";
    EXPECT_EQ(rows[1], (QStringList{"gamma", "", "", "1 000", "1 024", ""})) << "no send data";
}

// The columns fall into kinds: the name can be sorted but not hidden, byte counts take all four
// units, speeds take all but Gb, and Load can only be hidden. The item for the unsorted order is
// enabled everywhere, even over no column.
TEST_F(GroupWindow, HeaderMenuOffersWhatTheColumnAllows)
{
    TFormGroup &f = open(0);
    struct Case {
        int column;
        bool units, gb, sortDirections, hide;
        bool forwardChecked;
    };
    // sorted forward by column 1
    const Case cases[] = {
        {-1, false, false, false, false, false}, {0, false, false, true, false, false},
        {1, true, true, true, true, true},       {2, true, false, true, true, false},
        {3, true, true, true, true, false},      {4, true, false, true, true, false},
        {5, false, false, false, true, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.column);
        openMenu(f, c.column);
        EXPECT_EQ(f.MenuItemBytes->Enabled(), c.units);
        EXPECT_EQ(f.MenuItemKb->Enabled(), c.units);
        EXPECT_EQ(f.MenuItemMb->Enabled(), c.units);
        EXPECT_EQ(f.MenuItemGb->Enabled(), c.gb);
        EXPECT_EQ(f.MenuItem6->Enabled(), c.sortDirections);
        EXPECT_EQ(f.MenuItem7->Enabled(), c.sortDirections);
        EXPECT_TRUE(f.MenuItem8->Enabled());
        EXPECT_EQ(f.MenuItemHide->Enabled(), c.hide);
        // The check mark needs both the sort type and the sort column to match, so only column 1
        // shows it.
        EXPECT_EQ(f.MenuItem6->Checked(), c.forwardChecked);
        EXPECT_FALSE(f.MenuItem7->Checked());
        EXPECT_FALSE(f.MenuItem8->Checked());
        EXPECT_EQ(f.MenuItemBytes->Checked(), c.units) << "bytes is every column's unit";
    }
    // the items of the layout, in menu order
    QStringList captions;
    // Separators have no text of their own and are written as "-" so that their places are
    // compared too.
    for (QAction *a : f.PopupMenuCol->Menu()->actions())
        captions << (a->isSeparator() ? QStringLiteral("-") : a->text());
    EXPECT_EQ(captions, (QStringList{"&Bytes", "&Kb", "&Mb", "&Gb", "-", "Sort &forward", "Sort b&ackward",
                                     "Sort by &nubmers", "-", "&Hide"}));
    // The steps above Kb are thousands: one Mb here is 1000 * 1024 and one Gb is 1000 * 1000 *
    // 1024. The handlers use these Tags as divisors, so changing one changes the figures shown and
    // the value stored.
    EXPECT_EQ(f.MenuItemKb->Tag, 1024);
    EXPECT_EQ(f.MenuItemMb->Tag, 1024000);
    EXPECT_EQ(f.MenuItemGb->Tag, 1024000000);
    // The Tag of the backward item is not the grid's sort type: after a click on it SortType() is
    // 2, which is also what the profile stores.
    EXPECT_EQ(f.MenuItem7->Tag, -1);
    EXPECT_EQ(f.MenuItem8->Tag, 0);
}

TEST_F(GroupWindow, HiddenColumnsComeBackThroughShowItems)
{
    TFormGroup &f = open(0);
    TDataGrid &grid = *f.DataGridGroup;
    // through the grid: a secondary press in the header over column 3
    QTest::qWait(10);
    const int x3 = xOfColumn(grid, 3);
    ASSERT_GE(x3, 0);
    // A height of 5 pixels lies in the header row. The press alone must set the menu's Tag, which
    // openMenu() otherwise does by hand.
    QTest::mousePress(&grid, Qt::RightButton, {}, QPoint(x3, 5));
    EXPECT_EQ(f.PopupMenuCol->Tag, 3);
    // The popup opened by a real press is put away so that it doesn't hold the input during the
    // rest of the test.
    f.PopupMenuCol->Menu()->hide();
    // The unit is changed before the column is hidden, which shows that the later "Show" caption
    // uses the current title and not the bare one.
    f.MenuItemKb->Click();
    EXPECT_EQ(grid.Column(3)->GetText(), QStringLiteral("Receive [Kb]"));
    f.MenuItemHide->Click();
    EXPECT_FALSE(grid.Column(3)->Visible());

    openMenu(f, 1);
    // The "Show" items are built when the menu pops up, so the menu has to be opened again after
    // hiding before they can be checked.
    ASSERT_EQ(f.ShowItems().size(), 1u);
    EXPECT_EQ(f.ShowItems()[0]->Caption(), QStringLiteral("Show \"Receive [Kb]\""));
    EXPECT_EQ(f.PopupMenuCol->Menu()->actions().back(), f.ShowItems()[0]->Action());
    openMenu(f, 5);
    f.MenuItemHide->Click();
    openMenu(f, 1);
    f.MenuItemHide->Click();
    openMenu(f, 0);
    QStringList shows;
    for (const auto &i : f.ShowItems())
        shows << i->Caption();
    // The items follow column order, not the order of hiding, which was 3, 5, 1.
    EXPECT_EQ(shows, (QStringList{"Show \"Send [Bytes]\"", "Show \"Receive [Kb]\"", "Show \"Load [00:30]\""}));
    // Ten entries are fixed, separators included, and each hidden column adds one. No further
    // separator is put in front of them.
    EXPECT_EQ(f.PopupMenuCol->Menu()->actions().size(), 10 + 3);
    f.ShowItems()[1]->Click();
    EXPECT_TRUE(grid.Column(3)->Visible());
    openMenu(f, -1);
    EXPECT_EQ(f.ShowItems().size(), 2u) << "the earlier items went";
    // Both clicks use the list made by the last popup. A click must leave that list alone, or
    // index 1 would no longer exist for the second one.
    f.ShowItems()[0]->Click();
    f.ShowItems()[1]->Click();
    openMenu(f, 0);
    EXPECT_TRUE(f.ShowItems().empty());
    EXPECT_EQ(f.PopupMenuCol->Menu()->actions().size(), 10);
}

TEST_F(GroupWindow, MenuOverNoColumnChangesNoColumn)
{
    TFormGroup &f = open(0);
    TDataGrid &grid = *f.DataGridGroup;
    const QStringList before = titles(f);
    openMenu(f, -1);
    for (TMenuItem *i : {f.MenuItemBytes.get(), f.MenuItemKb.get(), f.MenuItemMb.get(), f.MenuItemGb.get(),
                         f.MenuItem6.get(), f.MenuItem7.get(), f.MenuItemHide.get()}) {
        EXPECT_FALSE(i->Checked());
        // A click on a disabled item must not reach its handler; the calls further down test the
        // handlers themselves.
        i->Click();   // disabled: nothing happens
    }
    // A direct call goes past the Enabled state, so the handlers have to check for Tag -1
    // themselves before they index a column.
    f.MenuItemDU(f.MenuItemKb.get());   // even when called
    f.MenuItemHideOnClick(f.MenuItemHide.get());
    EXPECT_EQ(titles(f), before);
    for (int i = 0; i < grid.ColumnCount(); ++i)
        EXPECT_TRUE(grid.Column(i)->Visible());
    // Returning to the server's order concerns no particular column, so this item works over none.
    f.MenuItem8->Click();
    EXPECT_EQ(grid.SortType(), 0);
}

TEST_F(GroupWindow, SortItemsOrderTheRowsAndByNumbersGivesTheServersOrder)
{
    TFormGroup &f = open(0);
    TDataGrid &grid = *f.DataGridGroup;
    struct Case {
        int column;
        TMenuItem *item;
        std::vector<int> order;
    };
    const Case cases[] = {
        {0, f.MenuItem6.get(), {0, 1, 3, 2}},   // alpha beta delta gamma
        {0, f.MenuItem7.get(), {2, 3, 1, 0}},
        {1, f.MenuItem6.get(), {3, 2, 0, 1}},   // equal 5000s: row 2 before row 0
        {1, f.MenuItem7.get(), {1, 2, 0, 3}},   // and so backward too
        {2, f.MenuItem6.get(), {2, 3, 0, 1}},   // -5 (no data) before 0
        {4, f.MenuItem7.get(), {0, 2, 3, 1}},   // 1200, 1024, 0, -1
        {3, f.MenuItem8.get(), {0, 1, 2, 3}},
        {5, f.MenuItem8.get(), {0, 1, 2, 3}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.column);
        // Each case goes through the menu twice: once to click, and once more because the check
        // marks are set when the menu pops up.
        openMenu(f, c.column);
        c.item->Click();
        // The unsorted item stores the column as sort field as well, although the order then
        // ignores it.
        EXPECT_EQ(grid.SortField(), c.column);
        EXPECT_EQ(shownOrder(f), c.order);
        openMenu(f, c.column);
        EXPECT_TRUE(c.item->Checked());
    }
    // unsorted: new figures show at the next statistics reply, the order stays
    int paints = 0;
    grid.OnAfterPaint = [&](TObject *, const TRect &) { ++paints; };
    // Paints still pending from the clicks are let through and the counter is reset, so that the
    // one paint expected below can only come from RefreshData().
    QTest::qWait(20);
    paints = 0;
    // This figure would move alpha to the end if the table were still sorted by bytes sent, so an
    // unchanged order proves that no sort took place.
    plm.groups[0].courses[0].sent = 999999999;
    f.RefreshData();
    QTest::qWait(20);
    EXPECT_EQ(paints, 1);
    EXPECT_EQ(shownOrder(f), (std::vector<int>{0, 1, 2, 3}));
    EXPECT_EQ(shownRows(f)[0][1], QStringLiteral("999 999 999"));
}

TEST_F(GroupWindow, ComparisonOfExtremesAndNames)
{
    // The smallest and the largest 32-bit speed are compared in one list. Their difference does
    // not fit into 32 bits, so a comparison by subtraction would put them the wrong way round.
    plm.groups[1].courses = {{"b", 0, 0, 2147483647, 0}, {"B", 0, 0, -1, 0}, {"\xC3\xA4", 0, 0, 100, 0},
                             {"a", 0, 0, -2147483647 - 1, 0}, {"ab", 0, 0, 0, 0}};
    TFormGroup &f = open(1);
    openMenu(f, 2);
    f.MenuItem6->Click();
    EXPECT_EQ(shownOrder(f), (std::vector<int>{3, 1, 4, 2, 0}));
    openMenu(f, 0);
    f.MenuItem6->Click();
    // Byte order puts capitals first and the two-byte "ä", which starts with 0xC3, after every
    // ASCII letter.
    EXPECT_EQ(shownNames(f), (QStringList{"B", "a", "ab", "b", "ä"})) << "bytes, a prefix first";
    openMenu(f, 5);
    f.MenuItem8->Click();
    // The menu doesn't offer a direction for Load, so the sort type is set on the grid itself.
    // With nothing to compare, only the tie rule is left, and it puts higher rows first.
    f.DataGridGroup->SetSortType(1);   // sort field 5: all rows equal
    EXPECT_EQ(shownOrder(f), (std::vector<int>{4, 3, 2, 1, 0}));
}

// The comparison table as the user meets it through the header menu: ties,
// speeds without data and at the ends of their range, counters beyond 32
// bits, names as bytes.
TEST_F(GroupWindow, SortOrdersFollowTheComparisonTable)
{
    // The first value that needs 33 bits. Cut to 32 bits, G + 1 would become 1 and 2 * G would
    // become 0, so the cases with G fail if a counter is narrowed on the way. The value ~0 would
    // come first if counters were compared as signed.
    constexpr uint64_t G = uint64_t(1) << 32;
    constexpr int32_t Min = std::numeric_limits<int32_t>::min(), Max = std::numeric_limits<int32_t>::max();
    struct Case {
        const char *what;
        std::vector<ViewsPlm::Course> courses;
        int column;
        bool forward;
        std::vector<int> order;
    };
    // Sent and received get the same value, so one list serves both byte columns. The speeds
    // lambda below does likewise for both speed columns.
    const auto sent = [](std::vector<uint64_t> values) {
        std::vector<ViewsPlm::Course> c;
        for (uint64_t v : values)
            c.push_back({"c", v, v, 1, 1});
        return c;
    };
    const auto speeds = [](std::vector<int32_t> values) {
        std::vector<ViewsPlm::Course> c;
        for (int32_t v : values)
            c.push_back({"c", 0, 0, v, v});
        return c;
    };
    const auto names = [](std::vector<std::string> values) {
        std::vector<ViewsPlm::Course> c;
        for (const std::string &v : values)
            c.push_back({v, 0, 0, 0, 0});
        return c;
    };
    const Case cases[] = {
        {"equal bytes sent: higher rows first", sent({5000, 5000, 5000, 7, 5000}), 1, true, {3, 4, 2, 1, 0}},
        {"equal bytes sent backward", sent({5000, 5000, 5000, 7, 5000}), 1, false, {4, 2, 1, 0, 3}},
        {"bytes sent beyond 32 bits", sent({G + 1, G - 1, 1, 2 * G, G + 1, ~uint64_t(0)}), 1, true, {2, 1, 4, 0, 3, 5}},
        {"bytes received beyond 32 bits backward", sent({G + 1, G - 1, 1, 2 * G, G + 1, ~uint64_t(0)}), 3, false,
         {5, 3, 4, 0, 1, 2}},
        {"send speeds: no data below every speed", speeds({-1, 0, Min, 300, -5, Max, 300}), 2, true,
         {2, 4, 0, 1, 6, 3, 5}},
        {"receive speeds backward", speeds({-1, 0, Min, 300, -5, Max, 300}), 4, false, {5, 6, 3, 1, 0, 4, 2}},
        {"names as bytes, a prefix first", names({"b", "B", "\xC3\xA4", "a", "ab", "a"}), 0, true,
         {1, 5, 3, 4, 0, 2}},
        {"names backward", names({"b", "B", "\xC3\xA4", "a", "ab", "a"}), 0, false, {2, 0, 4, 5, 3, 1}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        plm.groups[1].courses = c.courses;
        TFormGroup &f = open(1);
        openMenu(f, c.column);
        (c.forward ? f.MenuItem6 : f.MenuItem7)->Click();
        EXPECT_EQ(shownOrder(f), c.order);
        // The window is closed before the next case replaces the courses it shows. Closing also
        // stores the sort, which the next window starts with until the menu click sets its own.
        closeAll();
    }
}

// Each sort reads the compared figure of every course once, at the time of
// that sort: the next reply's figures, and another column's, give the next
// order.
TEST_F(GroupWindow, EachSortReadsEveryCourseOnceAndSeesTheNewestFigures)
{
    std::vector<ViewsPlm::Course> courses;
    uint64_t x = 12345;
    for (int i = 0; i < 1000; ++i) {
        // A fixed recurrence from a fixed start gives the same courses on each run. The shifts
        // choose the ranges: bytes sent have 24 bits, and the send speed lies between -4000 and
        // 12383, so that some courses have no data.
        x = x * 6364136223846793005ull + 1442695040888963407ull;
        courses.push_back({"course" + std::to_string(i), x >> 40, x >> 20, int32_t(x >> 50) - 4000, 1});
    }
    plm.groups[1].courses = courses;
    TFormGroup &f = open(1);   // sorted forward by bytes sent
    TDataGrid &grid = *f.DataGridGroup;
    // Checks neighbours only, which is enough for a whole order. Equal values must have the higher
    // row first, and the final size test keeps an empty table from passing as sorted.
    const auto sortedBy = [&](auto value) {
        const std::vector<int> order = shownOrder(f);
        for (size_t p = 1; p < order.size(); ++p) {
            const auto &a = plm.groups[1].courses[size_t(order[p - 1])];
            const auto &b = plm.groups[1].courses[size_t(order[p])];
            if (value(a) > value(b) || (value(a) == value(b) && order[p - 1] < order[p]))
                return false;
        }
        return order.size() == 1000;
    };
    const auto bySent = [](const ViewsPlm::Course &c) { return c.sent; };
    EXPECT_TRUE(sortedBy(bySent));

    struct Step {
        const char *what;
        std::function<void()> act;
        std::function<bool()> sorted;
        int sorts;   // the menu's two writers sort once each
    };
    const Step steps[] = {
        {"a reply with new figures",
         [&] {
             // Inverting the bits reverses the order of the figures while equal ones stay equal,
             // so the order of the previous sort cannot pass by chance.
             for (auto &c : plm.groups[1].courses)
                 c.sent = ~c.sent;
             f.RefreshData();
         },
         [&] { return sortedBy(bySent); }, 1},
        {"another column from the header menu",
         [&] {
             openMenu(f, 2);
             f.MenuItem6->Click();
         },
         [&] { return sortedBy([](const ViewsPlm::Course &c) { return int64_t(c.sendSpeed); }); }, 2},
        {"the next reply, by that column",
         [&] {
             // Negation reverses the order by send speed in the same way. The values are small
             // enough that it cannot overflow.
             for (auto &c : plm.groups[1].courses)
                 c.sendSpeed = -c.sendSpeed;
             f.RefreshData();
         },
         [&] { return sortedBy([](const ViewsPlm::Course &c) { return int64_t(c.sendSpeed); }); }, 1},
    };
    for (const Step &step : steps) {
        SCOPED_TRACE(step.what);
        const int64_t before = plm.courseReads;
        step.act();
        // The reads are compared right after act() and before the order is checked. The expected
        // number is 1000 for a reply and 2000 for a choice in the menu.
        EXPECT_EQ(plm.courseReads - before, 1000 * step.sorts) << "one read a course and sort";
        EXPECT_TRUE(step.sorted());
    }
    EXPECT_EQ(grid.Count(), 1000);
}

// The graph opens on the press, not on the release, and belongs to the data row under the pointer
// rather than to the position in the table.
TEST_F(GroupWindow, AContextClickOnALoadCellOpensThatCoursesGraph)
{
    TFormGroup &f = open(0);
    TDataGrid &grid = *f.DataGridGroup;
    QTest::qWait(10);
    const int rh = grid.RowHeight();
    const int x5 = xOfColumn(grid, 5);
    ASSERT_GE(x5, 0);
    // sorted forward by bytes sent: delta, gamma, alpha, beta
    struct Case {
        int position;
        QString caption;
        int course;
    };
    const Case cases[] = {{0, "Office: delta", 3}, {3, "Office: beta", 1}, {1, "Office: gamma", 2}};
    for (const Case &c : cases) {
        // The header takes one row height, so the middle of position p is at rh + p * rh + rh / 2.
        // With a row height of 20, position 3 would be hit at 20 + 60 + 10 = 90.
        QTest::mousePress(&grid, Qt::RightButton, {}, QPoint(x5, rh + c.position * rh + rh / 2));
        ASSERT_NE(FormGraph, nullptr);
        EXPECT_EQ(FormGraph->windowTitle(), c.caption);
        EXPECT_EQ(FormGraph->GraphCourse, c.course);
        QTest::mouseRelease(&grid, Qt::RightButton, {}, QPoint(x5, rh + c.position * rh + rh / 2));
        FormGraph->close();
        // Frees the closed graph, so that the next pass cannot take the old FormGraph for a new
        // one.
        flush();
    }
    // not with the primary button, not on another column
    QTest::mouseClick(&grid, Qt::LeftButton, {}, QPoint(x5, rh + rh / 2));
    QTest::mouseClick(&grid, Qt::RightButton, {}, QPoint(xOfColumn(grid, 4), rh + rh / 2));
    EXPECT_EQ(FormGraph, nullptr);

    // A group without courses still has a Load column. A context click below its header opens a
    // graph for the group as a whole, with -1 as the course and no course name in the caption.
    TFormGroup &empty = open(2);
    QTest::qWait(10);
    QTest::mouseClick(empty.DataGridGroup, Qt::RightButton, {}, QPoint(xOfColumn(*empty.DataGridGroup, 5), 100));
    ASSERT_NE(FormGraph, nullptr);
    EXPECT_EQ(FormGraph->windowTitle(), QStringLiteral("Empty"));
    EXPECT_EQ(FormGraph->GraphCourse, -1);
}

// A graph is open and has the focus; the user context-clicks the Load cell
// of another course. The press and the focus change it causes come in
// either order; the window system delivers both to the main window.
TEST_F(GroupWindow, AContextClickOnAnotherLoadCellOpensItsGraphWhateverComesFirst)
{
    TFormGroup &f = open(0);
    TDataGrid &grid = *f.DataGridGroup;
    main.activateWindow();
    // The test is about focus moving between two windows, so it can only start once the main
    // window really has it.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&main));
    // Clicks are given to the QWindow and not to the grid widget, so that Qt chooses the receiver
    // as it does for real input. That is why loadCell maps its point to the main window.
    QWindow *window = main.windowHandle();
    const int rh = grid.RowHeight();
    // the Load cell at a position of the table (sorted by bytes sent: delta,
    // gamma, alpha, beta), in the main window's coordinates
    const auto loadCell = [&](int position) {
        return grid.mapTo(&main, QPoint(xOfColumn(grid, 5), rh + position * rh + rh / 2));
    };
    struct Case {
        const char *what;
        bool pressFirst;
    };
    const Case cases[] = {{"the press before the focus change", true}, {"the focus change first", false}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        QTest::mouseClick(window, Qt::RightButton, {}, loadCell(0));
        // A guarded pointer, because this graph is expected to free itself when the second one
        // takes its place.
        QPointer<TFormGraph> first = FormGraph;
        ASSERT_TRUE(first);
        ASSERT_TRUE(QTest::qWaitForWindowActive(first));
        EXPECT_EQ(first->windowTitle(), QStringLiteral("Office: delta"));

        // The request is only sent here and takes effect once events are processed. The assertion
        // that follows makes sure the first case really presses while the graph still has the
        // focus.
        window->requestActivate();   // the click's focus change, on its way
        if (c.pressFirst)
            ASSERT_EQ(QGuiApplication::focusWindow(), first->windowHandle()) << "not delivered yet";
        else
            ASSERT_TRUE(QTest::qWaitForWindowActive(&main));
        QTest::mouseClick(window, Qt::RightButton, {}, loadCell(1));

        // The new graph must not only exist but also stay open and become active. A late focus
        // change that closed it would make this wait fail.
        ASSERT_TRUE(QTest::qWaitFor([&] { return FormGraph && FormGraph->isActiveWindow(); }));
        EXPECT_NE(FormGraph, first.data());
        EXPECT_EQ(FormGraph->windowTitle(), QStringLiteral("Office: gamma"));
        EXPECT_EQ(FormGraph->GraphCourse, 2);
        flush();
        EXPECT_TRUE(first.isNull()) << "the first pop-up closed and freed itself";
        FormGraph->close();
        flush();
        main.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&main));
    }
}

TEST_F(GroupWindow, SettingsAreSavedAndRestoredPerGroup)
{
    {
        // The inner block ends with closeAll(), so these references go out of scope along with the
        // windows they name.
        TFormGroup &office = open(0);
        TFormGroup &lab = open(1);
        // Each setting gets a value other than its default, so that the second half can tell a
        // restored value from a default one.
        office.setGeometry(30, 40, 400, 260);
        openMenu(office, 1);
        office.MenuItemKb->Click();
        openMenu(office, 4);
        office.MenuItemMb->Click();
        openMenu(office, 3);
        office.MenuItemHide->Click();
        openMenu(office, 2);
        office.MenuItem7->Click();
        office.DataGridGroup->Column(0)->SetWidth(90);
        office.DataGridGroup->setFont(QFont(QStringLiteral("DejaVu Serif"), 11));
        openMenu(lab, 3);
        lab.MenuItemGb->Click();
        openMenu(lab, 0);
        lab.MenuItem8->Click();
        closeAll();
    }
    struct Key {
        const char *section, *key, *value;
    };
    // The list mixes changed and untouched settings: col2_du is written as 1 and col5_visible as
    // 1, so defaults are stored too. Sort type 2 is backward, and lab's 0 is the server's order.
    const Key keys[] = {
        {"$group0", "sortfield", "2"},       {"$group0", "sorttype", "2"},        {"$group0", "col1_du", "1024"},
        {"$group0", "col2_du", "1"},         {"$group0", "col4_du", "1024000"},   {"$group0", "col0_width", "90"},
        {"$group0", "col3_visible", "0"},    {"$group0", "col5_visible", "1"},    {"$group0", "win_state", "0"},
        {"$group0", "win_font_name", "DejaVu Serif"}, {"$group0", "win_font_size", "11"},
        {"$group1", "sortfield", "0"},       {"$group1", "sorttype", "0"},        {"$group1", "col3_du", "1024000000"},
        {"$group1", "col3_visible", "1"},
    };
    for (const Key &k : keys)
        EXPECT_EQ(ini().ReadString(k.section, k.key, "(none)"), QLatin1String(k.value)) << k.section << " " << k.key;
    const QStringList sectionKeys = [&] {
        TStringList values;
        ini().ReadSectionValues("$group0", values);
        QStringList names;
        // Each value arrives as "key=value", and the part before the first equals sign is the key.
        for (int i = 0; i < values.Count(); ++i)
            names << values.Strings(i).section(u'=', 0, 0);
        return names;
    }();
    // The full list fixes both the set and the order of the keys. Divisors exist only for columns
    // 1 to 4, and column 0 has no visible key because it cannot be hidden.
    EXPECT_EQ(sectionKeys,
              (QStringList{"win_pos", "win_state", "win_font_name", "win_font_size", "sortfield", "sorttype",
                           "col1_du", "col2_du", "col3_du", "col4_du", "col0_width", "col1_width", "col2_width",
                           "col3_width", "col4_width", "col5_width", "col1_visible", "col2_visible",
                           "col3_visible", "col4_visible", "col5_visible"}));

    // reopened: as they were left, per group
    TFormGroup &office = open(0);
    TFormGroup &lab = open(1);
    EXPECT_EQ(office.geometry(), QRect(30, 40, 400, 260));
    // The hidden column 3 keeps its title and unit, so it is checked here like the others.
    EXPECT_EQ(titles(office), (QStringList{"Course", "Send [Kb]", "Send ratio [Bytes/sec]", "Receive [Bytes]",
                                           "Receive ratio [Mb/sec]", "Load [00:30]"}));
    EXPECT_FALSE(office.DataGridGroup->Column(3)->Visible());
    EXPECT_EQ(office.DataGridGroup->SortField(), 2);
    EXPECT_EQ(office.DataGridGroup->SortType(), 2);
    EXPECT_EQ(office.DataGridGroup->font().family(), QStringLiteral("DejaVu Serif"));
    EXPECT_EQ(office.DataGridGroup->font().pointSize(), 11);
    EXPECT_EQ(lab.DataGridGroup->Column(3)->GetText(), QStringLiteral("Receive [Gb]"));
    EXPECT_EQ(lab.DataGridGroup->SortType(), 0);
    EXPECT_EQ(lab.DataGridGroup->SortField(), 0);
    EXPECT_TRUE(lab.DataGridGroup->Column(3)->Visible());
}

// Maximizing one window goes through the main window: the form sends 0x9032, and CommandMessage()
// then embeds every open group. The embedding itself must send no more commands, or the list would
// hold more than one.
TEST_F(GroupWindow, MaximizingEmbedsEveryTableAndRestoringReturnsThem)
{
    TFormGroup &office = open(0);
    TFormGroup &lab = open(1);
    QWidget *client = main.area;
    office.showMaximized();
    EXPECT_EQ(main.commands, (std::vector<int>{0x9032}));
    for (TFormGroup *f : {&office, &lab}) {
        EXPECT_TRUE(f->isHidden());
        EXPECT_EQ(f->DataGridGroup->parentWidget(), client);
        EXPECT_EQ(f->DataGridGroup->geometry(), client->rect());
        EXPECT_TRUE(f->GridShowHint());
    }
    // the maximized group's table stands in front
    EXPECT_LT(client->children().indexOf(lab.DataGridGroup), client->children().indexOf(office.DataGridGroup));
    lab.BringToFront();
    EXPECT_LT(client->children().indexOf(office.DataGridGroup), client->children().indexOf(lab.DataGridGroup));
    main.resize(800, 500);
    QTest::qWait(10);
    EXPECT_EQ(office.DataGridGroup->geometry(), client->rect()) << "follows the client area";

    // windowed again, as the main window switches back
    main.reacts = false;
    for (TFormGroup *f : {&office, &lab}) {
        f->SetWindowed(true);
        EXPECT_FALSE(f->isHidden());
        // The table moves back from the client area into its form as the content widget.
        EXPECT_EQ(f->widget(), f->DataGridGroup);
        EXPECT_FALSE(f->GridShowHint());
    }
    // restoring a maximized window sends the other command
    closeAll();
    main.commands.clear();
    TFormGroup &other = open(2);
    other.showMaximized();
    other.showNormal();
    EXPECT_EQ(main.commands, (std::vector<int>{0x9032, 0x9033}));
    // a hidden window's maximizing sends nothing
    other.hide();
    other.showMaximized();
    EXPECT_EQ(main.commands.size(), 2u);
}

// The pointer resting on a table shows the group's name only where no
// window caption names it: on the embedded table, not on the windowed one.
TEST_F(GroupWindow, TheGroupNameHintShowsOnTheEmbeddedTableOnly)
{
    struct Case {
        bool windowed;
        bool hint;
    };
    // The third case returns to windowed mode, to show that the hint goes away again after the
    // table has been embedded once.
    const Case cases[] = {{true, false}, {false, true}, {true, false}};
    TFormGroup &office = open(0);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.windowed ? "windowed" : "embedded");
        office.SetWindowed(c.windowed);
        TDataGrid *grid = office.DataGridGroup;
        ASSERT_TRUE(grid->isVisible());
        const QPoint at(grid->width() / 2, grid->height() / 2);
        // The tooltip event is sent directly, so the test depends neither on the real pointer nor
        // on the wake-up delay.
        QHelpEvent rest(QEvent::ToolTip, at, grid->mapToGlobal(at));
        QApplication::sendEvent(grid, &rest);
        EXPECT_EQ(QToolTip::isVisible(), c.hint);
        if (c.hint) {
            EXPECT_EQ(QToolTip::text(), QStringLiteral("Office"));
        }
        QToolTip::hideText();
        // A tooltip disappears with a delay after hideText(). Without the wait, the next case
        // could still see this one's.
        ASSERT_TRUE(QTest::qWaitFor([] { return !QToolTip::isVisible(); }));
    }
}

TEST_F(GroupWindow, AnEmbeddedWindowClosesWithItsTableAndKeepsItsStoredPosition)
{
    // Stored before the window opens, so that any write of the hidden window's own geometry would
    // show up as a change.
    ini().WriteString("$group0", "win_pos", "5,6,105,106");
    TFormGroup &f = open(0, false);
    QPointer<TDataGrid> grid = f.DataGridGroup;
    EXPECT_EQ(grid->parentWidget(), main.area);
    EXPECT_TRUE(f.isHidden());
    // The search works on the table although its form is hidden. Gamma stands at position 1 of the
    // default order, so the selected row 2 is a data row and not a position.
    EXPECT_TRUE(f.FindInGroup(TSearchParams{QStringLiteral("gam"), sfForward}, false));
    EXPECT_EQ(grid->SelectedRow(), 2);
    f.close();
    flush();
    EXPECT_TRUE(grid.isNull()) << "freed with the window";
    // Only the position is left out when an embedded window closes; the sort field is written all
    // the same.
    EXPECT_EQ(ini().ReadString("$group0", "win_pos", ""), QStringLiteral("5,6,105,106"));
    EXPECT_EQ(ini().ReadString("$group0", "sortfield", ""), QStringLiteral("1"));
}

TEST_F(GroupWindow, BarsAndLoadGraphsAreDrawnIntoTheirCells)
{
    // send speeds 3072, 2048, -5 (no data) and 0 of a group speed of 4096
    plm.groups[0].courses[0].sendSpeed = 3072;
    plm.relativePoints = true;
    plm.axis = {{2, 0}, {20, 0}};
    // Both lines of each course run from x = 2 to x = 20, which covers 19 pixel columns. The lower
    // limit for the curve's pixels further down comes from that.
    for (int course = 0; course < 4; ++course) {
        plm.curves[{course, 0}] = {{2, 3}, {20, 9}};
        plm.curves[{course, 1}] = {{2, 14}, {20, 14}};
    }
    ini().WriteInteger("$group0", "col2_du", 1024000000);   // short texts over the bars
    TFormGroup &f = open(0);
    TDataGrid &grid = *f.DataGridGroup;
    // In the server's order the position equals the data row, so the pixel checks below can use
    // course numbers directly.
    openMenu(f, 0);
    f.MenuItem8->Click();   // server order
    QTest::qWait(10);
    const int rh = grid.RowHeight();
    // Scans the middle line of a row for the last pixel of a colour and gives -1 if there is none.
    // The 1 skips the grid's border, row + 1 skips the header, and the mask drops the alpha byte
    // before comparing.
    const auto rightmost = [&](const QImage &img, int row, TColor color) {
        const int qy = 1 + rh * (row + 1) + rh / 2;
        int right = -1;
        for (int x = 0; x < img.width(); ++x)
            if (TColor(img.pixel(x, qy) & 0xFFFFFF) == color)
                right = x;
        return right;
    };
    QImage img = grid.grab().toImage();
    int cellLeft = 0;
    while (grid.ColumnAt(cellLeft) != 2)
        ++cellLeft;
    cellLeft += 1;   // inside the border
    // The column is 62 wide, which leaves 60 pixels for the bar. At 3072 of 4096 it is 45 pixels
    // long, at 2048 it is 30, and a bar of n pixels ends at cellLeft - 1 + n.
    const int span = grid.Column(2)->Width() - 2;
    EXPECT_EQ(rightmost(img, 0, SendColors[0]), cellLeft - 1 + span * 3072 / 4096);
    EXPECT_EQ(rightmost(img, 1, SendColors[0]), cellLeft - 1 + span / 2);
    EXPECT_EQ(rightmost(img, 2, SendColors[0]), -1) << "no data, no bar";
    EXPECT_EQ(rightmost(img, 3, SendColors[0]), -1) << "speed 0";
    EXPECT_EQ(shownRows(f)[2][1], QString()) << "no data, empty cells";

    // the load graphs: receive area and send curve in every row's Load cell
    int loadLeft = 0;
    while (grid.ColumnAt(loadLeft) != 5)
        ++loadLeft;
    for (int row = 0; row < 4; ++row) {
        // Counts pixels over the full height of the row, since the curve and the area aren't tied
        // to one line as the bars are. Each comparison adds 1 for a match.
        int area = 0, curve = 0;
        for (int qy = 1 + rh * (row + 1); qy < 1 + rh * (row + 2); ++qy)
            for (int x = loadLeft; x < loadLeft + 24; ++x) {
                area += TColor(img.pixel(x, qy) & 0xFFFFFF) == ReceiveColors[0];
                curve += TColor(img.pixel(x, qy) & 0xFFFFFF) == SendColors[0];
            }
        EXPECT_GT(area, 40) << row;
        EXPECT_GE(curve, 19) << row;
    }

    // the selected row's colours
    grid.SelectRow(1);
    img = grid.grab().toImage();
    EXPECT_EQ(rightmost(img, 1, SendColors[1]), cellLeft - 1 + span / 2);

    // With no group speed there is nothing to measure against, and a division by it must not
    // happen. The scan stops before the Load column, whose graphs use the same colours.
    plm.groupSpeed = 0;
    img = grid.grab().toImage();
    int bars = 0;
    for (int qy = rh + 1; qy < img.height(); ++qy)
        for (int x = cellLeft - 1; x < loadLeft; ++x)
            for (TColor c : {SendColors[0], SendColors[1], ReceiveColors[0], ReceiveColors[1]})
                bars += TColor(img.pixel(x, qy) & 0xFFFFFF) == c;
    EXPECT_EQ(bars, 0) << "group speed 0, no bars";
}

TEST_F(GroupWindow, TheRulesWindowFollowsTheSelectedCourse)
{
    QWidget host;
    // Declared after host and so destroyed before it. The window thereby leaves its parent first,
    // and host doesn't delete it a second time.
    auto rules = std::make_unique<TFormRule>(&host);
    FormRule = rules.get();
    TFormGroup &office = open(0);
    TFormGroup &lab = open(1);
    QTest::qWait(10);
    main.area->SetActiveChild(&office);
    EXPECT_EQ(rules->RuleGroup, 0) << "no selection yet: no course asked for";
    EXPECT_EQ(rules->RuleCourse, 0);
    TDataGrid &grid = *office.DataGridGroup;
    const int rh = grid.RowHeight();
    // sorted forward by bytes sent: delta, gamma, alpha, beta
    QTest::mouseClick(&grid, Qt::LeftButton, {}, QPoint(20, rh + rh + rh / 2));
    EXPECT_EQ(rules->RuleCourse, 2);
    QTest::keyClick(&grid, Qt::Key_Down);
    EXPECT_EQ(rules->RuleCourse, 0);
    QTest::mouseClick(lab.DataGridGroup, Qt::LeftButton, {}, QPoint(20, rh + rh / 2));
    EXPECT_EQ(rules->RuleGroup, 1);
    // Office still has alpha selected, so activating it is enough to bring the rules window back
    // to group 0 without another click.
    main.area->SetActiveChild(&office);
    EXPECT_EQ(rules->RuleGroup, 0) << "activated with a selection";
    EXPECT_EQ(rules->RuleCourse, 0);
    // Cleared before the rules window goes out of scope, because the group windows live on until
    // TearDown() and must not find a pointer to a destroyed window.
    FormRule = nullptr;
}
