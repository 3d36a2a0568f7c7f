// The journeys watch windows of another process, which may go away between two requests about
// them: Xlib's default answer to such an error ends the test program, leaving the program and the
// X server it started behind. A window that went away is an ordinary outcome here.
#include <X11/Xlib.h>

namespace {

int ignore_x_error(Display*, XErrorEvent*) {
    return 0;
}

const bool x_errors_ignored = [] {
    XSetErrorHandler(ignore_x_error);
    return true;
}();

} // namespace
