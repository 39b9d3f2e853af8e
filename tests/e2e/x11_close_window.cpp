// Asks an X11 window to close as a window manager's close button does, with the client
// message WM_DELETE_WINDOW. Usage: x11_close_window WINDOW-ID
#include <X11/Xlib.h>

#include <cstdio>
#include <cstdlib>

int main(int argc, char* argv[]) {
    if (argc != 2) {
        std::fputs("usage: x11_close_window WINDOW-ID\n", stderr);
        return 2;
    }
    char* end = nullptr;
    // Base 0 takes decimal as well as hexadecimal with its prefix: 0x1f gives 31. An empty
    // argument leaves end at the start, and trailing text leaves it short of the terminator.
    const unsigned long window = std::strtoul(argv[1], &end, 0);
    if (end == argv[1] || *end != '\0') {
        std::fprintf(stderr, "x11_close_window: '%s' is not a window id\n", argv[1]);
        return 2;
    }
    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr) {
        std::fputs("x11_close_window: cannot open the display\n", stderr);
        return 1;
    }
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = static_cast<long>(XInternAtom(display, "WM_DELETE_WINDOW", False));
    event.xclient.data.l[1] = CurrentTime;
    // With an empty event mask the server sends the event to the client that created the window,
    // whatever events it selected.
    const Status sent = XSendEvent(display, window, False, NoEventMask, &event);
    // Waits for the server to process the request, so a BadWindow error reaches Xlib's default
    // handler, which exits the program.
    XSync(display, False);
    XCloseDisplay(display);
    return sent != 0 ? 0 : 1;
}
