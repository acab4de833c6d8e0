/*
 * Keeps one help window for the program, built on the first help request and reused after that.
 * SetHelpFile registers a handler that creates the window and has it show the panel asked for; the
 * HTML is read once, and later requests only scroll to another anchor.
 */
#include "HelpWindows.h"

#include "Dialogs.h"
#include "FormLayout.h"
#include "ScrollBars.h"
#include "Windows.h"

#include <QFile>
#include <QFileInfo>
#include <QUrl>
#include <memory>

namespace {
QString g_helpFile;
std::unique_ptr<THelpWindow> g_window;
} // namespace

THelpWindow::THelpWindow(const QString &fileName) : QTextBrowser(nullptr), m_fileName(fileName)
{
    setWindowTitle(QStringLiteral("Help"));
    setOpenLinks(true);
    setOpenExternalLinks(false);
    resize(560, 480);
}

// Named panels have word anchors; any other context is its decimal number, so 120 scrolls to the
// anchor "120".
QString THelpWindow::AnchorOf(int context)
{
    switch (context) {
    case hcContents:
        return QStringLiteral("contents");
    case hcHelpOnHelp:
        return QStringLiteral("helponhelp");
    default:
        return QString::number(context);
    }
}

bool THelpWindow::ShowPanel(int context)
{
    if (!m_loaded) {
        QFile f(m_fileName);
        if (!QFileInfo(m_fileName).isFile() || !f.open(QIODevice::ReadOnly)) {
            ShowMessage(TMsgKind::Error, QStringLiteral("Help file %1 cannot be read.").arg(m_fileName));
            return false;
        }
        // Set before the HTML, which carries no address of its own, so relative image names
        // resolve against the help file's folder.
        setSearchPaths({QFileInfo(m_fileName).absolutePath()});
        setHtml(QString::fromUtf8(f.readAll()));
        m_loaded = true;
    }
    // Shown again, it opens where it was; the first time, in the middle of
    // the screen. Either way all of it is on the screen.
    if (isHidden()) {
        if (!m_placed)
            CenterOnScreen(this);
        m_placed = true;
        FitWindowToScreen(this);
    }
    show();
    raise();
    activateWindow();
    scrollToAnchor(AnchorOf(context));
    return true;
}

void THelpWindow::wheelEvent(QWheelEvent *e)
{
    if (!WheelScrollsSideways(e, horizontalScrollBar()))
        QTextBrowser::wheelEvent(e);
}

void SetHelpFile(const QString &fileName)
{
    g_window.reset();
    g_helpFile = fileName;
    SetHelpHandler([](int context) {
        if (!g_window)
            g_window = std::make_unique<THelpWindow>(g_helpFile);
        // A window that failed to load is dropped, so the next request tries the file afresh.
        if (!g_window->ShowPanel(context))
            g_window.reset();
    });
}

QString HelpFile()
{
    return g_helpFile;
}

THelpWindow *HelpWindow()
{
    return g_window.get();
}

void ReleaseHelpWindow()
{
    // The handler stays registered, so a later request builds the window again.
    g_window.reset();
}
