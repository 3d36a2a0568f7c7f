// Owners of X resources and of the memory Xlib hands out, so that every return path frees them.
#pragma once

#include <memory>
#include <type_traits>

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/Xrandr.h>

// Memory that Xlib allocated for us (properties, hints, format lists): freed with XFree.
struct x_free_deleter {
    void operator()(void* data) const { XFree(data); }
};
template <typename T>
using x_free_ptr = std::unique_ptr<T, x_free_deleter>;

struct x_display_closer {
    void operator()(Display* display) const { XCloseDisplay(display); }
};
using x_display_ptr = std::unique_ptr<Display, x_display_closer>;

struct x_input_method_closer {
    void operator()(XIM input_method) const { XCloseIM(input_method); }
};
using x_input_method_ptr = std::unique_ptr<std::remove_pointer_t<XIM>, x_input_method_closer>;

struct x_image_destroyer {
    void operator()(XImage* image) const { XDestroyImage(image); }
};
using x_image_ptr = std::unique_ptr<XImage, x_image_destroyer>;

// An image made over pixels that belong to someone else: they are taken out before the image is
// destroyed, which would otherwise free them.
struct x_borrowed_image_destroyer {
    void operator()(XImage* image) const {
        image->data = nullptr;
        XDestroyImage(image);
    }
};
using x_borrowed_image_ptr = std::unique_ptr<XImage, x_borrowed_image_destroyer>;

struct x_monitors_deleter {
    void operator()(XRRMonitorInfo* monitors) const { XRRFreeMonitors(monitors); }
};
using x_monitors_ptr = std::unique_ptr<XRRMonitorInfo, x_monitors_deleter>;

struct x_screen_resources_deleter {
    void operator()(XRRScreenResources* resources) const { XRRFreeScreenResources(resources); }
};
using x_screen_resources_ptr = std::unique_ptr<XRRScreenResources, x_screen_resources_deleter>;

struct x_crtc_info_deleter {
    void operator()(XRRCrtcInfo* crtc) const { XRRFreeCrtcInfo(crtc); }
};
using x_crtc_info_ptr = std::unique_ptr<XRRCrtcInfo, x_crtc_info_deleter>;

// A window property as XGetWindowProperty returns it; data is null when the read failed or the
// property does not exist.
// The answer to a selection request, refusing until a property is filled in.
inline XEvent selection_refusal(const XSelectionRequestEvent& request) {
    XEvent reply{};
    reply.xselection.type = SelectionNotify;
    reply.xselection.requestor = request.requestor;
    reply.xselection.selection = request.selection;
    reply.xselection.target = request.target;
    reply.xselection.time = request.time;
    reply.xselection.property = None;
    return reply;
}

struct x_property {
    x_free_ptr<unsigned char> data;
    Atom type = None;
    int format = 0;
    unsigned long count = 0;
    // Bytes past the length asked for: non-zero when the read was cut short.
    unsigned long remaining = 0;
};

inline x_property read_x_property(Display* display, Window window, Atom property, long length,
                                  Atom wanted_type) {
    x_property result;
    unsigned char* value = nullptr;
    const int status =
        XGetWindowProperty(display, window, property, 0, length, False, wanted_type, &result.type,
                           &result.format, &result.count, &result.remaining, &value);
    if (status == Success)
        result.data.reset(value);
    return result;
}
