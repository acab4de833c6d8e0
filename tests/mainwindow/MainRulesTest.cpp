// The whole client against plm-server as a user meets the rules pane: a
// click on a course in a group window shows that course's rules, an empty
// pane for a course without rules with the link kept, and the "Rules are
// not set" box only from a server that holds no rules at all.
#include "ClientThread.h"
#include "DataGrids.h"
#include "DialogRecorder.h"
#include "ExtIniFiles.h"
#include "FindCourse.h"
#include "GroupView.h"
#include "Main.h"
#include "Memos.h"
#include "Profiles.h"
#include "RuleView.h"
#include "ServerProfile.h"
#include "StatusBars.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

#include <memory>

namespace {

// One group of two courses: "mail" with rules of its own, "web" without.
const char *const MailOnlyConfig = "group \"Office\"\n"
                                   "course \"mail\" 24000\n"
                                   "rules \"Mail only.\\nNo attachments over 10 MB.\"\n"
                                   "course \"web\" 1000\n";

// The main window with the default profile of a plm-server started with the
// given options, waited for until its one group window has its rows.
class MainRules : public ::testing::Test {
protected:
    void start(std::vector<std::string> options)
    {
        const QString config = dir.filePath("rules.conf");
        QFile f(config);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(MailOnlyConfig);
        f.close();
        options.insert(options.begin(), {"--config", config.toStdString()});
        server = std::make_unique<ServerProcess>(options);
        ASSERT_TRUE(server->running());
        ProfilesInit();
        FindCourseInit();
        HomeDir = dir.path() + u'/';
        writeServerProfile(1, "Rules", *server);
        {
            // the rules pane as a user left it: docked at the right, opened
            TExtIniFile ini(ProfileFileName(1));
            ini.WriteString("profile", "ruleview_pos", "0,0,200,300");
        }
        form = std::make_unique<TFormMain>();
        form->show();
        form->activateWindow();
        ASSERT_TRUE(waitFor([this] { return form->FindGroupWindow(0) != nullptr; }));
        ASSERT_TRUE(waitFor([this] { return form->FindGroupWindow(0)->DataGridGroup->Count() == 2; }));
        ASSERT_NE(FormRule, nullptr);
        ASSERT_TRUE(FormRule->RulesVisible()) << "the pane is docked and can be seen";
    }
    void TearDown() override
    {
        if (form)
            form->close();
        form.reset();
        FindCourseExit();
        ProfilesExit();
    }

    // A click of the primary button on the row at a display position of the
    // group window's table, sent to the widget under that point.
    void clickRow(int position)
    {
        TDataGrid *grid = form->FindGroupWindow(0)->DataGridGroup;
        const int rh = grid->RowHeight();
        const QPoint global = grid->mapToGlobal(QPoint(20, rh + position * rh + rh / 2));
        QWidget *under = QApplication::widgetAt(global);
        ASSERT_EQ(under, grid) << "the table is what the pointer is over";
        QTest::mouseClick(under, Qt::LeftButton, {}, under->mapFromGlobal(global));
    }
    QStringList memo() const { return FormRule->MemoRules->Lines().ToQStringList(); }

    QTemporaryDir dir;
    std::unique_ptr<ServerProcess> server;
    DialogRecorder dialogs;   // message 42 (no converters here) and the error boxes
    std::unique_ptr<TFormMain> form;
};

} // namespace

TEST_F(MainRules, ACourseWithoutRulesShowsAnEmptyPaneAndTheLinkStays)
{
    start({});
    const size_t boxes = dialogs.Boxes.size();
    // Both rows, in the order the table shows them: "mail" brings its text,
    // "web" an empty pane in place of it.
    for (int position : {0, 1, 0, 1}) {
        SCOPED_TRACE(position);
        clickRow(position);
        const int32_t course = FormRule->RuleCourse;
        const bool mail = Client->CourseName(0, course) == "mail";
        ASSERT_TRUE(waitFor([] { return !FormRule->Pending; })) << "the rules reply";
        EXPECT_EQ(FormRule->windowTitle(), mail ? "Office: mail" : "Office: web");
        EXPECT_EQ(memo(), mail ? QStringList({"Mail only.", "No attachments over 10 MB."}) : QStringList());
    }
    // The link stays: no box, still connected, and a refresh later still.
    waitFor([] { return false; }, 300);
    EXPECT_EQ(dialogs.Boxes.size(), boxes);
    EXPECT_EQ(form->StatusBar->Panel(3).Text, "Connection is active");
    EXPECT_NE(Client->ConnectionState(), 0);
}

TEST_F(MainRules, AServerWithoutAnyRulesStillGivesTheRulesAreNotSetBox)
{
    start({"--no-rules"});
    const size_t boxes = dialogs.Boxes.size();
    clickRow(1);
    ASSERT_TRUE(waitFor([&] { return dialogs.Boxes.size() > boxes; }));
    EXPECT_EQ(dialogs.Boxes.back().Kind, TMsgKind::Error);
    EXPECT_EQ(dialogs.Boxes.back().Text, "Rules are not set.");
    // the error ends the link, as every error the box reports does
    EXPECT_TRUE(waitFor([this] { return form->StatusBar->Panel(3).Text == "Disconnected."; }));
    EXPECT_EQ(Client->ConnectionState(), 0);
    EXPECT_TRUE(memo().isEmpty());
}
