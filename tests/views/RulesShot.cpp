// Pictures of the rules pane for a look by eye (run under xvfb-run): docked
// at the right of a main window stand-in, and floating in its own window.
//   rules_shot [DOCKED.png] [FLOATING.png]
#include "Aligns.h"
#include "Application.h"
#include "ClientThread.h"
#include "DockingToolbars.h"
#include "MdiAreas.h"
#include "RuleView.h"
#include "ScriptedPlm.h"

#include <QFont>
#include <QImage>
#include <QPixmap>
#include <QTimer>

int main(int argc, char **argv)
{
    TApplication app(argc, argv);
    QApplication::setFont(QFont("DejaVu Sans", 9));
    const QString docked = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("/tmp/rules-docked.png");
    const QString floating = argc > 2 ? QString::fromLocal8Bit(argv[2]) : QStringLiteral("/tmp/rules-floating.png");

    ScriptedPlm script;
    script.state = 1;
    script.groups = {{"Office", {{"Mail"}, {"Web"}}}};
    script.rulesText = "Working hours 8:00 to 18:00.\n"
                       "Mail and web only.\n"
                       "No downloads over 100 MB during working hours, please.\n"
                       "\n"
                       "Weekends: no limit.";
    script.openGate();
    // The link has to outlive the pane, which is shown while Client points at it, so the pane and
    // then Client are taken down before link leaves its scope.
    TClient link(ScriptedPlm::table());
    Client = &link;

    QWidget host;
    host.setWindowTitle(QStringLiteral("Pelmaro Client"));
    host.resize(560, 340);
    auto *right = new TDockingFrame(&host, taRight);
    right->resize(200, 340);
    SetAlign(right, alRight);
    auto *work = new TMdiArea(&host);
    SetAlign(work, alClient);
    host.show();

    FormRule = new TFormRule(&host);   // owned by the host
    FormRule->ShowRules(0, 0);

    int result = 0;
    // Each picture waits 300 ms in the event loop so that pending layout and paint events run
    // first. The second timer starts inside the first, after the switch to floating, so the docked
    // picture is saved before the pane moves. The lambdas capture main's locals by reference,
    // which holds while exec() runs.
    QTimer::singleShot(300, [&] {
        if (!host.grab().toImage().save(docked))
            result = 1;
        FormRule->DockingToolbar->SetDockingState(dsFloating);
        QTimer::singleShot(300, [&] {
            if (!FormRule->grab().toImage().save(floating))
                result = 1;
            QApplication::quit();
        });
    });
    app.exec();
    // Deleting a child takes it out of its parent's list, so the host does not delete the pane a
    // second time.
    delete FormRule;
    FormRule = nullptr;
    Client = nullptr;
    return result;
}
