// The application object: windows in most-recently-active order, their owners, the recent list and
// the tabs it builds.
#include "corvane/app/shell/main_application.h"

#include "core/base/log.h"
#include "core/concurrency/timer.h"
#include "core/system/free_memory.h"
#include "corvane/app/pipe/connection_handler.h"
#include "corvane/app/shell/application_commands.h"
#include "corvane/app/shell/effective_settings.h"
#include "corvane/app/windows/secondary_window_list.h"
#include "corvane/browse/clone/clone_service.h"
#include "corvane/client/effects/app_service.h"
#include "corvane/client/messages/repo_client_context.h"
#include "corvane/client/pages/browse_tab_page.h"
#include "corvane/client/service/repository_service.h"
#include "corvane/commands/dialogs/git_user_window.h"
#include "corvane/commands/dialogs/gitflow_config_window.h"
#include "corvane/operations/git/commit_message_file.h"
#include "corvane/operations/settings/preference_defaults.h"
#include "corvane/page_render/frame/page_controls.h"
#include "corvane/page_render/root/browse_page_render.h"
#include "corvane/palette/commands/command_loader.h"
#include "platform/menu/px_menu.h"
#include "platform/pixel_snap.h"
#include "platform/px_ipc.h"
#include "platform/px_placement.h"
#include "platform/px_shell.h"
#include "platform/px_timeouts.h"
#include "platform/px_window.h"
#include "ui/builders/palette/command_palette_data_source.h"
#include "ui/builders/protocol/control_builder.h"
#include "ui/controls/theme/theme.h"
#include "ui/resources/settings/settings.h"
#include "ui/window/impl/window_factory.h"

#include <algorithm>
#include <optional>

// One per window: hears that window's close request and end, for the application.
class main_application::window_owner final : public window_handler {
public:
    // close_request carries no window, so the owner keeps the one it stands for and adds it to
    // what it forwards. Neither pointer nor reference owns anything.
    window_owner(main_application& app, window* w) : app_(app), window_(w) {}
    void close_request(std::function<void(bool)> reply) override {
        app_.window_close_request(window_, reply);
    }
    void window_destroyed(window&) override { app_.window_destroyed(window_); }
    window* owned() const { return window_; }

private:
    main_application& app_;
    window* window_;
};

// The command list is filled by the lambda on the first lookup and not here, so it may take this
// while the object is still being built.
main_application::main_application(application_services services)
    : services_(std::move(services)), project_dir_(px_desktop_directory()),
      commands_(
          [this](std::vector<std::unique_ptr<command>>& list) { create_application_commands(*this, list); }) {
    // add_recent and take_recent ask for the list's elements without checking its kind, so it has
    // to be an array from the start.
    recent_list() = value::make_array();
}

main_application::~main_application() {
    *alive_ = nullptr;
    // Windows still open must not report to owners that are gone.
    for (window* w : windows_)
        w->set_handler(nullptr);
}

void main_application::set_theme(SP<::theme> t) {
    // Only replaces the stored theme: tabs and windows built from now on take it, and those
    // already open are not restyled here.
    services_.theme = std::move(t);
}

// --- One window ---

root_control* main_application::root_control_of(window* w) {
    if (!w)
        return nullptr;
    control* bar = w->get_root_control();
    if (!bar)
        return nullptr;
    // build_root_control wraps the root control in other content, so it is looked for by type
    // among the children of the window's top control. A window without one gives null.
    for (control* child = bar->first_child(); child; child = child->next_sibling()) {
        if (auto* root = dynamic_cast<root_control*>(child))
            return root;
    }
    return nullptr;
}

repo_client_control* main_application::current_tab(window* w) {
    root_control* root = root_control_of(w);
    return root ? root->selected_tab() : nullptr;
}

// Brings the window forward before selecting the tab. A root control that is in no window only has
// its selection changed.
void main_application::activate_tab(root_control& root, repo_client_control& tab) {
    if (root.window())
        px_activate_window(root.window()->native_window());
    root.select_tab_control(&tab);
}

// Leaves out untouched when there is no native window, so new_window called after the last window
// has gone still has the size saved before.
void main_application::save_window_size(window* w, value& out) {
    if (!w || !w->native_window())
        return;
    const vec2 size = px_get_restored_client_size(w->native_window());
    value session = value::make_object();
    // These two keys are the ones build_root_control reads back from a session.
    session.members()["window_width"] = size.x;
    session.members()["window_height"] = size.y;
    out = std::move(session);
}

// Only a browse tab replaces out; with any other page, the layout saved from an earlier browse tab
// stays in use. The inherit mode keeps the layout and leaves out the rest of the page's state.
void main_application::save_tab_state(window* w, value& out) {
    repo_client_control* tab = current_tab(w);
    if (tab && tab->model().arguments().kind() == repo_client_page_kind::browse)
        out = make_tab_state(*tab, tab_state_mode::inherit);
}

// Walks from the back, where the most recently active window is, so the window the user was in
// last is preferred. Windows limited to one tab, as the preferences window is, are passed over.
window* main_application::last_multi_tab_window() const {
    for (auto it = windows_.rbegin(); it != windows_.rend(); ++it) {
        root_control* root = root_control_of(*it);
        if (root && root->allow_multiple_tabs())
            return *it;
    }
    return nullptr;
}

px_window_t* main_application::current_px_window() const {
    return windows_.empty() ? nullptr : windows_.back()->native_window();
}

// --- Windows and tabs ---

void main_application::new_window() {
    window* w = windows_.empty() ? nullptr : windows_.back();
    // Size and layout are taken from the window active now, before the new one is built and takes
    // its place at the back of the list. They go into members, so they are still there when that
    // window has closed.
    save_window_size(w, new_window_session_);
    save_tab_state(w, new_tab_state_);
    open_window(repo_client_arguments{welcome_page_arguments{}}, {}, new_tab_state_, new_window_session_);
}

window* main_application::open_window(const repo_client_arguments& arguments, const std::string& position,
                                      const value& tab_state, const value& window_session) {
    // Flag 2 asks build_root_control for a window of one tab, which only the preferences page gets
    // here.
    const uint32_t flags = arguments.kind() == repo_client_page_kind::preferences ? 2 : 0;
    // The window comes first, so that when none can be made no tab and none of its services are
    // built either.
    window* w = build_root_control(position, window_session, flags);
    if (!w)
        return nullptr;
    SP<repo_client_control> tab = build_tab(arguments, &tab_state);
    root_control_of(w)->add_tab(tab.get(), true);
    return w;
}

void main_application::new_tab() {
    // A window of one tab would refuse it: the last window that takes several gets it.
    window* w = last_multi_tab_window();
    // new_window already puts a welcome tab into the window it opens, so there is nothing left to
    // add.
    if (!w) {
        new_window();
        return;
    }
    save_tab_state(w, new_tab_state_);
    SP<repo_client_control> tab = build_tab(repo_client_arguments{welcome_page_arguments{}}, &new_tab_state_);
    root_control_of(w)->add_tab(tab.get(), true);
}

// Marks just the selected tab of each window; the tabs behind it are left alone.
void main_application::refresh_tabs() {
    for (window* w : windows_) {
        if (repo_client_control* tab = current_tab(w))
            tab->mark_state_dirty();
    }
}

// Searches from the least recently active window on and stops at the first match; a pair of nulls
// means none. With only_single_tab_windows, a window holding two tabs is skipped even if one of
// them would match. The pointers are not owning and hold only while the tab stays in its root
// control.
std::pair<root_control*, repo_client_control*>
main_application::find_tab(const std::function<bool(const repo_client_control&)>& predicate,
                           bool only_single_tab_windows) const {
    for (window* w : windows_) {
        root_control* root = root_control_of(w);
        if (!root || (only_single_tab_windows && root->tabs().size() != 1))
            continue;
        for (const SP<repo_client_control>& tab : root->tabs()) {
            if (predicate(*tab))
                return {root, tab.get()};
        }
    }
    return {nullptr, nullptr};
}

// --- Recent list ---

namespace {

const std::string* session_entry_path(const value& entry) {
    if (!entry.is_object())
        return nullptr;
    auto it = entry.members().find("path");
    return it != entry.members().end() && it->second.is_string() ? &it->second.string_value() : nullptr;
}

} // namespace

void main_application::add_recent(value entry) {
    // The path points into the entry, so it is used for comparing before the entry is moved into
    // the list and not read afterwards.
    const std::string* path = session_entry_path(entry);
    if (!path || path->empty())
        return;
    value::array& list = recent_list().elements();
    // A known path has its entry replaced where it stands; only a new path goes to the front. With
    // A, B in the list, adding B again keeps the order, while adding C gives C, A, B.
    for (value& existing : list) {
        const std::string* other = session_entry_path(existing);
        if (other && *other == *path) {
            existing = std::move(entry);
            return;
        }
    }
    list.insert(list.begin(), std::move(entry));
    // The cut is made at the back, so the entry just inserted is kept.
    if (list.size() > recent_capacity)
        list.resize(recent_capacity);
}

// Returns a copy of the entry and moves the entry itself to the front: index 2 of A, B, C returns
// C and leaves C, A, B. An index past the end returns a default value and changes nothing.
value main_application::take_recent(size_t index) {
    value::array& list = recent_list().elements();
    if (index >= list.size())
        return {};
    value entry = list[index];
    if (index > 0) {
        // The entry is moved out before the erase, which would destroy it, and goes in again at
        // the front.
        value moved = std::move(list[index]);
        list.erase(list.begin() + std::ptrdiff_t(index));
        list.insert(list.begin(), std::move(moved));
    }
    return entry;
}

void main_application::remember_window_tabs(window* w) {
    root_control* root = root_control_of(w);
    if (!root)
        return;
    for (const SP<repo_client_control>& tab : root->tabs()) {
        // A tab that is not ready is left out, so that it does not replace an earlier entry for
        // the same path with what it holds so far.
        if (tab->model().arguments().kind() == repo_client_page_kind::browse && tab->model().is_ready())
            add_recent(make_tab_state(*tab, tab_state_mode::full));
    }
}

void main_application::remember_window_position(const std::string& path, window* w) {
    if (w && w->native_window())
        window_positions_[path] = value(px_window_placement_text(w->native_window()));
}

// Applies the same two conditions as remember_window_tabs, to one tab, and also keeps the window's
// placement under the repository's path, where window_position_for finds it.
void main_application::remember_tab(repo_client_control& tab, window* w) {
    if (tab.model().arguments().kind() != repo_client_page_kind::browse || !tab.model().is_ready())
        return;
    remember_window_position(tab_repository_path(tab), w);
    add_recent(make_tab_state(tab, tab_state_mode::full));
    schedule_auto_save();
}

// The stored values can be of any kind, so the string is checked for. The empty result for an
// unknown path is what build_root_control takes as no placement.
std::string main_application::window_position_for(const std::string& path) const {
    auto it = window_positions_.find(path);
    return it != window_positions_.end() && it->second.is_string() ? it->second.string_value()
                                                                   : std::string();
}

// --- Building windows and tabs ---

window* main_application::build_root_control(const std::string& position, const value& window_session,
                                             uint32_t flags) {
    root_callbacks callbacks;
    callbacks.tab_dropped_outside = [this](repo_client_control& tab, vec2 point) {
        tab_dropped_outside(tab, point);
    };
    // A tab made through this callback gets no state to restore, hence the null. The root control
    // passes itself in, so the tab lands in the window that asked and not in the most recently
    // active one.
    callbacks.new_tab = [this](root_control& root) {
        SP<repo_client_control> tab = build_tab(repo_client_arguments{welcome_page_arguments{}}, nullptr);
        root.add_tab(tab.get(), true);
        schedule_auto_save();
    };
    // A tab closed in its window is remembered in the same way as one closed by the command.
    callbacks.tab_closed = [this](repo_client_control& tab, window* w) { remember_tab(tab, w); };
    SP<root_control> root(new root_control(services_.factory, (flags & 2) == 0, std::move(callbacks)));
    SP<control> bar(make_secondary_window_content(root.get(), services_.theme.get()));

    // A saved size comes from a file: one larger than the monitors together (another set-up, or
    // a damaged session) is cut to their bounding box by the platform, as a restored placement is,
    // so that the window's surfaces stay within what a screen can show.
    auto saved_dimension = [&](const char* key) {
        // A missing key, a value that gives no number and a size below ui_scaled(16) all end as 0,
        // which stands for "not saved" from here on.
        double size = 0;
        if (window_session.is_object()) {
            auto it = window_session.members().find(key);
            if (it != window_session.members().end())
                it->second.get_double(size);
        }
        return size >= ui_scaled(16) ? size : 0.0;
    };
    const vec2 saved{saved_dimension("window_width"), saved_dimension("window_height")};
    const vec2 cut = px_size_within_the_screens(saved);
    // A side cut below the smallest saved size (a degenerate monitor) keeps what was saved.
    const auto dimension = [](double saved_size, double cut_size, double fallback) {
        // A saved size is already in the window's units, so only the fallback is scaled. At a
        // scale of 1, a saved width of 0 gives 1200, a saved 3000 cut to 1920 gives 1920, and a
        // saved 800 cut to 10 stays 800.
        if (saved_size <= 0)
            return ui_scaled(fallback);
        return cut_size >= ui_scaled(16) ? cut_size : saved_size;
    };
    const double width = dimension(saved.x, cut.x, 1200);
    const double height = dimension(saved.y, cut.y, 650);
    // A second numbering: flag 2 of this method, the window of one tab, becomes flag 1 of the
    // window factory.
    const uint32_t window_flags = (flags & 2) ? 1 : 0;
    window* w = services_.factory ? services_.factory->create_window(nullptr, width, height, "Corvane",
                                                                     window_flags, bar.get())
                                  : nullptr;
    if (!w)
        return nullptr;
    // The owner needs the window's pointer, so it is made after the window. owners_ keeps it
    // alive, and the window is given only a plain pointer to it.
    owners_.push_back(std::make_unique<window_owner>(*this, w));
    w->set_handler(owners_.back().get());
    if (services_.key_bindings)
        w->set_key_bindings(services_.key_bindings);
    if (services_.pointer_bindings)
        w->set_pointer_bindings(services_.pointer_bindings);
    if (!position.empty()) {
        // Both count as true unless the settings say otherwise, so without settings the placement
        // is restored in full.
        bool full = true;
        bool workspace = true;
        if (services_.settings) {
            services_.settings->get_bool("remember_full_screen", full);
            services_.settings->get_bool("remember_workspace", workspace);
        }
        px_restore_window_placement(w->native_window(), position.c_str(), full, workspace);
    }
    bool hide_menu = prefs::hide_menu.default_value;
    if (services_.settings)
        services_.settings->get_bool(prefs::hide_menu.key, hide_menu);
    if (w->native_window())
        px_set_menu_bar_hidden(w->native_window(), hide_menu);
    // Listed at the back, the new window counts as the most recently active one at once, and the
    // commands act on it before any of its tabs reports focus.
    windows_.push_back(w);
    schedule_auto_save();
    return w;
}

namespace {

// The tab opens the Git user and Git Flow dialogs through these; without a text environment or a
// window factory nothing opens.
dialog_windows repository_dialog_windows() {
    dialog_windows hooks;
    hooks.show_git_user_window = [](git_user_dialog_request r) {
        if (r.environment && r.factory)
            show_git_user_window(*r.environment, r.parent, *r.factory, r.theme_object, r.name, r.email,
                                 r.global, r.before_commit, std::move(r.on_done));
    };
    hooks.show_gitflow_config_window = [](gitflow_dialog_request r) {
        if (r.environment && r.factory)
            show_gitflow_config_window(*r.environment, r.parent, *r.factory, r.theme_object,
                                       std::move(r.page), r.config, r.initialise, std::move(r.on_done));
    };
    return hooks;
}

} // namespace

SP<repo_client_control> main_application::build_tab(const repo_client_arguments& arguments,
                                                    const value* state) {
    // The services are given the address of tools_, and the context below the addresses of state_,
    // project_dir_ and other members. A tab therefore sees later changes without being rebuilt,
    // but must not outlive the application.
    repository_service_setup repository;
    repository.timers = services_.timers;
    repository.ui_queue = &px_main_queue;
    repository.file_system = services_.file_system;
    repository.settings = &tools_;
    repository.lexing = services_.lexing;

    app_service_setup setup;
    setup.application = this;
    setup.repository_service = std::make_unique<repository_service>(std::move(repository));
    setup.clone_service = std::make_unique<clone_service>(px_main_queue, &tools_);
    setup.window_factory = services_.factory;
    setup.text_control_environment = services_.text_environment;
    setup.timer_scheduler = services_.timers;
    setup.main_queue = &px_main_queue;
    setup.dialog_windows = repository_dialog_windows();
    setup.page_controls = page_control_selector;
    // The tab's history and diffs were mostly built on its own threads, whose allocator arenas
    // keep the freed pages resident until asked for them: a closed tab hands them back once its
    // threads have ended and their last deliveries have run.
    setup.closed = [] { post_release_free_memory(px_main_queue); };

    repo_client_context context;
    context.timers = services_.timers;
    context.text_environment = services_.text_environment;
    context.theme_object = services_.theme.get();
    context.windows = services_.factory;
    context.packages_path = services_.packages_path;
    context.safe_mode = &services_.safe_mode;
    context.saved_state = &state_;
    context.last_clone_folder = &project_dir_;
    context.previous_commit_messages = &previous_commit_messages_;
    context.render_browse_page = render_browse_page;
    context.log_router = services_.log_router;
    context.resources = services_.resources;
    // The list is built anew on each call into a member that all tabs share, so the returned
    // pointer shows only the latest contents and should be read before the next call. Null means
    // there are no loaded commands.
    context.palette_commands = [this]() -> const std::vector<command_palette_entry>* {
        if (!services_.commands)
            return nullptr;
        palette_commands_.clear();
        for (const command_entry& e : services_.commands->entries())
            palette_commands_.push_back({e.caption.to_string(), e.command_text.to_string()});
        return &palette_commands_;
    };

    SP<repo_client_control> tab(
        new repo_client_control(std::move(context), std::move(setup), nullptr,
                                [this](substring name) { return find_command(name); }));
    // The page is made from the context the tab keeps.
    tab->model().set_page(tab->context(), arguments);
    // This is how windows_ stays in order of activity: tab_focused moves the tab's window to the
    // back.
    tab->set_on_activated([this](repo_client_control& t) { tab_focused(t); });
    style_with_window_theme(*tab, services_.theme.get());
    post_settings(*tab);
    // Only a browse page gets a saved state. A null one, as well as no state at all, leaves the
    // page as it starts.
    if (state && !state->is_null() && arguments.kind() == repo_client_page_kind::browse)
        tab->post({browse_page_message{browse_messages::restore_state{*state}}});
    // A commit's message stays in the git directory until its git has ended: one found now
    // belongs to a commit the program was killed in, and goes back into the message box.
    if (const auto* browse = dynamic_cast<const browse_tab_page*>(tab->model().page())) {
        if (std::optional<std::string> left = take_left_commit_message(browse->page().git_dir))
            tab->post({browse_page_message{browse_messages::set_commit_message{std::move(*left), false}}});
    }
    return tab;
}

void main_application::post_settings(repo_client_control& tab) {
    // The whole merged object is sent each time, not just what changed, so a new tab and a changed
    // setting go through the same message.
    if (tab.model().arguments().kind() != repo_client_page_kind::browse || !services_.settings)
        return;
    tab.post({browse_page_message{browse_messages::load_settings{effective_settings(*services_.settings)}}});
}

// --- Window events ---

void main_application::window_close_request(window* w, const std::function<void(bool)>& reply) {
    // Remembers the tabs only while the window is still listed; a request for one that is not is
    // still answered.
    for (window* listed : windows_) {
        if (listed == w)
            remember_window_tabs(w);
    }
    // With the last window closing, the save is made now, while its tabs are there to be read, and
    // after their entries have gone into the recent list.
    if (windows_.size() == 1)
        final_save();
    reply(true);
}

void main_application::window_destroyed(window* w) {
    // Only the list entry goes. This call comes from a method of the window's owner, which must
    // not be destroyed while it runs, so owners_ is left alone.
    std::erase(windows_, w);
    schedule_auto_save();
}

void main_application::tab_dropped_outside(repo_client_control& tab, vec2 screen_point) {
    save_window_size(windows_.empty() ? nullptr : windows_.back(), new_window_session_);
    // No position is given, since the drop point decides it below, and flag 0 makes a window that
    // takes several tabs.
    window* w = build_root_control({}, new_window_session_, 0);
    if (!w)
        return;
    // Where the tab was, before it moves.
    const rect was = tab.window() ? tab.visible_bounds_in_window() : rect{};
    root_control_of(w)->add_tab(&tab, true);
    // The window is shifted by the place the tab had in its old one. Dropped at (500, 400) with
    // its former corner at (40, 132), the tab gets a window at (460, 300): 500 less 40, and 400
    // less 100. A tab that was in no window has a zero rectangle.
    if (w->native_window())
        px_set_window_position(w->native_window(), {screen_point.x - was.x0, screen_point.y - (was.y0 - 32)},
                               false);
}

void main_application::tab_focused(repo_client_control& tab) {
    check_for_update();
    for (auto it = windows_.begin(); it != windows_.end(); ++it) {
        // A tab moving between windows is still listed by the one it leaves.
        if (current_tab(*it) == &tab && tab.window() == *it) {
            // The pointer is copied before the erase, which invalidates the iterator, and the
            // return that follows keeps the loop from using it again. With windows A, B, C, focus
            // in A gives B, C, A.
            window* w = *it;
            windows_.erase(it);
            windows_.push_back(w);
            schedule_auto_save();
            return;
        }
    }
}

void main_application::quit_request(std::function<void(bool)> reply) {
    // A signal asked the program to end: nothing may wait for the user now.
    quitting_ = true;
    // Flushes and saves as final_save does, but without setting closing_save_, which belongs to
    // the exits the user asked for.
    flush_pages();
    save_session();
    reply(true);
    // The session ends here (SIGTERM, SIGHUP, Ctrl+C): nothing else would end the loop.
    px_quit();
}

void main_application::exit_request(std::function<void(bool)> reply) {
    // A failed save is told (in a box of its own loop) before the windows go.
    final_save();
    // Set after the save, unlike in quit_request, because the message about a failed save may
    // still wait for the user here.
    quitting_ = true;
    reply(true);
    px_quit();
}

// The pages are flushed before the session is written. closing_save_ is true only during this one
// save_session call, which sets it apart from the saves made while the program goes on.
void main_application::final_save() {
    flush_pages();
    closing_save_ = true;
    save_session();
    closing_save_ = false;
}

void main_application::new_connection(px_ipc_connection* connection) {
    SP<connection_handler> handler =
        make_sp<connection_handler>(connection, [this](const command_line& line, connection_handler& pipe) {
            log_forwarded_command_line(line);
            // Without merge tabs the caller is answered at once, 1 for a failed command line and 0
            // otherwise. With them the handler returns reply_later, and the answer depends on the
            // callbacks posted to the tabs.
            const command_line_outcome outcome = handle_command_line(line, true);
            if (outcome.merge_tabs.empty())
                return outcome.failed ? 1 : 0;
            // The caller learns how the merges ended.
            std::vector<std::function<void(bool)>> callbacks = pipe.wait_for_tabs(outcome.merge_tabs.size());
            // Callbacks and tabs are paired by index, which is why wait_for_tabs is asked for
            // exactly as many as there are tabs. Each callback is moved into its tab's message.
            for (size_t i = 0; i < outcome.merge_tabs.size(); ++i)
                outcome.merge_tabs[i]->post(
                    {merge_page_message{merge_messages::wait{std::move(callbacks[i])}}});
            return connection_handler::reply_later;
        });
    connection->set_handler(handler.get());
}

// --- Tab state ---

std::string tab_repository_path(const repo_client_control& tab) {
    // The const is cast away only to reach model(); nothing is changed. Any page other than a
    // browse page gives an empty path, so restore_tab does not take a welcome tab for an open
    // repository.
    const repo_client_arguments& arguments = const_cast<repo_client_control&>(tab).model().arguments();
    if (const auto* browse = std::get_if<browse_page_arguments>(&arguments.payload))
        return browse->path;
    return {};
}

// The full mode saves the page's whole state, for the recent list; the inherit mode saves its
// layout only, for a new tab to start from. A tab on another kind of page gives a default value.
value make_tab_state(repo_client_control& tab, tab_state_mode mode) {
    if (tab.model().arguments().kind() != repo_client_page_kind::browse)
        return {};
    value state = value::make_object();
    if (auto* page = dynamic_cast<browse_tab_page*>(tab.model().page())) {
        if (mode == tab_state_mode::full)
            page->page().save_state(state.members());
        else
            page->page().save_layout_state(state.members());
    }
    // Written after the page has saved, so the path is there whatever the page stored, and it is
    // the key by which add_recent recognises a repository.
    state.members()["path"] = tab_repository_path(tab);
    return state;
}
