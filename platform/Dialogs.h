// Message boxes, the file-save dialog, modal runs and help requests, over
// QMessageBox, QFileDialog and QDialog. One seam (TDialogSeam) lets a test
// answer every box and dialog and see what was shown; without it the real
// Qt dialogs run.
#pragma once

#include <QString>
#include <functional>

class QDialog;
class QWidget;

enum class TMsgKind { Error, Information, Warning, Question };

// Modal results, as the platform numbers them.
enum TModalResult { mrNone = 0, mrOk = 1, mrCancel = 2, mrYes = 6, mrNo = 7 };

// "Error", "Information", "Warning" and "Message".
QString MessageTitle(TMsgKind kind);

// A window that closes itself as soon as it loses the focus (a pop-up) marks
// itself short-lived: it never owns a box or dialog, since the box would take
// the focus from it and be freed with it while still running.
void SetShortLivedWindow(QWidget *window);
bool IsShortLivedWindow(const QWidget *window);

// The owner of a box or dialog shown now: the active window; when that is
// short-lived, the program's main window instead; nullptr when neither is
// there (the box then stands on its own).
QWidget *DialogOwner();

// Shows a box of the kind with its title and the text. Error, information
// and warning boxes have an OK button and give mrOk; a question box has Yes
// and No and gives mrYes or mrNo. The default button, the one Enter
// presses, is OK, and No for a question. Should the owner go while the box
// is up, the box goes with it and the answer is mrOk, or mrNo for a question.
int ShowMessage(TMsgKind kind, const QString &text);
// The same box (an information, error or warning box), shown at once; but
// inside a call that a worker thread handed off (InHandOff), once that call
// has returned, so the worker never waits on the user.
void ShowMessageUnblocking(TMsgKind kind, const QString &text);

// The standard save-file dialog. Filter is the platform's form:
// "description|mask|description|mask|..."; FilterIndex counts its pairs from
// 1, both ways. A pair with neither description nor mask is not offered; two
// pairs alike are offered twice, and each is told apart by its place. A
// name typed without an extension gets the chosen mask's ("*.csv": "csv").
// Listing a folder reads no file's contents (a file whose read never ends
// cannot freeze the program).
struct TSaveDialogRequest {
    QString Filter;
    int FilterIndex = 1;
    QString FileName;
};
struct TSaveDialogAnswer {
    bool Confirmed = false;
    QString FileName;
    int FilterIndex = 1;
};
TSaveDialogAnswer RunSaveDialog(const TSaveDialogRequest &request);
// The real dialog, whatever seam is installed (for a seam that lets the
// user's own dialog run).
TSaveDialogAnswer RunSystemSaveDialog(const TSaveDialogRequest &request);

// The standard open-file dialog for an existing file, with the same filter
// form; FileName is the name (or pattern) it starts with.
struct TOpenDialogRequest {
    QString Filter;
    QString FileName;
};
struct TOpenDialogAnswer {
    bool Confirmed = false;
    QString FileName;
};
TOpenDialogAnswer RunOpenDialog(const TOpenDialogRequest &request);

// The platform's error box: a short beep, then an error box with the text.
void ShowErrorBox(const QString &text);

// Shows the dialog modally and returns its result (QDialog's result code, or
// the TModalResult the dialog set with done()).
int ShowModal(QDialog *dialog);

// Asks the help window to show a help panel (its context number).
void ShowHelpPanel(int context);
// The program's help window registers itself here.
void SetHelpHandler(std::function<void(int context)> handler);

class TDialogSeam {
public:
    virtual ~TDialogSeam() = default;
    // Answers a message box; returns mrOk, mrYes or mrNo.
    virtual int MessageBox(TMsgKind kind, const QString &title, const QString &text) = 0;
    virtual TSaveDialogAnswer SaveDialog(const TSaveDialogRequest &request);
    // Answers an open dialog; the base version cancels it.
    virtual TOpenDialogAnswer OpenDialog(const TOpenDialogRequest &request);
    // Called with the dialog already shown (not yet modal-run); drives it with
    // clicks and keys and ends it (done(), accept(), reject() or close()). A
    // dialog still open afterwards is rejected.
    virtual void Modal(QDialog *dialog);
    virtual void HelpRequested(int context);
};

// Installs the seam (nullptr: the real dialogs again). Not owned.
void SetDialogSeam(TDialogSeam *seam);
TDialogSeam *DialogSeam();
