// Message boxes through the seam and real ones answered by the keyboard,
// the modal seam, the real save dialog's listing, and the message table.
#include "Application.h"
#include "DialogRecorder.h"
#include "Errors.h"
#include "MessageTable.h"

#include <QDialog>
#include <QFile>
#include <QMessageBox>
#include <QPointer>
#include <QWindow>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QPushButton>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <atomic>
#include <functional>
#include <cerrno>
#include <chrono>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace {

// Runs whileShown as soon as the real box that ShowMessage puts up is the
// active window (the one the keyboard reaches), then gives ShowMessage's
// answer. The dialog seam is off meanwhile.
int withRealBox(TMsgKind kind, const QString &text, const std::function<void(QMessageBox *)> &whileShown)
{
    TDialogSeam *seam = DialogSeam();
    SetDialogSeam(nullptr);
    bool ran = false;
    QTimer::singleShot(0, [&] {
        auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        if (!box || !QTest::qWaitForWindowActive(box)) {
            ADD_FAILURE() << "no active box";
            if (box)
                box->reject();
            return;
        }
        ran = true;
        whileShown(box);
    });
    const int answer = ShowMessage(kind, text);
    SetDialogSeam(seam);
    EXPECT_TRUE(ran);
    return answer;
}

} // namespace

TEST(Dialogs, QuestionBoxIsAnsweredThroughTheSeam)
{
    DialogRecorder rec;
    // Answers are used up in the order of the boxes, one for each.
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
    // Two ways for an error to arrive: straight through SafeCall, and thrown by a slot while the
    // click is delivered. Their order here fixes the order of the lines and boxes checked below.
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
    // This has to be set before ShowModal, which returns only once the dialog is done. The click
    // calls done(mrOk), and that both hides the dialog and supplies the result.
    rec.OnModal = [&](QDialog *d) {
        EXPECT_EQ(d, &dialog);
        EXPECT_TRUE(d->isVisible());
        QTest::mouseClick(ok, Qt::LeftButton);
    };
    EXPECT_EQ(ShowModal(&dialog), mrOk);
    EXPECT_FALSE(dialog.isVisible());
}

// Enter answers a box with its default button: OK, and No for a question,
// so that a question such as "File x is already exist. Overwrite?" is not
// answered Yes by a key pressed in haste.
TEST(RealBoxes, EnterAnswersWithTheDefaultButton)
{
    struct Case {
        TMsgKind kind;
        QMessageBox::StandardButton defaultButton;
        int answer;
    };
    const Case cases[] = {
        {TMsgKind::Error, QMessageBox::Ok, mrOk},
        {TMsgKind::Information, QMessageBox::Ok, mrOk},
        {TMsgKind::Warning, QMessageBox::Ok, mrOk},
        {TMsgKind::Question, QMessageBox::No, mrNo},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(MessageTitle(c.kind).toStdString());
        QMessageBox::StandardButton shownDefault = QMessageBox::NoButton;
        const int answer = withRealBox(c.kind, QStringLiteral("File /tmp/x.csv is already exist. Overwrite?"),
                                       [&](QMessageBox *box) {
                                           shownDefault = box->standardButton(box->defaultButton());
                                           QTest::keyClick(box->windowHandle(), Qt::Key_Return);
                                       });
        EXPECT_EQ(shownDefault, c.defaultButton);
        EXPECT_EQ(answer, c.answer);
    }
}

// A box stands over the active window, which owns it; should that window go
// while the box runs, the box goes with it, and a question counts as No.
TEST(RealBoxes, ABoxWhoseOwnerIsFreedWhileItRunsAnswersNoOrOk)
{
    struct Case {
        TMsgKind kind;
        int answer;
    };
    const Case cases[] = {{TMsgKind::Question, mrNo}, {TMsgKind::Error, mrOk}};
    for (const Case &c : cases) {
        SCOPED_TRACE(MessageTitle(c.kind).toStdString());
        QPointer<QWidget> owner = new QWidget;
        owner->resize(300, 200);
        owner->show();
        owner->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(owner));
        QPointer<QMessageBox> shown;
        const int answer = withRealBox(c.kind, QStringLiteral("Delete profile 'Office'?"), [&](QMessageBox *box) {
            shown = box;
            EXPECT_EQ(box->parentWidget(), owner.data());
            delete owner.data();
        });
        EXPECT_TRUE(owner.isNull());
        EXPECT_TRUE(shown.isNull()) << "the box went with its owner";
        EXPECT_EQ(answer, c.answer);
    }
}

// The names of the entries of a folder that were opened or read since the
// watch began (the folder itself, listed, has no name in its events).
class OpenWatch {
public:
    // The descriptor is non-blocking so that opened() can stop when no events are left.
    explicit OpenWatch(const QString &folder)
        : m_fd(inotify_init1(IN_NONBLOCK | IN_CLOEXEC)),
          m_watch(inotify_add_watch(m_fd, QFile::encodeName(folder).constData(), IN_OPEN | IN_ACCESS))
    {
    }
    // Closing the descriptor also removes its watch.
    ~OpenWatch() { close(m_fd); }
    // Both calls answer -1 on failure.
    bool valid() const { return m_fd >= 0 && m_watch >= 0; }
    // Reading takes the events out of the queue, so a second call reports only what happened since
    // the first.
    QStringList opened() const
    {
        QStringList names;
        // Events are read in place through a cast pointer, hence the alignment. The size leaves
        // ample room for an event with the longest file name.
        alignas(inotify_event) char buffer[8192];
        for (;;) {
            const ssize_t n = read(m_fd, buffer, sizeof buffer);
            // An empty queue gives -1 here, which is the normal way out.
            if (n <= 0)
                return names;
            for (ssize_t at = 0; at < n;) {
                const auto *e = reinterpret_cast<const inotify_event *>(buffer + at);
                if (e->len > 0)
                    names << QFile::decodeName(e->name);
                // Events vary in length: len counts the name with its padding and is 0 when there
                // is none.
                at += ssize_t(sizeof(inotify_event) + e->len);
            }
        }
    }

private:
    // Must stay declared before m_watch, whose initialiser already uses it.
    int m_fd;
    int m_watch;
};

TEST(SaveDialog, ListingAFolderReadsNoFileAndTheEventLoopKeepsAnswering)
{
    QTemporaryDir home;
    ASSERT_TRUE(home.isValid());
    // what the dialog remembers goes here, not into the user's settings
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, home.path());
    const QString folder = home.path() + QStringLiteral("/list");
    ASSERT_TRUE(QDir().mkpath(folder));
    // Opening a pipe for reading blocks until a writer comes, so a listing that looks into files
    // would hang here.
    const QByteArray pipe = QFile::encodeName(folder + QStringLiteral("/pipe"));
    ASSERT_EQ(mkfifo(pipe.constData(), 0600), 0);
    // a file whose type only its contents tell, and one known by its name
    for (const char *name : {"notes", "data.csv"}) {
        QFile f(folder + u'/' + QString::fromLatin1(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("#!/bin/sh\necho 1,2\n");
    }
    // Starts after the files are written; otherwise the test's own opens would be reported.
    OpenWatch watch(folder);
    ASSERT_TRUE(watch.valid());

    // Should a read block in the window thread after all, a writer opens the
    // pipe after a long while so that the test ends and fails.
    std::atomic<bool> done{false}, rescued{false};
    // Waits up to 600 * 50 ms = 30 s, looking at done between the sleeps.
    std::thread rescue([&] {
        for (int i = 0; i < 600 && !done; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        if (done)
            return;
        rescued = true;
        // Without a reader, a non-blocking open for writing fails at once instead of hanging this
        // thread. With one waiting it succeeds and lets the reader go on.
        const int fd = open(pipe.constData(), O_WRONLY | O_NONBLOCK);
        if (fd >= 0)
            close(fd);
    });

    int ticks = 0, ticksAfterListing = 0;
    bool listed = false;
    QTimer timer;
    // Runs inside the dialog's own event loop, so each tick shows that the window thread is still
    // answering.
    QObject::connect(&timer, &QTimer::timeout, [&] {
        ++ticks;
        auto *dialog = qobject_cast<QFileDialog *>(QApplication::activeModalWidget());
        if (!dialog)
            return;
        // The model fills in the background, so early ticks may find fewer rows. Two of the three
        // entries are enough.
        const auto *model = dialog->findChild<QFileSystemModel *>();
        if (model && model->rowCount(model->index(folder)) >= 2)
            listed = true;
        // Rejects on the third tick that sees the listing, which proves the loop went on after it.
        // A rescue ends the dialog too, even if no listing ever appeared.
        if ((listed && ++ticksAfterListing >= 3) || rescued)
            dialog->reject();
    });
    timer.start(10);
    TSaveDialogRequest request;
    request.Filter = QStringLiteral("Comma separated values|*.csv|All files|*|");
    request.FilterIndex = 2;
    request.FileName = folder + QStringLiteral("/report");
    const TSaveDialogAnswer answer = RunSystemSaveDialog(request);
    // Set before the join, which would otherwise wait out the 30 s.
    done = true;
    rescue.join();

    EXPECT_FALSE(answer.Confirmed);
    EXPECT_TRUE(listed);
    EXPECT_FALSE(rescued) << "the window thread was blocked";
    EXPECT_GE(ticksAfterListing, 3);
    const QStringList opened = watch.opened();
    EXPECT_TRUE(opened.isEmpty()) << "files opened to list the folder: " << opened.join(u' ').toStdString();
}

TEST(MessageTable, TextsByIdWithTheirFormats)
{
    EXPECT_EQ(LoadStr(1), "Pelmaro Client");
    EXPECT_EQ(LoadStr(34), "Wrong ansver");
    // An id without a text answers an empty string, which the count in the next test relies on.
    EXPECT_EQ(LoadStr(4), "");
    // Texts are passed as QString and numbers as long long.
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
    // Uncut, the text would have 15 + 300 + 12 = 327 characters; the limit applies to the whole
    // result, not to the argument.
    EXPECT_EQ(FmtLoadStr(3, {longArg}).size(), 255);
}
