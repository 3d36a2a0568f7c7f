// The commit details page: the record its rows read, the scrolling list, and the header with the
// metadata grid, the signature, the stats, the message and the commit's actions.
#include "corvane/views/details/commit_details.h"

#include "core/text/line_endings.h"
#include "core/text/unicode.h"
#include "corvane/browse/model/browse_page_state_records.h"
#include "corvane/browse/subscriptions/escape_query_string.h"
#include "corvane/browse/subscriptions/file_keys.h"
#include "corvane/diff/file/file_diff_builder.h"
#include "corvane/diff/file/file_diff_header.h"
#include "corvane/lexed/display/lexed_diff.h"
#include "corvane/views/commit/commit_message_view.h"
#include "corvane/views/commit/commit_metadata_container.h"
#include "corvane/views/history/commit_annotations.h"
#include "ostrel/diff/tree_diff.h"
#include "text/builders/menus/context_menu_container.h"
#include "ui/builders/containers/grid_container_builder.h"
#include "ui/builders/containers/linear_container_builder.h"
#include "ui/builders/containers/scroll_area_builder.h"
#include "ui/builders/containers/scrollable_container.h"
#include "ui/builders/containers/simple_container_builders.h"
#include "ui/builders/containers/text_wrapping_container.h"
#include "ui/builders/controls/button_builders.h"
#include "ui/builders/controls/icon_builders.h"
#include "ui/builders/controls/label_builders.h"
#include "ui/builders/controls/tab_builders.h"
#include "ui/builders/lists/list_builder.h"
#include "ui/builders/menus/dropdown_menu_builder.h"
#include "ui/controls/containers/grid_container_control.h"
#include "ui/controls/containers/linear_container_control.h"

namespace {

// The grid's cell alignments of the field names and of the values.
constexpr int32_t field_name_alignment = grid_alignment::right;
constexpr int32_t field_value_alignment = grid_alignment::top | grid_alignment::left;

// A null builder counts as empty, so callers need no check of their own. A stash mark alone is
// enough to make the annotations non-empty.
bool annotations_empty(const commit_annotations_builder* badges) {
    return !badges || (badges->branches().empty() && badges->remotes().empty() && badges->tags().empty() &&
                       !badges->stash());
}

// Returns the concrete label type rather than control_builder, so that callers can still set the
// tool tip and visibility afterwards.
std::unique_ptr<label_builder> themed_label(std::string text, const char* theme_class) {
    auto label = std::make_unique<label_builder>(std::move(text));
    label->theme_class = theme_class;
    return label;
}

std::unique_ptr<control_builder> empty_builder() {
    return std::make_unique<linear_container_builder>(linear_container_control::row);
}

// The date a commit shows: the author's, and the committer's too when it differs in time or offset.
std::string date_text_of(const commit& shown, clock_format clock) {
    std::string text = format_full_date(shown.author_time, clock);
    if (shown.committer_time != shown.author_time)
        text += ", committed on " + format_full_date(shown.committer_time, clock);
    return text;
}

// The message without surrounding blank characters, with one line feed for every line ending.
std::string shown_message(const commit_details_record& record) {
    // An edited text is returned as it is, neither trimmed nor with its line endings changed. An
    // empty one means that the commit's own message shows.
    if (!record.edited_text.empty())
        return record.edited_text;
    const substring trimmed = trim(substring(record.shown.message), "\n \t");
    // The line ending step works on a UTF-32 string in place, hence the conversion there and back.
    std::u32string text = utf8_to_utf32(trimmed);
    normalise_line_endings_in_string(text);
    return utf32_to_utf8(u32_range(text));
}

} // namespace

// Makes the search text behind both the author and the committer links: for a person Ann it gives
// author:"Ann". The person goes through escape_query_string before it is put between the quotes.
std::string author_query(substring person) {
    return "author:\"" + escape_query_string(person) + "\"";
}

// Takes the inputs by value and moves most of them into the record, so a field must be read from
// the record once it has been moved. inputs.shown must not be null; the commit is copied from it.
// The derived values (selection, row count, line totals) are worked out here once, and the render
// functions only read them.
commit_details_record make_commit_details_record(commit_details_inputs inputs) {
    commit_details_record record;
    record.shown = *inputs.shown;
    record.branches = std::move(inputs.branches);
    record.tags = std::move(inputs.tags);
    record.highlight_missing_key = inputs.highlight_missing_key;
    record.show_unsigned = inputs.show_unsigned;
    record.show_diffing_from = inputs.show_diffing_from;
    record.is_stash = inputs.is_stash;
    record.editing = inputs.editing;
    // Needs record.shown to be set already. The same text serves the Date field and the "date"
    // menu argument, so the two agree.
    record.date_text = date_text_of(record.shown, inputs.clock);
    // The caller's arguments go in first and the four keys below are set on top, replacing entries
    // of the same name. Assigning the map after them would lose all four.
    record.arguments = std::move(inputs.arguments);
    record.arguments["tree"] = ostrel::to_hex(record.shown.tree);
    record.arguments["author"] = record.shown.author_name;
    record.arguments["email"] = record.shown.author_email;
    record.arguments["date"] = record.date_text;
    record.diffing_from = inputs.diffing_from;
    record.parent_subjects = std::move(inputs.parent_subjects);
    record.signature = inputs.signature;
    record.changed_file_count = inputs.changed_file_count;
    record.edited_text = std::move(inputs.edited_text);
    record.selection_description = std::move(inputs.selection_description);
    record.customise_menu = std::move(inputs.customise_menu);
    record.files = inputs.files;
    record.files_error = std::move(inputs.files_error);
    record.key_prefix = std::move(inputs.key_prefix);
    record.collapse_threshold = inputs.collapse_threshold;
    record.context = std::move(inputs.context);

    // Read from the record, because inputs.context has just been moved from.
    const file_selection_target selected = record.context.selected_file;
    if (record.files) {
        const auto count = static_cast<int64_t>(record.files->size());
        // An index past the end of the list becomes -1: with 5 files, 4 stays 4 and 7 turns into
        // -1. Later code tests for >= 0 to see whether a single file shows.
        record.selected_index = selected.index < count ? selected.index : -1;
        // One file row for a selected file, whatever the size of the commit; otherwise one for
        // each file up to the limit. Beyond the limit file_rows keeps its initial value and
        // too_many_files is set, which brings up the notice in place of the files.
        if (record.selected_index >= 0)
            record.file_rows = 1;
        else if (record.files->size() <= commit_details_file_limit)
            record.file_rows = record.files->size();
        else
            record.too_many_files = true;
    }
    // Not the same as a negative selected_index: an index past the end also gives -1 there, but it
    // is still a selection, and this stays false.
    record.no_file_selected = selected.index == -1 && selected.section == section_none;

    const std::vector<loaded_file_diff>* diffs = record.context.file_diffs;
    const uint64_t delivered = diffs ? diffs->size() : 0;
    // Complete once there are as many diffs as changed files. With 3 changed files and 2 diffs it
    // is false and nothing is summed; with 0 changed files and no diffs it is true and the totals
    // stay untouched.
    record.stats_complete = record.changed_file_count == delivered;
    if (record.stats_complete && diffs) {
        for (const loaded_file_diff& each : *diffs) {
            // An entry that is not loaded, or has no diff inside, counts as delivered above but
            // adds nothing to the totals.
            if (each.state != loaded_file_diff::load_state::loaded || !each.diff || !each.diff->diff)
                continue;
            record.lines_deleted += each.diff->diff->deleted_line_count;
            record.lines_inserted += each.diff->diff->inserted_line_count;
        }
    }
    return record;
}

std::unique_ptr<control_builder> render_end_of_list_row() {
    auto row = std::make_unique<linear_container_builder>(linear_container_control::column);
    row->theme_class = "terminator_container";
    row->add_centred(std::make_unique<icon_builder>("terminator", "(End of List)"));
    return row;
}

std::unique_ptr<control_builder> render_commit_details(commit_details_inputs inputs) {
    commit_details_record record = make_commit_details_record(std::move(inputs));
    // Row 0 is the header, then come the file rows and the end row: 3 files make 5 rows, with the
    // end at row 4. Without file rows the list is the header alone. This must agree with the row
    // mapping in render_commit_details_body.
    const uint64_t rows = record.file_rows == 0 ? 1 : record.file_rows + 2;
    // This flag and the post function are copied out here because the record moves into the list's
    // callback below and must not be read after that.
    const bool too_many = record.too_many_files;
    const browse_page_post post = record.context.post;
    // The callback owns the record, so rows can still be built after this function has returned
    // and its locals are gone.
    auto list = std::make_unique<list_builder>(
        rows, [record = std::move(record)](uint64_t row) { return render_commit_details_body(record, row); });

    auto column = std::make_unique<linear_container_builder>(linear_container_control::column);
    column->add(std::move(list));
    if (too_many) {
        auto show = std::make_unique<button_builder>("Show Files", [post] {
            post(browse_messages::show_table_of_contents{});
            // Index 0 is the first changed file. A record made with that selection has a single
            // file row and no longer counts as having too many files.
            post(browse_messages::set_details_view{{section_commit_changes, 0}});
        });
        auto show_container = std::make_unique<themed_container_builder>(std::move(show));
        show_container->theme_class = "show_contents_container";
        auto notice = std::make_unique<linear_container_builder>(linear_container_control::row);
        notice->add_centred(themed_label("Too many files to display", "label_control"));
        notice->add_centred(std::move(show_container));
        // The list above holds only the header in this case, so the notice sits centred in the
        // height that is left over.
        auto aligned = std::make_unique<aligned_container_builder>(std::move(notice));
        aligned->alignment = alignment_flags::centre;
        aligned->size_mode = aligned_size_mode::preferred;
        column->add_expanding(std::move(aligned));
    }
    auto scrollable = std::make_unique<scrollable_container_builder>(std::move(column));
    scrollable->provider = render_end_of_list_row();
    return std::make_unique<scroll_area_builder>(std::move(scrollable));
}

// Maps a list row to its control. The record is only read, so rows may be asked for in any order
// and more than once.
std::unique_ptr<control_builder> render_commit_details_body(const commit_details_record& record,
                                                            uint64_t row) {
    if (row == 0)
        return render_commit_details_header(record);
    // With a selected file there is a single file row, and it maps to that file's index: row 1
    // shows file 7 if 7 is selected. Otherwise row 1 is file 0, row 2 is file 1 and so on.
    if (row <= record.file_rows)
        return render_commit_file_entry(
            record, record.selected_index >= 0 ? static_cast<uint64_t>(record.selected_index) : row - 1);
    if (row == record.file_rows + 1)
        return render_end_of_list_row();
    // Rows past the end row have no control.
    return nullptr;
}

namespace {

class commit_history_container_builder : public grid_container_builder {
public:
    using grid_container_builder::grid_container_builder;

    // Puts the name in column 0 and the value in column 1. The caller hands out the row numbers,
    // which must stay below the row count given to the constructor.
    void add_field(int32_t row, const char* name, std::unique_ptr<control_builder> value) {
        add(themed_label(name, "field_name_label"), row, 0, field_name_alignment);
        add(std::move(value), row, 1, field_value_alignment);
    }
};

// Wraps a value so that it opens the named menu. Every field passes the same record.arguments, so
// the menus can use the tree, author, email and date set in make_commit_details_record.
std::unique_ptr<control_builder> with_menu(std::unique_ptr<control_builder> value,
                                           const commit_details_record& record, const char* menu) {
    return std::make_unique<context_menu_builder>(record.arguments, std::move(value), record.context.menus,
                                                  menu);
}

// The action is stored in the label and runs on a later click, so callers capture copies of what
// they need and not references into the record.
std::unique_ptr<control_builder> link(std::string text, std::string tool_tip, std::function<void()> action) {
    auto label = std::make_unique<link_label_builder>(std::move(text), std::move(action));
    label->tool_tip = std::move(tool_tip);
    return label;
}

// The order of the checks matters: an unsigned commit is settled first, so a null signature below
// can only mean that a signed commit's result has not arrived yet.
std::unique_ptr<control_builder> signature_row(const commit_details_record& record) {
    if (!record.shown.is_signed)
        return themed_label("No Signature", "label_control no_signature");
    if (!record.signature)
        return themed_label("Loading\u2026", "label_control");
    // Stays null for the cases that set no label, which is how the fallback after the switch
    // recognises them.
    std::unique_ptr<label_builder> label;
    switch (record.signature->first) {
    case ostrel::signature_verify_status::valid:
        label = themed_label("Valid", "label_control good_signature");
        break;
    case ostrel::signature_verify_status::invalid:
        label = themed_label("Invalid", "label_control bad_signature");
        break;
    case ostrel::signature_verify_status::no_public_key:
        // The wording is the same either way; highlight_missing_key only decides whether the label
        // gets the extra theme class.
        label = themed_label("No Public Key", record.highlight_missing_key ? "label_control no_key_signature"
                                                                           : "label_control");
        break;
    case ostrel::signature_verify_status::validation_failed:
        break;
    }
    if (!label) // a failed validation, or a status outside the enumerators
        label = themed_label("Validation Failed", "label_control error_signature");
    // The second half of the signature pair is the detail text, shown as the tool tip for every
    // status, failures included.
    label->tool_tip = record.signature->second;
    return label;
}

std::unique_ptr<control_builder> stats_row(const commit_details_record& record) {
    // A failed comparison lists no files: "0 files changed" would be a claim about the commit.
    if (!record.files_error.empty())
        return themed_label(record.files_error, "label_control failed_label");
    const bool complete = record.stats_complete;
    std::string text = std::to_string(record.changed_file_count);
    text += record.file_rows == 1 ? " file changed" : " files changed";
    if (complete)
        text += ": ";
    auto row = std::make_unique<linear_container_builder>(linear_container_control::row);
    row->add_centred(themed_label(std::move(text), "label_control"));
    // Until all diffs are in, the line counts are hidden rather than left out, so the row has the
    // same children in both states. A complete row reads like "3 files changed: -12 +40".
    const int32_t shown = complete ? visibility_shown : visibility_hidden;
    auto deleted = themed_label("-" + std::to_string(record.lines_deleted), "deleted_annotation");
    deleted->tool_tip = "Total lines deleted";
    deleted->visibility = shown;
    auto gap = themed_label(" ", "label_control");
    gap->visibility = shown;
    auto inserted = themed_label("+" + std::to_string(record.lines_inserted), "inserted_annotation");
    inserted->tool_tip = "Total lines inserted";
    inserted->visibility = shown;
    row->add(std::move(deleted));
    row->add_centred(std::move(gap));
    row->add(std::move(inserted));
    return row;
}

// Used for any number of parents other than one. A commit without parents gets an empty row; a
// merge gets its links separated by commas.
std::unique_ptr<control_builder> parents_row(const commit_details_record& record) {
    const browse_page_post post = record.context.post;
    auto row = std::make_unique<linear_container_builder>(linear_container_control::row);
    for (size_t i = 0; i < record.shown.parents.size(); ++i) {
        // A copy, because the click handler below captures it and may run when the record no
        // longer exists.
        const ostrel::object_id parent = record.shown.parents[i];
        if (i > 0)
            row->add(themed_label(", ", "label_control"));
        // Subjects are matched to parents by index and the list may be shorter; a parent without a
        // subject gets an empty tool tip.
        std::string subject = i < record.parent_subjects.size() ? record.parent_subjects[i] : std::string();
        // Merge parents show the first 8 hex digits so that several fit on a row, while the link
        // still navigates by the full id.
        row->add(link(ostrel::to_hex(parent).substr(0, 8), std::move(subject),
                      [post, parent] { post(browse_messages::navigate_to_commit{parent}); }));
    }
    return row;
}

// The "Expand all" / "Collapse all" row over every file; null when it does not show.
std::unique_ptr<control_builder> expand_all_row(const commit_details_record& record) {
    // The row needs at least two files and no selection at all. Both selection tests are needed,
    // since an index past the end leaves selected_index at -1 although something is selected.
    if (!record.files || record.files->size() <= 1 || record.selected_index >= 0 || !record.no_file_selected)
        return nullptr;
    // A single file that is not collapsed settles the answer, so the loop stops there and the row
    // offers "Collapse all". Without an is_file_collapsed callback the first file already counts
    // as expanded.
    bool all_collapsed = true;
    for (const ostrel::diff_summary_entry& entry : *record.files) {
        // An all-zero new id marks an entry with no file on the new side, which is a deletion. The
        // callback receives this along with the key.
        const bool deleted = ostrel::object_id_is_zero(entry.new_id);
        if (!record.context.is_file_collapsed ||
            !record.context.is_file_collapsed(commit_file_key(substring(record.key_prefix), entry),
                                              deleted)) {
            all_collapsed = false;
            break;
        }
    }
    // Strictly above the threshold: with a threshold of 10, 10 files are not many and 11 are.
    const bool many = record.files->size() > record.collapse_threshold;
    // A large commit whose files are all collapsed gets no row, so "Expand all" is only offered up
    // to the threshold. "Collapse all" has no such limit.
    if (all_collapsed && many)
        return nullptr;
    const browse_page_post post = record.context.post;
    // Ignores the state it is called with and posts the same message each time. The header and the
    // frame each get a copy, so both lead to the same action.
    auto toggle = [post, many](bool) {
        post(browse_messages::toggle_section_files{section_commit_changes, many});
    };
    auto title = themed_label(all_collapsed ? "Expand all" : "Collapse all", "label_control");
    auto header =
        std::make_unique<file_diff_header_builder>(std::move(title), toggle, "file_diff_header collapsible");
    auto frame =
        std::make_unique<file_diff_builder>(std::string(), std::move(header), nullptr, toggle, all_collapsed);
    frame->theme_class = "expand_all_diff_control detail";
    return frame;
}

} // namespace

std::unique_ptr<control_builder> render_commit_details_header(const commit_details_record& record) {
    auto header = std::make_unique<linear_container_builder>(linear_container_control::column);
    if (record.selected_index >= 0) {
        auto standin = std::make_unique<themed_container_builder>(empty_builder());
        standin->theme_class = "commit_metadata_standin";
        header->add(std::move(standin));
        return header;
    }
    const commit& shown = record.shown;
    const browse_page_post post = record.context.post;
    // The combined name and mail text is what the links show, what the search uses and what
    // decides whether a separate committer row is needed.
    const std::string author = shown.author_name + " <" + shown.author_email + ">";
    const std::string committer = shown.committer_name + " <" + shown.committer_email + ">";
    // The provider may be unset and may also return null; annotations_empty treats both as no
    // annotations.
    std::unique_ptr<commit_annotations_builder> branches =
        record.branches ? record.branches(shown.id) : nullptr;
    std::unique_ptr<commit_annotations_builder> tags = record.tags ? record.tags(shown.id) : nullptr;
    const bool has_branches = !annotations_empty(branches.get());
    const bool has_tags = !annotations_empty(tags.get());
    const bool has_signature_row = shown.is_signed || record.show_unsigned;

    // Five fields are always there: hash, tree, author, date and parents. Each condition adds 0 or
    // 1 and must match the one that guards its add_field below. A commit by one person with one
    // branch, no signature row and a Stats row gives 5 + 1 + 1 = 7. A new field needs a change in
    // both places.
    const int32_t rows = 5 + (committer != author) + record.show_diffing_from + has_signature_row +
                         record.is_stash + has_branches + has_tags + !record.too_many_files;
    auto grid = std::make_unique<commit_history_container_builder>(rows, 2);
    grid->column_spacing = 24;
    grid->row_spacing = 4;
    grid->horizontal_margin = 0;
    grid->vertical_margin = 0;
    // Only the value column is given a weight here, so spare width goes to the values and not to
    // the field names.
    grid->column_weights[1] = 1;
    // Advanced only when a field is really added, so a skipped field leaves no empty row and the
    // last index is one below the row count.
    int32_t row = 0;
    grid->add_field(
        row++, "Commit Hash",
        with_menu(themed_label(ostrel::to_hex(shown.id), "label_control"), record, "Commit.velvane-menu"));
    grid->add_field(row++, "Tree",
                    with_menu(link(ostrel::to_hex(shown.tree), std::string(),
                                   [post] { post(browse_messages::view_tree{}); }),
                              record, "Commit Tree.velvane-menu"));
    if (record.show_diffing_from)
        grid->add_field(row++, "Diffing From",
                        themed_label(ostrel::to_hex(record.diffing_from), "label_control"));
    grid->add_field(row++, "Author",
                    with_menu(link(author, std::string(),
                                   [post, author] {
                                       post(browse_messages::search{author_query(author), true});
                                   }),
                              record, "Commit Author.velvane-menu"));
    if (committer != author)
        grid->add_field(row++, "Committer", link(committer, std::string(), [post, committer] {
                            post(browse_messages::search{author_query(committer), true});
                        }));
    grid->add_field(
        row++, "Date",
        with_menu(themed_label(record.date_text, "label_control"), record, "Commit Date.velvane-menu"));
    // A single parent shows its full hash with the subject as tool tip. Zero parents or several go
    // through parents_row, which shortens the hashes.
    if (shown.parents.size() == 1) {
        const ostrel::object_id parent = shown.parents[0];
        grid->add_field(row++, "Parent",
                        link(ostrel::to_hex(parent),
                             record.parent_subjects.empty() ? std::string() : record.parent_subjects[0],
                             [post, parent] { post(browse_messages::navigate_to_commit{parent}); }));
    } else {
        grid->add_field(row++, "Parents", parents_row(record));
    }
    if (has_signature_row)
        grid->add_field(row++, "Signature", signature_row(record));
    if (record.is_stash)
        grid->add_field(row++, "Stash", themed_label("Yes", "label_control"));
    if (has_branches)
        grid->add_field(row++, "Branches", std::move(branches));
    if (has_tags)
        grid->add_field(row++, "Tags", std::move(tags));
    // The same condition as in the row count above: when there are too many files, the notice
    // below the list takes the place of the stats.
    if (!record.too_many_files)
        grid->add_field(row++, "Stats", stats_row(record));

    // Captured by value in the handlers below, so an edit, a save or a cancel names the commit
    // this header was built for, even if another one is selected by the time it arrives.
    const ostrel::object_id id = shown.id;
    std::unique_ptr<control_builder> message_text;
    if (record.context.environment) {
        auto message =
            std::make_unique<commit_message_builder>(record.context.environment, shown_message(record));
        message->on_navigate = [post](const std::string& text) {
            post(browse_messages::navigate_to_commit_text{text});
        };
        // Editing and reading use different settings files, while the theme file below is common
        // to both.
        message->settings_file = record.editing ? "Commit Message.velvane-settings"
                                                : "Commit Message (Read Only).velvane-settings";
        message->second_settings_file = "Commit Message - Theme.velvane-settings";
        message->read_only = !record.editing;
        // Outside an edit the field shows the commit's own message: text typed for an edit that
        // ended (saved, cancelled or failed) must not stay behind in the field, where it would read
        // as the message of a commit that does not have it.
        message->sync_text = !record.editing;
        message->on_modified = [post, id](const std::string& text) {
            post(browse_messages::edit_commit_message{text, id});
        };
        message->on_selection_changed = [post](const std::string& description) {
            post(browse_messages::set_commit_message_status{description});
        };
        message_text = std::move(message);
    } else {
        // Without the tab's text services (a headless page of its own) the message is plain text.
        message_text = themed_label(shown_message(record), "label_control");
    }

    // The grid and the message are handed over complete; both pointers are null after the moves,
    // so fields must be added before this point.
    auto metadata = std::make_unique<commit_metadata_container_builder>();
    metadata->theme_class = "commit_metadata_container";
    metadata->header_builder = std::move(grid);
    metadata->message_builder = std::make_unique<text_wrapping_container_builder>(std::move(message_text));
    // The customise function is copied into the callback because the menu is filled after this
    // function returns, when the record reference may no longer be valid. If it is unset, the menu
    // keeps the items it was given.
    auto more = std::make_unique<dropdown_menu_icon_button_builder>(
        record.context.menus, "icon_more", "More Actions\u2026", "Commit.velvane-menu",
        [customise = record.customise_menu](menu_item_t& menu, memory_arena& arena) {
            if (customise)
                customise(&menu, &arena);
        });
    more->theme_class = "button_control icon_button file_button";
    metadata->menu_button_builder = std::move(more);
    // Outside an edit no footer is set, and the buttons do not exist at all rather than being
    // disabled.
    if (record.editing) {
        auto buttons = std::make_unique<linear_container_builder>(linear_container_control::row);
        buttons->theme_class = "edit_button_container";
        // The description takes the spare width, which pushes the two buttons to the right end of
        // the row.
        buttons->add_expanding(themed_label(record.selection_description, "label_control commit_author"));
        auto cancel = std::make_unique<button_builder>(
            "Cancel", [post, id] { post(browse_messages::cancel_edit_commit_message{id}); });
        cancel->command_name = "cancel_edit_commit_message";
        auto save = std::make_unique<button_builder>(
            "Save", [post, id] { post(browse_messages::save_commit_message{id}); });
        save->command_name = "save_commit_message";
        // Loops over addresses because an initializer list would have to copy the unique pointers,
        // which they do not allow. Each button is moved out in the body, so cancel and save are
        // null afterwards; their command names have to be set before. The order here is the order
        // on screen.
        for (auto* button : {&cancel, &save}) {
            auto aligned = std::make_unique<aligned_container_builder>(std::move(*button));
            aligned->alignment = alignment_flags::top | alignment_flags::right;
            aligned->size_mode = aligned_size_mode::minimum;
            buttons->add(std::move(aligned));
        }
        metadata->footer_builder = std::move(buttons);
    }
    auto themed = std::make_unique<themed_container_builder>(std::move(metadata));
    themed->theme_class = "commit_details_header";
    header->add(std::move(themed));
    // Child 0 is the metadata block added just above; the row for all files, if there is one,
    // comes after it and does not shift the index.
    header->focus_index = 0;
    if (auto expand = expand_all_row(record))
        header->add(std::move(expand));
    return header;
}
