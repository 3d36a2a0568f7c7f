// The primary instance's one application object: the top-level repository windows in
// most-recently-active order, the recent repositories, window positions, the size and tab state
// new windows and tabs start from, and every way something opens (command lines, paths, prompts,
// clones). It owns every top-level window it makes, hears their close requests and ends, and
// answers the platform's application events.
#pragma once

#include "core/json/json_value.h"
#include "core/memory/ref_counted.h"
#include "corvane/app/self_update/update_dialog.h"
#include "corvane/app/windows/root_control.h"
#include "corvane/client/messages/repo_client_arguments.h"
#include "corvane/client/shell/application.h"
#include "corvane/operations/git/git_process_settings.h"
#include "platform/geometry.h"
#include "platform/px_platform.h"
#include "ui/controls/commands/command_list.h"
#include "ui/controls/theme/theme.h"
#include "ui/controls/tree/window.h"
#include "ui/resources/settings/settings.h"
#include "ui/widgets/filter/quick_panel_state.h"

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

class async_file_system;
class key_binding_table;
class lexing_environment;
class log_message_router;
class pointer_binding_table;
class secondary_window_list;
class settings;
class text_control_environment;
class resource_loader;
class theme;
class timer_scheduler;
class window_factory;
struct command_line;
class command_loader;
struct command_palette_entry;

// What the application is built from; nothing here is owned.
struct application_services {
    window_factory* factory = nullptr;
    async_file_system* file_system = nullptr;
    // May be null (tests): pages then go without text services.
    text_control_environment* text_environment = nullptr;
    lexing_environment* lexing = nullptr;
    log_message_router* log_router = nullptr;
    // Menus of the pages open through it; may be null (tests): menus then open empty.
    resource_loader* resources = nullptr;
    timer_scheduler* timers = nullptr;
    key_binding_table* key_bindings = nullptr;
    pointer_binding_table* pointer_bindings = nullptr;
    SP<::theme> theme;
    SP<::settings> settings;
    secondary_window_list* secondary_windows = nullptr;
    // The command files' rows for the command palette; may be null (tests): the palette then
    // lists only its own rows.
    const command_loader* commands = nullptr;
    bool safe_mode = false;
    // The shipped packages folder, the commands' "packages" variable.
    std::string packages_path;
    // Where the session files are; empty (tests): sessions are neither written nor deleted.
    std::string state_directory;
    // The folder of the running program, whose parent may hold Quillon; empty: none is looked for.
    std::string program_directory;
};

// What a command line's actions came to.
struct command_line_outcome {
    // The merge tool tabs opened or found, in order: the caller waits for their results.
    std::vector<repo_client_control*> merge_tabs;
    // An action opened nothing (its path holds no repository, or the command line was refused).
    bool failed = false;
};

// How much of a tab's page state make_tab_state takes.
enum class tab_state_mode { full, inherit };

class main_application final : public ref_counted, public application, public px_application_event_handler {
public:
    static constexpr size_t recent_capacity = 128;

    explicit main_application(application_services services);
    ~main_application() override;

    // --- Windows and tabs ---
    // A new window with a welcome tab, sized like the last window, its tab state inherited.
    void new_window();
    // A new window holding one tab for the arguments; null when no window could be made.
    window* open_window(const repo_client_arguments& arguments, const std::string& position,
                        const value& tab_state, const value& window_session);
    // A welcome tab in the last window that takes several tabs (a new window when none does).
    void new_tab();
    // Marks every window's selected tab state-dirty.
    void refresh_tabs();
    // The first tab, scanning windows in order, for which the predicate holds.
    std::pair<root_control*, repo_client_control*>
    find_tab(const std::function<bool(const repo_client_control&)>& predicate,
             bool only_single_tab_windows) const;
    // The last window's native window, the parent of the application's dialogs; null without one.
    px_window_t* current_px_window() const;
    const std::vector<window*>& windows() const { return windows_; }
    static root_control* root_control_of(window* w);
    static repo_client_control* current_tab(window* w);
    // Brings the root's window forward and selects the tab.
    static void activate_tab(root_control& root, repo_client_control& tab);
    // The window new tabs go to: the last one that takes several tabs.
    window* last_multi_tab_window() const;

    // --- Recent repositories ---
    // Ignored without a non-empty "path"; an entry of the same path is replaced where it stands;
    // a new one goes first and the oldest beyond 128 drop off.
    void add_recent(value entry);
    // A copy of the entry; after index 0 the entry moves to the front.
    value take_recent(size_t index);
    const value::array& recent() const { return state_.members().at("recent").elements(); }
    value::array& recent_entries() { return recent_list().elements(); }
    void remember_window_tabs(window* w);
    void remember_tab(repo_client_control& tab, window* w);
    void remember_window_position(const std::string& path, window* w);
    const std::map<std::string, value>& window_positions() const { return window_positions_; }
    std::string window_position_for(const std::string& path) const;

    // --- Opening (command lines, paths, prompts, clones) ---
    // Runs the command line's actions. A forwarded one is answered from the outcome before any box
    // it causes shows (the sender waits for the answer, not for the user).
    command_line_outcome handle_command_line(const command_line& line, bool forwarded = false);
    // Shows the repository that contains path: selects its tab, or adds one (replacing a lone
    // welcome tab). Null, after telling the user, when nothing opens.
    repo_client_control* open_repository(const std::string& path, bool activate);
    std::pair<root_control*, repo_client_control*> find_open_repository(const std::string& path) const;
    window* build_root_control(const std::string& position, const value& window_session, uint32_t flags);
    void confirm_remove_repository_message(px_window_t* parent, const std::string& path);
    void open_preferences();
    void close_preferences();

    // --- Session files and auto-save ---
    // The recent list, commit messages, window positions and new-window size of the better tree.
    void load_session_state(const value& auto_save, const value& session);
    // Runs the start-up command line; when it opened no window, reopens the saved windows and tabs
    // (or a welcome window).
    void restore_session(const value& auto_save, const value& session, const command_line& line);
    // The regular file (after a backup copy when asked); the auto-save goes once it is replaced.
    void save_session(bool backup = false);
    // The session document written to path through path + ".tmp"; false when either step failed. A
    // temporary file that could not be written whole is removed, and the first failure after a
    // success is shown to the user.
    bool write_session_tree(const std::string& path);
    // Adds a tab for path to w (a new window when null) unless some window shows it already.
    window* restore_repository_tab(window* w, const std::string& path, bool select);
    void auto_save();
    bool auto_save_armed() const { return session_dirty_; }
    int session_saves() const { return session_saves_; }
    // Pages that keep settings of their own write them now: the process may end without
    // destroying them.
    void flush_pages();
    // The save before the program or its last window goes: pages flushed, and a failure told
    // even when an earlier one was, since what the session holds is lost once the window closes.
    void final_save();

    // --- Commands, settings and tools ---
    // The application's command of that name, the commands made on the first lookup.
    command* find_command(substring name) { return commands_.find(name); }
    void apply_global_settings();
    // Quillon beside the program folder; empty when it is not there.
    std::string find_quillon_executable() const;
    // The release notes in a window of their own.
    void show_changelog();
    // The update window, running its own check.
    void open_update_window();
    // The "update_check" setting (true unless it is false), and storing a new choice in the user's
    // preferences.
    bool update_check_enabled() const;
    void set_update_check(bool enabled);
    // Before the installer takes over: what pages hold and the session are written, then the
    // continuation hears whether to go on.
    void prepare_restart(const std::function<void(bool)>& then);

    const SP<::theme>& current_theme() const { return services_.theme; }
    // Makes the application's windows; null in tests without windows.
    window_factory* factory() const { return services_.factory; }
    void set_theme(SP<::theme> t);
    const git_process_settings& tools() const { return tools_; }
    const value& new_tab_state() const { return new_tab_state_; }
    const value& new_window_session() const { return new_window_session_; }
    const std::string& project_dir() const { return project_dir_; }
    bool safe_mode() const { return services_.safe_mode; }

    // --- application (what tabs ask) ---
    SP<repo_client_control> build_tab(const repo_client_arguments& arguments, const value* state) override;
    void prompt_open_repository() override;
    void prompt_new_repository() override;
    void quick_open_repository(bool switch_mode) override;
    void clone_completed(clone_page* page, const std::string& path) override;
    void open_repository_at(const std::string& path, bool activate) override {
        open_repository(path, activate);
    }
    void schedule_auto_save() override;

    // --- px_application_event_handler ---
    bool may_end_session() override { return true; }
    void quit_request(std::function<void(bool)> reply) override;
    // The user asked the program to end (the "exit" command): as quit_request, but the user is
    // there to be told when the session could not be saved.
    void exit_request(std::function<void(bool)> reply);
    void new_connection(px_ipc_connection* connection) override;

    // --- What windows and their roots tell ---
    void window_close_request(window* w, const std::function<void(bool)>& reply);
    void window_destroyed(window* w);
    void tab_dropped_outside(repo_client_control& tab, vec2 screen_point);
    void tab_focused(repo_client_control& tab);

private:
    class window_owner;

    static void save_window_size(window* w, value& out);
    static void save_tab_state(window* w, value& out);
    value& recent_list() { return state_.members()["recent"]; }
    void post_settings(repo_client_control& tab);
    std::string session_path(const char* suffix) const;
    // Shows the failed write of a session file (errno in error), once until a write succeeds.
    void session_write_failed(const std::string& path, int error);
    value session_tree();
    // The automatic update check, when one is due.
    void check_for_update();
    // What the update window borrows from the application.
    update_shell make_update_shell();
    // Shows the box later, from the main queue, after the boxes already waiting; one whose key is
    // waiting or showing is dropped. So a forwarded command line is answered before its box
    // shows, and however many arrive while one is open, boxes never nest in each other.
    void show_box_later(std::string key, std::function<void()> show);
    void show_waiting_boxes();
    // The box open_repository shows when nothing opens: now, or later while a forwarded command
    // line runs.
    void report_not_repository(const std::string& path, bool in_recent);

    application_services services_;
    // "recent": the recent repositories, most recent first; welcome pages read it.
    value state_ = value::make_object();
    value new_tab_state_;
    value new_window_session_;
    std::vector<window*> windows_;
    std::vector<std::unique_ptr<window_owner>> owners_;
    std::string project_dir_;
    git_process_settings tools_;
    std::vector<std::string> previous_commit_messages_;
    // The palette's copy of the command files' rows, refreshed whenever a page asks for it.
    std::vector<command_palette_entry> palette_commands_;
    std::map<std::string, value> window_positions_;
    filter_window_state select_repository_;
    command_list commands_;
    int session_saves_ = 0;
    int64_t last_version_ = 0;
    int64_t next_update_check_ = 0;
    // An auto-save is armed.
    bool session_dirty_ = false;
    // A failed session write was shown to the user; cleared by the next write that succeeds, so a
    // full disk gives one box, not one per auto-save.
    bool session_write_failure_shown_ = false;
    // A signal asked the program to end (quit_request).
    bool quitting_ = false;
    // final_save is saving.
    bool closing_save_ = false;
    // A forwarded command line is running: its boxes wait until it is answered.
    bool forwarded_ = false;
    // The keys of the boxes waiting for show_box_later, the one showing first.
    std::vector<std::pair<std::string, std::function<void()>>> waiting_boxes_;
    // Timers hold this, not the application: they find it gone after it was destroyed.
    std::shared_ptr<main_application*> alive_ = std::make_shared<main_application*>(this);
};

// A tab's state: null unless it shows a repository; else {"path": ...} with the page's saved
// state (all of it, or its layout part only).
value make_tab_state(repo_client_control& tab, tab_state_mode mode);
// The repository a tab shows; empty for other pages.
std::string tab_repository_path(const repo_client_control& tab);
