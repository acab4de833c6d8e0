// The export through converter plug-ins: loading, the save dialog, the calls
// a converter receives (through a recording converter), the failures, and
// the shipped converters' files read back by independent readers.
#include "DataGridFiles.h"
#include "DataGrids.h"
#include "DialogRecorder.h"
#include "FileSearch.h"
#include "GridOwner.h"
#include "MessageTable.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QLineEdit>
#include <QRegularExpression>
#include <QSettings>
#include <QStringList>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <dlfcn.h>
#include <fcntl.h>
#include <functional>
#include <mutex>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <thread>
#include <unistd.h>
#include <gtest/gtest.h>

namespace {

using Cells = std::vector<std::vector<QString>>;

// The library at path is loaded in this process.
bool loaded(const QString &path)
{
    // RTLD_NOLOAD maps nothing. It gives a handle when the library is already resident and null
    // otherwise, so asking cannot make the answer true.
    void *h = dlopen(QFile::encodeName(path).constData(), RTLD_NOW | RTLD_NOLOAD);
    if (!h)
        return false;
    // A successful query also raises the library's reference count. Without this release the query
    // itself would keep the library resident, and later checks that it was freed would fail.
    dlclose(h);
    return true;
}

// Gives a test its own temporary home with a converter folder in it, a recorder that answers the
// dialogs, and two grids with their owners. The grids have no columns and no rows until makeGrids
// is called, which some tests use as an empty grid.
class Export : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(home.isValid());
        // The trailing slash belongs to the value: file names and search patterns are appended to
        // it directly, here and in the tests.
        folder = home.path() + QStringLiteral("/PLUGINS/");
        ASSERT_TRUE(QDir().mkpath(folder));
    }

    // Copies a converter built for the tests or shipped into the folder.
    QString install(const QString &name, const QString &as = QString(), const char *from = TEST_PLUGIN_DIR)
    {
        // Without a second name the library keeps its own. QFile::copy does not overwrite, so
        // installing the same name twice into one folder fails the expectation; tests that loop
        // over cases with the same names empty the folder first.
        const QString target = folder + (as.isEmpty() ? name : as);
        EXPECT_TRUE(QFile::copy(QString::fromUtf8(from) + name, target)) << name.toStdString();
        return target;
    }

    // Reads back what a test converter noted about the calls it got, one call a line, through an
    // extra function the library exports. The module must still be mapped. An empty record gives
    // an empty list and not one empty string, so callers can count lines. A missing export is
    // reported and then also gives an empty list, since the expectation does not end the function.
    QStringList recorded(TModuleHandle module)
    {
        auto calls = reinterpret_cast<const char *(*)()>(ProcAddr(module, "recordedcalls"));
        EXPECT_NE(calls, nullptr);
        return calls ? QString::fromUtf8(calls()).split(u'\n', Qt::SkipEmptyParts) : QStringList();
    }

    // Sets the answer to the save dialog. It stays in force for later dialogs until it is
    // replaced. The values are captured by copy because the handler runs long after this function
    // has returned. The filter index counts from 1, so converter i of the list is chosen with i +
    // 1.
    void answerSave(const QString &file, int filterIndex = 1, bool confirmed = true)
    {
        dialogs.OnSaveDialog = [=](const TSaveDialogRequest &) {
            return TSaveDialogAnswer{confirmed, file, filterIndex};
        };
    }

    // The first grid: a hidden column, sorted by the column after it, an
    // empty field, texts with quotes, commas, "<", "&" and letters beyond
    // ASCII. Display order: data rows 1, 2, 0.
    void makeGrids()
    {
        const struct {
            const char *caption;
            int width, alignment;
            bool visible;
        } columns[] = {{"Course", 100, taLeftJustify, true},
                       {"Hidden", 50, taLeftJustify, false},
                       {"Sent [Kb]", 80, taRightJustify, true},
                       {"Note", 120, taCenter, true}};
        for (const auto &c : columns) {
            TDGColumn *col = first.Columns().Add();
            col->SetText(QString::fromUtf8(c.caption));
            col->SetWidth(c.width);
            col->SetAlignment(c.alignment);
            col->SetVisible(c.visible);
        }
        // A row has a text for the hidden column too ("h0", "h1", "h2"). These texts must not turn
        // up in any exported file.
        firstOwner.Rows = {{"Zürich \"main\"", "h0", "1,5", "a < b & c"},
                           {"Ålesund", "h1", "", "plain"},
                           {"São Paulo, BR", "h2", "42", ""}};
        // Data row 0 has key 3, row 1 has key 1 and row 2 has key 2. In ascending order of the
        // keys that is rows 1, 2, 0, the order in which firstCells lists them.
        firstOwner.Keys = {3, 1, 2};
        firstOwner.attach(first);
        first.SetCount(3);
        first.SetSortField(2);
        first.SetSortType(1);

        second.Columns().Add()->SetText(QStringLiteral("Name"));
        second.Columns().Add()->SetText(QStringLiteral("Value"));
        secondOwner.Rows = {{"x", "1"}, {"y", "2"}};
        // Equal keys: the rows are expected in the order they are given, as secondCells has them.
        secondOwner.Keys = {0, 0};
        secondOwner.attach(second);
        second.SetCount(2);
    }

    // The titles carry characters that a file format has to quote or escape: a comma and quotes in
    // this one, angle brackets and an ampersand in the next.
    const QString firstTitle = QString::fromUtf8("Grüße, \"eins\"");
    const QString secondTitle = QStringLiteral("Group <2> & more");
    const std::vector<QString> firstCaptions{"Course", "Sent [Kb]", "Note"};
    // What a reader of an exported file must find: the visible columns, three to a row, in display
    // order. Keep it in step with the rows, keys and column visibility set in makeGrids.
    const Cells firstCells{{"Ålesund", "", "plain"}, {"São Paulo, BR", "42", ""}, {"Zürich \"main\"", "1,5", "a < b & c"}};
    const std::vector<QString> secondCaptions{"Name", "Value"};
    const Cells secondCells{{"x", "1"}, {"y", "2"}};

    // Removes the folder and its contents when it is destroyed. Being declared first, it goes
    // after the dialogs, the grids and their owners.
    QTemporaryDir home;
    QString folder;
    DialogRecorder dialogs;
    TDataGrid first, second;
    GridOwner firstOwner, secondOwner;
};

// ------------------------------------------------------------------ loading

TEST_F(Export, FoldersWithoutAcceptableConvertersWarn)
{
    struct Case {
        const char *name;
        // Puts the case's files into the freshly emptied converter folder. It returns nothing,
        // which the ASSERT macros inside it require.
        std::function<void()> fill;
    };
    const Case cases[] = {
        {"empty folder", [] {}},
        {"no libraries",
         [&] {
             // Three things the search must not take for converters: a file with the right suffix
             // that is no library, a folder with that suffix, and a file with another suffix. The
             // QFile objects close, and so write out their contents, when the lambda ends, before
             // LoadPlugins looks at the folder.
             QFile junk(folder + QStringLiteral("junk.so"));
             ASSERT_TRUE(junk.open(QIODevice::WriteOnly));
             junk.write("not a library");
             ASSERT_TRUE(QDir().mkpath(folder + QStringLiteral("dir.so")));
             QFile other(folder + QStringLiteral("readme.txt"));
             ASSERT_TRUE(other.open(QIODevice::WriteOnly));
         }},
        {"only some exports", [&] { install(QStringLiteral("lacking.so")); }},
    };
    for (const Case &c : cases) {
        QDir(folder).removeRecursively();
        QDir().mkpath(folder);
        c.fill();
        dialogs.Boxes.clear();
        TSaveDataGrid save;
        save.LoadPlugins(folder);
        EXPECT_FALSE(save.HasPlugins()) << c.name;
        // An assertion and not an expectation, because the lines below index the first box. The
        // same pattern is used wherever a size is checked before an element is read.
        ASSERT_EQ(dialogs.Boxes.size(), 1u) << c.name;
        EXPECT_EQ(dialogs.Boxes[0].Kind, TMsgKind::Warning);
        EXPECT_EQ(dialogs.Boxes[0].Title, QStringLiteral("Warning"));
        EXPECT_EQ(dialogs.Boxes[0].Text, QStringLiteral("Text format converter plugings are not found."));
        EXPECT_EQ(save.PluginModule(), 0) << c.name;
        // The library is in the folder in the last case alone. There the check shows that a
        // library lacking some exports is closed again while the save object still exists; in the
        // other cases it holds trivially.
        EXPECT_FALSE(loaded(folder + QStringLiteral("lacking.so"))) << "freed at once";
    }
    TSaveDataGrid none;
    none.LoadPlugins(home.path() + QStringLiteral("/missing/"));
    EXPECT_FALSE(none.HasPlugins());
}

TEST_F(Export, AcceptedConvertersAreListedInSearchOrderAndTheChosenOneIsBound)
{
    install(QStringLiteral("recording.so"));
    install(QStringLiteral("recording2.so"), QStringLiteral("SECOND.SO"));   // the pattern ignores case
    install(QStringLiteral("lacking.so"));
    TSaveDataGrid save;
    save.LoadPlugins(folder);
    EXPECT_TRUE(dialogs.Boxes.empty());
    ASSERT_EQ(save.Converters().Count(), 2);

    // The expected order comes from the same search function and is not written down, so the test
    // holds whichever of the two files the folder gives first. The lacking library is left out
    // because it must be refused.
    QStringList expected;   // the order of the file search
    for (const TSearchRec &e : FindFiles(folder + QStringLiteral("*.so")))
        if (e.Name != QStringLiteral("lacking.so"))
            expected << (e.Name == QStringLiteral("SECOND.SO") ? QStringLiteral("Second|*.rec")
                                                                : QStringLiteral("Recording|*.rec"));
    EXPECT_EQ(save.Converters().Strings(0), expected[0]);
    EXPECT_EQ(save.Converters().Strings(1), expected[1]);
    // The list entry carries the module handle as its object. Loading a converter must have asked
    // it for its description once and called nothing else.
    for (int i = 0; i < 2; ++i)
        EXPECT_EQ(recorded(TModuleHandle(save.Converters().Objects(i))), QStringList{"getinfo"});

    const QString file = home.path() + QStringLiteral("/out.rec");
    // The dialog counts its filters from 1, so the answer 2 must bind entry 1 of the list, the
    // second converter.
    answerSave(file, 2);
    ASSERT_TRUE(save.BeginExport(QStringLiteral("Period")));
    ASSERT_EQ(dialogs.SaveRequests.size(), 1u);
    // The description and mask pairs are joined by bars and closed by one more, for example
    // "Recording|*.rec|Second|*.rec|" when the search gives the recording library first.
    EXPECT_EQ(dialogs.SaveRequests[0].Filter, expected.join(u'|') + u'|');
    EXPECT_EQ(dialogs.SaveRequests[0].FilterIndex, 1);
    const TModuleHandle chosen = TModuleHandle(save.Converters().Objects(1));
    EXPECT_EQ(save.PluginModule(), chosen);
    // The record shows the file name and title as the converter got them, and after the arrow the
    // handle it gave back.
    EXPECT_EQ(recorded(chosen).last(), QStringLiteral("beginsave %1|Period -> 7").arg(file));
    // The converter that was not chosen still has its one call from loading, so beginsave went to
    // the bound library alone.
    EXPECT_EQ(recorded(TModuleHandle(save.Converters().Objects(0))).size(), 1);
    save.EndExport();
}

// ---------------------------------------------------------------- the calls

TEST_F(Export, ConverterReceivesTheGridsInDisplayOrder)
{
    install(QStringLiteral("recording.so"));
    makeGrids();
    // Seventy characters are more than reach a converter: the expected record below has this
    // caption cut to 63.
    first.Column(0)->SetText(QString(70, u'c'));
    // A grid with a column but without rows or an owner. It must still be announced and ended,
    // with no gridline between the two calls.
    TDataGrid empty;
    empty.Columns().Add()->SetText(QStringLiteral("Only"));

    TSaveDataGrid save;
    save.LoadPlugins(folder);
    const QString file = home.path() + QStringLiteral("/out.rec");
    answerSave(file);
    ASSERT_TRUE(save.BeginExport(QStringLiteral("Period")));
    EXPECT_EQ(save.ExportHandle(), 7);
    save.ExportGrid(first, firstTitle);
    save.ExportGrid(empty, QStringLiteral("Empty"));
    save.EndExport();
    EXPECT_EQ(save.ExportHandle(), 0);
    EXPECT_FALSE(save.SaveOpen());
    save.EndExport();   // nothing more is called

    const QString c63(63, u'c');
    // The two counts after the title are columns and rows: 3 and 3 for the first grid, 1 and 0 for
    // the empty one. The hidden column is neither counted nor listed. In a gridline a zero byte,
    // shown as \0, ends each cell and two more end the row: "Ålesund", an empty cell and "plain"
    // give "Ålesund\0\0plain\0\0\0". An empty cell is thus just its terminator, so a converter
    // needs the column count to tell it from the end of the row.
    const QStringList expected{
        "getinfo",
        QStringLiteral("beginsave %1|Period -> 7").arg(file),
        "begingrid 7|" + firstTitle + "|3|3|2|1|0,100," + c63 + ";1,80,Sent [Kb];2,120,Note;",
        QString::fromUtf8("gridline 7|Ålesund\\0\\0plain\\0\\0\\0"),
        QString::fromUtf8("gridline 7|São Paulo, BR\\042\\0\\0\\0\\0"),
        QString::fromUtf8("gridline 7|Zürich \"main\"\\01,5\\0a < b & c\\0\\0\\0"),
        "endgrid 7",
        "begingrid 7|Empty|1|0|0|0|0,100,Only;",
        "endgrid 7",
        "endsave 7",
    };
    EXPECT_EQ(recorded(save.PluginModule()), expected);
    EXPECT_TRUE(dialogs.Boxes.empty());
}

TEST_F(Export, HandleZeroIsAnOpenSave)
{
    install(QStringLiteral("zero.so"));
    makeGrids();
    TSaveDataGrid save;
    save.LoadPlugins(folder);
    answerSave(home.path() + QStringLiteral("/out.rec"));
    ASSERT_TRUE(save.BeginExport(QStringLiteral("T")));
    // Zero is also what ExportHandle gives when no save is open, as the test above shows, so
    // whether a save is open cannot be told from the handle's value. SaveOpen has to answer it
    // separately.
    EXPECT_TRUE(save.SaveOpen());
    save.ExportGrid(second, QStringLiteral("A"));
    save.ExportGrid(second, QStringLiteral("B"));
    save.EndExport();
    const QStringList calls = recorded(save.PluginModule());
    // Two exports of a grid with two rows make 2 * (1 begingrid + 2 gridline + 1 endgrid) = 8
    // calls. The bar in the pattern is optional because endgrid is recorded with nothing after its
    // handle.
    EXPECT_EQ(calls.filter(QRegularExpression("^(begingrid|gridline|endgrid) 0\\|?")).size(), 8);
    EXPECT_EQ(calls.filter(QStringLiteral("endsave")), QStringList{"endsave 0"});
}

TEST_F(Export, FailuresOpenNoSave)
{
    struct Case {
        const char *name;
        const char *converter;
        bool exists;
        // The buttons pressed in message boxes, in order. A case that must show no question has
        // none.
        std::deque<int> answers;
        bool confirmed;
        bool result;
        std::vector<QString> boxes;
        int calls;   // recorded calls after getinfo (an empty grid is exported)
    };
    const QString file = home.path() + QStringLiteral("/out.rec");
    const QString message40 = QStringLiteral("File %1 is already exist. Overwrite?").arg(file);
    // The counts follow from how far a save gets. A failing beginsave is itself recorded, which
    // makes 1. A cancelled dialog or a declined overwrite reaches no converter, which makes 0. An
    // accepted save makes beginsave, begingrid, endgrid and endsave, 4 in all, with no gridline
    // because makeGrids is not called here and the grid has no rows.
    const Case cases[] = {
        {"beginsave fails", "failing.so", false, {}, true, false, {"File open/create error.\n" + file}, 1},
        {"dialog cancelled", "recording.so", false, {}, false, false, {}, 0},
        {"overwrite declined", "recording.so", true, {mrNo}, true, false, {message40}, 0},
        {"overwrite accepted", "recording.so", true, {mrYes}, true, true, {message40}, 4},
    };
    for (const Case &c : cases) {
        QDir(folder).removeRecursively();
        QDir().mkpath(folder);
        install(QString::fromUtf8(c.converter));
        // The accepted cases and those before them share one file name, so what a round leaves
        // behind must not decide whether the next one is asked about overwriting.
        QFile::remove(file);
        if (c.exists) {
            QFile f(file);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        }
        dialogs.Boxes.clear();
        dialogs.Answers.assign(c.answers.begin(), c.answers.end());
        answerSave(file, 1, c.confirmed);
        {
            // The inner scope ends the save object, and with it the loaded library, before the
            // next round empties the folder. The next round's converter then starts with an empty
            // record, on which the counts below rely.
            TSaveDataGrid save;
            save.LoadPlugins(folder);
            const TModuleHandle module = TModuleHandle(save.Converters().Objects(0));
            EXPECT_EQ(save.BeginExport(QStringLiteral("T")), c.result) << c.name;
            EXPECT_EQ(save.SaveOpen(), c.result) << c.name;
            save.ExportGrid(second, QStringLiteral("A"));   // nothing without an open save
            save.EndExport();
            std::vector<QString> texts;
            for (const auto &b : dialogs.Boxes)
                texts.push_back(b.Text);
            EXPECT_EQ(texts, c.boxes) << c.name;
            if (!dialogs.Boxes.empty()) {
                // With these cases the file's existence decides the kind of the box: an existing
                // file leads to the overwrite question, a missing one can lead to a box through
                // the failing converter alone.
                EXPECT_EQ(dialogs.Boxes[0].Kind, c.exists ? TMsgKind::Question : TMsgKind::Error) << c.name;
            }
            const QStringList calls = recorded(module);
            // One call is taken off for getinfo, which loading the converter recorded.
            EXPECT_EQ(calls.size() - 1, c.calls) << c.name << ": " << calls.join(u' ').toStdString();
            EXPECT_EQ(calls.filter(QStringLiteral("endsave")).size(), c.result ? 1 : 0) << c.name;
        }
    }
}

TEST_F(Export, AConverterFailureOnTheWayIsShownOnceNamingTheFile)
{
    install(QStringLiteral("recording.so"));
    makeGrids();
    const QString file = home.path() + QStringLiteral("/out.rec");
    const QString message = QStringLiteral("File %1 write error. The file is incomplete.").arg(file);
    struct Case {
        const char *failing;   // the converter function that gives -1
        std::vector<QString> boxes;
    };
    // The empty name matches no function, so the first case is a save without a failure and must
    // show nothing.
    const Case cases[] = {
        {"", {}},
        {"begingrid", {message}},
        {"gridline", {message}},
        {"endgrid", {message}},
        {"endsave", {message}},
    };
    // One object serves all the cases, so the rounds also show that a failure in one save is not
    // carried over into the next.
    TSaveDataGrid save;
    save.LoadPlugins(folder);
    const TModuleHandle module = TModuleHandle(save.Converters().Objects(0));
    // Extra functions that the test converter exports: one names the call that is to fail, the
    // other empties the record. Both act on state inside the library, which stays mapped as long
    // as the save object keeps it.
    auto failAt = reinterpret_cast<void (*)(const char *)>(ProcAddr(module, "failat"));
    auto clear = reinterpret_cast<void (*)()>(ProcAddr(module, "clearrecording"));
    ASSERT_TRUE(failAt && clear);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.failing);
        failAt(c.failing);
        // Drops getinfo and the calls of the previous round, so that the counts below belong to
        // this save alone.
        clear();
        dialogs.Boxes.clear();
        answerSave(file);
        ASSERT_TRUE(save.BeginExport(QStringLiteral("T")));
        save.ExportGrid(first, firstTitle);
        save.ExportGrid(second, secondTitle);
        EXPECT_TRUE(dialogs.Boxes.empty()) << "nothing is shown before the save ends";
        save.EndExport();
        std::vector<QString> texts;
        for (const auto &b : dialogs.Boxes) {
            texts.push_back(b.Text);
            EXPECT_EQ(b.Kind, TMsgKind::Error);
        }
        EXPECT_EQ(texts, c.boxes);
        // every call is still made, endsave once
        const QStringList calls = recorded(module);
        // Three rows of the first grid and two of the second. The count is the same in every case,
        // so a failure part of the way does not cut the export short.
        EXPECT_EQ(calls.filter(QStringLiteral("gridline")).size(), 5);
        EXPECT_EQ(calls.filter(QStringLiteral("endsave")).size(), 1);
        dialogs.Boxes.clear();
        save.EndExport();   // a second end shows nothing
        EXPECT_TRUE(dialogs.Boxes.empty());
    }
    // The failing name is state of the library and not of the save object, so it is taken back
    // here.
    failAt("");
}

TEST_F(Export, DestroyEndsAnOpenSaveAndFreesTheLibraries)
{
    const QString a = install(QStringLiteral("recording.so"));
    const QString b = install(QStringLiteral("recording2.so"));
    // Runs one save, destroys the object with the save ended or still open, and returns the calls
    // the bound converter recorded up to and including the destruction.
    auto saveAndDestroy = [&](bool endIt) {
        auto save = std::make_unique<TSaveDataGrid>();
        save->LoadPlugins(folder);
        EXPECT_TRUE(loaded(a) && loaded(b));
        // The default filter index binds the first converter of the list, which is the first
        // library the file search finds. The extra dlopen below takes the same first match; were
        // another converter chosen here, the wrong library would be held.
        answerSave(home.path() + QStringLiteral("/out.rec"));
        EXPECT_TRUE(save->BeginExport(QStringLiteral("T")));
        if (endIt)
            save->EndExport();
        const TModuleHandle module = save->PluginModule();
        // hold the bound library to read its record after the destruction
        void *hold = dlopen(QFile::encodeName(FindFiles(folder + "*.so").front().Name.prepend(folder)).constData(),
                            RTLD_NOW);
        // If the save is still open, the destructor has to send endsave now. The reference taken
        // above keeps the library mapped once the object has given up its own, so the module
        // handle still works for reading the record.
        save.reset();
        const QStringList calls = recorded(module);
        // Gives the extra reference back. Otherwise the library would stay mapped into the second
        // run with its old record, and the final checks that both are freed would fail.
        dlclose(hold);
        return calls;
    };
    // Exactly one endsave either way: the destructor ends a save left open and does not end one a
    // second time that was already ended.
    EXPECT_EQ(saveAndDestroy(false).filter(QStringLiteral("endsave")).size(), 1);
    EXPECT_EQ(saveAndDestroy(true).filter(QStringLiteral("endsave")).size(), 1);
    EXPECT_FALSE(loaded(a));
    EXPECT_FALSE(loaded(b));
}

// ---------------------------------------------- shipped converters, read back

QJsonDocument runPython(const QString &script, const QString &file)
{
    QProcess p;
    // With -c the script finds the file as sys.argv[1]. The arguments go to the program without a
    // shell, so quotes and line breaks in the script need no escaping.
    p.start(QStringLiteral("python3"), {QStringLiteral("-c"), script, file});
    EXPECT_TRUE(p.waitForFinished(30000));
    EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
    // The scripts print a single JSON value. If a script fails or prints something else, the
    // document is null and gives an empty array or object, so the callers' size checks fail as
    // well.
    return QJsonDocument::fromJson(p.readAllStandardOutput());
}

// Turns a JSON array into plain texts for comparison. An element that is not a string becomes an
// empty text, so the scripts must print cells as strings.
std::vector<QString> strings(const QJsonArray &a)
{
    std::vector<QString> out;
    for (const auto &v : a)
        out.push_back(v.toString());
    return out;
}

class Shipped : public Export {
protected:
    // googletest calls this before the fixture is destroyed, so the program has left the temporary
    // home by the time that folder is removed.
    void TearDown() override
    {
        if (!runningIn.isEmpty())
            QDir::setCurrent(runningIn);
    }

    // The next save dialog is the real one. The user picks the file type at
    // entry (from 0) of its list with the keyboard, types the name and
    // presses Enter; the types it offered are kept in offered. What the
    // dialog remembers goes into the home folder, not into the user's
    // settings, and it opens in the folder the program runs in: the home
    // folder here.
    void pickInTheRealDialog(int entry, const QString &typed)
    {
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, home.path());
        // Remembered on the first call of a test alone. A later call already runs in the home
        // folder, and storing that would lose the folder to return to.
        if (runningIn.isEmpty())
            runningIn = QDir::currentPath();
        ASSERT_TRUE(QDir::setCurrent(home.path()));
        dialogs.OnSaveDialog = [this, entry, typed](const TSaveDialogRequest &request) {
            // The dialog below blocks until it is closed, so the keystrokes have to be queued
            // before it opens. The timer fires in the dialog's own event loop, when it is the
            // active modal widget.
            QTimer::singleShot(0, [this, entry, typed] {
                auto *dialog = qobject_cast<QFileDialog *>(QApplication::activeModalWidget());
                ASSERT_NE(dialog, nullptr);
                // These object names belong to Qt's own file dialog. With a dialog of the platform
                // there would be no such fields to find.
                auto *types = dialog->findChild<QComboBox *>(QStringLiteral("fileTypeCombo"));
                auto *name = dialog->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"));
                if (types && name) {
                    offered.clear();
                    for (int i = 0; i < types->count(); ++i)
                        offered << types->itemText(i);
                    // Home goes to entry 0 whatever was selected before, and Down is then pressed
                    // once for each further entry: entry 2 takes Home, Down, Down.
                    QTest::keyClick(types, Qt::Key_Home);
                    for (int i = 0; i < entry; ++i)
                        QTest::keyClick(types, Qt::Key_Down);
                    QTest::keyClicks(name, typed);
                    QTest::keyClick(name, Qt::Key_Return);
                } else {
                    ADD_FAILURE() << "the dialog's file type and name fields are not found";
                }
                // A dialog still open at this point, because a field was missing or the name was
                // not accepted, is cancelled. Otherwise its event loop would keep the test
                // waiting.
                if (dialog->isVisible())
                    dialog->reject();
            });
            // Returns when the keystrokes above have closed the dialog. The answer is kept because
            // its file name can differ from the typed one by an added extension, and tests read
            // the file under the final name.
            chosen = RunSystemSaveDialog(request);
            return chosen;
        };
    }

    QStringList offered;
    TSaveDialogAnswer chosen;
    // The folder the program ran in before the first real dialog of the test; empty as long as it
    // has not been changed, which TearDown uses to tell whether there is anything to restore.
    QString runningIn;

    // Exports both grids through the shipped converter and returns the file.
    QString exportWith(const QString &converter, const QString &suffix)
    {
        install(converter, QString(), SHIPPED_PLUGIN_DIR);
        makeGrids();
        TSaveDataGrid save;
        save.LoadPlugins(folder);
        EXPECT_TRUE(dialogs.Boxes.empty());
        const QString file = home.path() + QStringLiteral("/out.") + suffix;
        answerSave(file);
        // The title holds angle brackets, so the HTML converter has to escape them; read back as
        // markup, the word would be missing from the title.
        EXPECT_TRUE(save.BeginExport(QString::fromUtf8("Period: 1 h <now>")));
        save.ExportGrid(first, firstTitle);
        save.ExportGrid(second, secondTitle);
        save.EndExport();
        EXPECT_TRUE(dialogs.Boxes.empty()) << "a save that succeeded shows nothing";
        return file;
    }
};

TEST_F(Shipped, CsvReadsBackWithPythonsCsvModule)
{
    const QString file = exportWith(QStringLiteral("csv.so"), QStringLiteral("csv"));
    // The strict reader raises an error on malformed quoting, which ends Python with a non-zero
    // exit code and fails the check in runPython. An empty newline argument hands the line ends to
    // the csv module unchanged.
    const QJsonArray rows = runPython(QStringLiteral("import csv, json, sys\n"
                                                     "with open(sys.argv[1], newline='', encoding='utf-8') as f:\n"
                                                     "    print(json.dumps(list(csv.reader(f, strict=True))))\n"),
                                      file)
                                .array();
    // the save's title first, then each grid with its title
    std::vector<std::vector<QString>> expected{{QString::fromUtf8("Period: 1 h <now>")}, {firstTitle}, firstCaptions};
    expected.insert(expected.end(), firstCells.begin(), firstCells.end());
    expected.push_back({secondTitle});
    expected.push_back(secondCaptions);
    expected.insert(expected.end(), secondCells.begin(), secondCells.end());
    // Ten rows: the save's title, then a title, captions and three rows for the first grid, and a
    // title, captions and two rows for the second. The loop indexes the expected rows by the
    // file's, so the sizes must agree first.
    ASSERT_EQ(rows.size(), qsizetype(expected.size()));
    for (qsizetype i = 0; i < rows.size(); ++i)
        EXPECT_EQ(strings(rows[i].toArray()), expected[size_t(i)]) << i;

    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray raw = f.readAll();
    // Equal counts mean that no line feed stands without a carriage return before it.
    EXPECT_EQ(raw.count("\r\n"), raw.count('\n'));
    EXPECT_TRUE(raw.endsWith("\r\n"));
    // Quoting is applied where it is needed: the first cell for its quotes, which are doubled, the
    // second for its comma. The third holds no such character and stays bare.
    EXPECT_TRUE(raw.contains("\"Zürich \"\"main\"\"\",\"1,5\",a < b & c\r\n"));
}

TEST_F(Shipped, HtmlReadsBackWithPythonsHtmlParser)
{
    const QString file = exportWith(QStringLiteral("html.so"), QStringLiteral("html"));
    // Collects the captions, cells and cell styles of each table. Character references are decoded
    // by the parser, so the texts compare directly with the originals. Text is gathered between
    // the start and end tag of a cell, caption or title and is added up because the parser may
    // deliver it in pieces; outside these the variable is None, which drops the line breaks
    // between tags.
    const QString script = QStringLiteral(
        "import json, sys\n"
        "from html.parser import HTMLParser\n"
        "class P(HTMLParser):\n"
        "    def __init__(self):\n"
        "        super().__init__(convert_charrefs=True)\n"
        "        self.tables, self.text, self.title = [], None, ''\n"
        "    def handle_starttag(self, tag, attrs):\n"
        "        if tag == 'table': self.tables.append({'caption': '', 'rows': [], 'align': []})\n"
        "        elif tag == 'tr': self.tables[-1]['rows'].append([]); self.tables[-1]['align'].append([])\n"
        "        elif tag in ('td', 'th', 'caption', 'title'):\n"
        "            self.text = ''\n"
        "            if tag in ('td', 'th'): self.tables[-1]['align'][-1].append(dict(attrs).get('style', ''))\n"
        "    def handle_data(self, data):\n"
        "        if self.text is not None: self.text += data\n"
        "    def handle_endtag(self, tag):\n"
        "        if tag in ('td', 'th'): self.tables[-1]['rows'][-1].append(self.text)\n"
        "        elif tag == 'caption': self.tables[-1]['caption'] = self.text\n"
        "        elif tag == 'title': self.title = self.text\n"
        "        self.text = None\n"
        "p = P()\n"
        "p.feed(open(sys.argv[1], encoding='utf-8').read()); p.close()\n"
        "print(json.dumps({'title': p.title, 'tables': p.tables}))\n");
    const QJsonObject doc = runPython(script, file).object();
    EXPECT_EQ(doc["title"].toString(), QString::fromUtf8("Period: 1 h <now>"));
    const QJsonArray tables = doc["tables"].toArray();
    ASSERT_EQ(tables.size(), 2);
    struct Expected {
        QString caption;
        std::vector<QString> captions;
        Cells cells;
        std::vector<QString> align;
    };
    const Expected expected[] = {
        {firstTitle, firstCaptions, firstCells, {"text-align:left", "text-align:right", "text-align:center"}},
        {secondTitle, secondCaptions, secondCells, {"text-align:left", "text-align:left"}},
    };
    for (int t = 0; t < 2; ++t) {
        const QJsonObject table = tables[t].toObject();
        EXPECT_EQ(table["caption"].toString(), expected[t].caption);
        const QJsonArray rows = table["rows"].toArray();
        // One row more than the grid has, for the captions.
        ASSERT_EQ(rows.size(), qsizetype(expected[t].cells.size() + 1));
        EXPECT_EQ(strings(rows[0].toArray()), expected[t].captions);
        for (size_t r = 0; r < expected[t].cells.size(); ++r)
            EXPECT_EQ(strings(rows[qsizetype(r + 1)].toArray()), expected[t].cells[r]) << t << " " << r;
        // The caption row is included, so headings must be aligned like the cells below them.
        for (const auto &a : table["align"].toArray())
            EXPECT_EQ(strings(a.toArray()), expected[t].align);
    }
}

// Reads an aligned text table by the ruler under its captions.
struct TextTable {
    QString title;
    std::vector<QString> captions;
    Cells cells;
};

std::vector<TextTable> readAligned(const QString &text, QString *saveTitle)
{
    const QStringList lines = text.split(u'\n');
    *saveTitle = lines.value(0);
    std::vector<TextTable> tables;
    qsizetype i = 2;   // the save's title and a blank line
    // A table needs a title, a caption line and a ruler, hence the look two lines ahead. The empty
    // line, or the empty piece that split leaves after the last line feed, ends the loop.
    while (i + 2 < lines.size() && !lines[i].isEmpty()) {
        TextTable t;
        t.title = lines[i];
        const QString ruler = lines[i + 2];
        std::vector<std::pair<qsizetype, qsizetype>> spans;   // start, length
        // Each run of dashes becomes one column. A ruler "------  -----  ----" gives the spans (0,
        // 6), (8, 5) and (15, 4), so the columns are found without knowing their widths or the gap
        // between them.
        for (qsizetype p = 0; p < ruler.size();) {
            if (ruler[p] != u'-') {
                ++p;
                continue;
            }
            qsizetype q = p;
            while (q < ruler.size() && ruler[q] == u'-')
                ++q;
            spans.emplace_back(p, q - p);
            p = q;
        }
        // Cuts a line at the ruler's positions and strips the padding. It counts QString units, so
        // it suits texts whose characters take one unit and one column each; the test with wide
        // characters uses a reader of its own. A line shorter than the ruler gives empty cells at
        // its end.
        auto cut = [&](const QString &line) {
            std::vector<QString> cells;
            for (auto [start, length] : spans)
                cells.push_back(line.mid(start, length).trimmed());
            return cells;
        };
        t.captions = cut(lines[i + 1]);
        // Steps over the title, the captions and the ruler to the first row.
        i += 3;
        while (i < lines.size() && !lines[i].isEmpty())
            t.cells.push_back(cut(lines[i++]));
        ++i;   // the blank line after the table
        tables.push_back(t);
    }
    return tables;
}

TEST_F(Shipped, AlignedTextReadsBackByItsColumnWidths)
{
    const QString file = exportWith(QStringLiteral("text.so"), QStringLiteral("txt"));
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(f.readAll());
    QString saveTitle;
    const std::vector<TextTable> tables = readAligned(text, &saveTitle);
    EXPECT_EQ(saveTitle, QString::fromUtf8("Period: 1 h <now>"));
    ASSERT_EQ(tables.size(), 2u);
    EXPECT_EQ(tables[0].title, firstTitle);
    EXPECT_EQ(tables[0].captions, firstCaptions);
    EXPECT_EQ(tables[0].cells, firstCells);
    EXPECT_EQ(tables[1].title, secondTitle);
    EXPECT_EQ(tables[1].captions, secondCaptions);
    EXPECT_EQ(tables[1].cells, secondCells);
    // widths from the screen widths (7 pixels a character) and alignments
    const QStringList lines = text.split(u'\n');
    EXPECT_EQ(lines[4], QString(14, u'-') + "  " + QString(11, u'-') + "  " + QString(17, u'-'));
    // The second row in display order. The name takes 13 of its 14 places, so one blank of padding
    // and the gap of two follow. The number is pushed right by 9 blanks to fill 11 places. The
    // empty last cell still takes its gap and full width, 2 + 17 = 19 blanks.
    EXPECT_EQ(lines[6], QString::fromUtf8("São Paulo, BR   ") + QString(9, u' ') + "42" + QString(19, u' '));
}

TEST_F(Shipped, AlignedTextKeepsEachRowOnOneLineAndCountsWideCharactersTwice)
{
    install(QStringLiteral("text.so"), QString(), SHIPPED_PLUGIN_DIR);
    TDataGrid grid;
    const struct {
        const char *caption;
        int alignment;
    } columns[] = {{"Course", taLeftJustify}, {"Note", taCenter}, {"Sent [b]", taRightJustify}};
    for (const auto &c : columns) {
        TDGColumn *col = grid.Columns().Add();
        col->SetText(QString::fromUtf8(c.caption));
        // At 7 pixels a character this is room for fewer than six characters, and several texts
        // here are longer. They are expected back whole, so the converter has to widen the columns
        // beyond what the screen width gives.
        col->SetWidth(40);
        col->SetAlignment(c.alignment);
    }
    GridOwner owner;
    // The rows mix what can break a line or shift its columns: line breaks and a tab inside a
    // cell, characters two columns wide, a rocket that takes two UTF-16 units, and a combining
    // accent that takes a unit but no column.
    owner.Rows = {{"東京本社", "line one\nline two", "1 234"},
                  {"🚀 uplink", "a\r\nb", "12"},
                  {"Cafe\u0301 Zürich", "tab\there", "7"},
                  {"全角ＡＢＣ", "", "1 109 496 473"}};
    owner.Keys = {0, 0, 0, 0};
    owner.attach(grid);
    grid.SetCount(4);
    TSaveDataGrid save;
    save.LoadPlugins(folder);
    const QString file = home.path() + QStringLiteral("/wide.txt");
    answerSave(file);
    ASSERT_TRUE(save.BeginExport(QStringLiteral("Period\nfrom 1 to 2")));
    save.ExportGrid(grid, QStringLiteral("Группа 東"));
    save.EndExport();

    // A reader that splits each line by the ruler's columns, counting the
    // columns of a fixed-width font as Unicode's character database gives
    // them; a mark without width stays with the character before it.
    const QJsonObject doc =
        runPython(QStringLiteral("import json, sys, unicodedata\n"
                                 "def width(c):\n"
                                 "    if unicodedata.category(c) in ('Mn', 'Me', 'Cf'): return 0\n"
                                 "    return 2 if unicodedata.east_asian_width(c) in ('W', 'F') else 1\n"
                                 "def placed(line):\n"
                                 "    out, col = [], 0\n"
                                 "    for c in line:\n"
                                 "        w = width(c)\n"
                                 "        out.append((col if w or not out else out[-1][0], c))\n"
                                 "        col += w\n"
                                 "    return out, col\n"
                                 "lines = open(sys.argv[1], encoding='utf-8').read().split('\\n')\n"
                                 "ruler = lines[4]\n"
                                 "spans, p = [], 0\n"
                                 "while p < len(ruler):\n"
                                 "    if ruler[p] != '-': p += 1; continue\n"
                                 "    q = p\n"
                                 "    while q < len(ruler) and ruler[q] == '-': q += 1\n"
                                 "    spans.append((p, q)); p = q\n"
                                 "rows, widths, i = [], [], 5\n"
                                 "while lines[i]:\n"
                                 "    chars, w = placed(lines[i])\n"
                                 "    rows.append([''.join(c for at, c in chars if a <= at < b).strip(' ') for a, b in spans])\n"
                                 "    widths.append(w); i += 1\n"
                                 "print(json.dumps({'title': lines[0], 'grid': lines[2], 'rows': rows,\n"
                                 "                  'widths': widths, 'ruler': len(ruler)}))\n"),
                  file)
            .object();
    EXPECT_EQ(doc["title"].toString(), QStringLiteral("Period from 1 to 2"));
    EXPECT_EQ(doc["grid"].toString(), QStringLiteral("Группа 東"));
    // A line break or a tab inside a cell becomes one blank, and the pair "\r\n" becomes one as
    // well, not two. Wide characters and the combining accent come back unchanged.
    const Cells expected{{"東京本社", "line one line two", "1 234"},
                         {"🚀 uplink", "a b", "12"},
                         {"Cafe\u0301 Zürich", "tab here", "7"},
                         {"全角ＡＢＣ", "", "1 109 496 473"}};
    const QJsonArray rows = doc["rows"].toArray();
    ASSERT_EQ(rows.size(), qsizetype(expected.size())) << "a row that is not one line";
    for (qsizetype r = 0; r < rows.size(); ++r) {
        EXPECT_EQ(strings(rows[r].toArray()), expected[size_t(r)]) << r;
        // the last column is right-aligned: every row ends where the ruler does
        EXPECT_EQ(doc["widths"].toArray()[r].toInt(), doc["ruler"].toInt()) << r;
    }
}

// Each shipped converter's file, byte for byte, for a save title and a grid
// title that hold a comma, quotes and an apostrophe, and a centred column in
// which one text leaves an odd number of blanks (the odd one goes right).
TEST_F(Shipped, EachConverterWritesExactlyTheseBytes)
{
    struct Case {
        const char *converter;
        QByteArray bytes;
    };
    // The text case shows the padding. In "it's     ab      12" the first cell has 2 blanks of
    // padding and 2 of gap. "ab" leaves 3 blanks in a column of 5, so 1 goes before it and 2
    // after. Then come the gap of 2 and 2 blanks before the right-aligned 12. That makes 5 blanks
    // before "ab" and 6 after it. "abc" leaves 2 blanks, one on either side.
    const Case cases[] = {
        {"csv.so", "\"Period: 1,5 h \"\"now\"\"\"\r\n"
                   "\"Lab's, 2\"\r\n"
                   "Course,Note,Sent\r\n"
                   "it's,ab,12\r\n"
                   "x,abc,3\r\n"},
        {"html.so", "<!DOCTYPE html>\n<html>\n<head>\n<meta charset=\"utf-8\">\n"
                    "<title>Period: 1,5 h &quot;now&quot;</title>\n</head>\n<body>\n"
                    "<table>\n<caption>Lab&#39;s, 2</caption>\n<thead>\n"
                    "<tr><th style=\"text-align:left\">Course</th><th style=\"text-align:center\">Note</th>"
                    "<th style=\"text-align:right\">Sent</th></tr>\n"
                    "</thead>\n<tbody>\n"
                    "<tr><td style=\"text-align:left\">it&#39;s</td><td style=\"text-align:center\">ab</td>"
                    "<td style=\"text-align:right\">12</td></tr>\n"
                    "<tr><td style=\"text-align:left\">x</td><td style=\"text-align:center\">abc</td>"
                    "<td style=\"text-align:right\">3</td></tr>\n"
                    "</tbody>\n</table>\n"
                    "</body>\n</html>\n"},
        {"text.so", "Period: 1,5 h \"now\"\n\n"
                    "Lab's, 2\n"
                    "Course  Note   Sent\n"
                    "------  -----  ----\n"
                    "it's     ab      12\n"
                    "x        abc      3\n"
                    "\n"},
    };
    // 6, 5 and 4 characters wide, at 7 pixels a character
    TDataGrid grid;
    const struct {
        const char *caption;
        int width, alignment;
    } columns[] = {{"Course", 42, taLeftJustify}, {"Note", 35, taCenter}, {"Sent", 28, taRightJustify}};
    for (const auto &c : columns) {
        TDGColumn *col = grid.Columns().Add();
        col->SetText(QString::fromUtf8(c.caption));
        col->SetWidth(c.width);
        col->SetAlignment(c.alignment);
    }
    GridOwner owner;
    owner.Rows = {{"it's", "ab", "12"}, {"x", "abc", "3"}};
    owner.Keys = {0, 0};
    owner.attach(grid);
    grid.SetCount(2);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.converter);
        // The folder holds one converter at a time, so filter index 1, the default of answerSave,
        // is the one under test.
        QDir(folder).removeRecursively();
        QDir().mkpath(folder);
        install(QString::fromUtf8(c.converter), QString(), SHIPPED_PLUGIN_DIR);
        TSaveDataGrid save;
        save.LoadPlugins(folder);
        const QString file = home.path() + u'/' + QString::fromUtf8(c.converter) + QStringLiteral(".out");
        answerSave(file);
        ASSERT_TRUE(save.BeginExport(QStringLiteral("Period: 1,5 h \"now\"")));
        save.ExportGrid(grid, QStringLiteral("Lab's, 2"));
        save.EndExport();
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        EXPECT_EQ(f.readAll().toStdString(), c.bytes.toStdString());
    }
    EXPECT_TRUE(dialogs.Boxes.empty());
}

TEST_F(Shipped, AnUnwritableTargetShowsTheOpenErrorAndOpensNoSave)
{
    for (const char *name : {"csv.so", "html.so", "text.so"}) {
        QDir(folder).removeRecursively();
        QDir().mkpath(folder);
        install(QString::fromUtf8(name), QString(), SHIPPED_PLUGIN_DIR);
        dialogs.Boxes.clear();
        TSaveDataGrid save;
        save.LoadPlugins(folder);
        // Two targets that cannot be opened as a file: one in a folder that does not exist, and
        // the home folder itself. Both must give the same message naming the target.
        for (const QString &target : {home.path() + QStringLiteral("/missing/out.x"), home.path()}) {
            dialogs.Boxes.clear();
            // a directory is refused before the overwrite question
            answerSave(target);
            EXPECT_FALSE(save.BeginExport(QStringLiteral("T"))) << name;
            EXPECT_FALSE(save.SaveOpen()) << name;
            std::vector<QString> texts;
            for (const auto &b : dialogs.Boxes)
                texts.push_back(b.Text);
            ASSERT_EQ(texts.size(), 1u) << name;
            EXPECT_EQ(texts.back(), QStringLiteral("File open/create error.\n") + target) << name;
            save.EndExport();
        }
        // The refused save must not have created the missing folder or a file in it.
        EXPECT_FALSE(QFile::exists(home.path() + QStringLiteral("/missing/out.x")));
    }
}

TEST_F(Shipped, ANameTypedWithoutAnExtensionGetsTheChosenConvertersOne)
{
    for (const char *name : {"csv.so", "html.so", "text.so"})
        install(QString::fromUtf8(name), QString(), SHIPPED_PLUGIN_DIR);
    makeGrids();
    TSaveDataGrid save;
    save.LoadPlugins(folder);
    ASSERT_EQ(save.Converters().Count(), 3);
    struct Case {
        const char *converter;   // its description
        const char *typed;
        const char *file;
    };
    const Case cases[] = {
        {"Comma separated values (CSV)", "traffic", "traffic.csv"},
        {"HTML tables", "groups", "groups.html"},
        {"Aligned plain text", "courses", "courses.txt"},
        {"Aligned plain text", "figures.dat", "figures.dat"},   // an extension of its own stays
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.typed);
        int filter = -1;
        // The list follows the order of the file search, so the converter is looked up by its
        // description. Including the bar in the comparison keeps a description from matching a
        // longer one that begins with it.
        for (int i = 0; i < save.Converters().Count(); ++i)
            if (save.Converters().Strings(i).startsWith(QString::fromUtf8(c.converter) + u'|'))
                filter = i;
        ASSERT_GE(filter, 0);
        // The dialog's entry numbers equal the list's numbers here because each of the three
        // converters has a description and is offered.
        pickInTheRealDialog(filter, QString::fromUtf8(c.typed));
        dialogs.Boxes.clear();
        ASSERT_TRUE(save.BeginExport(QStringLiteral("Period")));
        save.ExportGrid(second, secondTitle);
        save.EndExport();
        EXPECT_TRUE(dialogs.Boxes.empty());
        // QFileInfo gives size 0 for a file that does not exist, so this one check covers both a
        // missing and an empty file.
        EXPECT_GT(QFileInfo(home.path() + u'/' + QString::fromUtf8(c.file)).size(), 0);
        if (std::strcmp(c.typed, c.file) != 0) {
            // The data must be under the completed name alone, with no second file left under the
            // name as typed.
            EXPECT_FALSE(QFileInfo::exists(home.path() + u'/' + QString::fromUtf8(c.typed)));
        }
    }
}

// Each file type the dialog offers, picked there, saves through the
// converter it names: the file holds what that converter writes when it is
// chosen by its number (the libraries built for the tests write their own
// path, so two alike differ).
TEST_F(Shipped, EachFileTypeTheUserPicksSavesThroughItsOwnConverter)
{
    struct Library {
        const char *from;
        const char *name;
        const char *as;
    };
    struct Folder {
        const char *what;
        std::vector<Library> libraries;
        int offered;   // file types in the dialog
    };
    // In the first folder one converter is accepted but not offered, so entry numbers in the
    // dialog fall behind converter numbers for those listed after it. In the second, two
    // converters share their description and mask, so the text of the picked entry cannot tell
    // which one was meant. The last has the shipped converters, which differ in both.
    const Folder folders[] = {
        {"one with neither description nor mask",
         {{TEST_PLUGIN_DIR, "signing.so", "a.so"}, {TEST_PLUGIN_DIR, "nameless.so", "b.so"},
          {TEST_PLUGIN_DIR, "signing_other.so", "c.so"}},
         2},
        {"two alike", {{TEST_PLUGIN_DIR, "signing.so", "one.so"}, {TEST_PLUGIN_DIR, "signing.so", "two.so"}}, 2},
        {"the usual three",
         {{SHIPPED_PLUGIN_DIR, "csv.so", "csv.so"}, {SHIPPED_PLUGIN_DIR, "html.so", "html.so"},
          {SHIPPED_PLUGIN_DIR, "text.so", "text.so"}},
         3},
    };
    makeGrids();
    // A file that cannot be read gives a fixed text. Two missing files then look alike and fail
    // the check below that the converters write different contents.
    const auto content = [](const QString &file) {
        QFile f(file);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("(no file)");
    };
    int n = 0;
    for (const Folder &folder : folders) {
        SCOPED_TRACE(folder.what);
        const QString prefix = QStringLiteral("folder%1-").arg(n++);   // new files for each folder
        // The loop variable hides the fixture's member of the same name, so the member needs the
        // explicit this.
        QDir(this->folder).removeRecursively();
        QDir().mkpath(this->folder);
        for (const Library &l : folder.libraries)
            install(QString::fromUtf8(l.name), QString::fromUtf8(l.as), l.from);
        TSaveDataGrid save;
        save.LoadPlugins(this->folder);
        ASSERT_EQ(save.Converters().Count(), int(folder.libraries.size()));

        // what each converter writes, chosen by its number
        std::vector<QByteArray> written;
        std::vector<int> listed;   // the converters the dialog lists, in order
        // Choosing by number bypasses the real dialog and so also reaches a converter that the
        // dialog does not offer. The files written here are the reference for the second half of
        // the test.
        for (int i = 0; i < save.Converters().Count(); ++i) {
            const QString file = home.path() + u'/' + prefix + QStringLiteral("by-number-%1").arg(i);
            answerSave(file, i + 1);
            ASSERT_TRUE(save.BeginExport(QStringLiteral("Period")));
            save.ExportGrid(second, secondTitle);
            save.EndExport();
            written.push_back(content(file));
            // A lone bar is an empty description and an empty mask, an entry the dialog leaves
            // out. If it is number 1 of three converters, the list becomes 0, 2.
            if (save.Converters().Strings(i) != QStringLiteral("|"))
                listed.push_back(i);
        }
        // The comparison by content further down proves something only if no two converters write
        // the same bytes.
        for (size_t a = 0; a < written.size(); ++a)
            for (size_t b = a + 1; b < written.size(); ++b)
                ASSERT_NE(written[a], written[b]) << "converters " << a << " and " << b << " write alike";

        // Entry number and converter number meet in the list: with 0, 2 in it, picking entry 1
        // must save through converter 2.
        for (int entry = 0; entry < int(listed.size()); ++entry) {
            SCOPED_TRACE("file type " + std::to_string(entry));
            pickInTheRealDialog(entry, prefix + QStringLiteral("picked-%1").arg(entry));
            dialogs.Boxes.clear();
            ASSERT_TRUE(save.BeginExport(QStringLiteral("Period")));
            save.ExportGrid(second, secondTitle);
            save.EndExport();
            EXPECT_TRUE(dialogs.Boxes.empty());
            EXPECT_EQ(offered.size(), folder.offered);
            // The file is read under the name the dialog returned, which can have gained an
            // extension.
            EXPECT_EQ(content(chosen.FileName), written[size_t(listed[size_t(entry)])])
                << "saved through another converter than " << save.Converters().Strings(listed[size_t(entry)]).toStdString();
        }
    }
}

namespace {

// Should a save open a pipe for writing, it would wait there for a reader:
// after a long while this opens one, so that the save goes on and the test
// fails instead of hanging. Only catches a hang; the save itself must not
// wait at all.
class PipeReader {
public:
    explicit PipeReader(const QString &pipe) : m_pipe(QFile::encodeName(pipe))
    {
        // Started in the body and not in the initializer list: the thread member is declared
        // before the mutex, the condition and the flags, and the thread must not run before these
        // are constructed.
        m_thread = std::thread([this] {
            std::unique_lock<std::mutex> lock(m_mutex);
            // Waiting releases the mutex, so the destructor can set the flag meanwhile. The result
            // is false only if 30 seconds pass without the flag being set; a save that returns in
            // time never causes the pipe to be opened.
            if (!m_done.wait_for(lock, std::chrono::seconds(30), [this] { return m_ended; })) {
                // Opening a pipe for reading without blocking succeeds at once even if there is no
                // writer, and a writer blocked in its own open can then go on.
                m_fd = ::open(m_pipe.constData(), O_RDONLY | O_NONBLOCK);
                m_opened = true;
            }
        });
    }
    ~PipeReader()
    {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            // Set under the mutex, so the change cannot fall between the thread's test of the flag
            // and its wait, where the notification would be lost.
            m_ended = true;
        }
        m_done.notify_all();
        // A thread that is still joinable when destroyed ends the program. Joining also comes
        // before the descriptor is read, since the thread writes it without an atomic.
        m_thread.join();
        if (m_fd >= 0)
            ::close(m_fd);
    }
    bool Opened() const { return m_opened; }

private:
    QByteArray m_pipe;
    std::thread m_thread;
    std::mutex m_mutex;
    std::condition_variable m_done;
    bool m_ended = false;
    // Atomic because the test asks for it while the thread may still be running.
    std::atomic<bool> m_opened{false};
    int m_fd = -1;
};

} // namespace

// A target that exists and is no regular file is refused with message 41
// naming it, before the overwrite question and before any converter sees
// it; a regular one, also behind a link, is saved to as before. Through the
// recording converter (which opens nothing) and the shipped CSV one (which
// opens the file).
TEST_F(Shipped, ASaveToWhatIsNoRegularFileIsRefusedBeforeAnyConverter)
{
    struct Target {
        const char *what;
        // Creates the target inside the given folder and returns the path to save to, which for
        // the link cases is the link and not what it points to.
        std::function<QString(const QString &home)> make;
        bool refused;
    };
    const Target targets[] = {
        {"a named pipe without a reader",
         [](const QString &home) {
             const QString p = home + QStringLiteral("/pipe");
             EXPECT_EQ(mkfifo(QFile::encodeName(p).constData(), 0600), 0);
             return p;
         },
         true},
        {"a link to a named pipe",
         [](const QString &home) {
             const QString p = home + QStringLiteral("/linked-pipe");
             EXPECT_EQ(mkfifo(QFile::encodeName(p).constData(), 0600), 0);
             EXPECT_TRUE(QFile::link(p, home + QStringLiteral("/link-to-pipe")));
             return home + QStringLiteral("/link-to-pipe");
         },
         true},
        {"a folder",
         [](const QString &home) {
             EXPECT_TRUE(QDir(home).mkdir(QStringLiteral("a-folder")));
             return home + QStringLiteral("/a-folder");
         },
         true},
        {"a device", [](const QString &) { return QStringLiteral("/dev/null"); }, true},
        {"a socket",
         [](const QString &home) {
             const QString p = home + QStringLiteral("/socket");
             sockaddr_un a{};
             // Binding is what creates the socket's entry in the file system, so nothing needs to
             // listen on it.
             a.sun_family = AF_UNIX;
             std::snprintf(a.sun_path, sizeof a.sun_path, "%s", QFile::encodeName(p).constData());
             const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
             EXPECT_EQ(bind(fd, reinterpret_cast<sockaddr *>(&a), sizeof a), 0);
             ::close(fd);   // the socket file stays
             return p;
         },
         true},
        {"a regular file",
         [](const QString &home) {
             const QString p = home + QStringLiteral("/regular.csv");
             // Opening for writing creates the file, and the temporary object closes it at the end
             // of the statement. The file stays empty, so a size above 0 later shows that the CSV
             // converter wrote to it.
             QFile(p).open(QIODevice::WriteOnly);
             return p;
         },
         false},
        {"a link to a regular file",
         [](const QString &home) {
             const QString p = home + QStringLiteral("/linked.csv");
             QFile(p).open(QIODevice::WriteOnly);
             EXPECT_TRUE(QFile::link(p, home + QStringLiteral("/link-to-file")));
             return home + QStringLiteral("/link-to-file");
         },
         false},
    };
    install(QStringLiteral("recording.so"));
    install(QStringLiteral("csv.so"), QString(), SHIPPED_PLUGIN_DIR);
    makeGrids();
    TSaveDataGrid save;
    save.LoadPlugins(folder);
    ASSERT_EQ(save.Converters().Count(), 2);
    int recording = 0;
    // The order of the two converters depends on the file search, so the recording one is looked
    // up by its description. With two in the list, the other is number 1 - recording.
    while (recording < 2 && !save.Converters().Strings(recording).startsWith(QStringLiteral("Recording|")))
        ++recording;
    ASSERT_LT(recording, 2);
    const TModuleHandle recorder = TModuleHandle(save.Converters().Objects(recording));
    auto clearRecording = reinterpret_cast<void (*)()>(ProcAddr(recorder, "clearrecording"));
    ASSERT_NE(clearRecording, nullptr);

    for (const Target &t : targets) {
        for (const int converter : {recording, 1 - recording}) {
            const bool throughRecorder = converter == recording;
            SCOPED_TRACE(std::string(t.what) + (throughRecorder ? ", recording converter" : ", CSV converter"));
            QTemporaryDir place;   // a fresh target each time
            const QString target = t.make(place.path());
            // Also drops the getinfo recorded at loading, so an empty record after a refusal means
            // that the converter was not called at all.
            clearRecording();
            dialogs.Boxes.clear();
            dialogs.Answers = {mrYes};   // should it ask: overwrite
            answerSave(target, converter + 1);
            bool opened;
            {
                // The block ends the reader before the results are judged; its destructor wakes
                // the waiting thread, so a normal save costs no delay. The path is resolved
                // through links, so the reader would open the pipe itself.
                PipeReader reader(QFileInfo(target).canonicalFilePath());
                opened = save.BeginExport(QStringLiteral("T"));
                if (opened) {
                    save.ExportGrid(second, secondTitle);
                    save.EndExport();
                }
                EXPECT_FALSE(reader.Opened()) << "the save waited for a reader of the pipe";
            }
            const QStringList calls = recorded(recorder);
            if (t.refused) {
                EXPECT_FALSE(opened);
                ASSERT_EQ(dialogs.Boxes.size(), 1u);
                EXPECT_EQ(dialogs.Boxes[0].Kind, TMsgKind::Error);
                EXPECT_EQ(dialogs.Boxes[0].Text, QStringLiteral("File open/create error.\n") + target);
                // This is checked in the CSV rounds too, where the recording converter must stay
                // untouched in any case.
                EXPECT_TRUE(calls.isEmpty()) << calls.join(u' ').toStdString();
            } else {
                EXPECT_TRUE(opened);
                ASSERT_EQ(dialogs.Boxes.size(), 1u);
                EXPECT_EQ(dialogs.Boxes[0].Kind, TMsgKind::Question);
                if (throughRecorder) {
                    ASSERT_FALSE(calls.isEmpty());
                    // The converter gets the path as it was chosen: for a link, the link's own
                    // name and not the resolved one.
                    EXPECT_TRUE(calls.first().startsWith(QStringLiteral("beginsave ") + target + u'|'))
                        << calls.first().toStdString();
                } else {
                    EXPECT_GT(QFileInfo(target).size(), 0);
                }
            }
            save.EndExport();
        }
    }
}

TEST_F(Shipped, ASaveToAFullDiskShowsTheWriteError)
{
    // A regular file that takes no byte, as on a full disk: the process may
    // write no file beyond 0 bytes while the limit stands (the write fails
    // instead of raising SIGXFSZ). A device is no save target, so
    // "/dev/full" cannot stand in for the full disk here.
    struct FullDisk {
        FullDisk()
        {
            getrlimit(RLIMIT_FSIZE, &previous);
            rlimit none = previous;
            // Only the soft limit is lowered. The hard limit stays as it was, so the destructor
            // can raise the soft one again without special rights.
            none.rlim_cur = 0;
            setrlimit(RLIMIT_FSIZE, &none);
            handler = std::signal(SIGXFSZ, SIG_IGN);
        }
        // Being a destructor, this also runs when a failed assertion leaves the test early. The
        // limit and the signal handler are those of the whole process and would otherwise affect
        // the tests that follow.
        ~FullDisk()
        {
            setrlimit(RLIMIT_FSIZE, &previous);
            std::signal(SIGXFSZ, handler);
        }
        rlimit previous{};
        void (*handler)(int) = SIG_DFL;
    };
    makeGrids();
    const QString target = home.path() + QStringLiteral("/full.out");
    for (const char *name : {"csv.so", "html.so", "text.so"}) {
        SCOPED_TRACE(name);
        QDir(folder).removeRecursively();
        QDir().mkpath(folder);
        install(QString::fromUtf8(name), QString(), SHIPPED_PLUGIN_DIR);
        TSaveDataGrid save;
        save.LoadPlugins(folder);
        // Creates the target on the first round and empties it on the later ones, so that the
        // overwrite question appears in every round.
        QFile(target).open(QIODevice::WriteOnly);
        dialogs.Boxes.clear();
        dialogs.Answers = {mrYes};   // it exists: overwrite
        answerSave(target);
        {
            // The limit has to last until after EndExport, because output held in a buffer may
            // reach the file only when it is closed. It is lifted before the boxes are checked.
            FullDisk full;
            // Opening still succeeds under the limit, since it writes no byte. The failure can
            // first show with a later write.
            ASSERT_TRUE(save.BeginExport(QStringLiteral("T")));
            save.ExportGrid(first, firstTitle);
            save.ExportGrid(second, secondTitle);
            save.EndExport();
        }
        ASSERT_EQ(dialogs.Boxes.size(), 2u);
        EXPECT_EQ(dialogs.Boxes[0].Kind, TMsgKind::Question);
        EXPECT_EQ(dialogs.Boxes[1].Kind, TMsgKind::Error);
        EXPECT_EQ(dialogs.Boxes[1].Text, QStringLiteral("File %1 write error. The file is incomplete.").arg(target));
        EXPECT_EQ(QFileInfo(target).size(), 0);
    }
}

TEST_F(Shipped, AWriteThatFailsMakesEndsaveFail)
{
    // "/dev/full" refuses every write as a full disk does; the long row goes
    // to the file past the stream's buffer, so only the stream's error flag
    // keeps the failure.
    if (!QFileInfo::exists(QStringLiteral("/dev/full")))
        GTEST_SKIP() << "no /dev/full here";
    const std::string cell(20000, 'x');
    // The zero bytes follow the format of a gridline: one ends the only cell and two end the row.
    const std::string row = cell + std::string(3, '\0');
    PlmColumn column{PLM_ALIGN_LEFT, 100, "Course"};
    const PlmColumn *columns[] = {&column};
    for (const char *name : {"csv.so", "html.so", "text.so"}) {
        SCOPED_TRACE(name);
        // The library is opened and called directly here. A save through the dialog refuses a
        // device before any converter sees it, so the stream error could not be reached that way.
        TModuleHandle module = OpenModule(install(QString::fromUtf8(name), QString(), SHIPPED_PLUGIN_DIR));
        ASSERT_NE(module, TModuleHandle{});
        auto beginSave = reinterpret_cast<PlmBeginSave>(ProcAddr(module, "beginsave"));
        auto beginGrid = reinterpret_cast<PlmBeginGrid>(ProcAddr(module, "begingrid"));
        auto gridLine = reinterpret_cast<PlmGridLine>(ProcAddr(module, "gridline"));
        auto endGrid = reinterpret_cast<PlmEndGrid>(ProcAddr(module, "endgrid"));
        auto endSave = reinterpret_cast<PlmEndSave>(ProcAddr(module, "endsave"));
        ASSERT_TRUE(beginSave && beginGrid && gridLine && endGrid && endSave);
        const int32_t h = beginSave("/dev/full", "T");
        // Zero is a valid handle; a negative value means that the save was not opened.
        ASSERT_GE(h, 0);
        beginGrid(h, "T", 1, 1, columns, 0, 0);
        gridLine(h, row.c_str());
        endGrid(h);
        // The results of the calls before it are not looked at: whatever they gave, the last call
        // has to report that the data did not reach the file.
        EXPECT_EQ(endSave(h), -1);
        FreeModule(module);
    }
}

} // namespace
