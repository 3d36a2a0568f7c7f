// The application's session: the document its files hold, the regular and backup saves, the
// throttled auto-save, and the restore of the saved windows and tabs at start-up.
#include "core/base/log.h"
#include "core/concurrency/clock.h"
#include "core/fs/file.h"
#include "core/text/inline_buffer.h"
#include "corvane/app/self_update/changelog_window.h"
#include "corvane/app/session/session_files.h"
#include "corvane/app/shell/main_application.h"
#include "corvane/folders/data_folders.h"
#include "corvane/self_update/update_platform.h"
#include "platform/px_dialog.h"
#include "platform/px_placement.h"
#include "platform/px_timeouts.h"
#include "text/view/environment/text_control_environment.h"
#include "ui/resources/settings_loader/settings_loader.h"

#include <cerrno>
#include <cstring>

namespace {

// Builds a JSON tree from the open windows and the application's fields, writes it to files in the
// state folder, and opens tabs again from such a tree at start-up. Every write goes through
// write_session_tree, which builds the tree afresh, fills a temporary file and renames it into
// place. On the way back, load_session_state and restore_session pick their tree with
// choose_session_tree, and the recent list and window positions are loaded before the first saved
// tab is restored. Callbacks that need the application hold alive_ instead of this, and do nothing
// once the pointer in it is null.
const value* member(const value& object, const char* key) {
    if (!object.is_object())
        return nullptr;
    auto it = object.members().find(key);
    return it == object.members().end() ? nullptr : &it->second;
}

// A missing key, a non-object and a value of another type all give the empty string, so callers
// test only for empty.
std::string string_member(const value& object, const char* key) {
    const value* found = member(object, key);
    return found && found->is_string() ? found->string_value() : std::string();
}

bool is_repository(const repo_client_control& tab) {
    return const_cast<repo_client_control&>(tab).model().arguments().kind() == repo_client_page_kind::browse;
}

bool is_ready(const repo_client_control& tab) {
    return const_cast<repo_client_control&>(tab).model().is_ready();
}

constexpr const char* safe_mode_text =
    "Safe Mode\n\nCorvane has been started in safe mode.\n\nSafe mode causes Corvane to use a separate "
    "directory to store packages, settings and state information. Additionally, packages from Quillon are "
    "not loaded. This provides a pristine environment and leaves the normal mode data directory intact.\n\n"
    "Please note that all application settings changes will be erased the next time the application is "
    "started in safe mode.";

} // namespace

// Without a state folder the path is empty; write_session_tree refuses it, so nothing is saved and
// no error box appears.
std::string main_application::session_path(const char* suffix) const {
    return session_file_path(services_.state_directory, suffix);
}

// --- Writing ---

value main_application::session_tree() {
    // Windows without a browse tab leave no entry. If that empties the array, choose_session_tree
    // passes over an auto-save holding this tree and takes the regular session.
    value::array windows;
    for (window* w : windows_) {
        root_control* root = root_control_of(w);
        if (!root)
            continue;
        value::array tabs;
        for (const SP<repo_client_control>& tab : root->tabs()) {
            if (!is_repository(*tab))
                continue;
            value::object saved;
            saved["path"] = tab_repository_path(*tab);
            saved["selected"] = tab.get() == root->selected_tab();
            tabs.emplace_back(std::move(saved));
        }
        if (tabs.empty())
            continue;
        remember_window_tabs(w);
        value::object saved;
        saved["tabs"] = std::move(tabs);
        windows.emplace_back(std::move(saved));
    }

    // Later windows overwrite sized, so the last one in windows_ with a ready browse or welcome
    // tab gives the size. This pass has to come before window_positions_ and new_window_session_
    // are put into the tree below.
    window* sized = nullptr;
    for (window* w : windows_) {
        root_control* root = root_control_of(w);
        if (!root)
            continue;
        for (const SP<repo_client_control>& tab : root->tabs()) {
            // A tab that is not ready counts for neither position nor size, although its path was
            // already saved above.
            if (!is_ready(*tab))
                continue;
            const repo_client_page_kind kind = tab->model().arguments().kind();
            if (kind == repo_client_page_kind::browse)
                remember_window_position(tab_repository_path(*tab), w);
            if (kind == repo_client_page_kind::browse || kind == repo_client_page_kind::welcome)
                sized = w;
        }
    }
    if (sized)
        save_window_size(sized, new_window_session_);

    value::object positions;
    for (const auto& [path, placement] : window_positions_)
        positions[path] = placement;

    value::object root;
    root["windows"] = std::move(windows);
    root["window_positions"] = std::move(positions);
    root["new_window_session"] = new_window_session_;
    root["recent"] = recent_list();
    root["select_repository"] = save_filter_window_state(select_repository_);
    if (!project_dir_.empty())
        root["project_dir"] = project_dir_;
    // The next start compares this with its own build to decide whether the release notes appear.
    root["last_version"] = session_build;
    root["next_update_check"] = next_update_check_;
    return value(std::move(root));
}

bool main_application::write_session_tree(const std::string& path) {
    if (path.empty())
        return false;
    inline_buffer text;
    session_tree().write_json_document(text);
    // The text goes to a file beside the target first, so a write that fails half way leaves the
    // earlier session untouched.
    const std::string temporary = path + ".tmp";
    // Owner only: the session keeps the commit messages the user wrote.
    if (!write_file(temporary.c_str(), text.data(), text.size(), write_file_flush, 0600)) {
        // Copied at once, because logging and deleting the file may both overwrite errno.
        const int error = errno;
        log_stream() << "Unable to write session file: " << temporary;
        // A short write (a full disk, the file size limit) leaves a cut-off file behind: of no use.
        delete_file(temporary.c_str());
        session_write_failed(path, error);
        return false;
    }
    if (!rename_file(temporary.c_str(), path.c_str())) {
        const int error = errno;
        log_stream() << "Unable to replace session file: " << path;
        session_write_failed(path, error);
        return false;
    }
    // A success arms the error box again, so a later failure is shown.
    session_write_failure_shown_ = false;
    return true;
}

// Shows one box for a run of failed writes: the first sets session_write_failure_shown_, and the
// next ones return early until a write succeeds. With closing_save_ set that limit is lifted. If
// both files of save_session(true) fail, the user sees one box normally, two while closing_save_
// is set, and none while quitting_ is set.
void main_application::session_write_failed(const std::string& path, int error) {
    // The log already has the failure; a box at a signalled quit would keep the program from ending.
    if (quitting_ || (session_write_failure_shown_ && !closing_save_))
        return;
    session_write_failure_shown_ = true;
    std::string text = "Unable to save the session to " + path;
    if (error != 0)
        text += std::string(": ") + std::strerror(error);
    px_show_error_message(nullptr, text);
}

// The backup comes first and its result is ignored, so a failed backup does not hold up the
// regular file. session_saves_ counts calls, not successful writes. session_dirty_ is left alone,
// so an auto-save already scheduled still runs.
void main_application::save_session(bool backup) {
    ++session_saves_;
    if (backup)
        write_session_tree(session_path(backup_session_file_suffix));
    // The auto-save may be the newest state there is: it goes only once the regular file holds
    // this one.
    if (write_session_tree(session_path(session_file_suffix)))
        delete_file(session_path(auto_save_file_suffix).c_str());
}

// Only the first change starts the timer; later ones return while session_dirty_ is set. Changes
// at 0, 30 and 110 seconds thus share one write at 120 seconds, which saves the state of that
// moment.
void main_application::schedule_auto_save() {
    if (session_dirty_)
        return;
    session_dirty_ = true;
    px_set_timeout(
        [alive = alive_] {
            if (main_application* app = *alive)
                app->auto_save();
        },
        auto_save_delay_ms);
}

void main_application::auto_save() {
    if (!session_dirty_)
        return;
    // Cleared before the write, so a later change can start a new timer. A failed write is not
    // repeated until then.
    session_dirty_ = false;
    const std::string temporary = session_path(auto_save_temp_file_suffix);
    // write_session_tree has its own ".tmp" step, so the data passes through two renames, and the
    // auto-save file is replaced only by a complete tree.
    if (write_session_tree(temporary))
        rename_file(temporary.c_str(), session_path(auto_save_file_suffix).c_str());
}

// --- Reading ---

void main_application::load_session_state(const value& auto_save, const value& session) {
    const value& s = choose_session_tree(auto_save, session);
    if (const value* recent = member(s, "recent"); recent && recent->is_array())
        recent_list() = *recent;

    // Emptied even when the tree has no messages. Reading stops at the first element that is not a
    // string: "a", 3, "b" gives only "a".
    previous_commit_messages_.clear();
    if (const value* messages = member(s, "previous_commit_messages"); messages && messages->is_array()) {
        for (const value& message : messages->elements()) {
            if (!message.is_string())
                break;
            previous_commit_messages_.push_back(message.string_value());
        }
    }

    // Plain path strings become objects with the state of the saved window entry of that path.
    const value* windows = member(s, "windows");
    // Converts in place, because restore_repository_tab looks only at objects when it searches
    // this list for a path. A string "/a" without a matching window entry becomes an object
    // holding just that path.
    for (value& entry : recent_list().elements()) {
        if (!entry.is_string())
            continue;
        const std::string path = entry.string_value();
        value made = value::make_object();
        if (windows && windows->is_array()) {
            for (const value& w : windows->elements()) {
                const value* window_path = member(w, "path");
                if (window_path && window_path->is_string() && window_path->string_value() == path) {
                    made = w;
                    // The position is dropped here because positions are kept by path in
                    // window_positions_, not in the recent list.
                    made.members().erase("position");
                    break;
                }
            }
        }
        made.members()["path"] = path;
        entry = std::move(made);
    }

    // Without a positions object in the tree, the map keeps what it already holds.
    if (const value* positions = member(s, "window_positions"); positions && positions->is_object()) {
        window_positions_.clear();
        for (const auto& [path, placement] : positions->members())
            window_positions_[path] = placement;
    }
    if (const value* size = member(s, "new_window_session"))
        new_window_session_ = *size;
}

// The command line comes before the saved windows: these are reopened only if it left windows_
// empty, and a new window is opened only if neither brought one. next_update_check_ must be read
// before check_for_update, which passes on its address.
void main_application::restore_session(const value& auto_save, const value& session,
                                       const command_line& line) {
    const value& s = choose_session_tree(auto_save, session);
    if (const value* folder = member(s, "project_dir"); folder && folder->is_string())
        project_dir_ = folder->string_value();
    // Zero stands for no saved build and keeps the release notes from showing.
    last_version_ = 0;
    if (const value* version = member(s, "last_version"))
        version->get_int64(last_version_);
    if (const value* next = member(s, "next_update_check"))
        next->get_int64(next_update_check_);

    load_session_state(auto_save, session);
    handle_command_line(line);

    // A start that opened something shows only that.
    const value* saved_windows = member(s, "windows");
    if (windows_.empty() && saved_windows && saved_windows->is_array()) {
        for (const value& saved : saved_windows->elements()) {
            if (!saved.is_object())
                continue;
            // A tab without a path string reopens the path read before it in the window.
            std::string path = string_member(saved, "path");
            // An entry may carry a path and position of its own besides its tabs, though
            // session_tree writes only tabs. The position is stored before the tab is restored,
            // since restoring asks for it by path.
            const std::string position = string_member(saved, "position");
            if (!position.empty())
                window_positions_[path] = value(position);
            window* w = path.empty() ? nullptr : restore_repository_tab(nullptr, path, true);
            if (const value* tabs = member(saved, "tabs"); tabs && tabs->is_array()) {
                for (const value& tab : tabs->elements()) {
                    if (!tab.is_object())
                        continue;
                    if (const value* tab_path = member(tab, "path"); tab_path && tab_path->is_string())
                        path = tab_path->string_value();
                    const value* selected = member(tab, "selected");
                    // The returned window is passed to the next call, so the tabs of one entry
                    // gather in one window. If the folder of the first tab is gone, w stays null
                    // and the second tab builds the window.
                    w = restore_repository_tab(
                        w, path, selected && selected->is_boolean() && selected->boolean_value());
                }
            }
            root_control* root = root_control_of(w);
            // The selected tab may have been skipped, for instance because its folder is gone; the
            // first one is then selected.
            if (root && !root->tabs().empty() && !root->selected_tab())
                root->select_tab(0);
        }
    }

    check_for_update();
    if (windows_.empty())
        new_window();
    // Only an older saved build counts: with build 50, a saved 49 shows the notes, while 50 or 60
    // does not.
    if (last_version_ != 0 && last_version_ <= session_build - 1) {
        px_set_timeout(
            [alive = alive_] {
                if (main_application* app = *alive)
                    app->show_changelog();
            },
            1000);
    }
    // The text is a constant, so this callback needs no application and captures nothing.
    if (services_.safe_mode)
        px_set_timeout([] { px_show_message(nullptr, safe_mode_text); }, 250);
    // From here on only the positions this run records.
    window_positions_.clear();
}

// Returns the window for the next tab: w unchanged when the path is empty, already open or not a
// folder, otherwise the window that got the tab. A null w means that a window is built, but only
// after those checks, so a skipped path leaves no empty window behind.
window* main_application::restore_repository_tab(window* w, const std::string& path, bool select) {
    if (path.empty() || find_open_repository(path).second)
        return w;
    // A folder deleted since the session was saved would come back as a tab that cannot load, with
    // an error box at every start; it stays in the recent list, which offers to remove it.
    if (!is_directory(path.c_str())) {
        log_stream() << "Not restoring " << path << ": the folder does not exist";
        return w;
    }
    value entry;
    for (const value& recent : recent_list().elements()) {
        if (recent.is_object() && string_member(recent, "path") == path) {
            entry = recent;
            break;
        }
    }
    const std::string position = window_position_for(path);
    if (!w)
        w = build_root_control({}, new_window_session_, 0);
    if (!w)
        return nullptr;
    // Only the selected tab places the window, so its other tabs cannot move it. Both flags stay
    // true when there are no settings.
    if (select && !position.empty() && w->native_window()) {
        bool full = true;
        bool workspace = true;
        if (services_.settings) {
            services_.settings->get_bool("remember_full_screen", full);
            services_.settings->get_bool("remember_workspace", workspace);
        }
        px_restore_window_placement(w->native_window(), position.c_str(), full, workspace);
    }
    SP<repo_client_control> tab =
        build_tab(repo_client_arguments{browse_page_arguments{path}}, entry.is_null() ? nullptr : &entry);
    root_control_of(w)->add_tab(tab.get(), select);
    return w;
}

// --- Before the process ends ---

void main_application::flush_pages() {
    for (window* w : windows_) {
        root_control* root = root_control_of(w);
        if (!root)
            continue;
        for (const SP<repo_client_control>& tab : root->tabs()) {
            // Tabs may have no page yet; they are passed over.
            if (tab_page* page = tab->model().page())
                page->flush();
        }
    }
}

// --- Update check and release notes ---

update_shell main_application::make_update_shell() {
    update_shell shell;
    shell.list = services_.secondary_windows;
    shell.factory = services_.factory;
    shell.current_theme = services_.theme.get();
    auto alive = alive_;
    // The parent is the last entry of windows_, looked up at each call, so a window closed in the
    // meantime is not handed out. It is null when none is open.
    shell.get_parent_window = [alive]() -> window* {
        main_application* app = *alive;
        return app && !app->windows().empty() ? app->windows().back() : nullptr;
    };
    // Read once, when the shell is made; a later switch comes back through the callback below.
    shell.periodic_check = update_check_enabled();
    shell.on_periodic_check_changed = [alive](bool enabled) {
        if (main_application* app = *alive)
            app->set_update_check(enabled);
    };
    // If the application is gone, then is not called at all.
    shell.prepare_restart = [alive](std::function<void(bool)> then) {
        if (main_application* app = *alive)
            app->prepare_restart(then);
    };
    return shell;
}

// The leading :: is needed, as the plain name would find this member, which takes no arguments.
// The clock's nanoseconds are divided down to whole seconds. next_update_check_ goes by address,
// so a value stored there reaches the next saved session.
void main_application::check_for_update() {
    ::check_for_update("Corvane", program_build, program_build, update_service_host(), update_check_path,
                       make_update_shell(), &next_update_check_, data_directories().development_build,
                       wall_clock_ns() / 1000000000);
}

// Passes neither the time of the next check nor the clock, so the saved schedule plays no part
// here.
void main_application::open_update_window() {
    open_update_dialog("Corvane", program_build, program_build, update_service_host(), update_check_path,
                       make_update_shell());
}

// Without settings the check counts as enabled.
bool main_application::update_check_enabled() const {
    bool enabled = true;
    if (services_.settings)
        services_.settings->get_bool("update_check", enabled);
    return enabled;
}

// Changes the running settings first, then the preferences file, so that the choice holds now and
// at the next start. Without settings files only the running settings change.
void main_application::set_update_check(bool enabled) {
    if (services_.settings)
        services_.settings->set_bool("update_check", enabled);
    if (!services_.text_environment || !services_.text_environment->settings_files)
        return;
    settings_loader& files = *services_.text_environment->settings_files;
    if (SP<settings> preferences = files.load("Preferences.velvane-settings")) {
        preferences->set_bool("update_check", enabled);
        files.save("Preferences.velvane-settings");
    }
}

void main_application::prepare_restart(const std::function<void(bool)>& then) {
    // The process ends right after the installer starts: nothing is destroyed, so whatever is
    // held only in memory is written now, as on quit.
    flush_pages();
    save_session(true);
    // Gets true whatever became of the save, whose failures go to the log and the error box.
    then(true);
}

void main_application::show_changelog() {
    if (!services_.file_system)
        return;
    ::show_changelog(*services_.file_system, services_.factory, services_.secondary_windows, services_.theme,
                     "stable", "/../src/corvane/release_notes/");
}
