#pragma once
// The driver's side of the X display: the visible windows of one process as
// the X server and the window manager show them, input through XTest (the
// events reach whatever window lies under the pointer, as a user's would),
// and the _NET_WM_PING probe, which Qt answers from its event loop.

#include <X11/Xlib.h>
#include <string>
#include <sys/types.h>
#include <vector>

struct ShownWindow {
    Window Frame = 0;        // the window on the root: the manager's frame, or the window itself
    Window Client = 0;       // the program's own window inside it
    int X = 0, Y = 0, W = 0, H = 0;   // the frame on the screen
    std::string Title;
    bool Modal = false;      // an application-modal dialog or message box
    bool Popup = false;      // override-redirect: a menu, a tool tip, a drop-down list
};

class XDisplay {
public:
    XDisplay() = default;
    ~XDisplay();
    XDisplay(const XDisplay &) = delete;
    XDisplay &operator=(const XDisplay &) = delete;

    // Connects to the display; false while it does not answer yet.
    bool Open(const std::string &name);
    void Close();
    int ScreenWidth() const { return m_width; }
    int ScreenHeight() const { return m_height; }

    // True once a window manager runs on the display.
    bool ManagerRunning();

    // The viewable windows of process pid, bottom to top.
    std::vector<ShownWindow> WindowsOf(pid_t pid);
    // The window the manager calls active (a client window), or 0.
    Window ActiveWindow();

    // Input through XTest, each followed by a flush.
    void MoveTo(int x, int y);
    void Button(int button, bool press);
    void Click(int button);
    void Key(const std::string &keysym, bool press);
    // "ctrl+f", "alt+F4", "shift+Tab", "Return"; the keys are pressed in
    // order and released in reverse order.
    void Chord(const std::string &chord);
    // Types printable ASCII characters (shift where the keymap wants it).
    void Type(const std::string &text);
    // Releases every button and modifier the driver may have left down.
    void ReleaseAll();

    // Asks a client window to close, as the window manager's close does.
    void AskToClose(Window client);

    // Sends a ping to a client window; the answer is seen by Poll.
    void Ping(Window client, unsigned long stamp);
    // Handles what arrived; returns the newest ping stamp answered so far.
    unsigned long Poll();

private:
    unsigned atom(const char *name);
    bool property(Window w, const char *name, unsigned long type, long length, std::vector<unsigned long> *items,
                  std::string *bytes);
    void sendProtocol(Window client, const char *protocol, long second, long third);
    unsigned long firstItem(Window w, const char *name, unsigned long type);
    std::string title(Window w);
    bool hasState(Window w, const char *state);
    Window clientOf(Window frame, int depth);
    pid_t pidOf(Window w);

    Display *m_display = nullptr;
    Window m_root = 0;
    int m_width = 0, m_height = 0;
    unsigned long m_answered = 0;
};
