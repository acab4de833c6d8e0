// A dialog seam for tests: records every message box, answers each from a
// queue of answers (mrOk when the queue is empty), and hands modal dialogs
// and save and open dialogs to handlers the test sets. Installed for its
// lifetime.
#pragma once

#include "Dialogs.h"

#include <QString>
#include <deque>
#include <functional>
#include <vector>

class DialogRecorder : public TDialogSeam {
public:
    struct Box {
        TMsgKind Kind;
        QString Title;
        QString Text;
    };

    DialogRecorder();
    ~DialogRecorder() override;

    int MessageBox(TMsgKind kind, const QString &title, const QString &text) override;
    TSaveDialogAnswer SaveDialog(const TSaveDialogRequest &request) override;
    TOpenDialogAnswer OpenDialog(const TOpenDialogRequest &request) override;
    void Modal(QDialog *dialog) override;
    void HelpRequested(int context) override;

    std::vector<Box> Boxes;
    std::deque<int> Answers;
    // Called while the box is up, before it is answered.
    std::function<void(const Box &)> OnBox;
    std::vector<TSaveDialogRequest> SaveRequests;
    std::function<TSaveDialogAnswer(const TSaveDialogRequest &)> OnSaveDialog;
    std::vector<TOpenDialogRequest> OpenRequests;
    std::function<TOpenDialogAnswer(const TOpenDialogRequest &)> OnOpenDialog;
    std::function<void(QDialog *)> OnModal;
    std::vector<int> HelpContexts;

private:
    TDialogSeam *m_previous;
};
