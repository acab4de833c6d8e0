/*
 * Takes the place of the current dialog seam for its lifetime and records what the tested code
 * asks for. Without a handler, save, open and modal dialogs go to the base class. Nested recorders
 * must be destroyed in reverse order, as each puts back the seam it found.
 */
#include "DialogRecorder.h"

#include <QDialog>

DialogRecorder::DialogRecorder() : m_previous(DialogSeam())
{
    SetDialogSeam(this);
}

DialogRecorder::~DialogRecorder()
{
    SetDialogSeam(m_previous);
}

int DialogRecorder::MessageBox(TMsgKind kind, const QString &title, const QString &text)
{
    Boxes.push_back(Box{kind, title, text});
    // Runs before the queue is looked at, so the handler can still add this box's answer.
    if (OnBox)
        OnBox(Boxes.back());
    if (Answers.empty())
        return mrOk;
    const int a = Answers.front();
    Answers.pop_front();
    return a;
}

TSaveDialogAnswer DialogRecorder::SaveDialog(const TSaveDialogRequest &request)
{
    SaveRequests.push_back(request);
    if (OnSaveDialog)
        return OnSaveDialog(request);
    return TDialogSeam::SaveDialog(request);
}

TOpenDialogAnswer DialogRecorder::OpenDialog(const TOpenDialogRequest &request)
{
    OpenRequests.push_back(request);
    if (OnOpenDialog)
        return OnOpenDialog(request);
    return TDialogSeam::OpenDialog(request);
}

void DialogRecorder::Modal(QDialog *dialog)
{
    if (OnModal)
        OnModal(dialog);
    else
        TDialogSeam::Modal(dialog);
}

void DialogRecorder::HelpRequested(int context)
{
    HelpContexts.push_back(context);
}
