/*
 * Climbs from the sender's parent and stops at the first command target, whose handling gives no
 * result back.
 */
#include "Commands.h"

#include <QWidget>

bool SendCommand(const QWidget *from, int command, intptr_t param)
{
    for (QWidget *w = from ? from->parentWidget() : nullptr; w; w = w->parentWidget())
        if (auto *target = dynamic_cast<TCommandTarget *>(w)) {
            target->CommandMessage(command, param);
            return true;
        }
    return false;
}
