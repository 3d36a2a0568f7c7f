// One changed file of the commit details: which delivered diff is its, its header (icon and path or
// rename title, line counts, collapse toggle or close form, menu) and the diff view's actions.
#include "corvane/browse/model/browse_page_state_records.h"
#include "corvane/browse/model/image_diff_table.h"
#include "corvane/browse/subscriptions/escape_query_string.h"
#include "corvane/browse/subscriptions/file_keys.h"
#include "corvane/diff/container/create_diff_builder.h"
#include "corvane/diff/file/file_diff_builder.h"
#include "corvane/diff/file/file_diff_header.h"
#include "corvane/diff/file/renamed_title_builder.h"
#include "corvane/operations/commands/git_command.h"
#include "corvane/views/contents/table_of_contents_rows.h"
#include "corvane/views/details/commit_details.h"
#include "ostrel/diff/tree_diff.h"
#include "platform/menu/menu_item.h"
#include "render/text/invisible_characters.h"
#include "ui/builders/containers/context_variable_builder.h"
#include "ui/builders/containers/linear_container_builder.h"
#include "ui/builders/containers/sizing_containers.h"
#include "ui/builders/controls/icon_builders.h"
#include "ui/builders/controls/label_builders.h"
#include "ui/builders/lazy/lazy_container_builder.h"
#include "ui/builders/menus/dropdown_menu_builder.h"
#include "ui/controls/containers/linear_container_control.h"

#include <cstdio>

namespace {

// Turns one entry of the record's changed-file list into a list row, in steps that build on each
// other. The entry is matched to a delivered diff, the diff becomes a body whose callbacks post
// browse messages, and a title, line counts and menu are gathered into a header. Header, body and
// loading placeholder then go into a frame, wrapped so that the file's paths and ids are available
// as context variables. No state is kept between calls: choices such as collapsing are read from
// the context and changed by posting messages, with the file key tying the two together.
constexpr int32_t placeholder_delay_ms = 100;

// All four fields must agree. An entry for a.txt whose new id differs from the key's is another
// version of the file, so equal paths alone give false.
bool same_file(const file_diff_key& key, const ostrel::diff_summary_entry& entry) {
    return key.old_path == entry.old_path && key.new_path == entry.new_path && key.old_id == entry.old_id &&
           key.new_id == entry.new_id;
}

std::unique_ptr<control_builder> loading_placeholder() {
    auto column = std::make_unique<linear_container_builder>(linear_container_control::column);
    column->theme_class = "terminator_container";
    column->add_centred(std::make_unique<icon_builder>("loading", "Loading..."));
    return column;
}

std::unique_ptr<control_builder> path_label(const std::string& path) {
    auto label = std::make_unique<eliding_label_builder>(inert_display_text(path));
    // The tool tip takes the label's converted text rather than the raw path, so both show the
    // same characters, and it appears only when the label had to be shortened.
    label->tool_tip = label->text;
    label->tool_tip_only_when_elided = true;
    return label;
}

std::unique_ptr<control_builder> file_title(const ostrel::diff_summary_entry& entry,
                                            const std::string& path) {
    // A zero id means that side of the diff has no file: no new side is a deletion, no old side an
    // addition. Deletion is tested first when the icon is chosen, so it wins if both ids are zero.
    const bool deleted = ostrel::object_id_is_zero(entry.new_id);
    const bool added = ostrel::object_id_is_zero(entry.old_id);
    if (deleted || added) {
        auto icon = std::make_unique<min_size_themed_container_builder>(std::make_unique<icon_builder>(
            deleted ? "icon_deleted" : "icon_created", deleted ? "Deleted" : "New"));
        icon->theme_class = "file_icon";
        auto row = std::make_unique<linear_container_builder>(linear_container_control::row);
        row->theme_class = "file_meta";
        row->add_centred(std::move(icon));
        row->add_expanding_centred(path_label(path));
        return row;
    }
    // An empty new path is not a rename, so the path chosen by the caller is shown alone. Only two
    // differing paths, such as a.txt and b.txt, reach the renamed title below.
    if (entry.old_path == entry.new_path || entry.new_path.empty())
        return path_label(path);
    return std::make_unique<renamed_title_builder>(entry.old_path, entry.new_path);
}

std::unique_ptr<control_builder> count_label(std::string text, const char* theme_class) {
    auto label = std::make_unique<label_with_border_builder>(std::move(text));
    label->lowered = 1;
    label->theme_class = theme_class;
    return label;
}

} // namespace

// Tries the entry's own position first, since that costs one comparison when diffs and entries
// share an order, then scans the whole list. The result points into the vector, so it is valid
// only while that vector is left unchanged.
const loaded_file_diff* find_delivered_diff(const std::vector<loaded_file_diff>* diffs, uint64_t position,
                                            const ostrel::diff_summary_entry& entry) {
    if (!diffs)
        return nullptr;
    // Ids as well as paths: a diff of the previous selection's same-named file is not this one.
    if (position < diffs->size() && same_file((*diffs)[position].key, entry))
        return &(*diffs)[position];
    for (const loaded_file_diff& each : *diffs)
        if (same_file(each.key, entry))
            return &each;
    return nullptr;
}

std::string line_history_query(substring path, const std::vector<diff_line_bounds>& bounds,
                               const ostrel::object_id& commit) {
    // Lines of the new side, counted from one; a bound's end is exclusive.
    uint64_t first = 1, last = 1;
    if (!bounds.empty()) {
        first = bounds.front().second_begin + 1;
        last = bounds.back().second_end > bounds.back().second_begin ? bounds.back().second_end
                                                                     : bounds.back().second_begin + 1;
    }
    // The path sits inside quotes, so it is escaped first; otherwise a quote in a file name would
    // end the term early.
    return "file:\"" + escape_query_string(path) + "\" line:" + std::to_string(first) + "-" +
           std::to_string(last) + " from:" + ostrel::to_hex(commit);
}

std::unique_ptr<control_builder> render_commit_file_entry(const commit_details_record& record,
                                                          uint64_t file) {
    // A null list means the files are not loaded yet. Like an index past the end, it yields no
    // row.
    if (!record.files || file >= record.files->size())
        return nullptr;
    const ostrel::diff_summary_entry& entry = (*record.files)[file];
    const commit_details_context& context = record.context;
    // Copied because the callbacks below run after this function has returned. For the same reason
    // they capture the key, path and commit id by value and not the record.
    const browse_page_post post = context.post;
    // The same key looks up the collapsed state and the image style and is sent in the messages
    // that change them, so it must be built the same way in both places.
    const std::string key = commit_file_key(substring(record.key_prefix), entry);
    const std::string path = entry.new_path.empty() ? entry.old_path : entry.new_path;
    const bool deleted = ostrel::object_id_is_zero(entry.new_id);

    const loaded_file_diff* delivered = find_delivered_diff(context.file_diffs, file, entry);
    std::unique_ptr<control_builder> body;
    // Stays default-constructed until a diff is delivered; the context variables at the end are
    // filled from it.
    file_diff_key diff_key;
    if (delivered) {
        diff_key = delivered->key;
    }
    // The environment and timers are passed on as references, so both pointers must be set before
    // they are dereferenced. If anything is absent the body stays null and the frame has only its
    // placeholder to show.
    if (delivered && delivered->diff && context.environment && context.timers) {
        image_diff_style image_style;
        if (context.image_diffs)
            image_style.mode = context.image_diffs->lookup(substring(key)).style;
        // Left empty when the new side has no file, so a deleted file's diff gets no revert
        // action.
        diff_revert_callback revert;
        if (!ostrel::object_id_is_zero(diff_key.new_id))
            revert = [post](const file_diff_key& k, const std::vector<diff_line_bounds>& lines) {
                post(browse_messages::run_git_command{git_command{revert_hunk_payload{k, lines}}});
            };
        auto cherry_pick = [post](const file_diff_key& k, const std::vector<diff_line_bounds>& lines) {
            post(browse_messages::run_git_command{git_command{cherry_pick_hunk_payload{k, lines}}});
        };
        // Searches from the commit on display, using the new path or, for an entry without one,
        // the old path.
        auto history = [post, path, commit = record.shown.id](const std::vector<diff_line_bounds>& lines) {
            post(browse_messages::search{line_history_query(substring(path), lines, commit), true});
        };
        auto expand = [post](const file_diff_key& k, uint64_t hunk, int32_t lines, bool above) {
            post(browse_messages::expand_hunk_context{k, static_cast<int64_t>(hunk), lines, above});
        };
        auto load = [post, key] { post(browse_messages::expand_directory{key}); };
        // Only the mode is carried over from the chosen style; the record's other two values
        // restart at zero.
        auto image = [post, key](image_diff_style style) {
            post(browse_messages::set_image_diff_state{key, image_diff_record{style.mode, 0, 0}});
        };
        auto entire = [post, key](const ostrel::object_id& old_id, const ostrel::object_id& new_id) {
            post(browse_messages::toggle_full_context{key, old_id, new_id});
        };
        // The callbacks are positional. The empty ones are stage, discard and file mode, which
        // this page does not offer for a commit's diff, so a callback added or moved here must
        // keep the declared order.
        body = create_diff_builder(context.working_dir, diff_key, *delivered->diff, context.diff_style,
                                   image_style, *context.environment, *context.timers, {}, {},
                                   std::move(revert), std::move(cherry_pick), {}, std::move(history),
                                   std::move(expand), std::move(load), std::move(image), std::move(entire));
    }

    // The placeholder waits its delay on the tab's timers; without them (a page of its own) it shows
    // at once.
    std::unique_ptr<control_builder> placeholder = loading_placeholder();
    if (context.timers)
        placeholder = std::make_unique<lazy_container_builder<std::string>>(
            false, placeholder_delay_ms, context.timers, std::move(placeholder), std::string());

    std::unique_ptr<control_builder> deleted_count, inserted_count;
    // The tests run left to right, each pointer being checked before it is followed. Deleted
    // files, binary files and diffs that have not finished loading leave both counts null, and the
    // header then receives no annotations.
    const bool countable = !deleted && delivered &&
                           file < (context.file_diffs ? context.file_diffs->size() : 0) &&
                           delivered->state == loaded_file_diff::load_state::loaded && delivered->diff &&
                           delivered->diff->diff && !delivered->diff->diff->binary;
    if (countable) {
        // A text diff with 3 deleted and 12 inserted lines gives "-3" and "+12"; a zero count is
        // still shown.
        deleted_count = count_label("-" + std::to_string(delivered->diff->diff->deleted_line_count),
                                    "deleted_annotation");
        inserted_count = count_label("+" + std::to_string(delivered->diff->diff->inserted_line_count),
                                     "inserted_annotation");
    }

    auto more = std::make_unique<dropdown_menu_icon_button_builder>(
        context.menus, "icon_more", "More Actions\u2026", "File.velvane-menu",
        [menus = context.menus](menu_item_t& menu, memory_arena& arena) {
            // Pushed before the commit file's own items are built, so that it divides them from
            // the children already in the menu.
            menu_item_t separator;
            separator.caption = "-";
            menu.children.push_back(std::move(separator));
            build_context_menu(menus, arena, {"Commit File.velvane-menu"}, menu);
        });
    more->theme_class = "button_control icon_button file_button";

    // An empty toggle marks the single-file form: the header keeps its "close" class and the file
    // is never collapsed. The toggle is filled in only when no file is selected and the page lists
    // them all.
    std::function<void(bool)> toggle;
    bool collapsed = false;
    const char* header_class = "file_diff_header close";
    if (record.no_file_selected) {
        const bool toggle_default = deleted || record.files->size() > record.collapse_threshold;
        toggle = [post, key, toggle_default](bool flag) {
            // The toggle message is posted first; a true flag also asks for the highlight to be
            // focused afterwards.
            post(browse_messages::toggle_file_collapsed{key, toggle_default});
            if (flag)
                post(browse_messages::focus_highlight{});
        };
        collapsed = context.is_file_collapsed ? context.is_file_collapsed(key, deleted) : deleted;
        header_class = "file_diff_header collapsible";
    }
    // The toggle is passed by copy here because the frame below needs it too.
    auto header = std::make_unique<file_diff_header_builder>(file_title(entry, path), toggle, header_class);
    header->first_annotation = std::move(deleted_count);
    header->second_annotation = std::move(inserted_count);
    header->right_action = std::move(more);
    // Takes ownership of the header, so the annotations and the menu button have to be attached
    // before this point.
    auto frame =
        std::make_unique<file_diff_builder>(path, std::move(header), std::move(body), toggle, collapsed);
    frame->deferred_body = std::move(placeholder);
    frame->is_submodule = entry.is_submodule();
    frame->theme_class = deleted ? "file_diff_control deleted" : "file_diff_control modified";

    // The variables are written when the builder calls the function, later than this return, hence
    // the key captured by value.
    return std::make_unique<context_variable_builder>(std::move(frame),
                                                      [diff_key](context_variable_map& map) {
                                                          map["from_path"] = diff_key.old_path;
                                                          map["to_path"] = diff_key.new_path;
                                                          map["path"] = diff_key.path();
                                                          map["from"] = ostrel::to_hex(diff_key.old_id);
                                                          map["to"] = ostrel::to_hex(diff_key.new_id);
                                                      });
}
