// The X11 backend: top-level windows through Xlib, X events turned into native messages. The only
// place Xlib is included.
#include <algorithm>
#include <clocale>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <unistd.h>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "core/base/log.h"
#include "core/text/unicode.h"
#include "platform/appearance/title_bar_press.h"
#include "platform/loop/appearance_state.h"
#include "platform/pixel_access.h"
#include "platform/px_appearance.h"
#include "platform/px_event.h"
#include "platform/px_platform.h"
#include "platform/px_window.h"
#include "platform/registry/window_registry.h"
#include "platform/state/backend.h"
#include "platform/state/native_message.h"
#include "platform/state/platform_state.h"
#include "platform/state/window_record.h"
#include "platform/x11/clipboard_selections.h"
#include "platform/x11/x11_keys.h"
#include "platform/x11/x11_preedit.h"
#include "platform/x11/x11_resources.h"
#include "platform/x11/x11_shm_image.h"
#include "platform/x11/xdnd.h"

#include <X11/XKBlib.h>
#include <X11/Xatom.h>
#include <X11/Xcursor/Xcursor.h>
#include <X11/Xlib.h>
#include <X11/Xresource.h>
#include <X11/Xutil.h>
#include <X11/cursorfont.h>
#include <X11/extensions/Xfixes.h>
#include <X11/extensions/Xrandr.h>

namespace {

// Each program window is a top-level frame holding a client window, where painting and pointer
// input happen; the frame keeps room for the platform-drawn menu bar.
struct x11_window {
    explicit x11_window(Display* display) : display(display) {}
    x11_window(const x11_window&) = delete;
    x11_window& operator=(const x11_window&) = delete;
    // Input context, GC, the frame (with the client inside it), colormap, then the shared-memory
    // image (a member, released after this body).
    ~x11_window() {
        if (input_context)
            XDestroyIC(input_context);
        if (gc)
            XFreeGC(display, gc);
        if (frame)
            XDestroyWindow(display, frame);
        if (colormap)
            XFreeColormap(display, colormap);
        XFlush(display);
    }

    Display* display;
    Window frame = 0;
    Window client = 0;
    XIC input_context = nullptr;
    // The composition the input context reports; goes after the context.
    std::unique_ptr<x11_preedit> preedit;
    GC gc = nullptr;
    // The default visual, or a 32-bit ARGB one (with its own colormap) for a transparent window.
    Visual* visual = nullptr;
    int depth = 0;
    Colormap colormap = 0;
    bool direct_pixels = false;
    // The client area's size; the frame is as wide and menu_bar pixels taller.
    int width = 0;
    int height = 0;
    // Pixels the menu bar takes at the top of the frame.
    int menu_bar = 0;
    // This window is itself a menu bar: a child of its owner's frame.
    bool is_menu_bar = false;
    bool mapped = false;
    // Shown or activated before the server mapped it: the keyboard goes to it once it maps, when
    // no window manager is there to give it (X refuses the focus to a window not yet viewable).
    bool focus_when_mapped = false;
    bool maximized = false;
    // The window manager's frame is dropped: the window draws its own title bar.
    bool undecorated = false;
    // The window manager's frame around this window, as it last published it, and the window it
    // reparented ours into (0 while ours is a child of the root).
    frame_extents extents;
    Window manager_frame = 0;
    // Where the client area was last asked to be (root pixels), until the window manager has put
    // it there. A manager that ignores static gravity puts its frame there instead, the client
    // area then lies the frame's left and top extents further, and the window moves back by them.
    std::optional<std::pair<int, int>> asked_position;
    // Double clicks on the caption of the title bar the window draws, and the buttons (bit per X
    // button) whose press went to that title bar: their releases go there too.
    click_state caption_clicks;
    unsigned int frame_buttons = 0;
    // A move or resize we run ourselves when the window manager cannot: the direction, and the
    // pointer and the frame (root pixels) where it started.
    struct own_move {
        int direction = -1;
        int pointer_x = 0, pointer_y = 0;
        int x = 0, y = 0, width = 0, height = 0;
    } move;
    // The cursor defined on the client window; none until the first is set.
    std::optional<cursor_shape> cursor;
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

// Instead of Xlib's exit() from inside whatever call noticed the loss: the connection is marked
// dead, every later Xlib call on it returns at once, and the loop ends as if it had been asked to.
void on_x_io_error_exit(Display*, void* lost) {
    *static_cast<bool*>(lost) = true;
    px_quit();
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
    const char* name() const override { return "x11"; }

    bool open() override {
        XInitThreads();
        display_.reset(XOpenDisplay(nullptr));
        if (!display()) {
            log_stream() << "Unable to open the X display";
            return false;
        }
        XSetErrorHandler(on_x_error);
        XSetIOErrorHandler(on_x_io_error);
        XSetIOErrorExitHandler(display(), on_x_io_error_exit, &lost_);
        screen_ = DefaultScreen(display());
        root_ = RootWindow(display(), screen_);
        visual_ = DefaultVisual(display(), screen_);
        depth_ = DefaultDepth(display(), screen_);
        Bool detectable = False;
        // Held keys then repeat as presses only, with no release between them.
        XkbSetDetectableAutoRepeat(display(), True, &detectable);
        open_input_method();
        scale_ = read_scale(display());
        direct_pixels_ = standard_masks(visual_) && bits_per_pixel(depth_) == 32;
        int fixes_event = 0, fixes_error = 0;
        has_xfixes_ = XFixesQueryExtension(display(), &fixes_event, &fixes_error);
        intern_atoms();
        xdnd_ = std::make_unique<xdnd>(
            display(), root_,
            xdnd_hooks{[this](Window w) { return find(w); }, [](px_window_t* w) { return data(w)->client; },
                       [this](px_window_t* w, const native_message& m) { deliver(w, m); }});
        // The settings daemon announces itself on the root window (MANAGER) when it starts.
        XSelectInput(display(), root_, StructureNotifyMask);
        watch_settings_owner();
        clipboard_ = std::make_unique<x11_clipboard>(display());
        return true;
    }

    int connection_fd() const override { return display() && !lost_ ? ConnectionNumber(display()) : -1; }
    bool has_pending_events() override { return !lost_ && XPending(display()) > 0; }
    void flush() override {
        if (!lost_)
            XFlush(display());
    }

    bool dispatch_event() override {
        if (lost_ || XPending(display()) == 0)
            return false;
        XEvent event;
        XNextEvent(display(), &event);
        if (XFilterEvent(&event, None))
            return true;
        handle(event);
        return true;
    }

    px_dpi_mode_t dpi_mode() override { return px_dpi_mode_t::system; }
    double system_scale() override { return scale_; }

    std::vector<backend_monitor> monitors() override {
        std::vector<backend_monitor> list;
        const pixel_rect work = work_area();
        // A monitor the work area misses keeps its whole bounds as its work area.
        const auto work_within = [&work](pixel_rect bounds) {
            const pixel_rect r = intersect_pixel_rects(bounds, work);
            return r.empty() ? bounds : r;
        };
        int count = 0;
        if (const x_monitors_ptr monitors{XRRGetMonitors(display(), root_, True, &count)}) {
            for (int i = 0; i < count; ++i) {
                const XRRMonitorInfo& m = monitors.get()[i];
                const pixel_rect bounds{m.x, m.y, m.x + m.width, m.y + m.height};
                list.push_back({bounds, work_within(bounds), scale_});
            }
        }
        if (list.empty()) {
            const pixel_rect bounds{0, 0, DisplayWidth(display(), screen_),
                                    DisplayHeight(display(), screen_)};
            list.push_back({bounds, work_within(bounds), scale_});
        }
        return list;
    }

    vec2 pointer_position() override {
        Window root_return, child;
        int root_x = 0, root_y = 0, x = 0, y = 0;
        unsigned int mask = 0;
        XQueryPointer(display(), root_, &root_return, &child, &root_x, &root_y, &x, &y, &mask);
        return {double(root_x), double(root_y)};
    }

    frame_extents extents() override { return extents_; }

    std::map<std::string, xsettings_value> desktop_settings() override {
        const std::string selection = "_XSETTINGS_S" + std::to_string(screen_);
        const Window owner = XGetSelectionOwner(display(), XInternAtom(display(), selection.c_str(), False));
        if (!owner)
            return {};
        const Atom property = XInternAtom(display(), "_XSETTINGS_SETTINGS", False);
        const x_property value = read_x_property(display(), owner, property, 1 << 20, AnyPropertyType);
        if (!value.data || value.format != 8)
            return {};
        return parse_xsettings(
            std::string_view(reinterpret_cast<const char*>(value.data.get()), value.count));
    }

    bool composition_enabled() override { return true; }

    double refresh_period() override {
        double rate = 0;
        if (const x_screen_resources_ptr resources{XRRGetScreenResourcesCurrent(display(), root_)}) {
            for (int c = 0; c < resources->ncrtc && rate == 0; ++c) {
                const x_crtc_info_ptr crtc{XRRGetCrtcInfo(display(), resources.get(), resources->crtcs[c])};
                if (!crtc)
                    continue;
                for (int m = 0; m < resources->nmode && crtc->mode; ++m) {
                    const XRRModeInfo& mode = resources->modes[m];
                    if (mode.id == crtc->mode && mode.hTotal && mode.vTotal)
                        rate = double(mode.dotClock) / (double(mode.hTotal) * double(mode.vTotal));
                }
            }
        }
        return rate > 1 ? 1.0 / rate : 1.0 / 60;
    }

    bool uses_pacing_thread() override { return true; }

    bool create_window(px_window_t* window, const backend_window_params& params) override {
        auto owned = std::make_unique<x11_window>(display());
        x11_window* native = owned.get();
        native->width = params.client.width();
        native->height = params.client.height();
        const bool popup = params.flags & px_window_popup;
        native->is_menu_bar = (params.flags & px_window_menu_bar) && params.parent;
        native->visual = visual_;
        native->depth = depth_;
        native->direct_pixels = direct_pixels_;
        XVisualInfo argb{};
        // Per-pixel alpha needs a 32-bit visual, chosen before the window exists.
        if ((params.flags & px_window_transparent) &&
            XMatchVisualInfo(display(), screen_, 32, TrueColor, &argb)) {
            native->visual = argb.visual;
            native->depth = 32;
            native->colormap = XCreateColormap(display(), root_, argb.visual, AllocNone);
            native->direct_pixels = standard_masks(argb.visual) && bits_per_pixel(32) == 32;
        }

        if (params.visual_id && params.visual_id != XVisualIDFromVisual(native->visual))
            use_visual(*native, params.visual_id);

        XSetWindowAttributes attributes{};
        attributes.background_pixel = pixel_of(params.background, native->visual, native->depth);
        attributes.border_pixel = 0;
        attributes.colormap = native->colormap;
        const unsigned long colormap_mask = native->colormap ? CWColormap : 0;
        attributes.override_redirect = popup ? True : False;
        attributes.bit_gravity = NorthWestGravity;
        attributes.event_mask =
            StructureNotifyMask | FocusChangeMask | KeyPressMask | KeyReleaseMask | PropertyChangeMask;
        // A menu bar sits at the top of its owner's frame, which stays the window manager's one.
        const Window parent = native->is_menu_bar ? data(params.parent)->frame : root_;
        const int x = native->is_menu_bar ? 0 : params.client.x0;
        const int y = native->is_menu_bar ? 0 : params.client.y0;
        native->frame = XCreateWindow(display(), parent, x, y, native->width, native->height, 0,
                                      native->depth, InputOutput, native->visual,
                                      CWBackPixel | CWBorderPixel | CWOverrideRedirect | CWEventMask |
                                          CWBitGravity | colormap_mask,
                                      &attributes);
        if (!native->frame)
            return false;
        attributes.event_mask = ExposureMask | ButtonPressMask | ButtonReleaseMask | PointerMotionMask |
                                EnterWindowMask | LeaveWindowMask | KeyPressMask | KeyReleaseMask;
        native->client = XCreateWindow(
            display(), native->frame, 0, 0, native->width, native->height, 0, native->depth, InputOutput,
            native->visual, CWBackPixel | CWBorderPixel | CWEventMask | CWBitGravity | colormap_mask,
            &attributes);
        XMapWindow(display(), native->client);
        native->gc = XCreateGC(display(), native->client, 0, nullptr);
        // Created: from here the window record owns the X side, until destroy_window takes it back.
        window->native = owned.release();
        windows_[native->frame] = window;
        windows_[native->client] = window;

        if (native->is_menu_bar) {
            XMapWindow(display(), native->frame);
            return true;
        }
        set_window_properties(window, params);
        if (!popup)
            native->asked_position = std::pair{params.client.x0, params.client.y0};
        set_program_icon(native->frame);
        set_dark_frame(window, px_window_is_dark(window));
        xdnd_->make_aware(native->frame);
        if (input_method_)
            create_input_context(window, native);
        return true;
    }

    // The input method speaks the locale's encoding: it is opened in a UTF-8 one, so that any
    // script can be composed, whatever locale the program runs in.
    void open_input_method() {
        const char* current = std::setlocale(LC_CTYPE, nullptr);
        const std::string saved = current ? current : "C";
        const auto utf8 = [] {
            const char* now = std::setlocale(LC_CTYPE, nullptr);
            const std::string name = now ? now : "";
            return name.find("UTF-8") != std::string::npos || name.find("utf8") != std::string::npos;
        };
        if (!utf8() && (!std::setlocale(LC_CTYPE, "") || !utf8()))
            std::setlocale(LC_CTYPE, "C.UTF-8");
        if (!XSupportsLocale())
            std::setlocale(LC_CTYPE, saved.c_str());
        XSetLocaleModifiers("");
        input_method_.reset(XOpenIM(display(), nullptr, nullptr, nullptr));
        std::setlocale(LC_CTYPE, saved.c_str());
        if (!input_method_)
            return;
        XIMStyles* styles = nullptr;
        if (XGetIMValues(input_method_.get(), XNQueryInputStyle, &styles, nullptr) == nullptr && styles) {
            for (unsigned short i = 0; i < styles->count_styles; ++i) {
                const XIMStyle style = styles->supported_styles[i];
                if (style == (XIMPreeditCallbacks | XIMStatusNothing) ||
                    (!on_the_spot_style_ && style == (XIMPreeditCallbacks | XIMStatusNone)))
                    on_the_spot_style_ = style;
            }
            XFree(styles);
        }
        log_stream() << "Input method: " << (on_the_spot_style_ ? "composing in place" : "its own window");
    }

    // On the spot when the input method offers it: its composition shows inside our text.
    void create_input_context(px_window_t* window, x11_window* native) {
        native->preedit = std::make_unique<x11_preedit>();
        x11_preedit& preedit = *native->preedit;
        preedit.window = window;
        preedit.deliver = [this](px_window_t* w, const native_message& m) {
            if (px_window_alive(w))
                deliver(w, m);
        };
        preedit.result_queued = [this, native] { return commit_queued(*native); };
        preedit.bind();
        if (on_the_spot_style_) {
            XVaNestedList attributes = XVaCreateNestedList(
                0, XNPreeditStartCallback, &preedit.start, XNPreeditDoneCallback, &preedit.done,
                XNPreeditDrawCallback, &preedit.draw, XNPreeditCaretCallback, &preedit.caret_moved, nullptr);
            native->input_context = XCreateIC(input_method_.get(), XNInputStyle, on_the_spot_style_,
                                              XNClientWindow, native->frame, XNFocusWindow, native->frame,
                                              XNPreeditAttributes, attributes, nullptr);
            XFree(attributes);
        }
        if (!native->input_context) {
            native->input_context =
                XCreateIC(input_method_.get(), XNInputStyle, XIMPreeditNothing | XIMStatusNothing,
                          XNClientWindow, native->frame, XNFocusWindow, native->frame, nullptr);
        }
    }

    // An input method commits its result as a key press of key code 0, put back into our queue.
    bool commit_queued(const x11_window& native) {
        struct search {
            Window frame;
            Window client;
            bool found;
        } s{native.frame, native.client, false};
        XEvent unused;
        // The predicate only looks: it never takes an event out of the queue.
        XCheckIfEvent(
            display(), &unused,
            [](Display*, XEvent* e, XPointer arg) -> Bool {
                auto* s = reinterpret_cast<search*>(arg);
                if (e->type == KeyPress && e->xkey.keycode == 0 &&
                    (e->xkey.window == s->frame || e->xkey.window == s->client))
                    s->found = true;
                return False;
            },
            reinterpret_cast<XPointer>(&s));
        return s.found;
    }

    void reset_input_context(px_window_t* window) override {
        x11_window* native = data(window);
        if (!native || !native->input_context)
            return;
        if (char* left = Xutf8ResetIC(native->input_context))
            XFree(left);
        if (native->preedit) {
            native->preedit->text.clear();
            native->preedit->caret = 0;
        }
    }

    void place_candidates(px_window_t* window, pixel_rect caret) override {
        x11_window* native = data(window);
        if (!native || !native->input_context)
            return;
        // The spot is the caret's bottom-left corner, in the frame that holds the client area.
        XPoint spot{short(caret.x0), short(caret.y1 + native->menu_bar)};
        XVaNestedList attributes = XVaCreateNestedList(0, XNSpotLocation, &spot, nullptr);
        XSetICValues(native->input_context, XNPreeditAttributes, attributes, nullptr);
        XFree(attributes);
    }

    void destroy_window(px_window_t* window) override {
        std::unique_ptr<x11_window> native{data(window)};
        window->native = nullptr;
        if (!native)
            return;
        windows_.erase(native->frame);
        windows_.erase(native->client);
        if (native->manager_frame)
            manager_frames_.erase(native->manager_frame);
    }

    void show_window(px_window_t* window, px_show_command command) override {
        x11_window* native = data(window);
        // As a window shown on other systems is activated unless asked not to be.
        if (takes_focus_when_shown(window, command) && !native->mapped)
            native->focus_when_mapped = true;
        switch (command) {
        case px_show_command::hide:
            native->focus_when_mapped = false;
            if (window->popup)
                XUnmapWindow(display(), native->frame);
            else
                XWithdrawWindow(display(), native->frame, screen_);
            return;
        case px_show_command::minimize:
        case px_show_command::minimized:
        case px_show_command::minimized_no_activate:
            XMapWindow(display(), native->frame);
            XIconifyWindow(display(), native->frame, screen_);
            return;
        case px_show_command::maximized:
            set_maximized(window, true);
            XMapRaised(display(), native->frame);
            return;
        case px_show_command::normal:
        case px_show_command::no_activate:
        case px_show_command::show:
        case px_show_command::current_state_no_activate:
        case px_show_command::restore:
            XMapRaised(display(), native->frame);
            return;
        }
    }

    void place_window(px_window_t* window, std::optional<vec2> origin, std::optional<vec2> size) override {
        x11_window* native = data(window);
        const int x = origin ? int(origin->x) : window->client_x;
        const int y = origin ? int(origin->y) : window->client_y;
        const int width = size ? std::max(1, int(size->x)) : native->width;
        const int height = size ? std::max(1, int(size->y)) : native->height;
        if (native->is_menu_bar) {
            XMoveResizeWindow(display(), native->frame, 0, 0, width, height);
        } else {
            XMoveResizeWindow(display(), native->frame, x, y - native->menu_bar, width,
                              height + native->menu_bar);
            if (origin && !window->popup)
                native->asked_position = std::pair{x, y};
        }
        XMoveResizeWindow(display(), native->client, 0, native->menu_bar, width, height);
    }

    void set_menu_bar_height(px_window_t* window, int height) override {
        x11_window* native = data(window);
        const int old = native->menu_bar;
        if (old == height)
            return;
        // The frame keeps its size: the client area gives the bar its room.
        native->menu_bar = height;
        native->height = std::max(1, native->height + old - height);
        XMoveResizeWindow(display(), native->client, 0, height, native->width, native->height);
        native_message message;
        message.kind = native_message_kind::configure;
        message.x = window->client_x;
        message.y = window->client_y - old + height;
        message.width = native->width;
        message.height = native->height;
        deliver(window, message);
    }

    bool grab_input(px_window_t* window) override {
        x11_window* native = data(window);
        // An override-redirect window is viewable as soon as the server has mapped it, which the
        // grab's round trip waits for; until then the grab fails and is tried again.
        // Not owner events: every pointer event comes to the menu, wherever it happens.
        if (XGrabPointer(display(), native->client, False,
                         ButtonPressMask | ButtonReleaseMask | PointerMotionMask, GrabModeAsync,
                         GrabModeAsync, None, None, CurrentTime) != GrabSuccess)
            return false;
        if (XGrabKeyboard(display(), native->client, False, GrabModeAsync, GrabModeAsync, CurrentTime) !=
            GrabSuccess) {
            XUngrabPointer(display(), CurrentTime);
            return false;
        }
        return true;
    }

    void release_input_grab() override {
        XUngrabKeyboard(display(), CurrentTime);
        XUngrabPointer(display(), CurrentTime);
        XFlush(display());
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
        XSendEvent(display(), root_, False, SubstructureRedirectMask | SubstructureNotifyMask, &event);
        XRaiseWindow(display(), native->frame);
        if (native->mapped)
            XSetInputFocus(display(), native->frame, RevertToParent, CurrentTime);
        else if (!window->popup && !native->is_menu_bar)
            native->focus_when_mapped = true;
    }

    bool is_maximized(px_window_t* window) override { return data(window)->maximized; }

    void set_cursor(px_window_t* window, cursor_shape shape) override {
        x11_window* native = data(window);
        if (native->cursor == shape)
            return;
        native->cursor = shape;
        XDefineCursor(display(), native->client, cursor_of(shape));
    }

    void set_cursor_hidden(bool hidden) override {
        if (!has_xfixes_)
            return;
        if (hidden)
            XFixesHideCursor(display(), root_);
        else
            XFixesShowCursor(display(), root_);
    }

    void set_capture(px_window_t* window, bool exclusive) override {
        // Owner events report the pointer to whichever of our windows it is over; without them every
        // event comes to this window, relative to its client area.
        XGrabPointer(display(), data(window)->client, exclusive ? False : True,
                     ButtonPressMask | ButtonReleaseMask | PointerMotionMask, GrabModeAsync, GrabModeAsync,
                     None, None, CurrentTime);
    }

    void release_capture() override { XUngrabPointer(display(), CurrentTime); }

    void set_full_screen(px_window_t* window, bool on) override {
        set_wm_state(window, atom_net_wm_state_fullscreen_, 0, on);
    }

    void set_maximized(px_window_t* window, bool maximized) override {
        set_maximized_state(window, data(window)->maximized, maximized);
        if (!px_window_alive(window))
            return;
        if (maximized)
            data(window)->asked_position.reset();
        set_wm_state(window, atom_net_wm_state_max_horz_, atom_net_wm_state_max_vert_, maximized);
    }

    void set_undecorated(px_window_t* window, bool undecorated) override {
        x11_window* native = data(window);
        if (native->is_menu_bar || window->popup || native->undecorated == undecorated)
            return;
        native->undecorated = undecorated;
        // The Motif hints: flags (decorations given), functions, decorations (none, or all), input
        // mode, status.
        const long hints[5] = {motif_hints_decorations, 0, undecorated ? 0 : motif_decorate_all, 0, 0};
        XChangeProperty(display(), native->frame, atom_motif_wm_hints_, atom_motif_wm_hints_, 32,
                        PropModeReplace, reinterpret_cast<const unsigned char*>(hints), 5);
        if (!native->mapped || native->maximized || window->full_screen)
            return;
        // The client area stays where it is: the window asks for its own position again, which the
        // window manager (reading it with static gravity) turns into a frame moved by the extents
        // the frame gained or lost.
        XMoveWindow(display(), native->frame, window->client_x, window->client_y - native->menu_bar);
        native->asked_position = std::pair{window->client_x, window->client_y};
    }

    void set_dark_frame(px_window_t* window, bool dark) override {
        x11_window* native = data(window);
        if (native->is_menu_bar || window->popup)
            return;
        const std::string variant = dark ? "dark" : "light";
        XChangeProperty(display(), native->frame, atom_gtk_theme_variant_, atom_utf8_string_, 8,
                        PropModeReplace, reinterpret_cast<const unsigned char*>(variant.data()),
                        int(variant.size()));
    }

    void begin_move_resize(px_window_t* window, int direction, vec2 pointer) override {
        x11_window* native = data(window);
        if (direction < 0 || direction > move_resize_move_keyboard)
            return;
        const bool keyboard = direction >= move_resize_size_keyboard;
        // The user places the window from here.
        native->asked_position.reset();
        if (window_manager_supports(atom_net_wm_moveresize_)) {
            // The window manager takes the pointer: our implicit grab from the press must go first.
            XUngrabPointer(display(), CurrentTime);
            XEvent event{};
            event.xclient.type = ClientMessage;
            event.xclient.window = native->frame;
            event.xclient.message_type = atom_net_wm_moveresize_;
            event.xclient.format = 32;
            event.xclient.data.l[0] = long(pointer.x);
            event.xclient.data.l[1] = long(pointer.y);
            event.xclient.data.l[2] = direction;
            event.xclient.data.l[3] = keyboard ? 0 : Button1;
            event.xclient.data.l[4] = 1; // from an application
            XSendEvent(display(), root_, False, SubstructureRedirectMask | SubstructureNotifyMask, &event);
            XFlush(display());
            return;
        }
        // No window manager that moves windows for us: the pointer moves or sizes the window until
        // a button comes up (or, from the keyboard entries, until a click).
        x11_window::own_move& move = native->move;
        move.direction = direction == move_resize_move_keyboard   ? move_resize_move
                         : direction == move_resize_size_keyboard ? move_resize_bottom_right
                                                                  : direction;
        move.pointer_x = int(pointer.x);
        move.pointer_y = int(pointer.y);
        move.x = window->client_x;
        move.y = window->client_y - native->menu_bar;
        move.width = native->width;
        move.height = native->height + native->menu_bar;
        const unsigned int events = ButtonPressMask | ButtonReleaseMask | PointerMotionMask;
        if (XGrabPointer(display(), native->client, False, events, GrabModeAsync, GrabModeAsync, None, None,
                         CurrentTime) != GrabSuccess)
            move.direction = -1;
    }

    void set_icon(px_window_t* window, const uint32_t* pixels, int width, int height) override {
        x11_window* native = data(window);
        if (native->is_menu_bar || window->popup)
            return;
        std::vector<long> icon;
        append_icon(icon, pixels, width, height);
        write_icon(native->frame, icon);
    }

    uint32_t run_drag(px_drag_drop_data& data, uint32_t allowed) override {
        return xdnd_->run_source(data, allowed);
    }

    std::optional<uint32_t> held_modifiers() override {
        Window root_return, child;
        int root_x = 0, root_y = 0, x = 0, y = 0;
        unsigned int mask = 0;
        if (!XQueryPointer(display(), root_, &root_return, &child, &root_x, &root_y, &x, &y, &mask))
            return std::nullopt;
        return x11_modifiers(mask);
    }

    void set_title(px_window_t* window, const std::string& title) override {
        x11_window* native = data(window);
        XStoreName(display(), native->frame, title.c_str());
        XChangeProperty(display(), native->frame, atom_net_wm_name_, atom_utf8_string_, 8, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(title.data()), int(title.size()));
    }

    gl_native_display gl_display() override { return {display()}; }
    unsigned long gl_native_window(px_window_t* window) override { return data(window)->client; }

    void first_paint_done(px_window_t* window) override {
        // From now on the client is never cleared by the server, so a repaint does not flicker.
        XSetWindowBackgroundPixmap(display(), data(window)->client, None);
    }

    void present(px_window_t* window, const uint32_t* pixels, int width, int height, int stride,
                 const std::vector<pixel_rect>& rects) override {
        x11_window* native = data(window);
        if (native->direct_pixels &&
            native->frame_image.put(display(), native->visual, native->depth, native->client, native->gc,
                                    pixels, width, height, stride, rects))
            return;
        if (native->direct_pixels) {
            const x_borrowed_image_ptr image{XCreateImage(
                display(), native->visual, native->depth, ZPixmap, 0,
                reinterpret_cast<char*>(const_cast<uint32_t*>(pixels)), width, height, 32, stride * 4)};
            if (!image)
                return;
            image->byte_order = LSBFirst;
            for (const pixel_rect& r : rects)
                XPutImage(display(), native->client, native->gc, image.get(), r.x0, r.y0, r.x0, r.y0,
                          r.width(), r.height());
            return;
        }
        // Other visuals: convert pixel by pixel.
        for (const pixel_rect& r : rects) {
            const x_image_ptr image{
                XGetImage(display(), native->client, r.x0, r.y0, r.width(), r.height(), AllPlanes, ZPixmap)};
            if (!image)
                continue;
            for (int y = 0; y < r.height(); ++y) {
                for (int x = 0; x < r.width(); ++x) {
                    const uint32_t p = pixels[size_t(r.y0 + y) * stride + r.x0 + x];
                    XPutPixel(image.get(), x, y, native_pixel(p, native->visual, native->depth));
                }
            }
            XPutImage(display(), native->client, native->gc, image.get(), 0, 0, r.x0, r.y0, r.width(),
                      r.height());
        }
    }

private:
    static bool takes_focus_when_shown(const px_window_t* window, px_show_command command) {
        if (window->popup || data(const_cast<px_window_t*>(window))->is_menu_bar)
            return false;
        switch (command) {
        case px_show_command::normal:
        case px_show_command::maximized:
        case px_show_command::show:
        case px_show_command::restore:
            return true;
        case px_show_command::hide:
        case px_show_command::minimized:
        case px_show_command::no_activate:
        case px_show_command::minimize:
        case px_show_command::minimized_no_activate:
        case px_show_command::current_state_no_activate:
            return false;
        }
        return false;
    }

    static constexpr long motif_hints_decorations = 1L << 1;
    static constexpr long motif_decorate_all = 1L << 0;

    // Whether the running window manager lists the atom in _NET_SUPPORTED (asked each time: a
    // manager may start or go while we run).
    bool window_manager_supports(Atom atom) {
        const x_property value = read_x_property(display(), root_, atom_net_supported_, 4096, XA_ATOM);
        if (!value.data || value.format != 32)
            return false;
        const Atom* atoms = reinterpret_cast<const Atom*>(value.data.get());
        return std::find(atoms, atoms + value.count, atom) != atoms + value.count;
    }

    // _NET_WM_ICON holds images one after another: width, height, then non-premultiplied ARGB
    // words, each in a long as Xlib's 32-bit properties are.
    static void append_icon(std::vector<long>& icon, const uint32_t* pixels, int width, int height) {
        if (!pixels || width <= 0 || height <= 0)
            return;
        icon.push_back(width);
        icon.push_back(height);
        for (size_t i = 0; i < size_t(width) * size_t(height); ++i) {
            const uint32_t p = pixels[i];
            const uint32_t a = p >> 24;
            const auto straight = [a](uint32_t channel) {
                return a ? std::min(255u, (channel * 255 + a / 2) / a) : 0;
            };
            icon.push_back(long(a << 24 | straight((p >> 16) & 0xFF) << 16 | straight((p >> 8) & 0xFF) << 8 |
                                straight(p & 0xFF)));
        }
    }

    void write_icon(Window frame, const std::vector<long>& icon) {
        if (icon.empty()) {
            XDeleteProperty(display(), frame, atom_net_wm_icon_);
            return;
        }
        XChangeProperty(display(), frame, atom_net_wm_icon_, XA_CARDINAL, 32, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(icon.data()), int(icon.size()));
    }

    // The program's icon at the small size of the current scale and the larger sizes window lists
    // and switchers show.
    void set_program_icon(Window frame) {
        std::vector<long> icon;
        std::vector<int> sides{px_small_icon_side(), 32, 48};
        std::sort(sides.begin(), sides.end());
        sides.erase(std::unique(sides.begin(), sides.end()), sides.end());
        for (int side : sides) {
            const std::vector<uint32_t> pixels = px_small_icon_pixels(side);
            append_icon(icon, pixels.empty() ? nullptr : pixels.data(), side, side);
        }
        if (!icon.empty())
            write_icon(frame, icon);
    }

    // Pointer input while we move or size the window ourselves; false when none runs.
    bool own_move_event(px_window_t* window, const XEvent& event) {
        x11_window* native = data(window);
        x11_window::own_move& move = native->move;
        if (move.direction < 0)
            return false;
        if (event.type == ButtonPress || event.type == ButtonRelease) {
            end_own_move(native, false);
            return true;
        }
        if (event.type != MotionNotify)
            return false;
        const int dx = event.xmotion.x_root - move.pointer_x;
        const int dy = event.xmotion.y_root - move.pointer_y;
        int x = move.x, y = move.y, width = move.width, height = move.height;
        const int d = move.direction;
        if (d == move_resize_move) {
            x += dx;
            y += dy;
        } else {
            // Corners take both edges next to them.
            const bool left =
                d == move_resize_top_left || d == move_resize_left || d == move_resize_bottom_left;
            const bool right =
                d == move_resize_top_right || d == move_resize_right || d == move_resize_bottom_right;
            const bool top = d == move_resize_top_left || d == move_resize_top || d == move_resize_top_right;
            const bool bottom =
                d == move_resize_bottom_left || d == move_resize_bottom || d == move_resize_bottom_right;
            if (left) {
                const int w = std::max(1, width - dx);
                x += width - w;
                width = w;
            }
            if (right)
                width = std::max(1, width + dx);
            if (top) {
                const int h = std::max(1, height - dy);
                y += height - h;
                height = h;
            }
            if (bottom)
                height = std::max(1, height + dy);
        }
        XMoveResizeWindow(display(), native->frame, x, y, unsigned(width), unsigned(height));
        return true;
    }

    // Ends a move or resize we run ourselves; cancelled, the window goes back to where it started.
    void end_own_move(x11_window* native, bool cancel) {
        x11_window::own_move& move = native->move;
        if (move.direction < 0)
            return;
        move.direction = -1;
        XUngrabPointer(display(), CurrentTime);
        if (cancel)
            XMoveResizeWindow(display(), native->frame, move.x, move.y, unsigned(move.width),
                              unsigned(move.height));
    }

    // Keys while we move or size the window ourselves: Escape puts it back, Enter keeps it where it
    // is, and no other key reaches the window meanwhile. False when no such move runs.
    bool own_move_key(px_window_t* window, XKeyEvent& key) {
        x11_window* native = data(window);
        if (native->move.direction < 0)
            return false;
        const KeySym keysym = XLookupKeysym(&key, 0);
        if (keysym == XK_Escape || keysym == XK_Return || keysym == XK_KP_Enter)
            end_own_move(native, keysym == XK_Escape);
        return true;
    }

    // A press or release that the title bar the window draws takes instead of its controls.
    bool title_bar_button(px_window_t* window, const XButtonEvent& button, bool down) {
        x11_window* native = data(window);
        if (native->is_menu_bar || window->popup || !window->custom_title_bar || !window->enabled ||
            px_state.menu_tracking || button.button > 3)
            return false;
        static const int32_t buttons[] = {0, px_button_left, px_button_middle, px_button_right};
        const unsigned int bit = 1u << button.button;
        const bool frame_press = native->frame_buttons & bit;
        native->frame_buttons &= ~bit;
        if (!down && !frame_press)
            return false;
        const double scale = px_client_scale(window);
        const vec2 position{button.x / scale, button.y / scale};
        const vec2 screen{button.x_root / scale, button.y_root / scale};
        const title_bar_press press =
            px_title_bar_button(window, native->caption_clicks, buttons[button.button], down,
                                uint32_t(button.time), position, screen);
        if (press.action == title_bar_action::pass)
            return !down;
        if (down)
            native->frame_buttons |= bit;
        px_run_title_bar_action(window, press, {double(button.x_root), double(button.y_root)});
        return true;
    }

    // Pixels of this layout take the back buffer's words as they are.
    // The visual an OpenGL config asks for, with a colormap of its own.
    void use_visual(x11_window& native, uint32_t visual_id) {
        XVisualInfo wanted{};
        wanted.visualid = visual_id;
        int count = 0;
        XVisualInfo* found = XGetVisualInfo(display(), VisualIDMask, &wanted, &count);
        if (!found)
            return;
        native.visual = found->visual;
        native.depth = found->depth;
        if (native.colormap)
            XFreeColormap(display(), native.colormap);
        native.colormap = XCreateColormap(display(), root_, found->visual, AllocNone);
        native.direct_pixels = standard_masks(found->visual) && bits_per_pixel(found->depth) == 32;
        XFree(found);
    }

    static bool standard_masks(const Visual* visual) {
        return visual->c_class == TrueColor && visual->red_mask == 0xFF0000 && visual->green_mask == 0xFF00 &&
               visual->blue_mask == 0xFF;
    }

    int bits_per_pixel(int depth) const {
        int count = 0;
        const x_free_ptr<XPixmapFormatValues> formats{XListPixmapFormats(display(), &count)};
        int bits = 0;
        for (int i = 0; i < count; ++i) {
            if (formats.get()[i].depth == depth)
                bits = formats.get()[i].bits_per_pixel;
        }
        return bits;
    }

    // Follows the XSETTINGS owner's property: its changes are the desktop's colour-set changes.
    void watch_settings_owner() {
        settings_owner_ = XGetSelectionOwner(display(), atom_xsettings_selection_);
        if (settings_owner_)
            XSelectInput(display(), settings_owner_, PropertyChangeMask | StructureNotifyMask);
    }

    // True when the event was the settings owner's (or its announcement), which no window of ours
    // receives.
    bool handle_settings_event(const XEvent& event) {
        if (event.type == ClientMessage && event.xclient.window == root_ &&
            event.xclient.message_type == atom_manager_ &&
            Atom(event.xclient.data.l[1]) == atom_xsettings_selection_) {
            watch_settings_owner();
            announce_color_set_change();
            return true;
        }
        if (!settings_owner_ || event.xany.window != settings_owner_)
            return false;
        if (event.type == PropertyNotify && event.xproperty.atom == atom_xsettings_settings_)
            announce_color_set_change();
        else if (event.type == DestroyNotify)
            settings_owner_ = 0;
        return true;
    }

    void announce_color_set_change() {
        std::vector<px_window_t*> targets;
        for (const auto& [x_window, window] : windows_) {
            if (std::find(targets.begin(), targets.end(), window) == targets.end())
                targets.push_back(window);
        }
        for (px_window_t* window : targets) {
            if (!px_window_alive(window))
                continue;
            native_message message;
            message.kind = native_message_kind::color_set_changed;
            deliver(window, message);
        }
    }

    void intern_atoms() {
        atom_xsettings_selection_ =
            XInternAtom(display(), ("_XSETTINGS_S" + std::to_string(screen_)).c_str(), False);
        atom_xsettings_settings_ = XInternAtom(display(), "_XSETTINGS_SETTINGS", False);
        atom_manager_ = XInternAtom(display(), "MANAGER", False);
        atom_wm_protocols_ = XInternAtom(display(), "WM_PROTOCOLS", False);
        atom_wm_delete_window_ = XInternAtom(display(), "WM_DELETE_WINDOW", False);
        atom_net_wm_ping_ = XInternAtom(display(), "_NET_WM_PING", False);
        atom_net_wm_name_ = XInternAtom(display(), "_NET_WM_NAME", False);
        atom_utf8_string_ = XInternAtom(display(), "UTF8_STRING", False);
        atom_net_workarea_ = XInternAtom(display(), "_NET_WORKAREA", False);
        atom_net_frame_extents_ = XInternAtom(display(), "_NET_FRAME_EXTENTS", False);
        atom_net_wm_state_ = XInternAtom(display(), "_NET_WM_STATE", False);
        atom_net_wm_state_modal_ = XInternAtom(display(), "_NET_WM_STATE_MODAL", False);
        atom_net_wm_state_above_ = XInternAtom(display(), "_NET_WM_STATE_ABOVE", False);
        atom_net_wm_state_max_horz_ = XInternAtom(display(), "_NET_WM_STATE_MAXIMIZED_HORZ", False);
        atom_net_wm_state_max_vert_ = XInternAtom(display(), "_NET_WM_STATE_MAXIMIZED_VERT", False);
        atom_net_wm_state_fullscreen_ = XInternAtom(display(), "_NET_WM_STATE_FULLSCREEN", False);
        atom_net_wm_window_type_ = XInternAtom(display(), "_NET_WM_WINDOW_TYPE", False);
        atom_net_wm_window_type_dialog_ = XInternAtom(display(), "_NET_WM_WINDOW_TYPE_DIALOG", False);
        atom_net_wm_window_type_popup_ = XInternAtom(display(), "_NET_WM_WINDOW_TYPE_POPUP_MENU", False);
        atom_net_wm_window_type_tooltip_ = XInternAtom(display(), "_NET_WM_WINDOW_TYPE_TOOLTIP", False);
        atom_net_wm_pid_ = XInternAtom(display(), "_NET_WM_PID", False);
        atom_net_active_window_ = XInternAtom(display(), "_NET_ACTIVE_WINDOW", False);
        atom_net_supported_ = XInternAtom(display(), "_NET_SUPPORTED", False);
        atom_net_wm_moveresize_ = XInternAtom(display(), "_NET_WM_MOVERESIZE", False);
        atom_net_wm_icon_ = XInternAtom(display(), "_NET_WM_ICON", False);
        atom_motif_wm_hints_ = XInternAtom(display(), "_MOTIF_WM_HINTS", False);
        atom_gtk_theme_variant_ = XInternAtom(display(), "_GTK_THEME_VARIANT", False);
    }

    // The work area the window manager publishes (desktop 0), else the whole screen.
    pixel_rect work_area() {
        const pixel_rect screen{0, 0, DisplayWidth(display(), screen_), DisplayHeight(display(), screen_)};
        const x_property value = read_x_property(display(), root_, atom_net_workarea_, 4, XA_CARDINAL);
        if (!value.data)
            return screen;
        pixel_rect area = screen;
        if (value.format == 32 && value.count >= 4) {
            const long* v = reinterpret_cast<const long*>(value.data.get());
            area = {int(v[0]), int(v[1]), int(v[0] + v[2]), int(v[1] + v[3])};
        }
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
    static unsigned long pixel_of(rgba8 rgba, const Visual* visual, int depth) {
        const uint32_t argb = premultiplied_pixel(rgba).value;
        return native_pixel(depth == 32 ? argb : argb | 0xFF000000u, visual, depth);
    }

    void set_window_properties(px_window_t* window, const backend_window_params& params) {
        x11_window* native = data(window);
        Atom protocols[] = {atom_wm_delete_window_, atom_net_wm_ping_};
        XSetWMProtocols(display(), native->frame, protocols, 2);
        set_title(window, params.title);

        XClassHint class_hint;
        std::string res_name = "corvane";
        std::string res_class = px_state.application_name.empty() ? "Corvane" : px_state.application_name;
        class_hint.res_name = res_name.data();
        class_hint.res_class = res_class.data();
        XSetClassHint(display(), native->frame, &class_hint);

        const x_free_ptr<XSizeHints> size_hints{XAllocSizeHints()};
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
        XSetWMNormalHints(display(), native->frame, size_hints.get());

        const x_free_ptr<XWMHints> hints{XAllocWMHints()};
        hints->flags = InputHint | StateHint;
        hints->input = (params.flags & px_window_popup) ? False : True;
        hints->initial_state = NormalState;
        XSetWMHints(display(), native->frame, hints.get());

        const long pid = getpid();
        XChangeProperty(display(), native->frame, atom_net_wm_pid_, XA_CARDINAL, 32, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(&pid), 1);

        std::vector<Atom> states;
        if (params.parent && (params.flags & (px_window_dialog | px_window_modal)))
            XSetTransientForHint(display(), native->frame, data(params.parent)->frame);
        if (params.flags & (px_window_dialog | px_window_modal)) {
            XChangeProperty(display(), native->frame, atom_net_wm_window_type_, XA_ATOM, 32, PropModeReplace,
                            reinterpret_cast<const unsigned char*>(&atom_net_wm_window_type_dialog_), 1);
        }
        if (params.flags & px_window_popup) {
            // A dialog-like popup that is no menu is a tool tip or a hint.
            const bool tip = (params.flags & px_window_dialog) && !(params.flags & px_window_menu);
            const Atom type = tip ? atom_net_wm_window_type_tooltip_ : atom_net_wm_window_type_popup_;
            XChangeProperty(display(), native->frame, atom_net_wm_window_type_, XA_ATOM, 32, PropModeReplace,
                            reinterpret_cast<const unsigned char*>(&type), 1);
        }
        if (params.flags & px_window_modal)
            states.push_back(atom_net_wm_state_modal_);
        if (params.flags & px_window_topmost)
            states.push_back(atom_net_wm_state_above_);
        if (!states.empty()) {
            XChangeProperty(display(), native->frame, atom_net_wm_state_, XA_ATOM, 32, PropModeReplace,
                            reinterpret_cast<const unsigned char*>(states.data()), int(states.size()));
        }
    }

    // Adds or removes up to two _NET_WM_STATE atoms: through the window manager once the window is
    // mapped, in the property it reads at mapping before.
    void set_wm_state(px_window_t* window, Atom first, Atom second, bool add) {
        x11_window* native = data(window);
        if (native->mapped) {
            XEvent event{};
            event.xclient.type = ClientMessage;
            event.xclient.window = native->frame;
            event.xclient.message_type = atom_net_wm_state_;
            event.xclient.format = 32;
            event.xclient.data.l[0] = add ? 1 : 0;
            event.xclient.data.l[1] = long(first);
            event.xclient.data.l[2] = long(second);
            event.xclient.data.l[3] = 1;
            XSendEvent(display(), root_, False, SubstructureRedirectMask | SubstructureNotifyMask, &event);
            return;
        }
        std::vector<Atom> states;
        const x_property value = read_x_property(display(), native->frame, atom_net_wm_state_, 64, XA_ATOM);
        if (value.data && value.format == 32) {
            const Atom* atoms = reinterpret_cast<const Atom*>(value.data.get());
            states.assign(atoms, atoms + value.count);
        }
        std::erase_if(states, [&](Atom a) { return a == first || (second && a == second); });
        if (add) {
            states.push_back(first);
            if (second)
                states.push_back(second);
        }
        XChangeProperty(display(), native->frame, atom_net_wm_state_, XA_ATOM, 32, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(states.data()), int(states.size()));
    }

    // The theme's cursor of that name, else the core cursor font's; named for XFixes clients either
    // way (screen recorders, accessibility tools, our tests).
    Cursor cursor_of(cursor_shape shape) {
        Cursor& cursor = cursors_[size_t(shape)];
        if (cursor)
            return cursor;
        const char* name = cursor_shape_name(shape);
        cursor = XcursorLibraryLoadCursor(display(), name);
        if (!cursor)
            cursor = XCreateFontCursor(display(), core_cursor_glyph(shape));
        if (cursor && has_xfixes_)
            XFixesSetCursorName(display(), cursor, name);
        return cursor;
    }

    static unsigned int core_cursor_glyph(cursor_shape shape) {
        switch (shape) {
        case cursor_shape::arrow:
            return XC_left_ptr;
        case cursor_shape::text:
            return XC_xterm;
        case cursor_shape::hand:
            return XC_hand2;
        case cursor_shape::resize_sideways:
            return XC_sb_h_double_arrow;
        case cursor_shape::resize_up_down:
            return XC_sb_v_double_arrow;
        case cursor_shape::move:
            return XC_fleur;
        }
        return XC_left_ptr;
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
                const KeySym other = XkbKeycodeToKeysym(display(), KeyCode(key.keycode), group, 0);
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
        // An input method's committed text comes as a press of no key.
        if (key.keycode == 0) {
            if (!down)
                return;
            native_message text;
            text.kind = native_message_kind::text;
            text.time = uint32_t(key.time);
            text.text = typed_text(window, key);
            if (!text.text.empty())
                deliver(window, text);
            return;
        }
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
        const bool consumed = deliver(window, message);
        if (!down || consumed || !px_window_alive(window))
            return;
        native_message text;
        text.kind = native_message_kind::text;
        text.time = message.time;
        text.text = typed_text(window, key);
        if (!text.text.empty())
            deliver(window, text);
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
        if (button.button <= 3 && title_bar_button(window, button, down))
            return;
        native_message message;
        message.time = uint32_t(button.time);
        message.client = {double(button.x), double(button.y)};
        message.screen = {double(button.x_root), double(button.y_root)};
        // X has no scroll-bar messages: every scroll arrives here as a wheel button and becomes a
        // scroll event, so windows need no hidden scroll-bar children to catch them.
        if (button.button >= 4 && button.button <= 7) {
            if (!down)
                return;
            message.kind = native_message_kind::wheel;
            message.modifiers = pointer_modifiers(button.state);
            // Notches are positive towards the user (down) and to the right.
            message.wheel_y = button.button == 4 ? -1 : button.button == 5 ? 1 : 0;
            message.wheel_x = button.button == 6 ? -1 : button.button == 7 ? 1 : 0;
            deliver(window, message);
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
        deliver(window, message);
    }

    void handle_configure(px_window_t* window, XConfigureEvent& configure) {
        x11_window* native = data(window);
        if (configure.window != native->frame)
            return;
        keep_asked_position(window);
        const int client_height = std::max(1, configure.height - native->menu_bar);
        if (configure.width != native->width || client_height != native->height) {
            native->width = configure.width;
            native->height = client_height;
            XMoveResizeWindow(display(), native->client, 0, native->menu_bar, configure.width, client_height);
        }
        int x = configure.x;
        int y = configure.y;
        // A real (not synthetic) event under a window manager is relative to the manager's frame.
        if (!configure.send_event || native->is_menu_bar) {
            Window child;
            XTranslateCoordinates(display(), native->frame, root_, 0, 0, &x, &y, &child);
        }
        native_message message;
        message.kind = native_message_kind::configure;
        message.x = x;
        message.y = y + native->menu_bar;
        message.width = configure.width;
        message.height = client_height;
        deliver(window, message);
    }

    // After a position we asked for, each time the window or its frame moves or the extents change:
    // the client area at the asked place without a frame ends the watch; exactly the frame's left and top
    // extents beyond it means the manager took the position for its frame's (it ignores static gravity), and
    // the window asks again that much further up and left. Anywhere else the watch goes on, since the extents
    // may still be on their way; a move by the user, a maximise or a new position asked for ends it.
    void keep_asked_position(px_window_t* window) {
        x11_window* native = data(window);
        if (!native->asked_position || !native->manager_frame || native->is_menu_bar)
            return;
        if (native->maximized || window->full_screen) {
            native->asked_position.reset();
            return;
        }
        int x = 0, y = 0;
        Window child;
        if (!XTranslateCoordinates(display(), native->frame, root_, 0, 0, &x, &y, &child))
            return;
        y += native->menu_bar;
        const auto [asked_x, asked_y] = *native->asked_position;
        const frame_extents& frame = native->extents;
        // A manager may set the extents of a frame it puts on before it moves the client into it,
        // so the window being in place says nothing while it has a frame to come or there: only
        // without one (our own title bar, the extents gone) does it end the watch.
        const bool no_extents = frame.left == 0 && frame.top == 0 && frame.right == 0 && frame.bottom == 0;
        if (x == asked_x && y == asked_y) {
            if (native->undecorated && no_extents)
                native->asked_position.reset();
        } else if ((frame.left != 0 || frame.top != 0) && x == asked_x + frame.left &&
                   y == asked_y + frame.top) {
            native->asked_position.reset();
            XMoveWindow(display(), native->frame, asked_x - frame.left,
                        asked_y - frame.top - native->menu_bar);
        }
    }

    // A window manager moves its frame, and ours with it, without telling us (it sends its own
    // notice only when it moves our window for us): the frame's moves are followed instead.
    void reparented(px_window_t* window, Window parent) {
        x11_window* native = data(window);
        if (native->manager_frame) {
            XSelectInput(display(), native->manager_frame, NoEventMask);
            manager_frames_.erase(native->manager_frame);
            native->manager_frame = 0;
        }
        if (parent == root_)
            return;
        native->manager_frame = parent;
        manager_frames_[parent] = window;
        XSelectInput(display(), parent, StructureNotifyMask);
        follow_manager_frame(window);
    }

    void follow_manager_frame(px_window_t* window) {
        x11_window* native = data(window);
        keep_asked_position(window);
        int x = 0, y = 0;
        Window child;
        if (!XTranslateCoordinates(display(), native->frame, root_, 0, 0, &x, &y, &child))
            return;
        if (x == window->client_x && y + native->menu_bar == window->client_y)
            return;
        native_message message;
        message.kind = native_message_kind::configure;
        message.x = x;
        message.y = y + native->menu_bar;
        message.width = native->width;
        message.height = native->height;
        deliver(window, message);
    }

    void handle_property(px_window_t* window, XPropertyEvent& property) {
        x11_window* native = data(window);
        if (property.atom == atom_net_frame_extents_) {
            const x_property value =
                read_x_property(display(), native->frame, atom_net_frame_extents_, 4, XA_CARDINAL);
            if (value.data && value.format == 32 && value.count == 4) {
                const long* v = reinterpret_cast<const long*>(value.data.get());
                native->extents = {int(v[0]), int(v[2]), int(v[1]), int(v[3])};
                // A frame we dropped says nothing about the frames of other windows.
                if (!native->undecorated)
                    extents_ = native->extents;
                keep_asked_position(window);
            }
            return;
        }
        if (property.atom == atom_net_wm_state_) {
            bool horizontal = false, vertical = false;
            const x_property value =
                read_x_property(display(), native->frame, atom_net_wm_state_, 64, XA_ATOM);
            if (value.data) {
                const Atom* states = reinterpret_cast<const Atom*>(value.data.get());
                for (unsigned long i = 0; i < value.count; ++i) {
                    horizontal |= states[i] == atom_net_wm_state_max_horz_;
                    vertical |= states[i] == atom_net_wm_state_max_vert_;
                }
            }
            set_maximized_state(window, native->maximized, horizontal && vertical);
        }
    }

    void handle(XEvent& event) {
        if (event.type == MappingNotify) {
            XRefreshKeyboardMapping(&event.xmapping);
            return;
        }
        if (handle_settings_event(event) || xdnd_->handle(event))
            return;
        if (clipboard_ && clipboard_->handle_event(event))
            return;
        if (event.type == ConfigureNotify) {
            if (const auto framed = manager_frames_.find(event.xconfigure.window);
                framed != manager_frames_.end()) {
                follow_manager_frame(framed->second);
                return;
            }
        }
        px_window_t* window = find(event.xany.window);
        if (!window)
            return;
        x11_window* native = data(window);
        native_message message;
        switch (event.type) {
        case ReparentNotify:
            if (event.xreparent.window == native->frame)
                reparented(window, event.xreparent.parent);
            return;
        case KeyPress:
            if (own_move_key(window, event.xkey))
                return;
            [[fallthrough]];
        case KeyRelease:
            handle_key(window, event.xkey, event.type == KeyPress);
            return;
        case ButtonPress:
        case ButtonRelease:
            if (own_move_event(window, event))
                return;
            handle_button(window, event.xbutton, event.type == ButtonPress);
            return;
        case MotionNotify:
            if (own_move_event(window, event))
                return;
            message.kind = native_message_kind::motion;
            message.time = uint32_t(event.xmotion.time);
            message.client = {double(event.xmotion.x), double(event.xmotion.y)};
            message.screen = {double(event.xmotion.x_root), double(event.xmotion.y_root)};
            message.modifiers = pointer_modifiers(event.xmotion.state);
            deliver(window, message);
            return;
        case LeaveNotify:
            if (event.xcrossing.window != native->client || event.xcrossing.detail == NotifyInferior)
                return;
            // A grab by another client (the window manager, a screenshot tool, a menu) takes the
            // pointer away while it is over us: hover and any press in progress must end, or they
            // stay stuck until the pointer comes back.
            if (event.xcrossing.mode == NotifyGrab) {
                message.kind = native_message_kind::leave;
                deliver(window, message);
                if (!px_window_alive(window))
                    return;
                native_message lost;
                lost.kind = native_message_kind::capture_lost;
                deliver(window, lost);
                return;
            }
            if (event.xcrossing.mode != NotifyNormal)
                return;
            message.kind = native_message_kind::leave;
            deliver(window, message);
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
            deliver(window, message);
            return;
        case Expose:
            if (event.xexpose.window != native->client)
                return;
            message.kind = native_message_kind::expose;
            message.x = event.xexpose.x;
            message.y = event.xexpose.y;
            message.width = event.xexpose.width;
            message.height = event.xexpose.height;
            deliver(window, message);
            return;
        case ConfigureNotify:
            handle_configure(window, event.xconfigure);
            return;
        case MapNotify:
            if (event.xmap.window != native->frame)
                return;
            native->mapped = true;
            // A window manager gives the focus itself, to the window asked for by activation.
            if (std::exchange(native->focus_when_mapped, false) &&
                !window_manager_supports(atom_net_active_window_))
                XSetInputFocus(display(), native->frame, RevertToParent, CurrentTime);
            return;
        case UnmapNotify:
            if (event.xunmap.window == native->frame) {
                native->mapped = false;
                // The server has dropped our grab with the window: a move we ran is over.
                native->move.direction = -1;
            }
            return;
        case PropertyNotify:
            handle_property(window, event.xproperty);
            return;
        case ClientMessage:
            if (event.xclient.message_type != atom_wm_protocols_)
                return;
            if (Atom(event.xclient.data.l[0]) == atom_wm_delete_window_) {
                message.kind = native_message_kind::close;
                deliver(window, message);
            } else if (Atom(event.xclient.data.l[0]) == atom_net_wm_ping_) {
                // The window manager checks that we answer.
                XEvent reply = event;
                reply.xclient.window = root_;
                XSendEvent(display(), root_, False, SubstructureRedirectMask | SubstructureNotifyMask,
                           &reply);
            }
            return;
        default:
            return;
        }
    }

    Display* display() const { return display_.get(); }

    // Declared first, so that it closes last: everything below is freed through it.
    x_display_ptr display_;
    int screen_ = 0;
    Window root_ = 0;
    Visual* visual_ = nullptr;
    int depth_ = 0;
    x_input_method_ptr input_method_;
    // The input style composing in place, when the input method offers one.
    XIMStyle on_the_spot_style_ = 0;
    std::unique_ptr<x11_clipboard> clipboard_;
    std::unique_ptr<xdnd> xdnd_;
    double scale_ = 1.0;
    bool direct_pixels_ = false;
    frame_extents extents_;
    std::unordered_map<Window, px_window_t*> windows_;
    // The window manager's frames around our windows, whose moves we follow.
    std::unordered_map<Window, px_window_t*> manager_frames_;
    std::unordered_set<unsigned int> pressed_keys_;
    uint32_t extra_buttons_ = 0;
    bool has_xfixes_ = false;
    // Made on first use, one per shape; they go with the connection.
    Cursor cursors_[6] = {};

    // The XSETTINGS owner whose property we follow; 0 without a settings daemon.
    Window settings_owner_ = 0;
    Atom atom_xsettings_selection_ = 0;
    Atom atom_xsettings_settings_ = 0;
    Atom atom_manager_ = 0;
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
    Atom atom_net_wm_state_fullscreen_ = 0;
    Atom atom_net_wm_window_type_ = 0;
    Atom atom_net_wm_window_type_dialog_ = 0;
    Atom atom_net_wm_window_type_popup_ = 0;
    Atom atom_net_wm_window_type_tooltip_ = 0;
    Atom atom_net_wm_pid_ = 0;
    Atom atom_net_active_window_ = 0;
    Atom atom_net_supported_ = 0;
    Atom atom_net_wm_moveresize_ = 0;
    Atom atom_net_wm_icon_ = 0;
    Atom atom_motif_wm_hints_ = 0;
    Atom atom_gtk_theme_variant_ = 0;
    // Set by Xlib when the connection to the server is gone; nothing is asked of it afterwards.
    bool lost_ = false;
};

} // namespace

x11_preedit* x11_window_preedit(px_window_t* window) {
    if (!px_window_alive(window) || !window->native || !px_state.backend ||
        px_state.backend->name() != std::string("x11"))
        return nullptr;
    return data(window)->preedit.get();
}

std::unique_ptr<px_backend> make_x11_backend() {
    return std::make_unique<x11_backend>();
}
