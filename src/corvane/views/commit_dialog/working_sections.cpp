// The commit dialog's file sections and their whole-section buttons.
#include "corvane/views/commit_dialog/working_sections.h"

#include "core/concurrency/timer.h"
#include "core/memory/memory_arena.h"
#include "corvane/browse/subscriptions/file_keys.h"
#include "corvane/diff/file/file_diff_builder.h"
#include "corvane/diff/file/file_diff_header.h"
#include "corvane/views/commit_dialog/commit_dialog_section.h"
#include "ostrel/diff/tree_diff.h"
#include "ostrel/index/index.h"
#include "ostrel/status/working_changes.h"
#include "platform/menu/menu_item.h"
#include "text/view/environment/text_control_environment.h"
#include "ui/builders/containers/linear_container_builder.h"
#include "ui/builders/containers/sizing_containers.h"
#include "ui/builders/controls/button_builders.h"
#include "ui/builders/controls/hazard_button.h"
#include "ui/builders/controls/icon_builders.h"
#include "ui/builders/controls/label_builders.h"
#include "ui/builders/lists/list_builder.h"
#include "ui/builders/menus/dropdown_menu_builder.h"
#include "ui/controls/containers/linear_container_control.h"

#include <cstring>

namespace {

namespace m = browse_messages;

// Builds the commit dialog's file sections from the page's file lists. A full section is a header
// with whole-section buttons above a list, whose row function calls the matching row renderer; a
// section of too many files shrinks to a count, a "Show Files" button and one further action or
// menu. Unmerged, modified and staged sections count as open while one of their files is open; the
// untracked part of the working directory section follows a flag passed in. The collapse default
// given to has_open_files must also go to toggle_section. Clicks post messages through a copied
// post function.
template <class entry, class path_function>
std::vector<std::string> paths_of(const std::vector<entry>& files, path_function path) {
    std::vector<std::string> paths;
    paths.reserve(files.size());
    for (const entry& e : files)
        paths.push_back(path(e));
    return paths;
}

std::vector<std::string> paths_of(const std::vector<ostrel::unmerged_file>& files) {
    return paths_of(files, [](const ostrel::unmerged_file& e) { return e.path; });
}

std::vector<std::string> paths_of(const std::vector<ostrel::working_diff_entry>& files) {
    return paths_of(files, [](const ostrel::working_diff_entry& e) { return e.path; });
}

// The stage and unstage buttons use this one and post their git command at once on the click;
// discard_all and delete_all use plain and ask through confirm_git_command.
std::unique_ptr<basic_control_builder> hazard(std::string caption, const char* theme,
                                              const char* command_name, std::function<void()> click,
                                              const working_rows_context& context) {
    auto button =
        std::make_unique<hazard_button_builder>(context.environment ? context.environment->windows : nullptr,
                                                context.timers, std::move(caption), std::move(click));
    button->theme_class = theme;
    button->command_name = command_name;
    return button;
}

std::unique_ptr<basic_control_builder> plain(std::string caption, const char* theme, const char* command_name,
                                             std::function<void()> click) {
    auto button = std::make_unique<button_builder>(std::move(caption), std::move(click));
    button->theme_class = theme;
    button->command_name = command_name;
    return button;
}

// A hidden button that keeps the header's layout where a section has nothing to offer.
std::unique_ptr<basic_control_builder> placeholder() {
    auto button = std::make_unique<button_builder>(" ", std::function<void()>());
    button->visibility = visibility_hidden;
    return button;
}

const char* const all_file_button = "button_control file_button all_button";

// The paths are copied when the button is built, so a click stages the files listed in that
// render, not ones that became unmerged since.
std::unique_ptr<basic_control_builder> stage_all_unmerged(const std::vector<ostrel::unmerged_file>& files,
                                                          const working_rows_context& context) {
    return hazard(
        "Stage All", all_file_button, "stage_all_unmerged",
        [post = context.post, paths = paths_of(files)] { post_command(post, git_command::add(paths)); },
        context);
}

// Sends no paths: which files it covers is settled when the command runs, and not by the list of
// this render.
std::unique_ptr<basic_control_builder> stage_all_modified(const working_rows_context& context) {
    return hazard(
        "Stage All", all_file_button, "stage_all_modified",
        [post = context.post] { post_command(post, {stage_all_payload{true}}); }, context);
}

// Posts a question that carries the discard command with the paths of this render; the command
// itself is not posted here. The name differs by caller: null in the modified section,
// "discard_all" in the working directory section.
std::unique_ptr<basic_control_builder> discard_all(const std::vector<ostrel::working_diff_entry>& files,
                                                   const char* command_name,
                                                   const working_rows_context& context) {
    return plain(
        "Discard All", all_file_button, command_name, [post = context.post, paths = paths_of(files)] {
            post_message(
                post, m::confirm_git_command{
                          "This will discard all unstaged changes in the working directory.\n\nAre you sure "
                          "you want to continue?",
                          "Confirm Discard",
                          "Discard",
                          {discard_files_payload{paths}}});
        });
}

std::unique_ptr<basic_control_builder>
stage_all_untracked(const std::vector<ostrel::working_diff_entry>& files,
                    const working_rows_context& context) {
    auto button = hazard(
        "Stage All", "button_control all_button", "stage_all_untracked",
        [post = context.post, paths = paths_of(files)] { post_command(post, git_command::add(paths)); },
        context);
    button->visibility = visibility_shown;
    return button;
}

// The count is for the question's text only, so 3 files read as "(3)". The command carries no
// paths, and the number is that of the render, not of the moment the command runs.
std::unique_ptr<basic_control_builder> delete_all(size_t count, const working_rows_context& context) {
    return plain("Delete All", "button_control all_button", "clean_working_dir",
                 [post = context.post, count] {
                     post_message(post, m::confirm_git_command{
                                            "This will delete all untracked files (" + std::to_string(count) +
                                                ") in the working directory.\n\nAre you sure you want to "
                                                "continue?",
                                            "Confirm Delete",
                                            "Delete",
                                            {clean_working_dir_payload{}}});
                 });
}

std::unique_ptr<basic_control_builder> unstage_all(const working_rows_context& context) {
    return hazard(
        "Unstage All", all_file_button, "unstage_all",
        [post = context.post] { post_command(post, {unstage_all_payload{}}); }, context);
}

std::unique_ptr<basic_control_builder> more_commands(const char* menu_name,
                                                     const working_rows_context& context) {
    // Passes rewrite_filtered_arguments along with the menu, so that arguments written as
    // "filtered": true in the named menu become false.
    auto button = std::make_unique<dropdown_menu_icon_button_builder>(
        context.menus, "icon_more", "More Commands…", menu_name, rewrite_filtered_arguments);
    button->theme_class = "button_control all_button icon_button";
    return button;
}

// "1 untracked file" or "5 untracked files".
std::string count_text(size_t count, const char* kind) {
    return std::to_string(count) + " " + kind + (count == 1 ? " file" : " files");
}

// A count in a file icon box; the box's class may be changed by the caller.
std::unique_ptr<min_size_themed_container_builder> count_badge(size_t count, const char* row_class,
                                                               std::string tool_tip) {
    auto row = std::make_unique<linear_container_builder>(linear_container_control::row);
    row->theme_class = row_class;
    auto label = std::make_unique<label_builder>(std::to_string(count));
    label->theme_class = "icon_text";
    label->tool_tip = std::move(tool_tip);
    row->add_centred(std::move(label));
    auto box = std::make_unique<min_size_themed_container_builder>(std::move(row));
    box->theme_class = "file_icon";
    return box;
}

std::unique_ptr<linear_container_builder> meta_row(std::string name, std::string name_tool_tip) {
    auto meta = std::make_unique<linear_container_builder>(linear_container_control::row);
    meta->theme_class = "file_meta";
    auto label = std::make_unique<label_builder>(std::move(name));
    label->tool_tip = std::move(name_tool_tip);
    meta->add_centred(std::move(label));
    return meta;
}

// The header-only stand-in for a section of too many files.
std::unique_ptr<control_builder> summary(const char* name, const char* kind, const char* total_class,
                                         size_t count, std::unique_ptr<control_builder> first,
                                         std::unique_ptr<control_builder> second) {
    // The kind word goes into both tooltips: "modified" with 1200 files gives "Too many modified
    // files to display" and "1200 modified files".
    auto meta = meta_row(name, std::string("Too many ") + kind + " files to display");
    meta->add_centred(count_badge(count, total_class, count_text(count, kind)));
    // No toggle here or in the file diff below, which is built collapsed and without a body: the
    // two buttons are the way on from this header.
    auto header = std::make_unique<file_diff_header_builder>(std::move(meta), nullptr, "file_diff_header");
    header->right_action = std::move(first);
    header->second_right_action = std::move(second);
    return std::make_unique<file_diff_builder>(std::string(), std::move(header), nullptr, nullptr, true);
}

// Whether any file of the section is open; keys made by key_of.
template <class entry, class key_function>
bool has_open_files(const std::vector<entry>& files, key_function key_of, bool collapsed_by_default,
                    const working_rows_context& context) {
    // Stops at the first open file. An empty section has none open, so its header reads as closed.
    for (const entry& e : files) {
        // key_of must make the same key as the row renderer, or the page's answer would be for
        // another row than the one shown.
        const bool collapsed = context.is_file_collapsed
                                   ? context.is_file_collapsed(key_of(e), collapsed_by_default)
                                   : collapsed_by_default;
        if (!collapsed)
            return true;
    }
    return false;
}

std::function<void(bool)> toggle_section(const working_rows_context& context, file_section section,
                                         bool fallback) {
    // The flag for a keyboard toggle is ignored, so unlike a row's toggle this posts no
    // focus_highlight. The fallback goes along for files without a stored choice.
    return [post = context.post, section, fallback](bool) {
        post_message(post, m::toggle_section_files{section, fallback});
    };
}

std::unique_ptr<control_builder> section(std::string label, const char* theme, disclosure_button_style style,
                                         std::function<void(bool)> toggle, bool open,
                                         std::unique_ptr<control_builder> first,
                                         std::unique_ptr<control_builder> second,
                                         std::unique_ptr<control_builder> body) {
    // The header gets a copy of toggle, and the last line moves the original into the section, so
    // this order must stay. open is turned round because the header takes the collapsed state.
    auto header = render_section_header(std::move(label), theme, style, toggle, !open, std::move(first),
                                        std::move(second));
    return std::make_unique<commit_dialog_section_builder>(std::move(header), std::move(body),
                                                           std::move(toggle));
}

template <class entry, class row_function>
std::unique_ptr<list_builder> file_list(const std::vector<entry>& files, file_section section_number,
                                        const working_rows_context& context, row_function make_row) {
    // The row function can run after this call has returned, when the list needs a row, so it must
    // own the entries. One shared copy serves all copies of the function, and the caller's vector
    // may change or go.
    auto shared = std::make_shared<const std::vector<entry>>(files);
    // The changes must describe this same file list, since the list gets them beside its row
    // count; without a function it gets an empty change list.
    row_change_list changes = context.changes ? context.changes(section_number) : row_change_list{};
    auto list = std::make_unique<list_builder>(
        shared->size(),
        [shared, make_row](uint64_t i) -> std::unique_ptr<control_builder> { return make_row((*shared)[i]); },
        std::move(changes));
    // The page loads the diffs of the rows near the view only.
    list->on_visible_rows = [post = context.post, timers = context.timers, section_number](int32_t first,
                                                                                           int32_t end) {
        // Captures the range by value, since the timer runs it after this handler has returned.
        // Posting during the layout could start a page change while the list is still being laid
        // out.
        auto report = [post, section_number, first, end] {
            post_message(post, m::set_visible_file_rows{section_number, first, end});
        };
        // Told during the list's layout: the page hears of it from the timer queue.
        if (timers)
            timers->set_timeout(report, 0);
        else
            report();
    };
    return list;
}

std::string unmerged_key(const ostrel::unmerged_file& e) {
    return unmerged_file_key(e.path);
}
std::string modified_key(const ostrel::working_diff_entry& e) {
    return modified_file_key(e.path);
}

} // namespace

void rewrite_filtered_arguments(menu_item_t& menu, memory_arena& arena) {
    static constexpr char from[] = "\"filtered\": true";
    if (menu.command) {
        // Replaces the first match in a command, and the spacing must match exactly. In
        // {"filtered": true} the match starts at 1: the text before it is "{", and the 16
        // characters of from are skipped, leaving "}", so the result is {"filtered": false}.
        // sizeof counts the closing null, hence the minus 1.
        const char* found = std::strstr(menu.command, from);
        if (found) {
            const std::string text = std::string(menu.command, found) + "\"filtered\": false" +
                                     std::string(found + sizeof(from) - 1);
            // text ends with this block while menu.command is a bare pointer, so the new string is
            // copied into the arena, which must live as long as the menu is used.
            menu.command = arena.copy_c_str(text);
        }
    }
    for (menu_item_t& child : menu.children)
        rewrite_filtered_arguments(child, arena);
}

std::unique_ptr<button_builder> render_show_files_button(file_section section_number,
                                                         const browse_page_post& post) {
    auto button = std::make_unique<button_builder>("Show Files", [post, section_number] {
        // Shows the table of contents before pointing the details view at the section; the section
        // number is kept in the closure.
        post_message(post, m::show_table_of_contents{});
        post_message(post, m::set_details_view{{section_number, 0}});
    });
    button->theme_class = "button_control all_button";
    button->visibility = visibility_shown;
    return button;
}

std::unique_ptr<control_builder>
render_unmerged_files_summary(const std::vector<ostrel::unmerged_file>& files,
                              const working_rows_context& context) {
    return summary("Unmerged Files", "unmerged", "total_unmerged", files.size(),
                   render_show_files_button(section_unmerged, context.post),
                   stage_all_unmerged(files, context));
}

std::unique_ptr<control_builder> render_unmerged_files_body(const std::vector<ostrel::unmerged_file>& files,
                                                            disclosure_button_style style,
                                                            const working_row_callbacks& callbacks,
                                                            const working_rows_context& context) {
    // callbacks and context are copied because the list may ask for rows after the render. The
    // copy of context still holds raw pointers, such as file_diffs and timers, so what they point
    // at must outlive the list.
    return file_list(files, section_unmerged, context,
                     [callbacks, style, context](const ostrel::unmerged_file& e) {
                         return render_unmerged_file(e, callbacks, style, context);
                     });
}

std::unique_ptr<control_builder>
render_unmerged_files_section(const std::vector<ostrel::unmerged_file>& files, disclosure_button_style style,
                              const working_row_callbacks& callbacks, const working_rows_context& context) {
    // Strictly more: a section with exactly many_section_files files still lists its rows.
    if (files.size() > many_section_files)
        return render_unmerged_files_summary(files, context);
    const bool open = has_open_files(files, unmerged_key, false, context);
    // The label names what a click will do, so an open section reads "Collapse All". The
    // placeholder fills the first slot, as this section has no whole-section button; conflicts are
    // settled row by row.
    return section(open ? "Collapse All" : "Expand All", "expand_all_diff_control working", style,
                   toggle_section(context, section_unmerged, false), open, placeholder(), nullptr,
                   render_unmerged_files_body(files, style, callbacks, context));
}

std::unique_ptr<control_builder>
render_modified_files_summary(const std::vector<ostrel::working_diff_entry>& files,
                              const working_rows_context& context) {
    return summary("Modified Files", "modified", "total_modified", files.size(),
                   render_show_files_button(section_modified, context.post),
                   more_commands("Modified File Section.velvane-menu", context));
}

std::unique_ptr<control_builder>
render_modified_files_body(const std::vector<ostrel::working_diff_entry>& files,
                           disclosure_button_style style, const working_row_callbacks& callbacks,
                           const working_rows_context& context) {
    return file_list(files, section_modified, context,
                     [callbacks, style, context](const ostrel::working_diff_entry& e) {
                         return render_modified_file(e, callbacks, style, context);
                     });
}

std::unique_ptr<control_builder>
render_modified_files_section(const std::vector<ostrel::working_diff_entry>& files,
                              disclosure_button_style style, const working_row_callbacks& callbacks,
                              const working_rows_context& context) {
    if (files.size() > many_section_files)
        return render_modified_files_summary(files, context);
    const bool open = has_open_files(files, modified_key, false, context);
    std::unique_ptr<control_builder> first;
    std::unique_ptr<control_builder> second;
    // An empty list leaves both buttons null, so there is nothing to stage or discard from the
    // header.
    if (!files.empty()) {
        first = stage_all_modified(context);
        second = discard_all(files, nullptr, context);
    }
    return section(open ? "Collapse All" : "Expand All", "expand_all_diff_control working", style,
                   toggle_section(context, section_modified, false), open, std::move(first),
                   std::move(second), render_modified_files_body(files, style, callbacks, context));
}

std::unique_ptr<control_builder>
render_untracked_files_body(const std::vector<ostrel::working_diff_entry>& files,
                            disclosure_button_style style, const working_row_callbacks& callbacks,
                            const recent_file_test& recent, const working_rows_context& context) {
    return file_list(files, section_untracked, context,
                     [callbacks, style, recent, context](const ostrel::working_diff_entry& e) {
                         // false opens untracked rows by default, the same default that
                         // render_untracked_files_section gives to has_open_files and
                         // toggle_section.
                         return render_untracked_file(e, recent, callbacks, style, false, context);
                     });
}

std::unique_ptr<control_builder>
render_untracked_files_section(const std::vector<ostrel::working_diff_entry>& files,
                               const working_row_callbacks& callbacks, const recent_file_test& recent,
                               const working_rows_context& context) {
    // The two flags passed are untracked_expanded false and too_many true: the result is a header
    // with "Show Files" and a menu, and the toggle style has no effect there since that path
    // clears the toggle.
    if (files.size() > many_section_files)
        return render_untracked_files_summary_section(files, disclosure_button_style::toggle, callbacks,
                                                      false, true, recent, context);
    const bool open = has_open_files(
        files, [](const ostrel::working_diff_entry& e) { return untracked_file_key(e.path); }, false,
        context);
    return section(
        open ? "Collapse All" : "Expand All", "expand_all_diff_control working",
        disclosure_button_style::toggle, toggle_section(context, section_untracked, false), open,
        stage_all_untracked(files, context), delete_all(files.size(), context),
        render_untracked_files_body(files, disclosure_button_style::toggle, callbacks, recent, context));
}

// Has three forms. Too many files give a header with "Show Files", a menu and no toggle; an
// expanded section gives the rows with stage and delete buttons; a collapsed one gives the header
// alone. The counts in the header are shown in all three.
std::unique_ptr<control_builder>
render_untracked_files_summary_section(const std::vector<ostrel::working_diff_entry>& files,
                                       disclosure_button_style style, const working_row_callbacks& callbacks,
                                       bool untracked_expanded, bool too_many, const recent_file_test& recent,
                                       const working_rows_context& context) {
    // Carries no section or default, unlike toggle_section: the state shown here is one flag for
    // the whole section, untracked_expanded, and not worked out from the files.
    std::function<void(bool)> toggle = [post = context.post](bool) {
        post_message(post, m::toggle_untracked_files{});
    };
    std::unique_ptr<control_builder> body;
    std::unique_ptr<control_builder> first;
    std::unique_ptr<control_builder> second;
    if (files.size() > many_section_files || too_many) {
        first = render_show_files_button(section_untracked, context.post);
        second = more_commands("Untracked File Section.velvane-menu", context);
        // Must be cleared before the header, the file diff and the section builder below, which
        // all take this function.
        toggle = nullptr;
    } else if (untracked_expanded) {
        body = render_untracked_files_body(files, style, callbacks, recent, context);
        first = stage_all_untracked(files, context);
        second = delete_all(files.size(), context);
    } else {
        // Stage and delete are offered only beside visible rows; collapsed, the header gets a
        // hidden button and no second one.
        first = placeholder();
    }
    // Stays 0 without a test, and then the recent badge is left out. With one, all files are
    // asked, also when there are too many to list.
    size_t recent_count = 0;
    if (recent)
        for (const ostrel::working_diff_entry& e : files)
            recent_count += recent(e) ? 1 : 0;

    auto meta = std::make_unique<linear_container_builder>(linear_container_control::row);
    meta->theme_class = "file_meta";
    meta->add_centred(std::make_unique<label_builder>("Untracked Files"));
    auto total = count_badge(files.size(), "total_untracked", count_text(files.size(), "untracked"));
    if (recent_count > 0) {
        // The two badges are joined into one: 12 files with 3 recent give "12" as the left part
        // and "3" with its icon as the right part, whose tooltip is "3 recently modified".
        total->theme_class = "file_icon file_icon_left";
        const std::string tip = std::to_string(recent_count) + " recently modified";
        auto recent_row = std::make_unique<linear_container_builder>(linear_container_control::row);
        recent_row->theme_class = "recently_modified";
        auto label = std::make_unique<label_builder>(std::to_string(recent_count));
        label->theme_class = "icon_text";
        label->tool_tip = tip;
        recent_row->add_centred(std::move(label));
        recent_row->add_centred(std::make_unique<icon_builder>("icon_recent", tip));
        auto recent_box = std::make_unique<min_size_themed_container_builder>(std::move(recent_row));
        recent_box->theme_class = "file_icon file_icon_right";
        auto icons = std::make_unique<linear_container_builder>(linear_container_control::row);
        icons->theme_class = "file_icons";
        icons->add_centred(std::move(total));
        icons->add_centred(std::move(recent_box));
        meta->add_centred(std::move(icons));
    } else {
        meta->add_centred(std::move(total));
    }
    auto header = std::make_unique<file_diff_header_builder>(std::move(meta), toggle, "file_diff_header");
    header->right_action = std::move(first);
    header->second_right_action = std::move(second);
    // Header and file diff take copies of toggle; the section builder takes the original by move,
    // so it comes last.
    auto diff = std::make_unique<file_diff_builder>(std::string(), std::move(header), nullptr, toggle,
                                                    !untracked_expanded);
    diff->theme_class =
        recent_count > 0 ? "expand_all_diff_control untracked recent" : "expand_all_diff_control untracked";
    // The collapsed and too-many forms have made no body; an invisible control fills the place, so
    // the section builder gets a body in every form.
    if (!body)
        body = std::make_unique<noop_control_builder>();
    return std::make_unique<commit_dialog_section_builder>(std::move(diff), std::move(body),
                                                           std::move(toggle));
}

std::unique_ptr<control_builder>
render_working_directory_section(const std::vector<ostrel::working_diff_entry>& modified,
                                 const std::vector<ostrel::working_diff_entry>& untracked,
                                 const std::vector<ostrel::unmerged_file>& unmerged,
                                 disclosure_button_style style, const working_row_callbacks& callbacks,
                                 bool untracked_expanded, bool too_many, const recent_file_test& recent,
                                 const working_rows_context& context) {
    auto column = std::make_unique<linear_container_builder>(linear_container_control::column);
    column->theme_class = "working_directory_body";
    // Indexes into the children added below: unmerged 0, modified 1, untracked 2. Each adds
    // exactly one child even when empty, which keeps the numbers right. With no unmerged and 4
    // modified files it is 1; with no files at all it is -1.
    column->focus_index = !unmerged.empty() ? 0 : !modified.empty() ? 1 : !untracked.empty() ? 2 : -1;
    // An empty list goes to the body branch even with too_many set, so no summary of 0 files
    // appears, yet the column still gets its child.
    if (!unmerged.empty() && too_many)
        column->add(render_unmerged_files_summary(unmerged, context));
    else
        column->add(render_unmerged_files_body(unmerged, style, callbacks, context));
    if (!modified.empty() && too_many)
        column->add(render_modified_files_summary(modified, context));
    else
        column->add(render_modified_files_body(modified, style, callbacks, context));
    if (untracked.empty())
        column->add(std::make_unique<noop_control_builder>());
    else
        column->add(render_untracked_files_summary_section(untracked, style, callbacks, untracked_expanded,
                                                           too_many, recent, context));
    // The summaries carry their own buttons, so the column goes out without the outer header and
    // toggle.
    if (too_many)
        return column;

    std::unique_ptr<control_builder> first;
    std::unique_ptr<control_builder> second;
    // These header buttons cover the modified files only; untracked files have their own in the
    // nested section. Without modified files a hidden button takes the first slot.
    if (!modified.empty()) {
        first = stage_all_modified(context);
        second = discard_all(modified, "discard_all", context);
    } else {
        first = placeholder();
    }
    // One open part is enough: with every unmerged and modified file collapsed, untracked_expanded
    // alone keeps the section open.
    const bool open = untracked_expanded || has_open_files(unmerged, unmerged_key, false, context) ||
                      has_open_files(modified, modified_key, false, context);
    std::function<void(bool)> toggle = [post = context.post](bool) {
        post_message(post, m::toggle_working_files{});
    };
    return section("Working Directory", "expand_all_diff_control working", style, std::move(toggle), open,
                   std::move(first), std::move(second), std::move(column));
}

std::unique_ptr<control_builder>
render_staged_files_section(const std::vector<ostrel::diff_summary_entry>& files,
                            disclosure_button_style style, const working_row_callbacks& callbacks,
                            bool too_many, const staged_header_text& header_text,
                            const working_rows_context& context) {
    // The caller alone decides here; the file count is not compared with many_section_files.
    if (too_many)
        return summary("Staged Files", "staged", "total_staged", files.size(),
                       render_show_files_button(section_staged, context.post), unstage_all(context));
    // true because staged rows start collapsed: with no stored choices the section counts as
    // closed. toggle_section below gets the same value.
    const bool open = has_open_files(
        files, [](const ostrel::diff_summary_entry& e) { return staged_file_key(e); }, true, context);
    auto body = file_list(files, section_staged, context,
                          [callbacks, style, context](const ostrel::diff_summary_entry& e) {
                              return render_staged_file(e, callbacks, style, context);
                          });
    // The counterpart of the false that a mouse click on a row's "Unstage" posts.
    body->on_exit = [post = context.post] {
        post_message(post, m::set_resize_commit_sections{true, std::nullopt});
    };
    // header_text gets the open state to choose its words and may be empty; then the fixed title
    // is used.
    return section(header_text ? header_text(open) : std::string("Staged Files"),
                   "expand_all_diff_control staged", style, toggle_section(context, section_staged, true),
                   open, unstage_all(context), nullptr, std::move(body));
}
