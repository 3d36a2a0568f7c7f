// Everything that opens something: forwarded and start-up command lines, paths, the folder
// prompts, finished clones and the preferences.
#include <algorithm>
#include <utility>

#include "core/base/log.h"
#include "core/concurrency/work_queue.h"
#include "core/fs/path.h"
#include "corvane/app/shell/main_application.h"
#include "corvane/app/windows/filter_window.h"
#include "corvane/app_core/command_line/command_line.h"
#include "corvane/client/loop/basic_pages.h"
#include "corvane/operations/operations/git_init.h"
#include "ostrel/layout/discovery.h"
#include "platform/menu/menu_item.h"
#include "platform/menu/px_menu.h"
#include "platform/px_dialog.h"
#include "platform/px_window.h"
#include "text/view/environment/skyline_widget_control.h"
#include "ui/controls/match/filter_entry.h"
#include "ui/widgets/filter/filter_source.h"

namespace {

// find_tab hands its predicates a const tab while model() is not callable on one, hence the cast;
// the arguments are only read. The other predicates here cast for the same reason.
bool is_welcome(const repo_client_control& tab) {
    return const_cast<repo_client_control&>(tab).model().arguments().kind() == repo_client_page_kind::welcome;
}

// The order of the four paths matters: base, left, right, merged, the same order in which
// merge_page_arguments holds them. Both sides of the comparison in handle_command_line are built
// here, so a change of format cannot make them disagree.
std::string merge_key(const std::string& base, const std::string& left, const std::string& right,
                      const std::string& merged) {
    return base + "-" + left + "-" + right + "-" + merged;
}

// A tab that is no merge page gives an empty string. That never equals a key built from an action,
// since merge_key puts three dashes in even when all four paths are empty.
std::string merge_key_of(const repo_client_control& tab) {
    const auto* merge =
        std::get_if<merge_page_arguments>(&const_cast<repo_client_control&>(tab).model().arguments().payload);
    return merge ? merge_key(merge->paths[0], merge->paths[1], merge->paths[2], merge->paths[3])
                 : std::string();
}

// Null while the control sits in no window, so callers can pass on the parent of a tab that is not
// attached.
px_window_t* native_of(const control& c) {
    return c.window() ? c.window()->native_window() : nullptr;
}

} // namespace

// Actions run in order and one that fails does not stop the rest; outcome.failed stays set once
// any of them opened nothing. A line for the other safe mode is turned away before any window or
// flag is touched, with failed still false.
command_line_outcome main_application::handle_command_line(const command_line& line, bool forwarded) {
    command_line_outcome outcome;
    if ((line.safe_mode != 0) != services_.safe_mode) {
        // The box waits for the user; the program that forwarded the command line must not.
        const std::string text = std::string("Safe Mode Error\n\nCorvane must be closed to ") +
                                 (services_.safe_mode ? "disable" : "enable") + " safe mode";
        // The line is answered as handled: its caller started the other mode on purpose, and
        // the box says what to do.
        show_box_later(text, [text] { px_show_error_message(nullptr, text); });
        return outcome;
    }
    // The old value is kept and put back at the end instead of being reset to false, so a command
    // line handled inside another leaves the outer one's boxes waiting. No return may be added
    // between here and the restoring line, or later boxes would be put off as if a forwarded line
    // still ran.
    const bool was_forwarded = std::exchange(forwarded_, forwarded);
    if (line.new_window) {
        // Only windows with a single tab are searched: a window that shows nothing but a welcome
        // tab already is what a new window would be, so it is brought forward instead of a second
        // one being made.
        auto [root, tab] = find_tab([](const repo_client_control& t) { return is_welcome(t); }, true);
        if (root && tab)
            activate_tab(*root, *tab);
        else
            new_window();
    }
    const bool activate = !line.background;
    for (const command_line_action& action : line.actions) {
        switch (action.kind) {
        case command_line_action_kind::open:
            outcome.failed |= !open_repository(action.repository, activate);
            break;
        case command_line_action_kind::command: {
            repo_client_control* tab = open_repository(action.repository, activate);
            outcome.failed |= !tab;
            // The command runs after its repository's tab is open, with that tab's window as
            // parent; if the repository did not open, the command is not run at all.
            if (tab && px_default_menu_delegate())
                px_default_menu_delegate()->run(action.text.c_str(), native_of(*tab), nullptr, false, false);
            break;
        }
        case command_line_action_kind::search: {
            repo_client_control* tab = open_repository(action.repository, activate);
            outcome.failed |= !tab;
            if (tab)
                tab->post({browse_page_message{browse_messages::search{action.text, true}}});
            break;
        }
        case command_line_action_kind::blame: {
            repo_client_control* tab = open_repository(action.repository, activate);
            outcome.failed |= !tab;
            if (tab)
                tab->post({browse_page_message{browse_messages::blame_file_at{
                    ostrel::object_id{}, action.text, action.line > 1 ? action.line - 1 : 0}}});
            break;
        }
        case command_line_action_kind::mergetool: {
            const std::string key = merge_key(action.base, action.left, action.right, action.merged);
            // All windows are searched, not just those of one tab, so asking again for the same
            // four files returns to the merge already in progress instead of starting a second
            // one.
            auto [root, found] =
                find_tab([&](const repo_client_control& t) { return merge_key_of(t) == key; }, false);
            repo_client_control* tab = found;
            if (root && found) {
                activate_tab(*root, *found);
            } else {
                // The size is stored first because open_window below reads new_window_session_;
                // the other way round the merge window would start from an older size.
                save_window_size(windows_.empty() ? nullptr : windows_.back(), new_window_session_);
                window* w = open_window(repo_client_arguments{merge_page_arguments{
                                            {action.base, action.left, action.right, action.merged}}},
                                        {}, new_tab_state_, new_window_session_);
                tab = current_tab(w);
            }
            if (!tab) {
                outcome.failed = true;
                break;
            }
            // A found tab is listed just like a new one, so two actions with the same four paths
            // can put the same tab here twice, and each caller still gets a result to wait for.
            outcome.merge_tabs.push_back(tab);
            if (activate)
                px_activate_window(native_of(*tab));
            break;
        }
        }
    }
    // Runs once after all actions, even when there were none or some failed, so a plain start of
    // the program brings the last window forward.
    if (activate && !windows_.empty())
        px_activate_window(windows_.back()->native_window());
    forwarded_ = was_forwarded;
    return outcome;
}

// The path is resolved to its work tree first and tabs are compared by that string, so a path that
// ostrel resolves to the same work tree finds the same tab. Both pointers are null when the path
// does not open as a repository.
std::pair<root_control*, repo_client_control*>
main_application::find_open_repository(const std::string& path) const {
    optional<ostrel::repository_location> location = ostrel::open_repository(path);
    if (!location)
        return {nullptr, nullptr};
    const std::string& work_tree = location->work_tree;
    return find_tab([&](const repo_client_control& t) { return tab_repository_path(t) == work_tree; }, false);
}

// Tries the cheapest answer first: a tab that already shows the repository, then the saved state
// of its recent entry, then a fresh tab that inherits its state from the window. An open tab is
// returned before the recent list is looked at, so the list keeps its order in that case.
repo_client_control* main_application::open_repository(const std::string& path, bool activate) {
    std::string root = ostrel::find_repository(substring(path), false);
    bool not_repository = root.empty();
    if (!root.empty()) {
        if (auto [window_root, tab] = find_open_repository(root); tab) {
            if (activate)
                activate_tab(*window_root, *tab);
            return tab;
        }
        optional<ostrel::repository_location> location = ostrel::open_repository(root);
        // A bare repository has no work tree to show; an empty root would open whatever
        // repository holds the current folder instead.
        if (location && !location->work_tree.empty())
            root = location->work_tree;
        else
            not_repository = true;
    }
    // With no repository found, the path itself is looked up, so an entry whose folder has since
    // been deleted is still recognised and can be offered for removal.
    const std::string& wanted = root.empty() ? path : root;
    int64_t index = -1;
    const value::array& list = recent();
    for (size_t i = 0; i < list.size(); ++i) {
        const value& entry = list[i];
        std::string entry_path;
        if (entry.is_object()) {
            auto it = entry.members().find("path");
            if (it != entry.members().end() && it->second.is_string())
                entry_path = it->second.string_value();
        }
        if (entry_path == wanted) {
            index = int64_t(i);
            break;
        }
    }
    if (not_repository) {
        // A listed path is reported exactly as the list spells it, because the removal later looks
        // for that same string.
        report_not_repository(index == -1 ? path : wanted, index != -1);
        return nullptr;
    }

    // A window of one tab (the preferences window) takes no second tab: the tab goes to the last
    // window that takes several, or to a new window.
    window* w = last_multi_tab_window();
    save_window_size(windows_.empty() ? nullptr : windows_.back(), new_window_session_);
    // Stored before the state is copied on the next line, so the new tab starts from the current
    // layout of the window it joins. A recent entry then takes the place of that state as a whole;
    // the two are not merged.
    save_tab_state(w, new_tab_state_);
    value state = new_tab_state_;
    if (index != -1)
        state = take_recent(size_t(index));
    const repo_client_arguments arguments{browse_page_arguments{root}};
    if (!w) {
        window* opened = open_window(arguments, window_position_for(root), state, new_window_session_);
        if (!opened)
            return nullptr;
        if (activate)
            px_activate_window(opened->native_window());
        return current_tab(opened);
    }
    root_control* window_root = root_control_of(w);
    // Read before add_tab, which selects the new tab. The reference keeps the old tab alive until
    // it has been checked and removed.
    SP<repo_client_control> previous(window_root->selected_tab());
    SP<repo_client_control> tab = build_tab(arguments, &state);
    window_root->add_tab(tab.get(), true);
    // The new tab is already in place, so the window is never without a tab. Only the tab that was
    // selected is considered; a welcome tab elsewhere in the window stays.
    if (previous && is_welcome(*previous))
        window_root->remove_tab(previous.get());
    return tab.get();
}

void main_application::report_not_repository(const std::string& path, bool in_recent) {
    if (!forwarded_) {
        if (in_recent)
            confirm_remove_repository_message(current_px_window(), path);
        else
            px_show_error_message(current_px_window(), path + " doesn't look like a git repository");
        return;
    }
    // The prefix keeps the two kinds of box for one path apart, so a waiting error does not
    // swallow the question about removal. The parent window is looked up when the box shows, since
    // the current one may have closed by then.
    const std::string key = (in_recent ? "recent " : "none ") + path;
    show_box_later(key, [this, path, in_recent] {
        if (in_recent)
            confirm_remove_repository_message(current_px_window(), path);
        else
            px_show_error_message(current_px_window(), path + " doesn't look like a git repository");
    });
}

// The list is non-empty exactly while show_waiting_boxes is posted or running, so only the box
// that makes it non-empty posts the loop. With A then B asked for, A posts, B is just appended,
// and the loop shows B once A is closed.
void main_application::show_box_later(std::string key, std::function<void()> show) {
    for (const auto& waiting : waiting_boxes_)
        if (waiting.first == key)
            return;
    waiting_boxes_.emplace_back(std::move(key), std::move(show));
    // The loop that shows them is already running, or already posted.
    if (waiting_boxes_.size() > 1)
        return;
    px_main_queue.post([alive = alive_] {
        if (*alive)
            (*alive)->show_waiting_boxes();
    });
}

void main_application::show_waiting_boxes() {
    // A copy on the stack, since the application may be destroyed while a box is open and its own
    // member would go with it.
    const std::shared_ptr<main_application*> alive = alive_;
    while (!waiting_boxes_.empty()) {
        // Stays listed while it shows, so that the same box asked for meanwhile is dropped.
        const std::function<void()> show = waiting_boxes_.front().second;
        show();
        // Once the application is gone no member may be touched, not even to erase the entry.
        if (!*alive)
            return;
        // The front is still the box just shown, because show_box_later only appends.
        waiting_boxes_.erase(waiting_boxes_.begin());
    }
}

void main_application::confirm_remove_repository_message(px_window_t* parent, const std::string& path) {
    const std::string text =
        path + " doesn't look like a git repository.\nWould you like to remove it from the recent "
               "repository list?";
    show_message_box(parent, text.c_str(), "Git repository not found", "Remove", [this, path](bool remove) {
        if (!remove)
            return;
        // The list is searched again by path instead of by a remembered index, as entries may have
        // moved while the question was open. Erasing invalidates the iterator, so the loop must
        // end there.
        value::array& list = recent_list().elements();
        for (auto it = list.begin(); it != list.end(); ++it) {
            if (it->is_object()) {
                auto found = it->members().find("path");
                if (found != it->members().end() && found->second.is_string() &&
                    found->second.string_value() == path) {
                    list.erase(it);
                    break;
                }
            }
        }
        // Welcome pages read the recent list, so their tabs in every window are marked to pick up
        // the removal.
        for (window* w : windows_) {
            if (root_control* root = root_control_of(w)) {
                for (const SP<repo_client_control>& tab : root->tabs()) {
                    if (is_welcome(*tab))
                        tab->mark_state_dirty();
                }
            }
        }
    });
}

void main_application::prompt_new_repository() {
    // As "git init DIR" does, the folder may be one that does not exist yet.
    show_new_folder_dialog(nullptr, {}, [this](px_paths_answer answer) {
        if (!answer || answer->empty())
            return;
        const std::string folder = answer->front();
        // The repository has to exist before open_repository looks for it; when git fails, its
        // message is shown and no tab is opened.
        const operation_result made = run_git_init(tools_, folder);
        if (made.success)
            open_repository(folder, true);
        else
            px_show_error_message(nullptr, made.message);
    });
}

void main_application::prompt_open_repository() {
    show_folder_dialog(nullptr, {}, true, [this](px_paths_answer answer) {
        if (!answer)
            return;
        // Each folder is handled by itself: one that holds no repository gets its own message and
        // the others still open.
        for (const std::string& folder : *answer)
            open_repository(folder, true);
    });
}

// Offers the recent repositories in a filter window and opens the choice in the window that was
// last when the prompt appeared. Everything after show_filter_window happens in the callback, by
// which time windows and the recent list may have changed.
void main_application::quick_open_repository(bool switch_mode) {
    if (!services_.factory || !services_.text_environment)
        return;
    window* w = windows_.empty() ? nullptr : windows_.back();
    repo_client_control* current = w ? current_tab(w) : nullptr;
    const std::string current_path = current ? tab_repository_path(*current) : std::string();
    // The repository the tab already shows is left out; the choice's index skips over it.
    int64_t skip = -1;
    std::vector<filter_entry> entries;
    memory_arena arena(4096, 65536);
    const value::array& list = recent();
    for (size_t i = 0; i < list.size(); ++i) {
        const value& entry = list[i];
        if (!entry.is_object())
            continue;
        const auto path = entry.members().find("path");
        if (path == entry.members().end() || !path->second.is_string())
            continue;
        if (!current_path.empty() && path->second.string_value() == current_path) {
            skip = int64_t(i);
            continue;
        }
        make_filter_entry(entries.emplace_back(), substring(path->second.string_value()), arena, true);
    }
    // The entries were built with the arena, so both move into the source together and live as
    // long as it does.
    const SP<filter_source> source(new filter_source(std::move(entries), std::move(arena), "quick_panel", 0));
    source->single_label = true;
    const SP<skyline_text_control> field(
        new skyline_widget_control(*services_.text_environment, 0, nullptr, true));
    show_filter_window(w, *services_.factory, services_.secondary_windows, services_.theme.get(), field,
                       select_repository_, -1, "Select Repository", source,
                       [this, w, skip, switch_mode](int32_t index, const px_event_t& event) {
                           if (index < 0)
                               return;
                           // Undoes the gap left by the omitted entry. With skip 2, choice 1 is
                           // entry 1, but choice 2 is entry 3. With skip -1 the index is used as
                           // it is.
                           const size_t taken = size_t(skip >= 0 && skip <= index ? index + 1 : index);
                           if (taken >= recent().size())
                               return;
                           // A copy, so the path and saved state stay valid while the calls below
                           // reorder or rewrite the recent list.
                           const value entry = take_recent(taken);
                           const std::string path = entry.members().at("path").string_value();
                           // w was captured as a plain pointer and may have been closed meanwhile.
                           // It is only compared with the live windows here, and must not be
                           // followed before this check.
                           const bool window_alive =
                               std::find(windows_.begin(), windows_.end(), w) != windows_.end();
                           if (!w || !window_alive) {
                               open_repository_at(path, true);
                               return;
                           }
                           if (auto [root, tab] = find_open_repository(path); root && tab) {
                               activate_tab(*root, *tab);
                               return;
                           }
                           // The entry can outlive its folder, so the repository is looked for
                           // before a tab is built, and the user is offered its removal instead.
                           if (ostrel::find_repository(substring(path), false).empty()) {
                               confirm_remove_repository_message(current_px_window(), path);
                               return;
                           }
                           // Must come before the switch below, while the tab that may be replaced
                           // is still in the window.
                           remember_window_tabs(w);
                           SP<repo_client_control> tab =
                               build_tab(repo_client_arguments{browse_page_arguments{path}}, &entry);
                           const uint32_t modifiers = event.kind == px_event_key ? event.key.modifiers
                                                      : event.kind == px_event_mouse_button
                                                          ? event.button.modifiers
                                                          : 0;
                           // In switch mode the choice takes the place of the current tab, unless
                           // Ctrl was held for the key or click that chose it; then, as without
                           // switch mode, a tab is added. Events of other kinds count as having no
                           // modifiers.
                           if (switch_mode && !(modifiers & px_mod_ctrl))
                               root_control_of(w)->replace_tab(tab.get());
                           else
                               root_control_of(w)->add_tab(tab.get(), true);
                       });
}

// The page is matched by address to the welcome tab that holds it. If that tab is gone by the time
// the clone ends, nothing opens.
void main_application::clone_completed(clone_page* page, const std::string& path) {
    auto [root, welcome] = find_tab(
        [page](const repo_client_control& t) {
            auto* w = dynamic_cast<welcome_page*>(const_cast<repo_client_control&>(t).model().page());
            return w && &w->clone() == page;
        },
        false);
    if (!root || !welcome)
        return;
    SP<repo_client_control> tab =
        build_tab(repo_client_arguments{browse_page_arguments{path}}, &new_tab_state_);
    // Read before the page goes with its tab.
    std::string warnings = page->warnings();
    // Holds the welcome tab through its removal. The repository's tab is added first, so the
    // window does not become empty in between.
    SP<repo_client_control> replaced(welcome);
    root->add_tab(tab.get(), false);
    root->remove_tab(replaced.get());
    if (root->window())
        px_activate_window(root->window()->native_window());
    // The folder that holds the clone becomes the project folder: a clone into /work/app leaves
    // /work.
    project_dir_ = path_directory(substring(path)).to_string();
    if (warnings.empty())
        return;
    while (!warnings.empty() && warnings.back() == '\n')
        warnings.pop_back();
    const std::string text = "Cloned into " + path + ", with warnings from git:\n\n" + warnings;
    // The text is its own key, so the same warnings for the same path are not queued twice. It is
    // captured by value, as the page it came from may be gone when the box shows.
    show_box_later(text, [this, text] { px_show_error_message(current_px_window(), text); });
}

namespace {

bool is_preferences_tab(const repo_client_control& tab) {
    return dynamic_cast<const preferences_page*>(const_cast<repo_client_control&>(tab).model().page()) !=
           nullptr;
}

} // namespace

// Keeps to one preferences tab across all windows: an existing one is selected instead of a second
// being opened.
void main_application::open_preferences() {
    if (auto [root, tab] = find_tab(is_preferences_tab, false); root && tab) {
        activate_tab(*root, *tab);
        return;
    }
    // A size made for this window alone, so the size stored for repository windows is neither used
    // nor changed.
    value size = value::make_object();
    size.members()["window_width"] = value(int64_t(800));
    size.members()["window_height"] = value(int64_t(720));
    open_window(repo_client_arguments{preferences_page_arguments{}}, {}, new_tab_state_, size);
}

void main_application::close_preferences() {
    // The close request reaches the application like any other window's.
    auto [root, tab] = find_tab(is_preferences_tab, false);
    // Does nothing when no preferences tab is open.
    if (root && root->window())
        root->window()->close();
}
