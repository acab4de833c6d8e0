#include "Dialogs.h"

#include "Threads.h"

#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QFileDialog>
#include <QFileIconProvider>
#include <QFileInfo>
#include <QMainWindow>
#include <QMessageBox>
#include <QMimeDatabase>
#include <QPointer>
#include <QRegularExpression>
#include <QStringList>
#include <QVariant>
#include <algorithm>

namespace {

// Only a borrowed pointer: reset it with SetDialogSeam(nullptr) before the seam object dies, or
// the next box calls into freed memory.
TDialogSeam *g_seam = nullptr;
std::function<void(int)> g_helpHandler;
constexpr const char *shortLivedProperty = "plmShortLived";

// The platform's filter "desc|mask|desc|mask|" as Qt's name filters
// "desc (mask)", the mask of each, and the position of each among the
// platform's pairs (from 0): a pair with neither description nor mask is
// not listed, so the two numberings differ after it.
struct TFileFilters {
    QStringList names;
    QStringList masks;
    QList<int> pairs;
};

TFileFilters qtFilters(const QString &filter)
{
    const QStringList parts = filter.split(u'|');
    TFileFilters out;
    for (int i = 0; i + 1 < parts.size(); i += 2) {
        if (parts[i].isEmpty() && parts[i + 1].isEmpty())
            continue;
        out.names << QStringLiteral("%1 (%2)").arg(parts[i], parts[i + 1]);
        out.masks << parts[i + 1];
        out.pairs << i / 2;
    }
    return out;
}

// The extension a mask stands for: "csv" for "*.csv" (the first pattern of
// "*.htm;*.html" or "*.txt *.text"); none for "*", "*.*" or "data*".
QString maskSuffix(const QString &mask)
{
    const QString first = mask.trimmed().section(QRegularExpression(QStringLiteral("[; ]")), 0, 0);
    if (!first.startsWith(QLatin1String("*.")))
        return QString();
    const QString suffix = first.mid(2);
    if (suffix.isEmpty() || suffix.contains(QRegularExpression(QStringLiteral("[*?\\[\\]]"))))
        return QString();
    return suffix;
}

// An icon provider that judges a listed file by its name and kind only.
// Qt's own reads the start of each listed file to tell its type, on the
// window thread, as the listing arrives; a file whose read never ends (in
// /proc, on a stalled network share) would freeze the program for good.
class TNameOnlyIconProvider : public QFileIconProvider {
public:
    using QFileIconProvider::icon;
    QIcon icon(const QFileInfo &info) const override
    {
        if (info.isRoot())
            return icon(Drive);
        return icon(info.isDir() ? Folder : File);
    }
    QString type(const QFileInfo &info) const override
    {
        // Qt's own reads nothing for what is no file (folders, pipes)
        if (!info.isFile())
            return QFileIconProvider::type(info);
        const QList<QMimeType> byName = m_mimeTypes.mimeTypesForFileName(info.fileName());
        const QMimeType mime =
            byName.isEmpty() ? m_mimeTypes.mimeTypeForName(QStringLiteral("application/octet-stream")) : byName.first();
        return mime.comment().isEmpty() ? mime.name() : mime.comment();
    }

private:
    QMimeDatabase m_mimeTypes;
};

// Makes the dialog Qt's own (a native one lists by its own rules) and has
// it list by names only.
void listByNamesOnly(QFileDialog &dialog, TNameOnlyIconProvider &icons)
{
    dialog.setOption(QFileDialog::DontUseNativeDialog, true);
    dialog.setIconProvider(&icons);
}

// Runs the dialog; true with the chosen file when the user confirmed one.
bool execFileDialog(QFileDialog &dialog, QString &fileName)
{
    // The check for an empty list guards first() below. On false, fileName keeps what it held.
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return false;
    fileName = dialog.selectedFiles().first();
    return true;
}

} // namespace

QString MessageTitle(TMsgKind kind)
{
    switch (kind) {
    case TMsgKind::Error: return QStringLiteral("Error");
    case TMsgKind::Information: return QStringLiteral("Information");
    case TMsgKind::Warning: return QStringLiteral("Warning");
    case TMsgKind::Question: return QStringLiteral("Message");
    }
    return QString();
}

void SetShortLivedWindow(QWidget *window)
{
    window->setProperty(shortLivedProperty, true);
}

bool IsShortLivedWindow(const QWidget *window)
{
    return window && window->property(shortLivedProperty).toBool();
}

QWidget *DialogOwner()
{
    QWidget *active = QApplication::activeWindow();
    if (active && !IsShortLivedWindow(active))
        return active;
    // Also reached when no window of the program is active, for instance while another application
    // is in front.
    for (QWidget *w : QApplication::topLevelWidgets())
        if (qobject_cast<QMainWindow *>(w) && w->isVisible() && !IsShortLivedWindow(w))
            return w;
    return nullptr;
}

void ShowMessageUnblocking(TMsgKind kind, const QString &text)
{
    QCoreApplication *app = QCoreApplication::instance();
    if (!app || !InHandOff()) {
        ShowMessage(kind, text);
        return;
    }
    QMetaObject::invokeMethod(app, [kind, text] { ShowMessage(kind, text); }, Qt::QueuedConnection);
}

int ShowMessage(TMsgKind kind, const QString &text)
{
    const QString title = MessageTitle(kind);
    if (g_seam)
        return g_seam->MessageBox(kind, title, text);
    QMessageBox::Icon icon = QMessageBox::Critical;
    switch (kind) {
    case TMsgKind::Error: icon = QMessageBox::Critical; break;
    case TMsgKind::Information: icon = QMessageBox::Information; break;
    case TMsgKind::Warning: icon = QMessageBox::Warning; break;
    case TMsgKind::Question: icon = QMessageBox::Question; break;
    }
    const bool question = kind == TMsgKind::Question;
    // On the heap: its owner frees it should the owner go while it runs.
    QPointer<QMessageBox> box = new QMessageBox(
        icon, title, text, question ? QMessageBox::Yes | QMessageBox::No : QMessageBox::Ok, DialogOwner());
    // No is the default of a question, so a stray Enter does not confirm it.
    box->setDefaultButton(question ? QMessageBox::No : QMessageBox::Ok);
    box->exec();
    // exec() runs its own event loop, in which the owner can be destroyed and the box with it. The
    // QPointer is null then, and the box must not be touched.
    if (!box)
        return question ? mrNo : mrOk;
    const bool yes = box->standardButton(box->clickedButton()) == QMessageBox::Yes;
    delete box.data();
    if (!question)
        return mrOk;
    return yes ? mrYes : mrNo;
}

TSaveDialogAnswer RunSaveDialog(const TSaveDialogRequest &request)
{
    if (g_seam)
        return g_seam->SaveDialog(request);
    return RunSystemSaveDialog(request);
}

TSaveDialogAnswer RunSystemSaveDialog(const TSaveDialogRequest &request)
{
    TNameOnlyIconProvider icons;
    QFileDialog dialog(DialogOwner());
    listByNamesOnly(dialog, icons);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setOption(QFileDialog::DontConfirmOverwrite, true);
    const TFileFilters filters = qtFilters(request.Filter);
    dialog.setNameFilters(filters.names);
    // A name typed without an extension gets the chosen filter's.
    const auto useFilter = [&](qsizetype index) {
        dialog.setDefaultSuffix(index >= 0 && index < filters.masks.size() ? maskSuffix(filters.masks[index])
                                                                           : QString());
    };
    QObject::connect(&dialog, &QFileDialog::filterSelected, &dialog,
                     [&](const QString &name) { useFilter(filters.names.indexOf(name)); });
    // Two converters alike show the same name: the entry the user chose is
    // told by its place in the dialog's list of types, not by its name.
    auto *types = dialog.findChild<QComboBox *>(QStringLiteral("fileTypeCombo"));
    const auto chosenEntry = [&] {
        return types ? qsizetype(types->currentIndex()) : filters.names.indexOf(dialog.selectedNameFilter());
    };
    if (const qsizetype first = filters.pairs.indexOf(request.FilterIndex - 1); first >= 0) {
        dialog.selectNameFilter(filters.names[first]);
        if (types)
            types->setCurrentIndex(int(first));
    }
    useFilter(chosenEntry());
    if (!request.FileName.isEmpty())
        dialog.selectFile(request.FileName);
    TSaveDialogAnswer answer;
    answer.Confirmed = execFileDialog(dialog, answer.FileName);
    const qsizetype entry = chosenEntry();
    answer.FilterIndex = entry >= 0 && entry < filters.pairs.size() ? filters.pairs[entry] + 1
                                                                     : std::max(request.FilterIndex, 1);
    return answer;
}

TOpenDialogAnswer RunOpenDialog(const TOpenDialogRequest &request)
{
    if (g_seam)
        return g_seam->OpenDialog(request);
    TNameOnlyIconProvider icons;
    QFileDialog dialog(DialogOwner());
    listByNamesOnly(dialog, icons);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(QFileDialog::ExistingFile);
    dialog.setNameFilters(qtFilters(request.Filter).names);
    // A name with a pattern ("dir/*.msk") opens its folder.
    const QFileInfo start(request.FileName);
    if (start.fileName().contains(u'*') || start.fileName().contains(u'?'))
        dialog.setDirectory(start.path());
    else if (!request.FileName.isEmpty())
        dialog.selectFile(request.FileName);
    TOpenDialogAnswer answer;
    answer.Confirmed = execFileDialog(dialog, answer.FileName);
    return answer;
}

void ShowErrorBox(const QString &text)
{
    QApplication::beep();
    ShowMessage(TMsgKind::Error, text);
}

int ShowModal(QDialog *dialog)
{
    if (!g_seam)
        return dialog->exec();
    // Clears the result of an earlier run, which would otherwise be returned if the dialog were
    // merely hidden this time.
    dialog->setResult(0);
    dialog->show();
    // Lets the pending show and layout events arrive before the seam starts to click and type. The
    // dialog has to outlive the Modal call, since its visibility and result are read afterwards.
    QApplication::processEvents();
    g_seam->Modal(dialog);
    if (dialog->isVisible())
        dialog->reject();
    return dialog->result();
}

void ShowHelpPanel(int context)
{
    if (g_seam) {
        g_seam->HelpRequested(context);
        return;
    }
    // Without a handler the request is dropped; calling an empty std::function would throw.
    if (g_helpHandler)
        g_helpHandler(context);
}

void SetHelpHandler(std::function<void(int)> handler)
{
    g_helpHandler = std::move(handler);
}

TSaveDialogAnswer TDialogSeam::SaveDialog(const TSaveDialogRequest &request)
{
    // Confirmed stays false, so the base version cancels; the filter index goes back as it came,
    // without the limits RunSaveDialog applies.
    TSaveDialogAnswer a;
    a.FilterIndex = request.FilterIndex;
    return a;
}

TOpenDialogAnswer TDialogSeam::OpenDialog(const TOpenDialogRequest &)
{
    return TOpenDialogAnswer();
}

void TDialogSeam::Modal(QDialog *dialog)
{
    dialog->reject();
}

void TDialogSeam::HelpRequested(int) {}

void SetDialogSeam(TDialogSeam *seam)
{
    g_seam = seam;
}

TDialogSeam *DialogSeam()
{
    return g_seam;
}
