// Message boxes through the seam, the modal seam, and the message table.
#include "Application.h"
#include "DialogRecorder.h"
#include "Errors.h"
#include "MessageTable.h"

#include <QDialog>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

TEST(Dialogs, QuestionBoxIsAnsweredThroughTheSeam)
{
    DialogRecorder rec;
    rec.Answers = {mrNo, mrYes};
    EXPECT_EQ(ShowMessage(TMsgKind::Question, "Delete profile 'x'?"), mrNo);
    EXPECT_EQ(ShowMessage(TMsgKind::Question, "Again?"), mrYes);
    ASSERT_EQ(rec.Boxes.size(), 2u);
    EXPECT_EQ(rec.Boxes[0].Kind, TMsgKind::Question);
    EXPECT_EQ(rec.Boxes[0].Title, "Message");
    EXPECT_EQ(rec.Boxes[0].Text, "Delete profile 'x'?");
}

TEST(Dialogs, EachKindHasItsTitle)
{
    DialogRecorder rec;
    ShowMessage(TMsgKind::Error, "e");
    ShowMessage(TMsgKind::Information, "i");
    ShowMessage(TMsgKind::Warning, "w");
    ASSERT_EQ(rec.Boxes.size(), 3u);
    EXPECT_EQ(rec.Boxes[0].Title, "Error");
    EXPECT_EQ(rec.Boxes[1].Title, "Information");
    EXPECT_EQ(rec.Boxes[2].Title, "Warning");
}

TEST(Dialogs, AnErrorEscapingAnEventHandlerIsShownInAnErrorBox)
{
    DialogRecorder rec;
    QPushButton button;
    QObject::connect(&button, &QPushButton::clicked, [] { throw EIniFileError("Write Error."); });
    button.show();
    // the click reaches the handler through the event loop; the error stops
    // at the application's handler
    testing::internal::CaptureStderr();
    SafeCall([&] { throw EConvertError("Bad value"); });
    QTest::mouseClick(&button, Qt::LeftButton);
    // also on standard error, where a log shows it
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "pelmaro: uncaught error: Bad value\npelmaro: uncaught error: Write Error.\n");
    ASSERT_EQ(rec.Boxes.size(), 2u);
    EXPECT_EQ(rec.Boxes[0].Kind, TMsgKind::Error);
    EXPECT_EQ(rec.Boxes[0].Text, "Bad value");
    EXPECT_EQ(rec.Boxes[1].Text, "Write Error.");
}

TEST(Dialogs, ModalDialogIsDrivenByTheSeam)
{
    DialogRecorder rec;
    QDialog dialog;
    auto *ok = new QPushButton("OK", &dialog);
    QObject::connect(ok, &QPushButton::clicked, &dialog, [&] { dialog.done(mrOk); });
    rec.OnModal = [&](QDialog *d) {
        EXPECT_EQ(d, &dialog);
        EXPECT_TRUE(d->isVisible());
        QTest::mouseClick(ok, Qt::LeftButton);
    };
    EXPECT_EQ(ShowModal(&dialog), mrOk);
    EXPECT_FALSE(dialog.isVisible());
}

TEST(MessageTable, TextsByIdWithTheirFormats)
{
    EXPECT_EQ(LoadStr(1), "Pelmaro Client");
    EXPECT_EQ(LoadStr(34), "Wrong ansver");
    EXPECT_EQ(LoadStr(4), "");
    EXPECT_EQ(FmtLoadStr(3, {QString("abc")}), "Search string 'abc' not found.");
    EXPECT_EQ(FmtLoadStr(25, {5LL}), ": Reconnect after 5 sec.");
    EXPECT_EQ(FmtLoadStr(10, {-3LL}), "Directions: -3");
    EXPECT_EQ(FmtLoadStr(45, {QString("Office (default)")}), "Delete profile 'Office (default)'?");
}

TEST(MessageTable, HoldsExactlyTheProgramsTwentySixTexts)
{
    int count = 0;
    for (int id = 0; id <= 100; ++id)
        count += LoadStr(id).isEmpty() ? 0 : 1;
    EXPECT_EQ(count, 26);
}

TEST(MessageTable, FormattedTextIsCutAt255Characters)
{
    const QString longArg(300, u'x');
    EXPECT_EQ(FmtLoadStr(3, {longArg}).size(), 255);
}
