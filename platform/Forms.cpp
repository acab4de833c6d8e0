/*
 * Ends a dialog by a single path. SetModalResult, done and reject store a result and call close(),
 * which leads to closeEvent; there OnClose may refuse, and otherwise QDialog::done finishes with
 * the stored result.
 */
#include "Forms.h"

#include "Dialogs.h"

#include <QCloseEvent>

TDialogForm::TDialogForm(QWidget *owner) : QDialog(owner) {}

void TDialogForm::SetModalResult(int result)
{
    m_modalResult = result;
    if (result != mrNone)
        close();
}

void TDialogForm::done(int result)
{
    m_modalResult = result;
    close();
}

void TDialogForm::reject()
{
    SetModalResult(mrCancel);
}

void TDialogForm::closeEvent(QCloseEvent *e)
{
    // Refused first, so that each early return and an exception leave the dialog open.
    e->ignore();
    // A handler that sets a modal result inside OnClose comes back here and returns; the outer
    // call then finishes with the new result.
    if (m_closing || !isVisible())
        return;
    int action = caHide;
    m_closing = true;
    try {
        Raise(OnClose, this, action);
    } catch (...) {
        m_closing = false;
        m_modalResult = mrNone;
        throw;
    }
    m_closing = false;
    if (action == caNone) {
        m_modalResult = mrNone;
        return;
    }
    e->accept();
    QDialog::done(m_modalResult);
}

void TDialogForm::showEvent(QShowEvent *e)
{
    m_modalResult = mrNone;
    if (!m_setUp) {
        // Set before the event is raised, so a handler that throws is not called again at the next
        // showing.
        m_setUp = true;
        Raise(OnSetupShow, this);
    }
    QDialog::showEvent(e);
}
