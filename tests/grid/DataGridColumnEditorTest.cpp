// The column editor on real columns: the whole edit through the modal dialog,
// and the list operations clicked on the dialog offscreen.
#include "DataGridColumnEditor.h"
#include "DataGrids.h"
#include "DialogRecorder.h"
#include "ListBoxes.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <vector>

namespace {

// One column as a test wants it. fill writes these fields to a real column, and the OK test reads
// them back from the rebuilt columns; width is the exception, as OK resets it to 100.
struct ColumnSpec {
    const char *text;
    int32_t width;
    int32_t alignment;
    bool allowSize, visible, canBeSorted;
};

// The group window's six columns as its stored layout brings them.
const std::vector<ColumnSpec> GroupColumns = {
    {"Course", 61, taLeftJustify, true, true, true},
    {"Send", 62, taRightJustify, true, true, true},
    {"Send ratio", 62, taLeftJustify, true, true, true},
    {"Receive", 62, taRightJustify, true, true, true},
    {"Receive ratio", 62, taLeftJustify, true, true, true},
    {"Load", 62, taLeftJustify, true, true, false},
};

// Every switch off once, and the centre alignment.
const std::vector<ColumnSpec> MixedColumns = {
    {"Fixed", 40, taCenter, false, true, true},
    {"Hidden", 50, taRightJustify, true, false, true},
    {"Unsorted", 60, taLeftJustify, true, true, false},
    {"", 70, taCenter, false, false, false},
};

// Appends to what the list already holds, so a test that fills the same columns twice has to call
// Clear in between.
void fill(TDGColumns &columns, const std::vector<ColumnSpec> &specs)
{
    for (const ColumnSpec &s : specs) {
        TDGColumn *c = columns.Add();
        c->SetText(QString::fromLatin1(s.text));
        c->SetWidth(s.width);
        c->SetAlignment(s.alignment);
        c->SetAllowSize(s.allowSize);
        c->SetVisible(s.visible);
        c->CanBeSorted = s.canBeSorted;
        // No ColumnSpec holds this value. It marks a column that was not rebuilt: after OK the
        // tests find 0, after Cancel still 1024.
        c->UnitDivisor = 1024;
    }
    // Proportions depend on the sum of the widths, so they are worked out once the last column is
    // in.
    columns.UpdateProportions();
}

// Runs EditColumns to its end inside one call. The recorder's OnModal hook drives the dialog while
// it is open, and the test then looks at the columns member that was passed in.
class ColumnEditorEditTest : public ::testing::Test {
protected:
    // EditColumns with the dialog ended by a click on the button.
    int edit(QPushButton *TDGColumnEditor::*button, const std::function<void(TDGColumnEditor &)> &drive = {})
    {
        // The hook refers to edit's own parameters, so it is good just for the dialog opened
        // below. Each call of edit sets a new one.
        rec.OnModal = [&](QDialog *d) {
            // A dialog of another class gives null here. ASSERT_NE then leaves this lambda, not
            // the test, and the button is not clicked.
            auto *editor = dynamic_cast<TDGColumnEditor *>(d);
            ASSERT_NE(editor, nullptr);
            EXPECT_EQ(editor->windowTitle(), "TDGColumn editor");
            if (drive)
                drive(*editor);
            // The editor is created inside EditColumns, so a test can't name its button
            // beforehand. The pointer to member picks it from whichever editor has opened.
            QTest::mouseClick(editor->*button, Qt::LeftButton);
        };
        // Gives 0 when the dialog ended with OK and 1 when it was cancelled.
        return TDGColumnPropertyEditor().EditColumns(columns);
    }

    TDGColumns columns;
    int notifications = 0;
    DialogRecorder rec;
};

// Runs OK without touching a control, so a difference afterwards comes from the trip through the
// list lines and back. Captions, alignments and the three switches survive it; widths and
// UnitDivisor do not.
TEST_F(ColumnEditorEditTest, OkKeepsCaptionsAlignmentsAndSwitchesAndResetsWidths)
{
    for (const auto *specs : {&GroupColumns, &MixedColumns}) {
        columns.Clear();
        fill(columns, *specs);
        // Holds the item of each notice in order. A null item stands for the list as a whole,
        // another one for a single column.
        std::vector<TDGColumn *> items;
        columns.OnColumnsChange = [&](TObject *, TDGColumn *item) { items.push_back(item); };
        ASSERT_EQ(edit(&TDGColumnEditor::BtnOk), 0);
        ASSERT_EQ(columns.Count(), int(specs->size()));
        for (int i = 0; i < columns.Count(); ++i) {
            const TDGColumn *c = columns.Column(i);
            const ColumnSpec &s = (*specs)[size_t(i)];
            SCOPED_TRACE(s.text);
            EXPECT_EQ(c->GetText(), s.text);
            EXPECT_EQ(c->Alignment(), s.alignment);
            EXPECT_EQ(c->AllowSize(), s.allowSize);
            EXPECT_EQ(c->Visible(), s.visible);
            EXPECT_EQ(c->CanBeSorted, s.canBeSorted);
            // The specs have widths from 40 to 70, so 100 can only come from the rebuilt column.
            EXPECT_EQ(c->Width(), 100);
            EXPECT_EQ(c->UnitDivisor, 0);
        }
        // The update bracket holds the deletions and additions back to one
        // notice for the whole, at its end; the columns' own writers notify
        // as they always do.
        ASSERT_FALSE(items.empty());
        EXPECT_EQ(items.back(), nullptr);
        EXPECT_EQ(std::count(items.begin(), items.end(), nullptr), 1);
        // The handler refers to items, which ends with this pass, while columns lives on and is
        // cleared and filled again in the next one.
        columns.OnColumnsChange = nullptr;
    }
    // Of the mixed columns only "Unsorted" is visible and sizable.
    EXPECT_EQ(columns.Column(2)->Proportion, 10000);
    // "Hidden" is sizable but not visible, so it gets no share. "Unsorted" takes the whole: 100 *
    // 10000 / 100 = 10000.
    EXPECT_EQ(columns.Column(1)->Proportion, 0);
}

TEST_F(ColumnEditorEditTest, OkRecomputesTheProportions)
{
    fill(columns, GroupColumns);
    // The widths add up to 61 + 5 * 62 = 371, and integer division gives 1644. After OK six
    // columns of 100 make 600, so each gets 100 * 10000 / 600 = 1666.
    ASSERT_EQ(columns.Column(0)->Proportion, 61 * 10000 / 371);
    ASSERT_EQ(edit(&TDGColumnEditor::BtnOk), 0);
    for (int i = 0; i < columns.Count(); ++i)
        EXPECT_EQ(columns.Column(i)->Proportion, 1666);
}

TEST_F(ColumnEditorEditTest, CancelLeavesTheColumnsUntouched)
{
    fill(columns, GroupColumns);
    // Kept to compare addresses later: a column deleted and built again with the same values would
    // still be noticed.
    const TDGColumn *first = columns.Column(0);
    // Set after fill, so the notices from building the columns are not counted.
    columns.OnColumnsChange = [&](TObject *, TDGColumn *) { ++notifications; };
    // Deletes one line and adds another before cancelling, so the dialog's list really differs
    // from the columns when it closes.
    const int result = edit(&TDGColumnEditor::BtnCancel, [](TDGColumnEditor &e) {
        e.ListBox->SetItemIndex(0);
        QTest::mouseClick(e.BtnDelete, Qt::LeftButton);
        e.EditText->setText("Other");
        QTest::mouseClick(e.BtnAdd, Qt::LeftButton);
    });
    EXPECT_EQ(result, 1);
    EXPECT_EQ(notifications, 0);
    ASSERT_EQ(columns.Count(), 6);
    EXPECT_EQ(columns.Column(0), first);
    EXPECT_EQ(columns.Column(0)->GetText(), "Course");
    EXPECT_EQ(columns.Column(0)->Width(), 61);
    EXPECT_EQ(columns.Column(5)->UnitDivisor, 1024);
}

TEST_F(ColumnEditorEditTest, EscapeCountsAsCancel)
{
    fill(columns, GroupColumns);
    // Sets the hook itself because edit would finish with a click on a button, and here the key
    // alone has to end the dialog.
    rec.OnModal = [](QDialog *d) { QTest::keyClick(d, Qt::Key_Escape); };
    EXPECT_EQ(TDGColumnPropertyEditor().EditColumns(columns), 1);
    EXPECT_EQ(columns.Column(1)->Width(), 62);
}

TEST_F(ColumnEditorEditTest, ALineAddedAndChangedBecomesAColumn)
{
    // Starts from no columns at all. Add focuses the line it inserts, which is why Change can
    // rename it at once without a selection in between. CBCanBeSorted is not touched, and the
    // column comes out unsortable.
    const int result = edit(&TDGColumnEditor::BtnOk, [](TDGColumnEditor &e) {
        e.EditText->setText("Total");
        e.ComboAlignment->setCurrentIndex(2);
        e.CBVisible->setChecked(true);
        QTest::mouseClick(e.BtnAdd, Qt::LeftButton);
        e.EditText->setText("Sum");
        e.CBAllowSize->setChecked(true);
        QTest::mouseClick(e.BtnChange, Qt::LeftButton);
    });
    ASSERT_EQ(result, 0);
    ASSERT_EQ(columns.Count(), 1);
    EXPECT_EQ(columns.Column(0)->GetText(), "Sum");
    EXPECT_EQ(columns.Column(0)->Alignment(), taCenter);
    EXPECT_TRUE(columns.Column(0)->AllowSize());
    EXPECT_TRUE(columns.Column(0)->Visible());
    EXPECT_FALSE(columns.Column(0)->CanBeSorted);
}

// ------------------------------------------------------------- list lines

class ColumnEditorListTest : public ::testing::Test {
protected:
    // The columns are local and gone when a test starts, so the tests work on what LoadColumnList
    // put into the list. The three lines differ in alignment and switches, which gives each its
    // own flags word.
    void SetUp() override
    {
        TDGColumns columns;
        fill(columns, {{"A", 10, taLeftJustify, true, true, true},
                       {"B", 10, taRightJustify, false, true, true},
                       {"C", 10, taCenter, true, false, false}});
        editor.LoadColumnList(columns);
        // Shown because the tests click on its widgets and ask for the place of a line, which
        // needs a laid-out list.
        editor.show();
    }
    void TearDown() override { editor.SetModalResult(mrCancel); }

    QStringList lines() const
    {
        QStringList l;
        for (int i = 0; i < editor.ListBox->Count(); ++i)
            l << editor.ListBox->Strings(i);
        return l;
    }
    void click(QPushButton *b) { QTest::mouseClick(b, Qt::LeftButton); }

    TDGColumnEditor editor;
};

TEST_F(ColumnEditorListTest, LinesCarryTheFlagsWordAndFocusingOneFillsTheControls)
{
    EXPECT_EQ(lines(), (QStringList{"A", "B", "C"}));
    // The word adds the alignment (0 left, 1 right, 2 centre) to 8 for sizable, 16 for visible and
    // 32 for sortable. "A" gives 56, "B" is not sizable and gives 49, "C" has just the first
    // switch and gives 10.
    EXPECT_EQ(editor.ListBox->Objects(0), intptr_t(0 + 8 + 16 + 32));
    EXPECT_EQ(editor.ListBox->Objects(1), intptr_t(1 + 16 + 32));
    EXPECT_EQ(editor.ListBox->Objects(2), intptr_t(2 + 8));
    EXPECT_EQ(editor.ListBox->ItemIndex(), -1);

    const QRect r = editor.ListBox->visualItemRect(editor.ListBox->item(1));
    // Qt item views take mouse events on their viewport, and visualItemRect is in viewport
    // coordinates too.
    QTest::mouseClick(editor.ListBox->viewport(), Qt::LeftButton, {}, r.center());
    ASSERT_EQ(editor.ListBox->ItemIndex(), 1);
    EXPECT_EQ(editor.EditText->text(), "B");
    EXPECT_EQ(editor.ComboAlignment->currentIndex(), 1);
    EXPECT_FALSE(editor.CBAllowSize->isChecked());
    EXPECT_TRUE(editor.CBVisible->isChecked());
    EXPECT_TRUE(editor.CBCanBeSorted->isChecked());
    // ColumnFlags builds the word from the controls, so equality with the line's own word shows
    // that both directions use the same bits.
    EXPECT_EQ(editor.ColumnFlags(), uint32_t(1 + 16 + 32));

    // Focusing by program has to fill the controls just as a click does.
    editor.ListBox->SetItemIndex(2);
    EXPECT_EQ(editor.EditText->text(), "C");
    EXPECT_EQ(editor.ColumnFlags(), uint32_t(2 + 8));
}

TEST_F(ColumnEditorListTest, AddInsertsAfterTheFocusedLineOrAtTheTop)
{
    editor.EditText->setText("New");
    editor.ComboAlignment->setCurrentIndex(1);
    click(editor.BtnAdd);
    EXPECT_EQ(lines(), (QStringList{"New", "A", "B", "C"}));
    EXPECT_EQ(editor.ListBox->ItemIndex(), 0);
    // No line was focused, so the switches are still off and the word is the alignment index
    // alone.
    EXPECT_EQ(editor.ListBox->Objects(0), intptr_t(1));

    // "New" pushed the others down, so index 2 is now "B". The next line goes to index 3 and takes
    // the focus.
    editor.ListBox->SetItemIndex(2);
    editor.EditText->setText("After B");
    click(editor.BtnAdd);
    EXPECT_EQ(lines(), (QStringList{"New", "A", "B", "After B", "C"}));
    EXPECT_EQ(editor.ListBox->ItemIndex(), 3);
}

// One press of a button on the lines A, B, C. An index of -1 means no focused line, before or
// after the press.
struct MoveCase {
    const char *button;
    int focused;
    QStringList after;
    int focusAfter;
};

TEST_F(ColumnEditorListTest, DeleteUpDownAndChangeKeepTheFocusRules)
{
    // The focus stays with a moved line, and after a deletion goes to the line that takes its
    // place. Moves past either end and presses without a focused line change nothing.
    const MoveCase cases[] = {
        {"delete", 0, {"B", "C"}, 0},
        {"delete", 1, {"A", "C"}, 1},
        {"delete", 2, {"A", "B"}, 1},   // the new last line
        {"delete", -1, {"A", "B", "C"}, -1},
        {"up", 1, {"B", "A", "C"}, 0},
        {"up", 0, {"A", "B", "C"}, 0},
        {"up", -1, {"A", "B", "C"}, -1},
        {"down", 1, {"A", "C", "B"}, 2},
        {"down", 2, {"A", "B", "C"}, 2},
        {"down", -1, {"A", "B", "C"}, -1},
        {"change", -1, {"A", "B", "C"}, -1},
    };
    for (const MoveCase &c : cases) {
        SCOPED_TRACE(std::string(c.button) + " with line " + std::to_string(c.focused));
        TDGColumns columns;
        fill(columns, {{"A", 10, taLeftJustify, true, true, true},
                       {"B", 10, taRightJustify, true, true, true},
                       {"C", 10, taCenter, true, true, true}});
        // Loading replaces the lines the previous case left, so the cases don't depend on their
        // order.
        editor.LoadColumnList(columns);
        // "B" is the one right-aligned line, so its word, 1 + 8 + 16 + 32 = 57, differs from 56
        // for "A" and 58 for "C" and gives away a swap of captions without flags.
        const intptr_t flagsB = editor.ListBox->Objects(1);
        editor.ListBox->SetItemIndex(c.focused);
        // Typed after the focus is set, as focusing a line overwrites the field. It must not show
        // up in the list, not even from Change when no line is focused.
        editor.EditText->setText("typed");
        QPushButton *b = QString(c.button) == "delete" ? editor.BtnDelete
                       : QString(c.button) == "up"     ? editor.BtnUp
                       : QString(c.button) == "down"   ? editor.BtnDown
                                                       : editor.BtnChange;
        click(b);
        EXPECT_EQ(lines(), c.after);
        EXPECT_EQ(editor.ListBox->ItemIndex(), c.focusAfter);
        // Gives -1 when the case deleted "B" itself, and then there are no flags to compare.
        const int whereB = int(c.after.indexOf("B"));
        if (whereB >= 0) {
            EXPECT_EQ(editor.ListBox->Objects(whereB), flagsB);   // a line moves with its flags
        }
    }
}

TEST_F(ColumnEditorListTest, DeletingTheOnlyLineLeavesNoneFocused)
{
    TDGColumns columns;
    columns.Add()->SetText("Only");
    // The fixture's three lines are replaced by one, which has neither a follower nor a line
    // before it to take the focus.
    editor.LoadColumnList(columns);
    editor.ListBox->SetItemIndex(0);
    click(editor.BtnDelete);
    EXPECT_EQ(editor.ListBox->Count(), 0);
    EXPECT_EQ(editor.ListBox->ItemIndex(), -1);
}

TEST_F(ColumnEditorListTest, ChangeReplacesTheFocusedLinesTextAndFlags)
{
    editor.ListBox->SetItemIndex(1);
    editor.EditText->setText("Bee");
    editor.ComboAlignment->setCurrentIndex(2);
    editor.CBAllowSize->setChecked(true);
    editor.CBVisible->setChecked(false);
    click(editor.BtnChange);
    EXPECT_EQ(lines(), (QStringList{"A", "Bee", "C"}));
    // Focusing "B" had ticked the sortable box, which the test leaves alone: 2 for centre, 8 for
    // sizable and 32 for sortable make 42 in place of 49.
    EXPECT_EQ(editor.ListBox->Objects(1), intptr_t(2 + 8 + 32));
    EXPECT_EQ(editor.ListBox->ItemIndex(), 1);
}

} // namespace
