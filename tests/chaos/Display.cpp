/*
 * Lets a test driver watch and operate another program through one X connection. Open has to
 * succeed before the other calls except Close, since they use the connection and root window it
 * stores. Window queries walk the root's children and read the properties set on them, where a
 * missing property reads as zero or empty. Input is queued as XTest events and flushed. Pings go
 * out as client messages, and Poll later drains the event queue and remembers the newest answer.
 */
#include "Display.h"

#include <X11/Xatom.h>
#include <X11/XKBlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <algorithm>
#include <cstring>
#include <sstream>

namespace {

// Ping sets this bit and Poll strips it, so a caller's stamp must stay below 0x40000000 to come
// back unchanged: 5 travels as 0x40000005 and returns as 5.
constexpr unsigned long PingMark = 0x40000000ul;

// Errors of windows that went away between two requests are expected.
int ignoreErrors(Display *, XErrorEvent *)
{
    // Xlib ignores the returned value; what counts is that the handler returns instead of ending
    // the process.
    return 0;
}

} // namespace

XDisplay::~XDisplay()
{
    Close();
}

void XDisplay::Close()
{
    // The check and the reset to null allow repeated calls, as when the destructor runs after an
    // explicit Close.
    if (m_display)
        XCloseDisplay(m_display);
    m_display = nullptr;
}

bool XDisplay::Open(const std::string &name)
{
    m_display = XOpenDisplay(name.c_str());
    if (!m_display)
        return false;
    // Xlib's default handler exits the process on a protocol error, such as BadWindow for a window
    // destroyed during a query. The replacement applies to the whole process, not just this
    // connection.
    XSetErrorHandler(ignoreErrors);
    int ev, err, major, minor;
    // Input depends on XTest, so a server without it counts as a failed open and the connection is
    // dropped again.
    if (!XTestQueryExtension(m_display, &ev, &err, &major, &minor)) {
        XCloseDisplay(m_display);
        m_display = nullptr;
        return false;
    }
    m_root = DefaultRootWindow(m_display);
    m_width = DisplayWidth(m_display, DefaultScreen(m_display));
    m_height = DisplayHeight(m_display, DefaultScreen(m_display));
    // The answers to pings are sent to the root window.
    XSelectInput(m_display, m_root, StructureNotifyMask | SubstructureNotifyMask);
    XFlush(m_display);
    return true;
}

unsigned XDisplay::atom(const char *name)
{
    return unsigned(XInternAtom(m_display, name, False));
}

// A property of w: its items (32-bit items as longs, as Xlib gives them),
// or its bytes for 8-bit ones; false when w has no such property.
bool XDisplay::property(Window w, const char *name, unsigned long type, long length, std::vector<unsigned long> *items,
                        std::string *bytes)
{
    Atom actual;
    int format;
    unsigned long n, after;
    unsigned char *data = nullptr;
    // The length counts 32-bit units: 0 fetches no data but still tells whether the property
    // exists. If the type differs from the one asked for, the call succeeds with no items, so true
    // does not promise data.
    const bool ok = XGetWindowProperty(m_display, w, atom(name), 0, length, False, type, &actual, &format, &n,
                                       &after, &data) == Success &&
                    actual != None;
    if (ok && data && format == 32 && items) {
        const auto *p = reinterpret_cast<const unsigned long *>(data);
        items->assign(p, p + n);
    }
    if (ok && data && format == 8 && bytes)
        bytes->assign(reinterpret_cast<const char *>(data), n);
    // Xlib may hand back a buffer even for zero items, so freeing depends on the pointer alone and
    // not on ok.
    if (data)
        XFree(data);
    return ok;
}

unsigned long XDisplay::firstItem(Window w, const char *name, unsigned long type)
{
    std::vector<unsigned long> items;
    // An absent property, one of another type and an empty one all give 0, the same as a stored 0.
    return property(w, name, type, 1, &items, nullptr) && !items.empty() ? items[0] : 0;
}

bool XDisplay::ManagerRunning()
{
    return firstItem(m_root, "_NET_SUPPORTING_WM_CHECK", XA_WINDOW) != 0;
}

std::string XDisplay::title(Window w)
{
    std::string t;
    // 256 units make 1024 bytes, so a longer title is cut there. Without the property the title
    // stays empty.
    property(w, "_NET_WM_NAME", atom("UTF8_STRING"), 256, nullptr, &t);
    return t;
}

bool XDisplay::hasState(Window w, const char *state)
{
    std::vector<unsigned long> atoms;
    property(w, "_NET_WM_STATE", XA_ATOM, 32, &atoms, nullptr);
    return std::find(atoms.begin(), atoms.end(), atom(state)) != atoms.end();
}

pid_t XDisplay::pidOf(Window w)
{
    return pid_t(firstItem(w, "_NET_WM_PID", XA_CARDINAL));
}

// The window with WM_STATE at or below frame (the manager's frame holds it).
Window XDisplay::clientOf(Window frame, int depth)
{
    if (property(frame, "WM_STATE", AnyPropertyType, 0, nullptr, nullptr))
        return frame;
    // WindowsOf starts with depth 3, so the search covers the frame and three levels below it,
    // depth first, ending at the first match.
    if (depth == 0)
        return 0;
    Window root, parent, *children = nullptr;
    unsigned count = 0;
    Window found = 0;
    if (XQueryTree(m_display, frame, &root, &parent, &children, &count)) {
        for (unsigned i = 0; i < count && !found; ++i)
            found = clientOf(children[i], depth - 1);
        if (children)
            XFree(children);
    }
    return found;
}

std::vector<ShownWindow> XDisplay::WindowsOf(pid_t pid)
{
    std::vector<ShownWindow> out;
    Window root, parent, *children = nullptr;
    unsigned count = 0;
    if (!XQueryTree(m_display, m_root, &root, &parent, &children, &count))
        return out;
    for (unsigned i = 0; i < count; ++i) {
        XWindowAttributes a;
        // A window may vanish after the tree was listed; its attributes then cannot be read and it
        // is skipped.
        if (!XGetWindowAttributes(m_display, children[i], &a) || a.map_state != IsViewable)
            continue;
        ShownWindow s;
        s.Frame = children[i];
        s.Popup = a.override_redirect;
        // Window managers leave override-redirect windows unframed, so such a window is its own
        // client and needs no WM_STATE.
        s.Client = s.Popup ? children[i] : clientOf(children[i], 3);
        if (!s.Client || pidOf(s.Client) != pid)
            continue;
        s.X = a.x;
        s.Y = a.y;
        // X reports the size without the border, while x and y mark the border's outer corner. A
        // width of 100 with a border of 2 covers 104 pixels.
        s.W = a.width + 2 * a.border_width;
        s.H = a.height + 2 * a.border_width;
        s.Title = title(s.Client);
        s.Modal = hasState(s.Client, "_NET_WM_STATE_MODAL");
        out.push_back(s);
    }
    if (children)
        XFree(children);
    return out;
}

Window XDisplay::ActiveWindow()
{
    return Window(firstItem(m_root, "_NET_ACTIVE_WINDOW", XA_WINDOW));
}

void XDisplay::MoveTo(int x, int y)
{
    // Screen -1 means the one the pointer is on now; x and y are root coordinates.
    XTestFakeMotionEvent(m_display, -1, x, y, CurrentTime);
    XFlush(m_display);
}

void XDisplay::Button(int button, bool press)
{
    XTestFakeButtonEvent(m_display, unsigned(button), press, CurrentTime);
    XFlush(m_display);
}

void XDisplay::Click(int button)
{
    Button(button, true);
    Button(button, false);
}

void XDisplay::Key(const std::string &name, bool press)
{
    const KeySym sym = XStringToKeysym(name.c_str());
    if (sym == NoSymbol)
        return;
    // The keycode names a physical key without its shift level, so "F" presses the same key as
    // "f". A caller wanting the capital must hold shift as well.
    const KeyCode code = XKeysymToKeycode(m_display, sym);
    if (code == 0)
        return;
    XTestFakeKeyEvent(m_display, code, press, CurrentTime);
    XFlush(m_display);
}

void XDisplay::Chord(const std::string &chord)
{
    std::vector<std::string> keys;
    std::stringstream in(chord);
    // "ctrl+f" becomes Control_L and f. As "+" is the separator, the plus key has to be given by
    // its keysym name, "plus".
    for (std::string part; std::getline(in, part, '+');) {
        if (part == "ctrl")
            part = "Control_L";
        else if (part == "alt")
            part = "Alt_L";
        else if (part == "shift")
            part = "Shift_L";
        keys.push_back(part);
    }
    for (const std::string &k : keys)
        Key(k, true);
    // Releasing backwards keeps the modifiers down until the main key is up.
    for (auto it = keys.rbegin(); it != keys.rend(); ++it)
        Key(*it, false);
}

void XDisplay::Type(const std::string &text)
{
    for (const char c : text) {
        // Keysyms of printable ASCII characters equal their character codes, so 'A' (0x41) needs
        // no lookup table.
        const KeySym sym = c == ' ' ? XK_space : KeySym(static_cast<unsigned char>(c));
        const KeyCode code = XKeysymToKeycode(m_display, sym);
        if (code == 0)
            continue;
        // Level 0 is the plain key and level 1 the shifted one. For 'A' the key gives 'a' plain
        // and 'A' shifted, so shift is held; for 'a' level 0 already matches.
        const bool shift = XkbKeycodeToKeysym(m_display, code, 0, 0) != sym &&
                           XkbKeycodeToKeysym(m_display, code, 0, 1) == sym;
        const KeyCode shiftCode = XKeysymToKeycode(m_display, XK_Shift_L);
        if (shift)
            XTestFakeKeyEvent(m_display, shiftCode, True, CurrentTime);
        XTestFakeKeyEvent(m_display, code, True, CurrentTime);
        XTestFakeKeyEvent(m_display, code, False, CurrentTime);
        if (shift)
            XTestFakeKeyEvent(m_display, shiftCode, False, CurrentTime);
    }
    XFlush(m_display);
}

void XDisplay::ReleaseAll()
{
    for (int b = 1; b <= 3; ++b) {
        Window root, child;
        int rx, ry, wx, wy;
        unsigned mask = 0;
        XQueryPointer(m_display, m_root, &root, &child, &rx, &ry, &wx, &wy, &mask);
        // Button masks are consecutive bits, so shifting Button1Mask by 2 tests button 3. A
        // release is sent just for buttons the server reports as down.
        if (mask & (Button1Mask << (b - 1)))
            XTestFakeButtonEvent(m_display, unsigned(b), False, CurrentTime);
    }
    // These are the keysyms Chord maps its modifier names to; a modifier added there belongs here
    // too.
    for (const char *k : {"Control_L", "Alt_L", "Shift_L"})
        Key(k, false);
    XFlush(m_display);
}

// A WM_PROTOCOLS message to a client window, as the window manager sends it.
void XDisplay::sendProtocol(Window client, const char *protocol, long second, long third)
{
    XEvent e{};
    e.xclient.type = ClientMessage;
    e.xclient.window = client;
    e.xclient.message_type = atom("WM_PROTOCOLS");
    e.xclient.format = 32;
    e.xclient.data.l[0] = long(atom(protocol));
    e.xclient.data.l[1] = second;
    e.xclient.data.l[2] = third;
    // With an empty event mask the server delivers to the client that created the window, whatever
    // events it selected.
    XSendEvent(m_display, client, False, NoEventMask, &e);
    XFlush(m_display);
}

void XDisplay::AskToClose(Window client)
{
    // This is a request: the program may answer with a dialog or stay open.
    sendProtocol(client, "WM_DELETE_WINDOW", CurrentTime, 0);
}

void XDisplay::Ping(Window client, unsigned long stamp)
{
    // The third value names the pinged window, as the protocol requires; the client returns the
    // message with the root as its window.
    sendProtocol(client, "_NET_WM_PING", long(stamp | PingMark), long(client));
}

unsigned long XDisplay::Poll()
{
    const Atom protocols = atom("WM_PROTOCOLS");
    const Atom ping = atom("_NET_WM_PING");
    // XPending does not wait, and a nonzero count means XNextEvent will not block. Events other
    // than ping answers are discarded here.
    while (XPending(m_display)) {
        XEvent e;
        XNextEvent(m_display, &e);
        if (e.type == ClientMessage && e.xclient.message_type == protocols && Atom(e.xclient.data.l[0]) == ping &&
            e.xclient.window == m_root) {
            // the window manager pings too, with server times below our mark
            const auto stamp = static_cast<unsigned long>(e.xclient.data.l[1]);
            // Keeping the maximum stops a late answer to an older ping from moving the result
            // back.
            if ((stamp & PingMark) && stamp > m_answered)
                m_answered = stamp;
        }
    }
    // 0 means nothing was answered yet, so useful stamps start at 1 and must grow. The value does
    // not tell which window answered.
    return m_answered & ~PingMark;
}
