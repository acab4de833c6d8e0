// The find dialog and the history of search texts it offers.
#pragma once

#include "Forms.h"
#include "SearchParams.h"

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QPushButton;
class TRadioGroup;
class TStringList;

// The recent search texts, newest first; the dialog keeps it at most 15
// long. Created by FindCourseInit and freed by FindCourseExit, which the
// program's start-up and end call; nil outside that span.
extern TStringList *SearchHistory;

void FindCourseInit();
void FindCourseExit();

// TFormFind: a modal dialog that edits the caller's search parameters (set
// by SetParams, borrowed, not owned). "~Find" writes them and the history and
// ends the dialog with cmOk; "~Cancel" ends it with cmCancel, and that or any
// other way of closing changes neither. Lives for one use.
class TFormFind : public TDialogForm {
    Q_OBJECT
public:
    explicit TFormFind(QWidget *Owner = nullptr);

    void SetParams(TSearchParams &Params);
    void FormFindOnSetupShow(TObject *Sender);
    void BtnFindOnClick(TObject *Sender);

    // Components, owned by the dialog.
    QLabel *Label1;
    QGroupBox *GBOptions;
    QCheckBox *CBWordsOnly;
    QCheckBox *CBCaseSens;
    TRadioGroup *RGDirection;
    TRadioGroup *RGScope;
    TRadioGroup *RGOrigin;
    QPushButton *BtnFind;
    QPushButton *BtnCancel;
    QComboBox *EditFind;

private:
    TSearchParams *Params = nullptr;
};
