// Asks a window to close as a window manager would: the WM_DELETE_WINDOW message of the
// WM_PROTOCOLS protocol. The program then runs its own close handling, unlike a window that is
// destroyed or a client that is killed. Without a window manager on the display, nothing else
// sends it.
//
//   quorvane-test-close-window WINDOW_ID
//
// WINDOW_ID as printed by `xdotool search` (decimal) or in hex with 0x. Exits 0 once the
// message is sent, 1 when the display or the window cannot be reached, 2 on bad arguments.

#include <X11/Xlib.h>

#include <cstdio>
#include <cstdlib>

namespace {

bool g_badWindow = false;

int onXError(Display*, XErrorEvent* event) {
    if (event->error_code == BadWindow) {
        g_badWindow = true;
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s WINDOW_ID\n", argv[0]);
        return 2;
    }
    char* end = nullptr;
    const unsigned long id = std::strtoul(argv[1], &end, 0);
    if (end == argv[1] || *end != '\0' || id == 0) {
        std::fprintf(stderr, "%s: not a window id: %s\n", argv[0], argv[1]);
        return 2;
    }
    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr) {
        std::fprintf(stderr, "%s: cannot open the display\n", argv[0]);
        return 1;
    }
    XSetErrorHandler(onXError);

    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = static_cast<Window>(id);
    event.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = static_cast<long>(XInternAtom(display, "WM_DELETE_WINDOW", False));
    event.xclient.data.l[1] = CurrentTime;
    XSendEvent(display, static_cast<Window>(id), False, NoEventMask, &event);
    // The round trip makes an error for a window that is not there arrive before we answer.
    XSync(display, False);
    XCloseDisplay(display);
    if (g_badWindow) {
        std::fprintf(stderr, "%s: no such window: %s\n", argv[0], argv[1]);
        return 1;
    }
    return 0;
}
