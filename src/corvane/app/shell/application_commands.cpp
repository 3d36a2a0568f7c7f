// The application's commands, created once on the first lookup and reading the application's state
// each time they are asked.
#include "corvane/app/shell/application_commands.h"

#include "corvane/app/about/about_window.h"
#include "corvane/app/diagnostics/debug_report.h"
#include "corvane/client/pages/browse_tab_page.h"
#include "platform/px_dialog.h"

#include "core/base/log.h"
#include "core/fs/file.h"
#include "core/fs/path.h"
#include "core/system/process.h"
#include "corvane/app/settings/external_tools.h"
#include "corvane/app/shell/main_application.h"
#include "corvane/commands/arguments/command_arguments.h"
#include "platform/pixel_snap.h"
#include "platform/px_clipboard.h"
#include "platform/px_placement.h"
#include "platform/px_platform.h"
#include "platform/px_shell.h"
#include "ui/controls/commands/bound_command.h"

namespace {

// The window list keeps the most recently active window last, so its back is the one a command
// acts on. Null when no window is open, which the callers pass on to root_control_of and
// current_tab, both of which accept it.
window* current_window(const main_application& app) {
    return app.windows().empty() ? nullptr : app.windows().back();
}

// The result alone cannot tell a welcome page from no tab at all, since both give welcome; has_tab
// tells them apart.
repo_client_page_kind current_page_kind(const main_application& app, bool& has_tab) {
    repo_client_control* tab = main_application::current_tab(current_window(app));
    has_tab = tab != nullptr;
    return tab ? tab->model().arguments().kind() : repo_client_page_kind::welcome;
}

// A number argument, floating point truncated; the fallback when absent or of another kind.
int64_t number_argument(const value& args, const char* key, int64_t fallback) {
    const value* member = find_member(args, key);
    int64_t number = fallback;
    if (member)
        member->get_int64(number);
    return number;
}

// Null when the entry has no "path" or holds something other than a string there. The pointer
// leads into the entry, so it is good only while the entry stays where it is.
const std::string* entry_path(const value& entry) {
    const value* path = find_member(entry, "path");
    return path && path->is_string() ? &path->string_value() : nullptr;
}

// Walks the window's history from index 0 and opens the first path that no tab of this window
// shows. With a history of A, B and a tab on A, it opens B; when all of them are open, nothing
// happens. Tabs in other windows are not looked at.
void restore_tab(main_application& app) {
    window* w = current_window(app);
    root_control* root = main_application::root_control_of(w);
    if (!root)
        return;
    const text_history& history = root->repository_history();
    for (size_t i = 0; i < history.size(); ++i) {
        const std::string path = history.get(int32_t(i));
        bool open = false;
        for (const SP<repo_client_control>& tab : root->tabs())
            open = open || tab_repository_path(*tab) == path;
        if (!open) {
            app.open_repository(path, true);
            return;
        }
    }
}

void close_tab(main_application& app) {
    window* w = current_window(app);
    root_control* root = main_application::root_control_of(w);
    // The reference taken here keeps the tab alive until the function returns, although remove_tab
    // takes it out of its root control.
    SP<repo_client_control> tab(root ? root->selected_tab() : nullptr);
    if (!tab)
        return;
    // Remembering comes first: it reads the page's state and the window's placement, so the tab
    // should still be in its window.
    app.remember_tab(*tab, w);
    root->remove_tab(tab.get());
}

void select_adjacent_tab(main_application& app, bool forward) {
    if (root_control* root = main_application::root_control_of(current_window(app)))
        root->select_adjacent_tab(forward);
}

// The path is used as it is given, without expanding context variables; a missing, empty or
// non-string one does nothing. The using declaration keeps the base's other run overloads visible,
// which the override would otherwise hide; the commands below that override run do the same.
class open_repository_command final : public command {
public:
    explicit open_repository_command(main_application& app) : app_(app) {}
    const char* name() const override { return "open_repository"; }
    using command::run;
    void run(const value& args) override {
        const std::string* path = find_plain_string(args, "path");
        if (path && !path->empty())
            app_.open_repository(*path, true);
    }

private:
    main_application& app_;
};

// One row of the recent list, picked by the "index" argument. Caption, visibility and run all go
// through chosen, so the path a row shows is the path it opens, and a row past the end of the list
// is not shown.
class open_recent_command final : public command {
public:
    explicit open_recent_command(main_application& app) : app_(app) {}
    const char* name() const override { return "open_recent"; }
    const char* caption(const value& args, inline_buffer* buffer) const override {
        const value* entry = chosen(args);
        const std::string* path = entry ? entry_path(*entry) : nullptr;
        return write_caption(path ? *path : std::string(), buffer);
    }
    using command::run;
    void run(const value& args) override {
        const value* entry = chosen(args);
        const std::string* path = entry ? entry_path(*entry) : nullptr;
        // The path is copied because the pointer leads into the recent list, which add_recent and
        // take_recent rearrange; the call then does not depend on the entry staying in place.
        if (path && !path->empty())
            app_.open_repository(std::string(*path), true);
    }
    bool is_visible(const value& args) const override { return chosen(args) != nullptr; }

private:
    const value* chosen(const value& args) const {
        // The fallback of -1 makes a missing index fail the same check as a negative one. The sign
        // is tested before the cast, since a negative number turned unsigned would become a huge
        // one. With three entries, 0 to 2 give an entry and 3 gives null.
        const int64_t index = number_argument(args, "index", -1);
        return index >= 0 && uint64_t(index) < app_.recent().size() ? &app_.recent()[size_t(index)] : nullptr;
    }

    main_application& app_;
};

class clear_recent_command final : public command {
public:
    explicit clear_recent_command(main_application& app) : app_(app) {}
    const char* name() const override { return "clear_recent"; }
    using command::run;
    void run(const value&) override { app_.recent_entries().clear(); }
    bool is_enabled(const value&) const override { return !app_.recent().empty(); }

private:
    main_application& app_;
};

// Drops the entries whose path is not a directory on the disk now. An entry without a path string
// stays, as there is nothing to test.
class clear_recent_missing_command final : public command {
public:
    explicit clear_recent_missing_command(main_application& app) : app_(app) {}
    const char* name() const override { return "clear_recent_missing"; }
    using command::run;
    void run(const value&) override {
        std::erase_if(app_.recent_entries(), [](const value& entry) {
            const std::string* path = entry_path(entry);
            return path && !is_directory(path->c_str());
        });
    }
    // Enabled for any list that has entries, without asking the disk whether a folder is missing;
    // when none is, the run changes nothing.
    bool is_enabled(const value&) const override { return !app_.recent().empty(); }

private:
    main_application& app_;
};

// The hooks of the update window and the about window, which have not landed.
class logging_command final : public command {
public:
    logging_command(const char* command_name, const char* line) : name_(command_name), line_(line) {}
    const char* name() const override { return name_; }
    using command::run;
    void run(const value&) override { log_stream() << name_ << ": " << line_; }

private:
    const char* name_;
    const char* line_;
};

// Copies the "text" argument after its context variables are expanded. An empty result leaves the
// clipboard as it was.
class copy_to_clipboard_command final : public command {
public:
    const char* name() const override { return "copy_to_clipboard"; }
    using command::run;
    void run(const value& args, const context_variable_map& context) override {
        const std::string text = expanded_text(args, context, "text");
        if (!text.empty())
            px_copy_to_clipboard(px_clipboard_t::system, substring(text), {}, {}, {});
    }
};

// The folder and the file to show of open_dir's arguments.
std::pair<std::string, std::string> folder_and_file(const value& args, const context_variable_map& context) {
    // A "path" wins and is split at its last slash: "/a/b.txt" gives "/a" and "b.txt", and "/a/"
    // gives "/a" with no file. A path without a slash has no folder, which leaves open_dir
    // disabled. Only when "path" is absent or expands to nothing are "dir" and "file" read.
    const std::string path = expanded_text(args, context, "path");
    if (!path.empty()) {
        const size_t slash = path.rfind('/');
        if (slash == std::string::npos)
            return {std::string(), path};
        return {path.substr(0, slash), path.substr(slash + 1)};
    }
    return {expanded_text(args, context, "dir"), expanded_text(args, context, "file")};
}

class open_dir_command final : public command {
public:
    const char* name() const override { return "open_dir"; }
    using command::run;
    void run(const value& args, const context_variable_map& context) override {
        const auto [folder, file] = folder_and_file(args, context);
        if (!folder.empty())
            px_reveal_in_folder(folder, file);
    }
    // Asks the same split that run uses, so the command is enabled exactly when run has a folder
    // to show.
    bool is_enabled_in_context(const value& args, const context_variable_map& context) const override {
        return !folder_and_file(args, context).first.empty();
    }
};

class open_url_command final : public command {
public:
    const char* name() const override { return "open_url"; }
    using command::run;
    void run(const value& args, const context_variable_map& context) override {
        const std::string url = expanded_text(args, context, "url");
        if (!url.empty())
            px_shell_open(url);
    }
};

// A string argument expanded; numbers and other kinds count as absent.
std::string string_argument(const value& args, const context_variable_map& context, const char* key) {
    return find_plain_string(args, key) ? expanded_text(args, context, key) : std::string();
}

// The program's own path goes first, as argument vectors have it, so the program receives the
// argument as its first real one. The result is only compared with zero, which counts as a failed
// start; nothing here waits for the process.
void start_detached(const std::string& program, const std::string& argument) {
    const char* argv[] = {program.c_str(), argument.c_str()};
    if (start_process(substring(program), 2, argv, substring()) == 0)
        log_stream() << "ERROR: unable to start " << program;
}

// Makes sure the file is there, creating it from "default" if need be, then hands it to the first
// that applies: the system's opener when the setting says "system", the configured editor on its
// own thread, the Quillon beside the program, and the system's opener again when no Quillon is
// found.
class open_in_editor_command final : public command {
public:
    explicit open_in_editor_command(main_application& app) : app_(app) {}
    const char* name() const override { return "open_in_editor"; }
    using command::run;
    void run(const value& args, const context_variable_map& context) override {
        const std::string path = string_argument(args, context, "path");
        // A path that ends in a slash names no file, for instance when the variable for the file
        // name expanded to nothing. It is stopped here, before the code below could try to create
        // it.
        if (!path.empty() && path.back() == '/') {
            log_stream() << "full_path: " << path << " looks like an empty path";
            return;
        }
        // Paths are used as they are here: the internal form is the system's.
        if (!is_file(path.c_str())) {
            // "default" is taken unexpanded, so text that looks like a variable reaches the new
            // file unchanged. An empty string counts as given; only a missing or non-string one
            // ends in the log line.
            const std::string* content = find_plain_string(args, "default");
            if (!content) {
                log_stream() << "File " << path << " doesn't exist";
                return;
            }
            // An empty path passes the slash check above and is refused here, before anything is
            // written.
            if (path.empty() || !write_file(path.c_str(), content->data(), content->size(), 0)) {
                log_stream() << "Unable to create file " << path;
                return;
            }
        }
        // Both stay strings and are empty when not given: the editor's template then reads "1" for
        // them, and the Quillon branch leaves them out.
        const std::string line = string_argument(args, context, "line");
        const std::string column = string_argument(args, context, "col");
        const git_process_settings& tools = app_.tools();
        // "system" is a word of the setting and not a program, so it is tested before the general
        // case, which would try to start a program of that name.
        if (tools.editor_executable == "system") {
            px_open_file(path);
        } else if (!tools.editor_executable.empty()) {
            // The request holds copies of the strings, because the thread runs on after this call
            // and apply_global_settings may refill the tools meanwhile.
            start_editor_thread({tools.editor_executable, tools.editor_argument_format, path, line, column});
        } else if (const std::string quillon = app_.find_quillon_executable(); !quillon.empty()) {
            std::string place = path;
            if (!line.empty()) {
                place += ":" + line;
                if (!column.empty())
                    place += ":" + column;
            }
            start_detached(quillon, place);
        } else {
            px_open_file(path);
        }
    }

private:
    main_application& app_;
};

// Starts the editor with a folder as its one argument. The run takes whatever editor is configured
// and looks for the sibling Quillon only when none is; it is is_visible that limits where the
// command is offered.
class open_dir_in_quillon_command final : public command {
public:
    explicit open_dir_in_quillon_command(main_application& app) : app_(app) {}
    const char* name() const override { return "open_dir_in_quillon"; }
    using command::run;
    void run(const value& args, const context_variable_map& context) override {
        std::string program = app_.tools().editor_executable;
        if (program.empty())
            program = app_.find_quillon_executable();
        if (!program.empty())
            start_detached(program, string_argument(args, context, "dir"));
    }
    bool is_enabled_in_context(const value& args, const context_variable_map& context) const override {
        return !string_argument(args, context, "dir").empty();
    }
    // With no editor configured, the command shows when a Quillon is found beside the program.
    // Otherwise the editor's file name decides, in any letter case: "/opt/Quillon" shows it, while
    // "/usr/bin/vi" and the word "system" hide it.
    bool is_visible(const value&) const override {
        const std::string& editor = app_.tools().editor_executable;
        if (editor.empty())
            return !app_.find_quillon_executable().empty();
        const substring file = path_file_name(substring(editor));
        return file.equals_nocase("velv") || file.equals_nocase("quillon");
    }

private:
    main_application& app_;
};

class show_changelog_command final : public command {
public:
    explicit show_changelog_command(main_application& app) : app_(app) {}
    const char* name() const override { return "show_changelog"; }
    using command::run;
    void run(const value&) override { app_.show_changelog(); }

private:
    main_application& app_;
};

// Text views offer their own; elsewhere this one answers, enabled and doing nothing.
class default_redo_or_repeat_command final : public command {
public:
    const char* name() const override { return "redo_or_repeat"; }
    // The caption is a literal, so the buffer is not needed.
    const char* caption_in_context(const value&, const context_variable_map&, inline_buffer*) const override {
        return "Redo";
    }
};

// The arguments are unscaled sizes that ui_scaled turns into the window's own. The defaults, 1200
// by 650, are the ones build_root_control uses for a window without a saved size, so running it
// without arguments returns a window to that size.
class resize_window_command final : public command {
public:
    explicit resize_window_command(main_application& app) : app_(app) {}
    const char* name() const override { return "resize_window"; }
    using command::run;
    void run(const value& args) override {
        window* w = current_window(app_);
        if (!w || !w->native_window())
            return;
        px_set_window_size(w->native_window(), ui_scaled(double(number_argument(args, "width", 1200))),
                           ui_scaled(double(number_argument(args, "height", 650))));
    }

private:
    main_application& app_;
};

} // namespace

void create_application_commands(main_application& app, std::vector<std::unique_ptr<command>>& list) {
    // The lambdas copy this pointer, since they run long after the function's locals are gone. The
    // commands refer to the application without owning it, so the list must not outlive it.
    main_application* a = &app;
    // Refers to the list by reference and is used only within this function. An omitted enabled
    // reaches bound_command as an empty function.
    auto bound = [&](const char* name, std::function<void()> run, std::function<bool()> enabled = {}) {
        list.push_back(std::make_unique<bound_command>(name, std::move(run), std::move(enabled)));
    };
    auto window_open = [a] { return !a->windows().empty(); };
    bound("new_tab", [a] { a->new_tab(); });
    // Enabled while the history holds anything, even if each of its paths is already open; the run
    // then finds nothing to do.
    bound(
        "restore_tab", [a] { restore_tab(*a); },
        [a] {
            root_control* root = main_application::root_control_of(current_window(*a));
            return root && root->repository_history().size() > 0;
        });
    // Enabled by an open window alone. When that window has no selected tab, close_tab returns
    // without doing anything.
    bound(
        "close_tab", [a] { close_tab(*a); }, window_open);
    bound("next_tab", [a] { select_adjacent_tab(*a, true); });
    bound("prev_tab", [a] { select_adjacent_tab(*a, false); });
    bound("prompt_new_repository", [a] { a->prompt_new_repository(); });
    bound("display_clone_page", [a] {
        // The welcome page holds the clone form.
        bool has_tab = false;
        // A tab already on the welcome page is left as it is. has_tab is needed because
        // current_page_kind answers welcome for a window without a tab too, and then a new one
        // must be made.
        if (current_page_kind(*a, has_tab) != repo_client_page_kind::welcome || !has_tab)
            a->new_tab();
    });
    bound("prompt_open_repository", [a] { a->prompt_open_repository(); });
    bound("quick_open_repository", [a] { a->quick_open_repository(false); });
    bound("quick_switch_repository", [a] { a->quick_open_repository(true); });
    bound("new_window", [a] { a->new_window(); });
    bound("open_preferences", [a] { a->open_preferences(); });
    bound("close_preferences", [a] { a->close_preferences(); });
    // The quit ends the loop; the process then exits with the code stored here.
    bound("exit", [a] {
        // exit_request replies before it ends the loop, so the message with the exit code is
        // posted ahead of the quit.
        a->exit_request([](bool yes) {
            if (yes)
                px_post_thread_message(PX_WM_SET_EXIT_CODE, 0);
        });
    });
    bound("generate_debug_info", [a] {
        repo_client_control* tab = main_application::current_tab(current_window(*a));
        // Only a browse page has a repository to report on; with another page or no tab the cast
        // gives null and the clipboard stays untouched.
        const auto* browse = tab ? dynamic_cast<const browse_tab_page*>(tab->model().page()) : nullptr;
        if (!browse)
            return;
        const std::string report = build_debug_information(a->tools(), browse->page());
        px_copy_to_clipboard(px_clipboard_t::system, substring(report), {}, {}, {});
        px_show_message(nullptr, "Debug information copied to clipboard");
    });
    list.push_back(std::make_unique<open_repository_command>(app));
    list.push_back(std::make_unique<open_recent_command>(app));
    list.push_back(std::make_unique<clear_recent_command>(app));
    list.push_back(std::make_unique<clear_recent_missing_command>(app));
    bound("update_check", [a] { a->open_update_window(); });
    list.push_back(std::make_unique<copy_to_clipboard_command>());
    list.push_back(std::make_unique<open_dir_command>());
    list.push_back(std::make_unique<open_url_command>());
    list.push_back(std::make_unique<open_in_editor_command>(app));
    list.push_back(std::make_unique<open_dir_in_quillon_command>(app));
    // The factory, the theme and the parent window are read when the command runs, not when the
    // list is made. Without a factory nothing opens.
    list.push_back(std::make_unique<bound_command>("show_about_window", [a] {
        if (a->factory())
            show_about_window(current_window(*a), *a->factory(), a->current_theme().get());
    }));
    list.push_back(std::make_unique<show_changelog_command>(app));
    list.push_back(std::make_unique<default_redo_or_repeat_command>());
    list.push_back(std::make_unique<resize_window_command>(app));
}
