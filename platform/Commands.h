// The command path: command codes are integers that menu items, tool bar
// buttons, shortcuts and timers send to the window that holds them. A window
// that handles commands implements TCommandTarget; SendCommand finds the
// nearest one up the parent chain of a widget.
#pragma once

#include <cstdint>

class QWidget;

class TCommandTarget {
public:
    virtual ~TCommandTarget() = default;
    // The command message: Command is the code, Param the second parameter.
    virtual void CommandMessage(int Command, intptr_t Param) = 0;
};

// Sends the command to the first TCommandTarget among the parents of from
// (from itself not included); false when there is none.
bool SendCommand(const QWidget *from, int command, intptr_t param = 0);
