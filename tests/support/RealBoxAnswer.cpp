/*
 * Removes the dialog seam, polls for a real message box and clicks OK once the given condition
 * holds, or after a limit so that a failing test cannot hang; the destructor restores the seam.
 */
#include "RealBoxAnswer.h"

#include "Dialogs.h"

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QTest>

namespace {
constexpr int TurnsBeforeAnsweringAnyway = 2000;   // of 10 ms each, on an idle machine
}

RealBoxAnswer::RealBoxAnswer(std::function<bool()> Ready) : m_ready(std::move(Ready)), m_previous(DialogSeam())
{
    SetDialogSeam(nullptr);
    m_timer.setInterval(10);
    // Runs in the box's own event loop, while the code that opened it is still waiting.
    QObject::connect(&m_timer, &QTimer::timeout, [this] {
        auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        if (!box)
            return;
        Box = box;
        Text = box->text();
        Owner = box->parentWidget();
        ReadyWhileShown = m_ready();
        if (ReadyWhileShown || ++m_turns > TurnsBeforeAnsweringAnyway) {
            m_timer.stop();
            QTest::mouseClick(box->button(QMessageBox::Ok), Qt::LeftButton);
            Answered = true;
        }
    });
    m_timer.start();
}

RealBoxAnswer::~RealBoxAnswer()
{
    SetDialogSeam(m_previous);
}
