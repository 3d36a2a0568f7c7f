// The commit dialog's file rows: unmerged, modified, untracked and staged.
#include "corvane/views/commit_dialog/working_file_rows.h"

#include "corvane/browse/model/browse_page_state_records.h"
#include "corvane/browse/model/image_diff_table.h"
#include "corvane/browse/subscriptions/file_keys.h"
#include "corvane/diff/file/file_diff_builder.h"
#include "corvane/diff/file/file_diff_header.h"
#include "corvane/diff/file/renamed_title_builder.h"
#include "corvane/views/tabs/file_badges.h"
#include "ostrel/diff/tree_diff.h"
#include "ostrel/index/index.h"
#include "ostrel/status/working_changes.h"
#include "render/text/invisible_characters.h"
#include "text/view/environment/text_control_environment.h"
#include "ui/builders/containers/linear_container_builder.h"
#include "ui/builders/containers/sizing_containers.h"
#include "ui/builders/controls/button_builders.h"
#include "ui/builders/controls/hazard_button.h"
#include "ui/builders/controls/icon_builders.h"
#include "ui/builders/controls/label_builders.h"
#include "ui/builders/lazy/lazy_container_builder.h"
#include "ui/builders/menus/dropdown_menu_builder.h"
#include "ui/builders/menus/split_button_builder.h"
#include "ui/controls/commands/bound_command.h"
#include "ui/controls/containers/linear_container_control.h"

#include <algorithm>
#include <cctype>

// Turns one changed file into a row for the commit dialog. A renderer for each kind of change
// fills a row_parts with the key, path, badge, diff key, callbacks and buttons, and assemble_row
// makes the header, the collapse state and the body from it. The body is the delivered diff whose
// key matches the row's, else a loading indicator. Button clicks and added commands run no git
// themselves: they post messages through a copy of the context's post function. A renderer must
// set the row key before the diff key, which is made from it.
void post_message(const browse_page_post& post, browse_page_message&& message) {
    if (post)
        post(std::move(message));
}

void post_command(const browse_page_post& post, git_command command) {
    post_message(post, browse_messages::run_git_command{std::move(command)});
}

namespace {

namespace m = browse_messages;

// A command on one path.
template <class payload_type>
git_command paths_command(std::string path) {
    return {payload_type{{std::move(path)}}};
}

// Everything one row is made of; the four renderers fill it in and assemble_row builds it.
struct row_parts {
    // Names the row in the page's per-file answers and messages. It comes from a key function per
    // kind of change, such as staged_file_key, and is kept apart from the path.
    std::string key;
    std::string path;
    std::unique_ptr<control_builder> badge;
    // Shown instead of the eliding name (a rename's two paths).
    std::unique_ptr<control_builder> title;
    bool recent = false;
    // The state used when the page gives no answer. It also travels in the toggle message, since a
    // row the user has not touched has no stored choice to flip.
    bool collapsed_by_default = false;
    const char* theme_class = "file_diff_control";
    file_diff_key diff_key;
    // In a staged row this holds the unstage callback, so the same slot serves both directions.
    diff_stage_callback stage;
    diff_discard_callback discard;
    diff_file_mode_callback file_mode;
    diff_expand_context_callback hunk_context;
    std::unique_ptr<control_builder> first;
    std::unique_ptr<control_builder> second;
    bool is_staged = false;
    bool is_submodule = false;
    added_commands_function commands;
};

// Adds the page's answers to a key made from the entry. Without has_full_context the field becomes
// false; without diff_size_limit the key keeps the limit it came with.
file_diff_key with_context_answers(file_diff_key key, const std::string& row_key, const std::string& path,
                                   const working_rows_context& context) {
    key.full_context = context.has_full_context && context.has_full_context(row_key);
    if (context.diff_size_limit)
        key.limit = static_cast<ostrel::size_limit>(context.diff_size_limit(row_key, path));
    return key;
}

// The delivered diff whose key equals the row's, built into its view; none while not delivered.
std::unique_ptr<control_builder> loaded_diff_body(const row_parts& row, const working_rows_context& context) {
    // The environment and the timers are dereferenced below, so when either is missing the row
    // keeps its loading body even if its diff has been delivered.
    if (!context.file_diffs || !context.environment || !context.timers)
        return nullptr;
    for (const loaded_file_diff& loaded : *context.file_diffs) {
        if (!(loaded.key == row.diff_key) || loaded.state != loaded_file_diff::load_state::loaded ||
            !loaded.diff)
            continue;
        // The image mode is looked up by path, not by row key, so the staged and modified rows of
        // one file share it; without a table the default mode stays.
        image_diff_style image_style;
        if (context.image_diffs)
            image_style.mode = context.image_diffs->lookup(row.path).style;
        // Copied to locals because the lambdas below are kept in the builder, while row and
        // context are references that may end before a click comes.
        const browse_page_post post = context.post;
        const std::string key = row.key;
        const std::string path = row.path;
        auto load = context.load_large_diff;
        return create_diff_builder(
            context.working_dir, row.diff_key, *loaded.diff, context.diff_style, image_style,
            *context.environment, *context.timers, row.stage, row.discard, nullptr, nullptr, row.file_mode,
            nullptr, row.hunk_context,
            [load, key] {
                if (load)
                    load(key);
            },
            [post, path](image_diff_style style) {
                image_diff_record record;
                record.style = style.mode;
                post_message(post, m::set_image_diff_state{path, record});
            },
            [post, key](const ostrel::object_id& old_id, const ostrel::object_id& new_id) {
                post_message(post, m::toggle_full_context{key, old_id, new_id});
            });
    }
    return nullptr;
}

// Takes the parts by value and moves them out piece by piece, so the order counts:
// loaded_diff_body still needs the key, path, diff key and callbacks, and runs after the badge,
// title and buttons are gone, which it does not read.
std::unique_ptr<file_diff_builder> assemble_row(row_parts row, disclosure_button_style style,
                                                const working_rows_context& context) {
    auto title_row = std::make_unique<linear_container_builder>(linear_container_control::row);
    title_row->theme_class = "file_meta";
    if (row.badge)
        title_row->add_centred(std::move(row.badge));
    if (row.recent) {
        auto icon = std::make_unique<min_size_themed_container_builder>(
            std::make_unique<icon_builder>("icon_recent", "Recently modified"));
        icon->theme_class = "file_icon";
        title_row->add_centred(std::move(icon));
    }
    if (row.title) {
        title_row->add_centred(std::move(row.title));
    } else {
        // The label gets the text from inert_display_text, while row.path stays as it is for keys,
        // lookups and commands.
        auto name = std::make_unique<eliding_label_builder>(inert_display_text(row.path));
        name->tool_tip = name->text;
        name->tool_tip_only_when_elided = true;
        title_row->add_expanding_centred(std::move(name));
    }

    // Stays empty for the style none, which also drops "collapsible" from the header's theme
    // class.
    std::function<void(bool)> toggle;
    if (style == disclosure_button_style::toggle) {
        toggle = [post = context.post, key = row.key,
                  fallback = row.collapsed_by_default](bool from_keyboard) {
            post_message(post, m::toggle_file_collapsed{key, fallback});
            // A toggle from the keyboard also asks for the focus highlight, after the collapse
            // message; a mouse toggle does not.
            if (from_keyboard)
                post_message(post, m::focus_highlight{});
        };
    }
    // The header gets a copy of toggle; the original is moved into the file diff further down, so
    // this must come first.
    auto header = std::make_unique<file_diff_header_builder>(
        std::move(title_row), toggle, toggle ? "file_diff_header collapsible" : "file_diff_header");
    header->right_action = std::move(row.first);
    header->second_right_action = std::move(row.second);

    // The page's answer wins over the default. With no function, a deleted modified file starts
    // collapsed and an unmerged one open, as their renderers set it.
    const bool collapsed = context.is_file_collapsed
                               ? context.is_file_collapsed(row.key, row.collapsed_by_default)
                               : row.collapsed_by_default;
    auto body = loaded_diff_body(row, context);
    auto diff = std::make_unique<file_diff_builder>(row.path, std::move(header), nullptr, std::move(toggle),
                                                    collapsed);
    if (body)
        diff->deferred_body = std::move(body);
    else
        diff->deferred_body = render_diff_loading_body(context.timers, row.path);
    diff->theme_class = row.theme_class;
    diff->is_staged = row.is_staged;
    diff->is_submodule = row.is_submodule;
    diff->added_commands = std::move(row.commands);
    return diff;
}

std::unique_ptr<basic_control_builder> plain_button(std::string caption, const char* command_name,
                                                    std::function<void()> click) {
    auto button = std::make_unique<button_builder>(std::move(caption), std::move(click));
    button->theme_class = "button_control file_button";
    button->command_name = command_name;
    return button;
}

std::unique_ptr<basic_control_builder> hazard_button(std::string caption, const char* command_name,
                                                     std::function<void()> click,
                                                     const working_rows_context& context) {
    auto button =
        std::make_unique<hazard_button_builder>(context.environment ? context.environment->windows : nullptr,
                                                context.timers, std::move(caption), std::move(click));
    button->theme_class = "button_control file_button";
    button->command_name = command_name;
    return button;
}

// The closure owns its path and builds a new command on each run, so copies of it can serve the
// button and the added command and run more than once.
std::function<void()> stage_action(const working_rows_context& context, const std::string& path) {
    return [post = context.post, path] { post_command(post, paths_command<stage_files_payload>(path)); };
}

// The file's extension names an image the merge resolves by taking one side whole.
bool is_conflict_image(const std::string& path) {
    // Only a dot in the file name counts: in "art.png/readme" a slash follows the last dot, so the
    // answer is false. A name with no dot is no image either.
    const size_t dot = path.rfind('.');
    if (dot == std::string::npos || path.find('/', dot) != std::string::npos)
        return false;
    std::string ext = path.substr(dot + 1);
    // Lower-cases the extension so that "Logo.PNG" gives "png" and matches. The unsigned char
    // parameter matters: std::tolower is undefined for negative values, which bytes above 127 can
    // be as plain char.
    std::transform(ext.begin(), ext.end(), ext.begin(),
                   [](unsigned char c) { return char(std::tolower(c)); });
    static const char* const images[] = {"jpeg", "jpg", "gif", "png", "ico",
                                         "bmp",  "tga", "psd", "ppm", "pgm"};
    return std::any_of(std::begin(images), std::end(images), [&](const char* e) { return ext == e; });
}

void add_command(std::vector<std::unique_ptr<command>>& list, const char* name, std::function<void()> run) {
    list.push_back(std::make_unique<bound_command>(name, std::move(run)));
}

} // namespace

// Returns a reference into entry, so a caller that outlives the entry must copy it. A deletion
// with an empty new path gives the old one.
const std::string& staged_row_path(const ostrel::diff_summary_entry& entry) {
    return entry.new_path.empty() ? entry.old_path : entry.new_path;
}

std::vector<git_command> unstage_row_commands(const ostrel::diff_summary_entry& entry) {
    std::vector<git_command> commands{paths_command<unstage_files_payload>(staged_row_path(entry))};
    // A rename needs two differing, non-empty paths: a.txt to b.txt gives two commands, b.txt
    // first and then a.txt. An added file with an empty old path, or equal paths, gives one.
    const bool renamed =
        !entry.old_path.empty() && !entry.new_path.empty() && entry.old_path != entry.new_path;
    if (renamed)
        commands.push_back(paths_command<unstage_files_payload>(entry.old_path));
    return commands;
}

std::unique_ptr<control_builder> render_diff_loading_body(timer_scheduler* timers, const std::string& path) {
    auto column = std::make_unique<linear_container_builder>(linear_container_control::column);
    column->theme_class = "terminator_container";
    column->add_centred(std::make_unique<icon_builder>("loading", "Loading..."));
    return std::make_unique<lazy_container_builder<std::string>>(false, 100, timers, std::move(column),
                                                                 std::string());
}

// Leaves the stage, discard and file mode callbacks empty, so a conflicted file is handled as a
// whole through its header buttons.
std::unique_ptr<file_diff_builder> render_unmerged_file(const ostrel::unmerged_file& entry,
                                                        const working_row_callbacks& callbacks,
                                                        disclosure_button_style style,
                                                        const working_rows_context& context) {
    row_parts row;
    row.path = entry.path;
    row.key = unmerged_file_key(entry.path);
    row.badge = render_unmerged_badge();
    row.theme_class = "file_diff_control unmerged";
    row.diff_key =
        with_context_answers(unmerged_file_diff_key({}, row.key, entry), row.key, row.path, context);
    row.hunk_context = callbacks.hunk_context;
    const browse_page_post post = context.post;
    const std::string path = entry.path;
    row.first = plain_button("Stage", "stage_file", stage_action(context, path));
    if (is_conflict_image(path)) {
        auto side = [post, path](conflict_side which) {
            return [post, path, which] {
                // The chosen side must be taken first; the other way round, the path would go into
                // the index as it stood before the choice.
                post_command(post, {conflict_side_payload{path, which}});
                post_command(post, paths_command<stage_files_payload>(path));
            };
        };
        row.second = std::make_unique<split_button_builder>(
            std::make_unique<button_builder>("Resolve using ours", side(conflict_side::ours)),
            std::make_unique<button_builder>("Resolve using theirs", side(conflict_side::theirs)));
    } else {
        auto resolve = std::make_unique<button_builder>(
            "Resolve", [post, entry] { post_message(post, m::open_merge_tool{entry}); });
        resolve->command_name = "resolve_file";
        auto options = std::make_unique<dropdown_menu_icon_button_builder>(
            context.menus, "icon_options_dropdown", "Merge Options…", "Advanced Merge Conflict.velvane-menu",
            nullptr);
        row.second = std::make_unique<split_button_builder>(std::move(resolve), std::move(options));
    }
    row.commands = [stage = stage_action(context, path)](std::vector<std::unique_ptr<command>>& list) {
        add_command(list, "stage_file", stage);
    };
    return assemble_row(std::move(row), style, context);
}

std::unique_ptr<file_diff_builder> render_modified_file(const ostrel::working_diff_entry& entry,
                                                        const working_row_callbacks& callbacks,
                                                        disclosure_button_style style,
                                                        const working_rows_context& context) {
    row_parts row;
    row.path = entry.path;
    row.key = modified_file_key(entry.path);
    // A file missing from the work tree counts as deleted: its row starts collapsed and gets no
    // stage, discard or file mode callback, while the header buttons still act on the whole file.
    const bool deleted = !entry.exists;
    row.badge = render_modified_badge(deleted);
    row.collapsed_by_default = deleted;
    row.theme_class = deleted ? "file_diff_control deleted" : "file_diff_control modified";
    row.diff_key =
        with_context_answers(modified_file_diff_key({}, row.key, entry), row.key, row.path, context);
    const bool submodule = (entry.new_kind & ostrel::working_kind_submodule) != 0;
    const bool symlink = (entry.new_kind & ostrel::working_kind_symlink) != 0;
    // A symlink gets neither partial action, but keeps the file mode callback, because the next
    // test asks only whether the file exists.
    if (entry.exists && !symlink) {
        row.stage = callbacks.stage;
        row.discard = callbacks.discard;
    }
    if (entry.exists)
        row.file_mode = callbacks.set_file_mode;
    row.hunk_context = callbacks.hunk_context;
    row.is_submodule = submodule;
    const std::string path = entry.path;
    const browse_page_post post = context.post;
    row.first = plain_button("Stage", "stage_file", stage_action(context, path));
    // A submodule has no discard button, and the added commands below test the same flag; the two
    // must stay in step.
    if (!submodule) {
        // The button posts the discard command directly, while the added command of the same name
        // first asks through confirm_git_command.
        row.second = hazard_button(
            "Discard", "discard_file",
            [post, path] { post_command(post, paths_command<discard_files_payload>(path)); }, context);
    }
    row.commands = [post, path, submodule,
                    stage = stage_action(context, path)](std::vector<std::unique_ptr<command>>& list) {
        if (!submodule) {
            add_command(list, "discard_file", [post, path] {
                post_message(post, m::confirm_git_command{"Discard all changes to " + path + "?",
                                                          "Discard All Changes", "Discard",
                                                          paths_command<discard_files_payload>(path)});
            });
        }
        add_command(list, "stage_file", stage);
    };
    return assemble_row(std::move(row), style, context);
}

std::unique_ptr<file_diff_builder>
render_untracked_file(const ostrel::working_diff_entry& entry,
                      const std::function<bool(const ostrel::working_diff_entry&)>& recent,
                      const working_row_callbacks& callbacks, disclosure_button_style style,
                      bool collapsed_by_default, const working_rows_context& context) {
    row_parts row;
    row.path = entry.path;
    row.key = untracked_file_key(entry.path);
    row.recent = recent && recent(entry);
    row.collapsed_by_default = collapsed_by_default;
    row.theme_class = row.recent ? "file_diff_control untracked recent" : "file_diff_control untracked";
    row.diff_key =
        with_context_answers(untracked_file_diff_key({}, row.key, entry), row.key, row.path, context);
    // Discard and file mode stay empty for untracked rows: git's index holds no version of such a
    // file to go back to.
    if (!(entry.new_kind & ostrel::working_kind_symlink))
        row.stage = callbacks.stage;
    row.is_submodule = (entry.new_kind & ostrel::working_kind_submodule) != 0;
    const std::string path = entry.path;
    const browse_page_post post = context.post;
    row.first = plain_button("Stage", "stage_file", stage_action(context, path));
    // The command name is the one a modified row uses for discarding, but here it deletes the
    // file.
    row.second = hazard_button(
        "Delete", "discard_file",
        [post, path] { post_command(post, paths_command<delete_files_payload>(path)); }, context);
    row.commands = [post, path,
                    stage = stage_action(context, path)](std::vector<std::unique_ptr<command>>& list) {
        add_command(list, "discard_file", [post, path] {
            post_message(post, m::confirm_git_command{"Delete " + path + "?", "Delete File", "Delete",
                                                      paths_command<delete_files_payload>(path)});
        });
        add_command(list, "stage_file", stage);
    };
    return assemble_row(std::move(row), style, context);
}

std::unique_ptr<file_diff_builder> render_staged_file(const ostrel::diff_summary_entry& entry,
                                                      const working_row_callbacks& callbacks,
                                                      disclosure_button_style style,
                                                      const working_rows_context& context) {
    row_parts row;
    row.path = staged_row_path(entry);
    row.key = staged_file_key(entry);
    // A real old id with a zero new id marks a deletion; an added file has them the other way
    // round and counts as staged.
    const bool deletes = !ostrel::object_id_is_zero(entry.old_id) && ostrel::object_id_is_zero(entry.new_id);
    row.badge = render_staged_badge(deletes);
    // The same test as in unstage_row_commands; they must agree, so that a row titled with two
    // paths also unstages both.
    const bool renamed =
        !entry.old_path.empty() && !entry.new_path.empty() && entry.old_path != entry.new_path;
    if (renamed)
        row.title = std::make_unique<renamed_title_builder>(entry.old_path, entry.new_path);
    // render_staged_files_section passes the same default to has_open_files and toggle_section;
    // change them together.
    row.collapsed_by_default = true;
    row.theme_class = deletes ? "file_diff_control deleted staged" : "file_diff_control staged";
    row.diff_key = with_context_answers(staged_file_diff_key({}, row.key, entry), row.key, row.path, context);
    // Octal 0120000 is git's mode for a symbolic link, which gets no partial unstaging.
    if (entry.new_mode != 0120000)
        row.stage = callbacks.unstage;
    row.file_mode = callbacks.set_file_mode;
    row.hunk_context = callbacks.hunk_context;
    row.is_staged = true;
    row.is_submodule = entry.is_submodule();
    const browse_page_post post = context.post;
    const std::vector<git_command> unstage = unstage_row_commands(entry);
    auto button = std::make_unique<button_builder>(
        "Unstage", button_control::click_callback([post, unstage](uint32_t, click_source source) {
            // A mouse click posts this message with false before the unstage commands; the staged
            // list's on_exit posts the same message with true.
            if (source == click_source::mouse)
                post_message(post, m::set_resize_commit_sections{false, std::nullopt});
            for (const git_command& c : unstage)
                post_command(post, c);
        }));
    button->theme_class = "button_control file_button";
    button->command_name = "unstage_file";
    row.first = std::move(button);
    // The command unstages both sides of a rename too: the row path alone would leave the old
    // path's deletion staged.
    row.commands = [post, unstage](std::vector<std::unique_ptr<command>>& list) {
        add_command(list, "unstage_file", [post, unstage] {
            for (const git_command& c : unstage)
                post_command(post, c);
        });
    };
    return assemble_row(std::move(row), style, context);
}

SP<control> noop_control_builder::make() {
    SP<control> made(new control);
    made->set_visible(false);
    return made;
}

// typeid demands the exact class, since every control would pass a test for the base type. The
// null check comes first because typeid throws on a dereferenced null pointer to a polymorphic
// type.
bool noop_control_builder::accepts(control* existing) {
    return existing && typeid(*existing) == typeid(control);
}
