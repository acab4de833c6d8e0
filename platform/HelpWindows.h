// THelpWindow: the program's help window over its help file, an HTML page
// with one anchor per help panel (its number) and the anchors "contents"
// and "helponhelp". SetHelpFile makes it the help handler of the platform:
// a help request (ShowHelpPanel) shows the window at that panel; the help
// commands hcContents and hcHelpOnHelp go through the same path. A missing
// or unreadable file gives an error box and no window. The window is
// created on the first request and lives until SetHelpFile is called again
// or ReleaseHelpWindow runs. It opens in the middle of the screen, and
// always wholly on the screen. Shift with the wheel scrolls it sideways.
#pragma once

#include <QString>
#include <QTextBrowser>

// The platform's help commands, sent as help requests.
constexpr int hcContents = 0x801C;
constexpr int hcHelpOnHelp = 0x801D;

class THelpWindow : public QTextBrowser {
    Q_OBJECT
public:
    explicit THelpWindow(const QString &fileName);
    // False (and an error box) when the file cannot be read.
    bool ShowPanel(int context);
    // The anchor a help request shows.
    static QString AnchorOf(int context);

protected:
    void wheelEvent(QWheelEvent *e) override;

private:
    QString m_fileName;
    bool m_loaded = false;
    bool m_placed = false;
};

void SetHelpFile(const QString &fileName);
QString HelpFile();
// The help window, nil before the first request.
THelpWindow *HelpWindow();
void ReleaseHelpWindow();
