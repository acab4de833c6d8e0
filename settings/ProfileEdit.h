// The profile editor: one profile's name, server, port, reconnect flag,
// scale time and update time.
#pragma once

#include "Forms.h"

#include <QString>
#include <memory>

class QCheckBox;
class QComboBox;
class QFrame;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class TBevel;
class TIniFile;
class TStringList;
class TToolbar;
class TTrackBar;

// V div 60 and V mod 60 as "%2.2d:%2.2d": minutes as HH:MM, seconds as MM:SS.
QString FormatTimeValue(int V);

// TFormProfile: a modal dialog on one profile file, which it owns as Ini
// once LoadFromFile has opened it. Closing its window validates the port
// and saves every field; a bad port gives message 43, saves nothing and
// keeps the dialog open at the port field with every edit. A refused write
// also keeps it open. The Cancel button (and Escape) ends it with mrCancel
// and writes nothing; Undo reloads the fields from the file. ProfileNames
// (borrowed from the profile list, set before LoadFromFile) keeps names
// unique as they are stored (255 characters at most): once every field is
// written, the profile's old name is taken out of it and the saved one put
// in.
class TFormProfile : public TDialogForm {
    Q_OBJECT
public:
    explicit TFormProfile(QWidget *Owner = nullptr);
    ~TFormProfile() override;

    // Opens (creating it when missing) the file and fills the fields;
    // "Cannot open ini-file." passes out.
    void LoadFromFile(const QString &FileName);

    void BtnUndoOnClick(TObject *Sender);
    void TrackScaleTimeOnChange(TObject *Sender);
    void TrackUpdateTimeOnChange(TObject *Sender);
    void FormProfileOnClose(TObject *Sender, int &Action);

    std::unique_ptr<TIniFile> Ini;
    TStringList *ProfileNames = nullptr;
    int NameIndex = -1;

    // Components, owned by the dialog.
    QFrame *ClientArea;
    QLabel *Label2;
    QLineEdit *EditName;
    QGroupBox *GroupBox1;
    QLabel *Label3;
    QLineEdit *EditAddress;
    QLabel *Label1;
    QLineEdit *EditPort;
    QCheckBox *CheckBoxReconnect;
    QLabel *Label4;
    TTrackBar *TrackScaleTime;
    QLabel *LabUpdateTimeMax2;
    QLabel *LabScaleTimeMax;
    QLabel *LabScaleTimeVal;
    QLabel *Label5;
    TTrackBar *TrackUpdateTime;
    QLabel *LabUpdateTimeMin;
    QLabel *LabUpdateTimeMax;
    QLabel *LabUpdateTimeVal;
    QLabel *Label6;
    QComboBox *ComboBoxLanguage;
    TBevel *Bevel1;
    TToolbar *Toolbar1;
    QFrame *Panel1;
    QPushButton *BtnUndo1;
    QPushButton *BtnCancel1;
    QPushButton *BtnHelp1;
};
