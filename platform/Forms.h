// TDialogForm: the base of the program's dialogs. Showing it sets
// ModalResult to mrNone; setting it to anything else ends the dialog; closing it in any way (a modal
// result, done(), the window's close command, Escape, which sets mrCancel) first
// raises OnClose with the modal result as it stands, and an Action of
// caNone keeps the dialog open. OnSetupShow is raised once, before the
// dialog is first shown. An error escaping OnClose keeps the dialog open.
#pragma once

#include "Events.h"

#include <QDialog>
#include <functional>

constexpr int caNone = 0;
constexpr int caHide = 1;
constexpr int caFree = 2;   // the window is freed once it has closed

using TCloseEvent = std::function<void(TObject *Sender, int &Action)>;

class TDialogForm : public QDialog, public TObject {
    Q_OBJECT
public:
    explicit TDialogForm(QWidget *owner = nullptr);

    int ModalResult() const { return m_modalResult; }
    void SetModalResult(int result);
    // Closes the dialog with the modal result as it stands.
    void Close() { close(); }

    // The help panel of the dialog.
    int HelpContext = 0;

    TCloseEvent OnClose;
    TNotifyEvent OnSetupShow;

public Q_SLOTS:
    // Both end the dialog the same way as a modal result does.
    void done(int result) override;
    void reject() override;

protected:
    void closeEvent(QCloseEvent *e) override;
    void showEvent(QShowEvent *e) override;

private:
    int m_modalResult = 0;
    bool m_setUp = false;
    bool m_closing = false;
};
