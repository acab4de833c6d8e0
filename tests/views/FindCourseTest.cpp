// The find dialog driven offscreen as the main window uses it: parameters in,
// the user's changes, parameters and history out.
#include "DialogCommands.h"
#include "DialogRecorder.h"
#include "FindCourse.h"
#include "RadioGroups.h"
#include "StringLists.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <gtest/gtest.h>

#include <functional>

namespace {

// Opens the find dialog the way the main window does and checks what it writes back. run() loads
// the parameters into a new dialog, hangs the test's drive function on the recorder and shows the
// dialog modally, so drive plays the user while the dialog is up. Afterwards the test reads the
// modal result, the same parameter object and the shared SearchHistory. FindCourseInit() and
// FindCourseExit() bracket each test, and the tests count on a history that starts empty.
class FindCourseTest : public ::testing::Test {
protected:
    void SetUp() override { FindCourseInit(); }
    void TearDown() override { FindCourseExit(); }

    // Shows the dialog modally on params as the main window does; drive acts
    // on it while it is shown. The modal result.
    int run(TSearchParams &params, const std::function<void(TFormFind &)> &drive)
    {
        TFormFind dialog;
        dialog.SetParams(params);
        // The hook holds references to the local dialog and to drive, so it is good only until
        // this call returns. Each run() sets a new one before it shows its dialog.
        rec.OnModal = [&](QDialog *) { drive(dialog); };
        return ShowModal(&dialog);
    }

    // A search for text with the parameters' flags as they stand.
    void search(TSearchParams &params, const QString &text)
    {
        // A failed ASSERT leaves only this helper; the calling test goes on to its own checks.
        ASSERT_EQ(run(params, [&](TFormFind &d) { type(d, text); clickFind(d); }), cmOk);
    }

    static void type(TFormFind &d, const QString &text)
    {
        // The field opens already filled from the history or the parameters, so it is emptied
        // before typing. With an empty text no key is sent and the field stays empty.
        d.EditFind->lineEdit()->clear();
        QTest::keyClicks(d.EditFind->lineEdit(), text);
    }
    static void clickFind(TFormFind &d) { QTest::mouseClick(d.BtnFind, Qt::LeftButton); }

    static QStringList history() { return SearchHistory->ToQStringList(); }
    static void fillHistory(int n)
    {
        // Add puts entries at the end while the newest belongs at index 0, so old0 counts as the
        // newest and the last one added as the oldest.
        for (int i = 0; i < n; ++i)
            SearchHistory->Add(QStringLiteral("old%1").arg(i));
    }

    DialogRecorder rec;
};

TEST_F(FindCourseTest, ForwardOverAllGroupsShowsAndComesBackUnchanged)
{
    TSearchParams params{"mail", sfForward | sfAllGroups};
    const int result = run(params, [](TFormFind &d) {
        EXPECT_FALSE(d.CBCaseSens->isChecked());
        EXPECT_FALSE(d.CBWordsOnly->isChecked());
        // Button 0 stands for a set flag in the direction and scope groups, but for a clear one in
        // the origin group, where button 1 gives sfFromCursor.
        EXPECT_TRUE(d.RGDirection->Button(0)->isChecked());
        EXPECT_EQ(d.RGDirection->Button(0)->text(), "F&orward");
        EXPECT_TRUE(d.RGScope->Button(0)->isChecked());
        EXPECT_EQ(d.RGScope->Button(0)->text(), "&All groups");
        EXPECT_TRUE(d.RGOrigin->Button(0)->isChecked());
        EXPECT_EQ(d.RGOrigin->Button(0)->text(), "&Entire scope");
        clickFind(d);
    });
    EXPECT_EQ(result, cmOk);
    // Pins the number behind sfForward | sfAllGroups, which other tests here pass as a plain 20.
    EXPECT_EQ(params.SearchFlags, 20u);
    EXPECT_EQ(params.SearchText, "mail");
}

TEST_F(FindCourseTest, EveryFlagSetComesBackUnchanged)
{
    // 0 to 31 covers every combination of five bits, so a flag that is lost or swapped with
    // another shows up.
    for (uint32_t flags = 0; flags < 32; ++flags) {
        TSearchParams params{"x", flags};
        run(params, [](TFormFind &d) { clickFind(d); });
        EXPECT_EQ(params.SearchFlags, flags);
    }
}

TEST_F(FindCourseTest, EachCheckBoxAloneGivesItsFlag)
{
    // Flags 0 show backward, current group, entire scope: all of them 0.
    const struct {
        QCheckBox *TFormFind::*box;
        uint32_t flags;
    } cases[] = {{&TFormFind::CBWordsOnly, sfWordsOnly}, {&TFormFind::CBCaseSens, sfCaseSensitive}};
    for (const auto &c : cases) {
        TSearchParams params{"x", 0};
        run(params, [&](TFormFind &d) {
            QTest::mouseClick(d.*c.box, Qt::LeftButton);
            clickFind(d);
        });
        EXPECT_EQ(params.SearchFlags, c.flags);
    }
}

TEST_F(FindCourseTest, RadioChoicesSetTheirFlags)
{
    // Starts with two flags set and the origin clear: the three clicks must clear both and set the
    // third, leaving sfFromCursor alone.
    TSearchParams params{"x", sfForward | sfAllGroups};
    run(params, [](TFormFind &d) {
        QTest::mouseClick(d.RGOrigin->Button(1), Qt::LeftButton);
        QTest::mouseClick(d.RGDirection->Button(1), Qt::LeftButton);
        QTest::mouseClick(d.RGScope->Button(1), Qt::LeftButton);
        clickFind(d);
    });
    EXPECT_EQ(params.SearchFlags, sfFromCursor);
}

TEST_F(FindCourseTest, HistoryKeepsFifteenNewestFirstAndRepeatsATextSearchedTwice)
{
    fillHistory(15);
    TSearchParams params{"", 20};
    search(params, "new");
    ASSERT_EQ(SearchHistory->Count(), 15);
    EXPECT_EQ(SearchHistory->Strings(0), "new");
    EXPECT_EQ(SearchHistory->Strings(1), "old0");
    EXPECT_EQ(SearchHistory->Strings(14), "old13");   // old14, the oldest, went

    // The repeated text is neither merged nor moved: a second "new" goes in front and old13 drops
    // off the end.
    search(params, "new");
    EXPECT_EQ(history().mid(0, 3), (QStringList{"new", "new", "old0"}));
    EXPECT_EQ(SearchHistory->Count(), 15);
}

TEST_F(FindCourseTest, ALongerStoredHistoryLosesOneEntryPerSearch)
{
    fillHistory(20);
    TSearchParams params{"", 20};
    search(params, "new");
    // One entry in and one out: 20 + 1 - 1 = 20. The list is not cut down to 15, and only old19
    // goes.
    EXPECT_EQ(SearchHistory->Count(), 20);
    EXPECT_EQ(SearchHistory->Strings(0), "new");
    EXPECT_EQ(SearchHistory->Strings(19), "old18");
}

TEST_F(FindCourseTest, OpensWithTheNewestEntryOrTheParametersTextWhenTheHistoryIsEmpty)
{
    TSearchParams params{"last", 20};
    QString shown;
    QStringList items;
    auto look = [&](TFormFind &d) {
        shown = d.EditFind->currentText();
        items.clear();
        for (int i = 0; i < d.EditFind->count(); ++i)
            items << d.EditFind->itemText(i);
    };
    run(params, look);
    EXPECT_EQ(shown, "last");
    EXPECT_TRUE(items.isEmpty());

    SearchHistory->Add("newest");
    SearchHistory->Add("older");
    SearchHistory->Add("newest");
    // The parameters still say "last", but a history with entries takes precedence over them.
    run(params, look);
    EXPECT_EQ(shown, "newest");
    EXPECT_EQ(items, (QStringList{"newest", "older", "newest"}));
}

TEST_F(FindCourseTest, AnEmptyTextIsSearchedButNotEntered)
{
    SearchHistory->Add("kept");
    TSearchParams params{"old", sfForward};
    search(params, "");
    EXPECT_EQ(params.SearchText, "");
    EXPECT_EQ(history(), QStringList{"kept"});
}

TEST_F(FindCourseTest, CancelOrEscapeChangesNothing)
{
    SearchHistory->Add("kept");
    const std::function<void(TFormFind &)> ends[] = {
        [](TFormFind &d) { QTest::mouseClick(d.BtnCancel, Qt::LeftButton); },
        [](TFormFind &d) { QTest::keyClick(d.EditFind->lineEdit(), Qt::Key_Escape); },
        [](TFormFind &d) { d.close(); },
    };
    for (const auto &end : ends) {
        TSearchParams params{"old", sfForward};
        const int result = run(params, [&](TFormFind &d) {
            // Both the text and a flag are changed first, so anything written back on the way out
            // would be seen.
            type(d, "changed");
            QTest::mouseClick(d.CBCaseSens, Qt::LeftButton);
            end(d);
        });
        // The three endings need only differ from cmOk; the exact cmCancel is checked below for
        // the Cancel button.
        EXPECT_NE(result, cmOk);
        EXPECT_EQ(params.SearchText, "old");
        EXPECT_EQ(params.SearchFlags, sfForward);
        EXPECT_EQ(history(), QStringList{"kept"});
    }
    TSearchParams params;
    EXPECT_EQ(run(params, [](TFormFind &d) { QTest::mouseClick(d.BtnCancel, Qt::LeftButton); }), cmCancel);
}

TEST_F(FindCourseTest, EnterInTheTextFieldFindsAndTheTextStopsAt255Characters)
{
    TSearchParams params;
    const int result = run(params, [](TFormFind &d) {
        // Set in one go instead of typed, so the limit has to hold for text put in by the program
        // too: 300 characters become 255.
        d.EditFind->setEditText(QString(300, u'a'));
        QTest::keyClick(d.EditFind->lineEdit(), Qt::Key_Return);
    });
    EXPECT_EQ(result, cmOk);
    EXPECT_EQ(params.SearchText, QString(255, u'a'));
    EXPECT_EQ(history(), QStringList{QString(255, u'a')});
}

} // namespace
