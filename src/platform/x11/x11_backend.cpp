// The X11 backend: top-level windows through Xlib, X events turned into native messages. The only
// place Xlib is included.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unistd.h>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "core/base/log.h"
#include "core/text/unicode.h"
#include "platform/window/backend.h"
#include "platform/window/native_message.h"
#include "platform/pixel_access.h"
#include "platform/loop/platform_state.h"
#include "platform/px_event.h"
#include "platform/px_window.h"
#include "platform/window/window_proc.h"
#include "platform/window/window_record.h"
#include "platform/x11/x11_keys.h"
#include "platform/x11/x11_shm_image.h"

#include <X11/XKBlib.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xresource.h>
#include <X11/Xutil.h>
#include <X11/extensions/Xrandr.h>

namespace {

// Each program window is a top-level frame holding a client window, where painting and pointer
// input happen; the frame keeps room for the platform-drawn menu bar.
struct x11_window {
    Window frame = 0;
    Window client = 0;
    XIC input_context = nullptr;
    GC gc = nullptr;
    // The default visual, or a 32-bit ARGB one (with its own colormap) for a transparent window.
    Visual* visual = nullptr;
    int depth = 0;
    Colormap colormap = 0;
    bool direct_pixels = false;
    int width = 0;
    int height = 0;
    bool mapped = false;
    bool maximized = false;
    // Frames go through shared memory when the server offers it.
    x11_shm_image frame_image;
};

x11_window* data(px_window_t* window) {
    return static_cast<x11_window*>(window->native);
}

int on_x_error(Display* display, XErrorEvent* error) {
    // Not fatal: the window manager may destroy or reparent windows under us.
    char text[256];
    XGetErrorText(display, error->error_code, text, sizeof text);
    log_stream() << "X error: " << text << " (request " << int(error->request_code) << ", resource "
                 << error->resourceid << ")";
    return 0;
}

int on_x_io_error(Display*) {
    log_stream() << "Lost the connection to the X server";
    return 0;
}

// The window system's scale: CORVANE_SCALE, else the Xft.dpi resource / 96, else 1.
double read_scale(Display* display) {
    if (const char* forced = std::getenv("CORVANE_SCALE")) {
        const double value = std::atof(forced);
        if (value > 0)
            return value;
    }
    const char* resources = XResourceManagerString(display);
    if (!resources)
        return 1.0;
    const std::string text(resources);
    const size_t at = text.find("Xft.dpi:");
    if (at == std::string::npos || (at > 0 && text[at - 1] != '\n'))
        return 1.0;
    const double dpi = std::atof(text.c_str() + at + 8);
    return dpi > 0 ? dpi / 96.0 : 1.0;
}

class x11_backend final : public px_backend {
public:
    ~x11_backend() override {
        if (!display_)
            return;
        if (input_method_)
            XCloseIM(input_method_);
        XCloseDisplay(display_);
    }

    const char* name() const override { return "x11"; }

    bool open() override {
        XInitThreads();
        display_ = XOpenDisplay(nullptr);
        if (!display_) {
            log_stream() << "Unable to open the X display";
            return false;
        }
        XSetErrorHandler(on_x_error);
        XSetIOErrorHandler(on_x_io_error);
        screen_ = DefaultScreen(display_);
        root_ = RootWindow(display_, screen_);
        visual_ = DefaultVisual(display_, screen_);
        depth_ = DefaultDepth(display_, screen_);
        Bool detectable = False;
        // Held keys then repeat as presses only, with no release between them.
        XkbSetDetectableAutoRepeat(display_, True, &detectable);
        XSetLocaleModifiers("");
        input_method_ = XOpenIM(display_, nullptr, nullptr, nullptr);
        scale_ = read_scale(display_);
        direct_pixels_ = standard_masks(visual_) && bits_per_pixel(depth_) == 32;
        intern_atoms();
        return true;
    }

    int connection_fd() const override { return display_ ? ConnectionNumber(display_) : -1; }
    bool has_pending_events() override { return XPending(display_) > 0; }
    void flush() override { XFlush(display_); }

    bool dispatch_event() override {
        if (XPending(display_) == 0)
            return false;
        XEvent event;
        XNextEvent(display_, &event);
        if (XFilterEvent(&event, None))
            return true;
        handle(event);
        return true;
    }

    int dpi_mode() override { return 2; }
    double system_scale() override { return scale_; }

    std::vector<backend_monitor> monitors() override {
        std::vector<backend_monitor> list;
        const pixel_rect work = work_area();
        int count = 0;
        if (XRRMonitorInfo* monitors = XRRGetMonitors(display_, root_, True, &count)) {
            for (int i = 0; i < count; ++i) {
                const XRRMonitorInfo& m = monitors[i];
                const pixel_rect bounds{m.x, m.y, m.x + m.width, m.y + m.height};
                list.push_back({bounds, intersect(bounds, work), scale_});
            }
            XRRFreeMonitors(monitors);
        }
        if (list.empty()) {
            const pixel_rect bounds{0, 0, DisplayWidth(display_, screen_), DisplayHeight(display_, screen_)};
            list.push_back({bounds, intersect(bounds, work), scale_});
        }
        return list;
    }

    vec2 pointer_position() override {
        Window root_return, child;
        int root_x = 0, root_y = 0, x = 0, y = 0;
        unsigned int mask = 0;
        XQueryPointer(display_, root_, &root_return, &child, &root_x, &root_y, &x, &y, &mask);
        return {double(root_x), double(root_y)};
    }

    frame_extents extents() override { return extents_; }

    std::map<std::string, xsettings_value> desktop_settings() override {
        const std::string selection = "_XSETTINGS_S" + std::to_string(screen_);
        const Window owner = XGetSelectionOwner(display_, XInternAtom(display_, selection.c_str(), False));
        if (!owner)
            return {};
        Atom type;
        int format = 0;
        unsigned long count = 0, after = 0;
        unsigned char* value = nullptr;
        const Atom property = XInternAtom(display_, "_XSETTINGS_SETTINGS", False);
        if (XGetWindowProperty(display_, owner, property, 0, 1 << 20, False, AnyPropertyType, &type, &format,
                               &count, &after, &value) != Success ||
            !value)
            return {};
        std::map<std::string, xsettings_value> settings;
        if (format == 8)
            settings = parse_xsettings(std::string_view(reinterpret_cast<const char*>(value), count));
        XFree(value);
        return settings;
    }

    bool composition_enabled() override { return true; }

    double refresh_period() override {
        double rate = 0;
        if (XRRScreenResources* resources = XRRGetScreenResourcesCurrent(display_, root_)) {
            for (int c = 0; c < resources->ncrtc && rate == 0; ++c) {
                XRRCrtcInfo* crtc = XRRGetCrtcInfo(display_, resources, resources->crtcs[c]);
                if (!crtc)
                    continue;
                for (int m = 0; m < resources->nmode && crtc->mode; ++m) {
                    const XRRModeInfo& mode = resources->modes[m];
                    if (mode.id == crtc->mode && mode.hTotal && mode.vTotal)
                        rate = double(mode.dotClock) / (double(mode.hTotal) * double(mode.vTotal));
                }
                XRRFreeCrtcInfo(crtc);
            }
            XRRFreeScreenResources(resources);
        }
        return rate > 1 ? 1.0 / rate : 1.0 / 60;
    }

    bool uses_pacing_thread() override { return true; }

    bool create_window(px_window_t* window, const backend_window_params& params) override {
        auto* native = new x11_window;
        native->width = params.client.width();
        native->height = params.client.height();
        const bool popup = params.flags & px_window_popup;
        native->visual = visual_;
        native->depth = depth_;
        native->direct_pixels = direct_pixels_;
        XVisualInfo argb{};
        // Per-pixel alpha needs a 32-bit visual, chosen before the window exists.
        if ((params.flags & px_window_transparent) &&
            XMatchVisualInfo(display_, screen_, 32, TrueColor, &argb)) {
            native->visual = argb.visual;
            native->depth = 32;
            native->colormap = XCreateColormap(display_, root_, argb.visual, AllocNone);
            native->direct_pixels = standard_masks(argb.visual) && bits_per_pixel(32) == 32;
        }

        XSetWindowAttributes attributes{};
        attributes.background_pixel = pixel_of(params.background, native->visual, native->depth);
        attributes.border_pixel = 0;
        attributes.colormap = native->colormap;
        const unsigned long colormap_mask = native->colormap ? CWColormap : 0;
        attributes.override_redirect = popup ? True : False;
        attributes.bit_gravity = NorthWestGravity;
        attributes.event_mask =
            StructureNotifyMask | FocusChangeMask | KeyPressMask | KeyReleaseMask | PropertyChangeMask;
        native->frame = XCreateWindow(display_, root_, params.client.x0, params.client.y0, native->width,
                                      native->height, 0, native->depth, InputOutput, native->visual,
                                      CWBackPixel | CWBorderPixel | CWOverrideRedirect | CWEventMask |
                                          CWBitGravity | colormap_mask,
                                      &attributes);
        if (!native->frame) {
            delete native;
            return false;
        }
        attributes.event_mask = ExposureMask | ButtonPressMask | ButtonReleaseMask | PointerMotionMask |
                                EnterWindowMask | LeaveWindowMask | KeyPressMask | KeyReleaseMask;
        native->client = XCreateWindow(
            display_, native->frame, 0, 0, native->width, native->height, 0, native->depth, InputOutput,
            native->visual, CWBackPixel | CWBorderPixel | CWEventMask | CWBitGravity | colormap_mask,
            &attributes);
        XMapWindow(display_, native->client);
        native->gc = XCreateGC(display_, native->client, 0, nullptr);
        window->native = native;
        windows_[native->frame] = window;
        windows_[native->client] = window;

        set_window_properties(window, params);
        if (input_method_) {
            native->input_context =
                XCreateIC(input_method_, XNInputStyle, XIMPreeditNothing | XIMStatusNothing, XNClientWindow,
                          native->frame, XNFocusWindow, native->frame, nullptr);
        }
        return true;
    }

    void destroy_window(px_window_t* window) override {
        x11_window* native = data(window);
        if (!native)
            return;
        if (native->input_context)
            XDestroyIC(native->input_context);
        XFreeGC(display_, native->gc);
        windows_.erase(native->frame);
        windows_.erase(native->client);
        XDestroyWindow(display_, native->frame);
        if (native->colormap)
            XFreeColormap(display_, native->colormap);
        XFlush(display_);
        delete native;
        window->native = nullptr;
    }

    void show_window(px_window_t* window, int command) override {
        x11_window* native = data(window);
        switch (command) {
        case show_hide:
            if (window->popup)
                XUnmapWindow(display_, native->frame);
            else
                XWithdrawWindow(display_, native->frame, screen_);
            return;
        case show_minimize:
        case show_minimized:
        case show_min_no_active:
            XMapWindow(display_, native->frame);
            XIconifyWindow(display_, native->frame, screen_);
            return;
        case show_maximized:
            set_maximized(window, true);
            XMapRaised(display_, native->frame);
            return;
        default:
            XMapRaised(display_, native->frame);
            return;
        }
    }

    void place_window(px_window_t* window, std::optional<vec2> origin, std::optional<vec2> size) override {
        x11_window* native = data(window);
        const int x = origin ? int(origin->x) : window->client_x;
        const int y = origin ? int(origin->y) : window->client_y;
        const int width = size ? std::max(1, int(size->x)) : native->width;
        const int height = size ? std::max(1, int(size->y)) : native->height;
        XMoveResizeWindow(display_, native->frame, x, y, width, height);
        XResizeWindow(display_, native->client, width, height);
    }

    void activate_window(px_window_t* window) override {
        x11_window* native = data(window);
        XEvent event{};
        event.xclient.type = ClientMessage;
        event.xclient.window = native->frame;
        event.xclient.message_type = atom_net_active_window_;
        event.xclient.format = 32;
        event.xclient.data.l[0] = 1; // from an application
        event.xclient.data.l[1] = CurrentTime;
        XSendEvent(display_, root_, False, SubstructureRedirectMask | SubstructureNotifyMask, &event);
        XRaiseWindow(display_, native->frame);
        if (native->mapped)
            XSetInputFocus(display_, native->frame, RevertToParent, CurrentTime);
    }

    bool is_maximized(px_window_t* window) override { return data(window)->maximized; }

    void set_title(px_window_t* window, const std::string& title) override {
        x11_window* native = data(window);
        XStoreName(display_, native->frame, title.c_str());
        XChangeProperty(display_, native->frame, atom_net_wm_name_, atom_utf8_string_, 8, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(title.data()), int(title.size()));
    }

    void first_paint_done(px_window_t* window) override {
        // From now on the client is never cleared by the server, so a repaint does not flicker.
        XSetWindowBackgroundPixmap(display_, data(window)->client, None);
    }

    void present(px_window_t* window, const uint32_t* pixels, int width, int height, int stride,
                 const std::vector<pixel_rect>& rects) override {
        x11_window* native = data(window);
        if (native->direct_pixels &&
            native->frame_image.put(display_, native->visual, native->depth, native->client, native->gc,
                                    pixels, width, height, stride, rects))
            return;
        if (native->direct_pixels) {
            XImage* image = XCreateImage(display_, native->visual, native->depth, ZPixmap, 0,
                                         reinterpret_cast<char*>(const_cast<uint32_t*>(pixels)), width,
                                         height, 32, stride * 4);
            if (!image)
                return;
            image->byte_order = LSBFirst;
            for (const pixel_rect& r : rects)
                XPutImage(display_, native->client, native->gc, image, r.x0, r.y0, r.x0, r.y0, r.width(),
                          r.height());
            image->data = nullptr;
            XDestroyImage(image);
            return;
        }
        // Other visuals: convert pixel by pixel.
        for (const pixel_rect& r : rects) {
            XImage* image =
                XGetImage(display_, native->client, r.x0, r.y0, r.width(), r.height(), AllPlanes, ZPixmap);
            if (!image)
                continue;
            for (int y = 0; y < r.height(); ++y) {
                for (int x = 0; x < r.width(); ++x) {
                    const uint32_t p = pixels[size_t(r.y0 + y) * stride + r.x0 + x];
                    XPutPixel(image, x, y, native_pixel(p, native->visual, native->depth));
                }
            }
            XPutImage(display_, native->client, native->gc, image, 0, 0, r.x0, r.y0, r.width(), r.height());
            XDestroyImage(image);
        }
    }

private:
    // Pixels of this layout take the back buffer's words as they are.
    static bool standard_masks(const Visual* visual) {
        return visual->c_class == TrueColor && visual->red_mask == 0xFF0000 && visual->green_mask == 0xFF00 &&
               visual->blue_mask == 0xFF;
    }

    int bits_per_pixel(int depth) const {
        int count = 0;
        XPixmapFormatValues* formats = XListPixmapFormats(display_, &count);
        int bits = 0;
        for (int i = 0; i < count; ++i) {
            if (formats[i].depth == depth)
                bits = formats[i].bits_per_pixel;
        }
        if (formats)
            XFree(formats);
        return bits;
    }

    void intern_atoms() {
        atom_wm_protocols_ = XInternAtom(display_, "WM_PROTOCOLS", False);
        atom_wm_delete_window_ = XInternAtom(display_, "WM_DELETE_WINDOW", False);
        atom_net_wm_ping_ = XInternAtom(display_, "_NET_WM_PING", False);
        atom_net_wm_name_ = XInternAtom(display_, "_NET_WM_NAME", False);
        atom_utf8_string_ = XInternAtom(display_, "UTF8_STRING", False);
        atom_net_workarea_ = XInternAtom(display_, "_NET_WORKAREA", False);
        atom_net_frame_extents_ = XInternAtom(display_, "_NET_FRAME_EXTENTS", False);
        atom_net_wm_state_ = XInternAtom(display_, "_NET_WM_STATE", False);
        atom_net_wm_state_modal_ = XInternAtom(display_, "_NET_WM_STATE_MODAL", False);
        atom_net_wm_state_above_ = XInternAtom(display_, "_NET_WM_STATE_ABOVE", False);
        atom_net_wm_state_max_horz_ = XInternAtom(display_, "_NET_WM_STATE_MAXIMIZED_HORZ", False);
        atom_net_wm_state_max_vert_ = XInternAtom(display_, "_NET_WM_STATE_MAXIMIZED_VERT", False);
        atom_net_wm_window_type_ = XInternAtom(display_, "_NET_WM_WINDOW_TYPE", False);
        atom_net_wm_window_type_dialog_ = XInternAtom(display_, "_NET_WM_WINDOW_TYPE_DIALOG", False);
        atom_net_wm_window_type_popup_ = XInternAtom(display_, "_NET_WM_WINDOW_TYPE_POPUP_MENU", False);
        atom_net_wm_pid_ = XInternAtom(display_, "_NET_WM_PID", False);
        atom_net_active_window_ = XInternAtom(display_, "_NET_ACTIVE_WINDOW", False);
    }

    static pixel_rect intersect(pixel_rect a, pixel_rect b) {
        pixel_rect r{std::max(a.x0, b.x0), std::max(a.y0, b.y0), std::min(a.x1, b.x1), std::min(a.y1, b.y1)};
        return r.empty() ? a : r;
    }

    // The work area the window manager publishes (desktop 0), else the whole screen.
    pixel_rect work_area() {
        const pixel_rect screen{0, 0, DisplayWidth(display_, screen_), DisplayHeight(display_, screen_)};
        Atom type;
        int format;
        unsigned long count = 0, after = 0;
        unsigned char* value = nullptr;
        if (XGetWindowProperty(display_, root_, atom_net_workarea_, 0, 4, False, XA_CARDINAL, &type, &format,
                               &count, &after, &value) != Success ||
            !value)
            return screen;
        pixel_rect area = screen;
        if (format == 32 && count >= 4) {
            const long* v = reinterpret_cast<const long*>(value);
            area = {int(v[0]), int(v[1]), int(v[0] + v[2]), int(v[1] + v[3])};
        }
        XFree(value);
        return area.empty() ? screen : area;
    }

    // A premultiplied 0xAARRGGBB pixel as a pixel value of the visual; 32-bit visuals keep the alpha
    // in the bits their colour masks leave free.
    static unsigned long native_pixel(uint32_t argb, const Visual* visual, int depth) {
        const auto place = [](unsigned long mask, uint32_t channel) -> unsigned long {
            if (!mask)
                return 0;
            int shift = 0;
            while (!((mask >> shift) & 1))
                ++shift;
            int bits = 0;
            while ((mask >> (shift + bits)) & 1)
                ++bits;
            const unsigned long value = bits >= 8 ? channel << (bits - 8) : channel >> (8 - bits);
            return (value << shift) & mask;
        };
        unsigned long pixel = place(visual->red_mask, (argb >> 16) & 0xFF) |
                              place(visual->green_mask, (argb >> 8) & 0xFF) |
                              place(visual->blue_mask, argb & 0xFF);
        if (depth == 32) {
            const unsigned long alpha_mask =
                0xFFFFFFFFul & ~(visual->red_mask | visual->green_mask | visual->blue_mask);
            pixel |= place(alpha_mask, argb >> 24);
        }
        return pixel;
    }

    // An rgba8 colour (bytes R, G, B, A) as a pixel value of the visual.
    static unsigned long pixel_of(uint32_t rgba, const Visual* visual, int depth) {
        const uint32_t argb = premultiplied_pixel(rgba8{rgba}).value;
        return native_pixel(depth == 32 ? argb : argb | 0xFF000000u, visual, depth);
    }

    void set_window_properties(px_window_t* window, const backend_window_params& params) {
        x11_window* native = data(window);
        Atom protocols[] = {atom_wm_delete_window_, atom_net_wm_ping_};
        XSetWMProtocols(display_, native->frame, protocols, 2);
        set_title(window, params.title);

        XClassHint class_hint;
        std::string res_name = "corvane";
        std::string res_class = px_state.application_name.empty() ? "Corvane" : px_state.application_name;
        class_hint.res_name = res_name.data();
        class_hint.res_class = res_class.data();
        XSetClassHint(display_, native->frame, &class_hint);

        XSizeHints* size_hints = XAllocSizeHints();
        // The position addresses the client area: the window manager puts its frame around it.
        size_hints->flags = PPosition | USPosition | PWinGravity;
        size_hints->win_gravity = StaticGravity;
        size_hints->x = params.client.x0;
        size_hints->y = params.client.y0;
        if (params.flags & px_window_fixed_size) {
            size_hints->flags |= PMinSize | PMaxSize;
            size_hints->min_width = size_hints->max_width = native->width;
            size_hints->min_height = size_hints->max_height = native->height;
        }
        XSetWMNormalHints(display_, native->frame, size_hints);
        XFree(size_hints);

        XWMHints* hints = XAllocWMHints();
        hints->flags = InputHint | StateHint;
        hints->input = (params.flags & px_window_popup) ? False : True;
        hints->initial_state = NormalState;
        XSetWMHints(display_, native->frame, hints);
        XFree(hints);

        const long pid = getpid();
        XChangeProperty(display_, native->frame, atom_net_wm_pid_, XA_CARDINAL, 32, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(&pid), 1);

        std::vector<Atom> states;
        if (params.parent && (params.flags & (px_window_dialog | px_window_modal)))
            XSetTransientForHint(display_, native->frame, data(params.parent)->frame);
        if (params.flags & (px_window_dialog | px_window_modal)) {
            XChangeProperty(display_, native->frame, atom_net_wm_window_type_, XA_ATOM, 32, PropModeReplace,
                            reinterpret_cast<const unsigned char*>(&atom_net_wm_window_type_dialog_), 1);
        }
        if (params.flags & px_window_popup) {
            XChangeProperty(display_, native->frame, atom_net_wm_window_type_, XA_ATOM, 32, PropModeReplace,
                            reinterpret_cast<const unsigned char*>(&atom_net_wm_window_type_popup_), 1);
        }
        if (params.flags & px_window_modal)
            states.push_back(atom_net_wm_state_modal_);
        if (params.flags & px_window_topmost)
            states.push_back(atom_net_wm_state_above_);
        if (!states.empty()) {
            XChangeProperty(display_, native->frame, atom_net_wm_state_, XA_ATOM, 32, PropModeReplace,
                            reinterpret_cast<const unsigned char*>(states.data()), int(states.size()));
        }
    }

    void set_maximized(px_window_t* window, bool maximized) {
        x11_window* native = data(window);
        native->maximized = maximized;
        if (!native->mapped) {
            Atom states[] = {atom_net_wm_state_max_horz_, atom_net_wm_state_max_vert_};
            XChangeProperty(display_, native->frame, atom_net_wm_state_, XA_ATOM, 32,
                            maximized ? PropModeAppend : PropModeReplace,
                            reinterpret_cast<const unsigned char*>(states), maximized ? 2 : 0);
            return;
        }
        XEvent event{};
        event.xclient.type = ClientMessage;
        event.xclient.window = native->frame;
        event.xclient.message_type = atom_net_wm_state_;
        event.xclient.format = 32;
        event.xclient.data.l[0] = maximized ? 1 : 0;
        event.xclient.data.l[1] = long(atom_net_wm_state_max_horz_);
        event.xclient.data.l[2] = long(atom_net_wm_state_max_vert_);
        event.xclient.data.l[3] = 1;
        XSendEvent(display_, root_, False, SubstructureRedirectMask | SubstructureNotifyMask, &event);
    }

    px_window_t* find(Window w) {
        auto found = windows_.find(w);
        return found == windows_.end() ? nullptr : found->second;
    }

    // The key code of a key event: the unshifted keysym, the keypad digits when Num Lock is on,
    // and a Latin keysym of another layout group for keys of other scripts.
    int32_t key_code_of(XKeyEvent& key) {
        KeySym keysym = XLookupKeysym(&key, 0);
        if (keysym >= XK_KP_Home && keysym <= XK_KP_Delete && (key.state & Mod2Mask)) {
            const KeySym digit = XLookupKeysym(&key, 1);
            if ((digit >= XK_KP_0 && digit <= XK_KP_9) || digit == XK_KP_Decimal || digit == XK_KP_Separator)
                keysym = digit;
        }
        if (x11_keysym_needs_latin(keysym)) {
            for (int group = 0; group < 4; ++group) {
                const KeySym other = XkbKeycodeToKeysym(display_, KeyCode(key.keycode), group, 0);
                if (other != NoSymbol && other < 0x100) {
                    keysym = other;
                    break;
                }
            }
        }
        return x11_key_code(keysym);
    }

    static uint32_t modifier_flag_of_key(int32_t key_code) {
        switch (key_code) {
        case px_key_shift:
            return px_mod_shift;
        case px_key_ctrl:
            return px_mod_ctrl;
        case px_key_alt:
            return px_mod_alt;
        case px_key_super:
            return px_mod_super;
        default:
            return 0;
        }
    }

    std::u32string typed_text(px_window_t* window, XKeyEvent& key) {
        char buffer[64];
        KeySym keysym = 0;
        int length = 0;
        x11_window* native = data(window);
        if (native->input_context) {
            Status status = 0;
            length =
                Xutf8LookupString(native->input_context, &key, buffer, sizeof buffer - 1, &keysym, &status);
            if (status != XLookupChars && status != XLookupBoth)
                length = 0;
            return utf8_to_utf32(substring(buffer, size_t(std::max(length, 0))));
        }
        length = XLookupString(&key, buffer, sizeof buffer - 1, &keysym, nullptr);
        std::u32string text;
        for (int i = 0; i < length; ++i)
            text += char32_t(static_cast<unsigned char>(buffer[i]));
        return text;
    }

    void handle_key(px_window_t* window, XKeyEvent& key, bool down) {
        native_message message;
        message.kind = native_message_kind::key;
        message.time = uint32_t(key.time);
        message.down = down;
        message.key_code = key_code_of(key);
        // X reports the state before the event; a modifier key's own press or release changes it.
        uint32_t modifiers = x11_modifiers(key.state) & px_mod_keys;
        const uint32_t own = modifier_flag_of_key(message.key_code);
        modifiers = down ? (modifiers | own) : (modifiers & ~own);
        message.modifiers = modifiers;
        // With detectable auto-repeat a held key repeats as presses of a key that is already down.
        if (down) {
            message.repeat = !pressed_keys_.insert(key.keycode).second;
        } else {
            pressed_keys_.erase(key.keycode);
        }
        const bool consumed = px_window_proc(window, message);
        if (!down || consumed || !px_window_alive(window))
            return;
        native_message text;
        text.kind = native_message_kind::text;
        text.time = message.time;
        text.text = typed_text(window, key);
        if (!text.text.empty())
            px_window_proc(window, text);
    }

    uint32_t button_flag(unsigned int x_button) const {
        switch (x_button) {
        case 1:
            return px_mod_left_button;
        case 2:
            return px_mod_middle_button;
        case 3:
            return px_mod_right_button;
        case 8:
            return px_mod_x1_button;
        case 9:
            return px_mod_x2_button;
        default:
            return 0;
        }
    }

    uint32_t pointer_modifiers(unsigned int state) const { return x11_modifiers(state) | extra_buttons_; }

    void handle_button(px_window_t* window, XButtonEvent& button, bool down) {
        native_message message;
        message.time = uint32_t(button.time);
        message.client = {double(button.x), double(button.y)};
        message.screen = {double(button.x_root), double(button.y_root)};
        if (button.button >= 4 && button.button <= 7) {
            if (!down)
                return;
            message.kind = native_message_kind::wheel;
            message.modifiers = pointer_modifiers(button.state);
            // Notches are positive towards the user (down) and to the right.
            message.wheel_y = button.button == 4 ? -1 : button.button == 5 ? 1 : 0;
            message.wheel_x = button.button == 6 ? -1 : button.button == 7 ? 1 : 0;
            px_window_proc(window, message);
            return;
        }
        static const int32_t buttons[] = {0, px_button_left, px_button_middle, px_button_right, 0, 0, 0,
                                          0, px_button_x1,   px_button_x2};
        if (button.button >= std::size(buttons) || buttons[button.button] == 0)
            return;
        const uint32_t own = button_flag(button.button);
        if (button.button >= 8)
            extra_buttons_ = down ? (extra_buttons_ | own) : (extra_buttons_ & ~own);
        uint32_t modifiers = pointer_modifiers(button.state);
        modifiers = down ? (modifiers | own) : (modifiers & ~own);
        message.kind = native_message_kind::button;
        message.button = buttons[button.button];
        message.down = down;
        message.modifiers = modifiers;
        px_window_proc(window, message);
    }

    void handle_configure(px_window_t* window, XConfigureEvent& configure) {
        x11_window* native = data(window);
        if (configure.window != native->frame)
            return;
        if (configure.width != native->width || configure.height != native->height) {
            native->width = configure.width;
            native->height = configure.height;
            XResizeWindow(display_, native->client, configure.width, configure.height);
        }
        int x = configure.x;
        int y = configure.y;
        // A real (not synthetic) event under a window manager is relative to the manager's frame.
        if (!configure.send_event) {
            Window child;
            XTranslateCoordinates(display_, native->frame, root_, 0, 0, &x, &y, &child);
        }
        native_message message;
        message.kind = native_message_kind::configure;
        message.x = x;
        message.y = y;
        message.width = configure.width;
        message.height = configure.height;
        px_window_proc(window, message);
    }

    void handle_property(px_window_t* window, XPropertyEvent& property) {
        x11_window* native = data(window);
        if (property.atom == atom_net_frame_extents_) {
            Atom type;
            int format;
            unsigned long count = 0, after = 0;
            unsigned char* value = nullptr;
            if (XGetWindowProperty(display_, native->frame, atom_net_frame_extents_, 0, 4, False, XA_CARDINAL,
                                   &type, &format, &count, &after, &value) == Success &&
                value) {
                if (format == 32 && count == 4) {
                    const long* v = reinterpret_cast<const long*>(value);
                    extents_ = {int(v[0]), int(v[2]), int(v[1]), int(v[3])};
                }
                XFree(value);
            }
            return;
        }
        if (property.atom == atom_net_wm_state_) {
            Atom type;
            int format;
            unsigned long count = 0, after = 0;
            unsigned char* value = nullptr;
            bool horizontal = false, vertical = false;
            if (XGetWindowProperty(display_, native->frame, atom_net_wm_state_, 0, 64, False, XA_ATOM, &type,
                                   &format, &count, &after, &value) == Success &&
                value) {
                const Atom* states = reinterpret_cast<const Atom*>(value);
                for (unsigned long i = 0; i < count; ++i) {
                    horizontal |= states[i] == atom_net_wm_state_max_horz_;
                    vertical |= states[i] == atom_net_wm_state_max_vert_;
                }
                XFree(value);
            }
            native->maximized = horizontal && vertical;
        }
    }

    void handle(XEvent& event) {
        if (event.type == MappingNotify) {
            XRefreshKeyboardMapping(&event.xmapping);
            return;
        }
        px_window_t* window = find(event.xany.window);
        if (!window)
            return;
        x11_window* native = data(window);
        native_message message;
        switch (event.type) {
        case KeyPress:
        case KeyRelease:
            handle_key(window, event.xkey, event.type == KeyPress);
            return;
        case ButtonPress:
        case ButtonRelease:
            handle_button(window, event.xbutton, event.type == ButtonPress);
            return;
        case MotionNotify:
            message.kind = native_message_kind::motion;
            message.time = uint32_t(event.xmotion.time);
            message.client = {double(event.xmotion.x), double(event.xmotion.y)};
            message.screen = {double(event.xmotion.x_root), double(event.xmotion.y_root)};
            message.modifiers = pointer_modifiers(event.xmotion.state);
            px_window_proc(window, message);
            return;
        case LeaveNotify:
            if (event.xcrossing.window != native->client || event.xcrossing.mode != NotifyNormal ||
                event.xcrossing.detail == NotifyInferior)
                return;
            message.kind = native_message_kind::leave;
            px_window_proc(window, message);
            return;
        case FocusIn:
        case FocusOut:
            if (event.xfocus.window != native->frame || event.xfocus.detail == NotifyPointer ||
                event.xfocus.mode == NotifyGrab || event.xfocus.mode == NotifyUngrab)
                return;
            if (event.type == FocusOut && event.xfocus.detail == NotifyInferior)
                return;
            if (native->input_context) {
                if (event.type == FocusIn)
                    XSetICFocus(native->input_context);
                else
                    XUnsetICFocus(native->input_context);
            }
            message.kind = native_message_kind::focus;
            message.focused = event.type == FocusIn;
            px_window_proc(window, message);
            return;
        case Expose:
            if (event.xexpose.window != native->client)
                return;
            message.kind = native_message_kind::expose;
            message.x = event.xexpose.x;
            message.y = event.xexpose.y;
            message.width = event.xexpose.width;
            message.height = event.xexpose.height;
            px_window_proc(window, message);
            return;
        case ConfigureNotify:
            handle_configure(window, event.xconfigure);
            return;
        case MapNotify:
            if (event.xmap.window == native->frame)
                native->mapped = true;
            return;
        case UnmapNotify:
            if (event.xunmap.window == native->frame)
                native->mapped = false;
            return;
        case PropertyNotify:
            handle_property(window, event.xproperty);
            return;
        case ClientMessage:
            if (event.xclient.message_type != atom_wm_protocols_)
                return;
            if (Atom(event.xclient.data.l[0]) == atom_wm_delete_window_) {
                message.kind = native_message_kind::close;
                px_window_proc(window, message);
            } else if (Atom(event.xclient.data.l[0]) == atom_net_wm_ping_) {
                // The window manager checks that we answer.
                XEvent reply = event;
                reply.xclient.window = root_;
                XSendEvent(display_, root_, False, SubstructureRedirectMask | SubstructureNotifyMask, &reply);
            }
            return;
        default:
            return;
        }
    }

    Display* display_ = nullptr;
    int screen_ = 0;
    Window root_ = 0;
    Visual* visual_ = nullptr;
    int depth_ = 0;
    XIM input_method_ = nullptr;
    double scale_ = 1.0;
    bool direct_pixels_ = false;
    frame_extents extents_;
    std::unordered_map<Window, px_window_t*> windows_;
    std::unordered_set<unsigned int> pressed_keys_;
    uint32_t extra_buttons_ = 0;

    Atom atom_wm_protocols_ = 0;
    Atom atom_wm_delete_window_ = 0;
    Atom atom_net_wm_ping_ = 0;
    Atom atom_net_wm_name_ = 0;
    Atom atom_utf8_string_ = 0;
    Atom atom_net_workarea_ = 0;
    Atom atom_net_frame_extents_ = 0;
    Atom atom_net_wm_state_ = 0;
    Atom atom_net_wm_state_modal_ = 0;
    Atom atom_net_wm_state_above_ = 0;
    Atom atom_net_wm_state_max_horz_ = 0;
    Atom atom_net_wm_state_max_vert_ = 0;
    Atom atom_net_wm_window_type_ = 0;
    Atom atom_net_wm_window_type_dialog_ = 0;
    Atom atom_net_wm_window_type_popup_ = 0;
    Atom atom_net_wm_pid_ = 0;
    Atom atom_net_active_window_ = 0;
};

} // namespace

px_backend* make_x11_backend() {
    return new x11_backend;
}
