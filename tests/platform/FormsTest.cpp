// A dialog form ends through its modal result, and every way of closing it
// passes its close event first.
#include "Application.h"
#include "DialogRecorder.h"
#include "Errors.h"
#include "Forms.h"

#include <QTest>
#include <gtest/gtest.h>

// Runs dialogs through ShowModal while the recorder's OnModal callback acts on them from inside
// the modal run. The OnClose handler sees each attempt to close and can let it pass, refuse it
// through the action or throw. A refused attempt leaves the form visible with its result cleared,
// so the same modal run can try again.
TEST(DialogForm, EveryCloseRaisesOnCloseWithTheModalResultSoFar)
{
    struct Case {
        const char *how;
        std::function<void(TDialogForm &)> end;
        int result;
    };
    // Close sets no result, so mrNone is expected there; the other ways bring their own result.
    const Case cases[] = {
        {"modal result", [](TDialogForm &f) { f.SetModalResult(mrOk); }, mrOk},
        {"close command", [](TDialogForm &f) { f.Close(); }, mrNone},
        {"Escape", [](TDialogForm &f) { QTest::keyClick(&f, Qt::Key_Escape); }, mrCancel},
        {"done", [](TDialogForm &f) { f.done(mrYes); }, mrYes},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.how);
        DialogRecorder rec;
        TDialogForm form;
        std::vector<int> seen;
        int setups = 0;
        form.OnSetupShow = [&](TObject *) { ++setups; };
        form.OnClose = [&](TObject *sender, int &) {
            EXPECT_EQ(sender, &form);
            // The result must be set before the event is raised, since the handler reads it here.
            seen.push_back(form.ModalResult());
        };
        rec.OnModal = [&](QDialog *) { c.end(form); };
        EXPECT_EQ(ShowModal(&form), c.result);
        // Exactly one event per close, also where the result is set by a key or by done.
        EXPECT_EQ(seen, std::vector<int>{c.result});
        EXPECT_FALSE(form.isVisible());
        rec.OnModal = [&](QDialog *) { form.Close(); };
        ShowModal(&form);   // shown again: the modal result starts anew
        EXPECT_EQ(seen.back(), mrNone);
        // Two showings, but the setup event came only with the first.
        EXPECT_EQ(setups, 1);
    }
}

TEST(DialogForm, ActionNoneOrAnErrorKeepsItOpen)
{
    DialogRecorder rec;
    TDialogForm form;
    int calls = 0;
    // The first call refuses, the second throws and the third leaves the action alone, which lets
    // the form close.
    form.OnClose = [&](TObject *, int &action) {
        if (++calls == 1)
            action = caNone;
        else if (calls == 2)
            throw EIniFileError("Write Error.");
    };
    rec.OnModal = [&](QDialog *) {
        form.SetModalResult(mrOk);
        EXPECT_TRUE(form.isVisible());
        EXPECT_EQ(form.ModalResult(), mrNone);
        // The exception from the handler does not leave Close; it ends up as a message box in the
        // recorder, and the form stays open.
        form.Close();
        EXPECT_TRUE(form.isVisible());
        form.Close();
        EXPECT_FALSE(form.isVisible());
    };
    ShowModal(&form);
    EXPECT_EQ(calls, 3);
    ASSERT_EQ(rec.Boxes.size(), 1u);
    EXPECT_EQ(rec.Boxes[0].Text, "Write Error.");
}
