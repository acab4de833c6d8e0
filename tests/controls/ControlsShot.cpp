// Shows the test window with the four controls and saves a picture of it,
// and optionally an enlarged part of it:
//   controls_shot OUTPUT.png [PART.png X Y WIDTH HEIGHT SCALE] [--collapsed]
// --collapsed folds the tool bar away first; --scrolled makes the side bar
// too short for its tabs and scrolls it by 20 pixels.
#include "Application.h"
#include "ControlsWindow.h"
#include "ScrollBars.h"

#include <QFont>
#include <QImage>
#include <QPixmap>
#include <cstdlib>
#include <QTimer>

int main(int argc, char **argv)
{
    TApplication app(argc, argv);
    QApplication::setFont(QFont("DejaVu Sans", 9));
    const QString out = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("/tmp/controls.png");
    TControlsWindow window;
    window.show();
    for (int i = 1; i < argc; ++i)
        if (QByteArray(argv[i]) == "--collapsed")
            window.HideBar->SetExpanded(false);
        else if (QByteArray(argv[i]) == "--scrolled") {
            window.GroupsSideBar->SetBounds(4, 4, 220, 200);
            window.GroupsSideBar->ScrollBar().SetPosition(20);
        }
    window.AnimateBox->SetRunning(true);
    for (int i = 0; i < 2; ++i)
        window.AnimateBox->Tick();
    QTimer::singleShot(300, [&] {
        const QImage shot = window.grab().toImage();
        shot.save(out);
        if (argc > 7) {
            const int x = atoi(argv[3]), y = atoi(argv[4]), w = atoi(argv[5]), h = atoi(argv[6]);
            const int scale = atoi(argv[7]);
            shot.copy(x, y, w, h).scaled(w * scale, h * scale).save(QString::fromLocal8Bit(argv[2]));
        }
        app.quit();
    });
    return app.exec();
}
