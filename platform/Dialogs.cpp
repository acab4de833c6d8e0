#include "Dialogs.h"

#include <QApplication>
#include <QDialog>
#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>
#include <QStringList>

namespace {

TDialogSeam *g_seam = nullptr;
std::function<void(int)> g_helpHandler;

// "desc|mask|desc|mask|" -> Qt name filters "desc (mask)"
QStringList qtFilters(const QString &filter)
{
    const QStringList parts = filter.split(u'|');
    QStringList out;
    for (int i = 0; i + 1 < parts.size(); i += 2) {
        if (parts[i].isEmpty() && parts[i + 1].isEmpty())
            continue;
        out << QStringLiteral("%1 (%2)").arg(parts[i], parts[i + 1]);
    }
    return out;
}

// Runs the dialog; true with the chosen file when the user confirmed one.
bool execFileDialog(QFileDialog &dialog, QString &fileName)
{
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

int ShowMessage(TMsgKind kind, const QString &text)
{
    const QString title = MessageTitle(kind);
    if (g_seam)
        return g_seam->MessageBox(kind, title, text);
    QWidget *parent = QApplication::activeWindow();
    switch (kind) {
    case TMsgKind::Error:
        QMessageBox::critical(parent, title, text, QMessageBox::Ok);
        return mrOk;
    case TMsgKind::Information:
        QMessageBox::information(parent, title, text, QMessageBox::Ok);
        return mrOk;
    case TMsgKind::Warning:
        QMessageBox::warning(parent, title, text, QMessageBox::Ok);
        return mrOk;
    case TMsgKind::Question:
        return QMessageBox::question(parent, title, text, QMessageBox::Yes | QMessageBox::No,
                                     QMessageBox::No) == QMessageBox::Yes
                   ? mrYes
                   : mrNo;
    }
    return mrOk;
}

TSaveDialogAnswer RunSaveDialog(const TSaveDialogRequest &request)
{
    if (g_seam)
        return g_seam->SaveDialog(request);
    QFileDialog dialog(QApplication::activeWindow());
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setOption(QFileDialog::DontConfirmOverwrite, true);
    const QStringList filters = qtFilters(request.Filter);
    dialog.setNameFilters(filters);
    if (request.FilterIndex >= 1 && request.FilterIndex <= filters.size())
        dialog.selectNameFilter(filters[request.FilterIndex - 1]);
    if (!request.FileName.isEmpty())
        dialog.selectFile(request.FileName);
    TSaveDialogAnswer answer;
    answer.Confirmed = execFileDialog(dialog, answer.FileName);
    answer.FilterIndex = int(filters.indexOf(dialog.selectedNameFilter())) + 1;
    if (answer.FilterIndex < 1)
        answer.FilterIndex = 1;
    return answer;
}

TOpenDialogAnswer RunOpenDialog(const TOpenDialogRequest &request)
{
    if (g_seam)
        return g_seam->OpenDialog(request);
    QFileDialog dialog(QApplication::activeWindow());
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(QFileDialog::ExistingFile);
    dialog.setNameFilters(qtFilters(request.Filter));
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
    dialog->setResult(0);
    dialog->show();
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
    if (g_helpHandler)
        g_helpHandler(context);
}

void SetHelpHandler(std::function<void(int)> handler)
{
    g_helpHandler = std::move(handler);
}

TSaveDialogAnswer TDialogSeam::SaveDialog(const TSaveDialogRequest &request)
{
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
