// The rules window against a scripted library: what it fetches, when, and
// what the memo and caption show.
#include "ClientThread.h"
#include "DockingToolbars.h"
#include "Memos.h"
#include "RuleView.h"
#include "ScriptedPlm.h"

#include <QApplication>
#include <gtest/gtest.h>

#include <memory>

namespace {

class RuleView : public ::testing::Test {
protected:
    void SetUp() override
    {
        {
            std::lock_guard l(script.m);
            script.state = 1;
            script.groups = {{"Office", {{"Mail"}, {"Web"}}}};
            script.rulesText = "allow 25\nallow 110";
        }
        client = std::make_unique<TClient>(ScriptedPlm::table());
        Client = client.get();
        host.resize(400, 300);
        frame = new TDockingFrame(&host, taRight);
        form = std::make_unique<TFormRule>(&host);
    }
    void TearDown() override
    {
        form.reset();
        script.openGate();
        Client = nullptr;
        client.reset();
    }

    ScriptedPlm script;
    std::unique_ptr<TClient> client;
    QWidget host;
    TDockingFrame *frame = nullptr;
    std::unique_ptr<TFormRule> form;
};

} // namespace

TEST_F(RuleView, DockedPaneShowsTheRulesOfTheSelectedCourse)
{
    frame->setGeometry(200, 0, 200, 300);
    form->ShowRules(0, 1);
    EXPECT_FALSE(form->Pending);
    EXPECT_EQ(form->windowTitle(), "Office: Web");
    EXPECT_EQ(form->MemoRules->Lines().Count(), 2);
}
