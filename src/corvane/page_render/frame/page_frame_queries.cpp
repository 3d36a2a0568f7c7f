// The page's key-binding flags and command arguments.
#include "corvane/page_render/frame/page_frame_queries.h"

#include "corvane/browse/model/browse_page.h"
#include "corvane/operations/editing/commit_message_cleanup.h"
#include "corvane/page_render/frame/main_container.h"
#include "corvane/page_render/frame/page_keys.h"
#include "platform/window/key_binding.h"

#include <string_view>

// first_selected_row gives -1 for an empty selection as well as for one that begins at a negative
// row, so a selection running from -1 to 3 still counts as the dialog although it covers commits.
bool commit_dialog_in_details(const browse_mode_state& mode, const browse_history_state& history) {
    return mode.mode == ui_mode::history && first_selected_row(history) < 0;
}

// The selected section outranks the layout: the dialog and the changes section rule a tree out,
// the tree section forces one, and toc_mode decides only for what is left.
bool details_show_tree(const browse_mode_state& mode, const browse_history_state& history,
                       const browse_layout_state& layout) {
    if (history.details_view.section == section_commit_changes || commit_dialog_in_details(mode, history))
        return false;
    if (history.details_view.section == section_commit_tree)
        return true;
    return layout.toc_mode;
}

// The same page is passed three times because each parameter takes a different part of it.
bool tree_mode(
    page_parts<const browse_layout_state, const browse_mode_state, const browse_history_state> page) {
    return page.layout().table_of_contents_visible() && details_show_tree(page, page, page);
}

namespace {

// The range test relies on the working directory's sections being numbered together from unmerged
// to staged; a section numbered between them would count too.
bool working_file_selected(const browse_history_state& page) {
    const file_section section = page.details_view.section;
    return section >= section_unmerged && section <= section_staged;
}

std::optional<bool> page_flag(page_flag_reads page, std::string_view key) {
    const ui_mode mode = page.mode().mode;
    const browse_history_state& history = page.history();
    const browse_working_state& working = page.working();
    const uint32_t change_bits = page.repository().snapshot_change_bits;
    if (key == "search_mode")
        return mode == ui_mode::search;
    if (key == "blame_mode")
        return mode == ui_mode::blame;
    if (key == "tree_mode")
        return tree_mode(page);
    if (key == "merge_mode")
        return mode == ui_mode::merge;
    if (key == "console_visible")
        return page.layout().console_visible;
    if (key == "viewing_file")
        return !(history.details_view == file_selection_target::none());
    if (key == "can_commit")
        return can_commit(page);
    if (key == "is_editing_commit")
        return is_editing_selected_commit(page);
    // Either source is enough: with an empty list and change bits of 4 the answer is still true.
    // Untracked files don't count here, unlike in has_unstaged_changes.
    if (key == "has_modified")
        return !working.modified_files.empty() || (change_bits & 4) != 0;
    if (key == "has_untracked")
        return !working.untracked_files.empty();
    if (key == "has_staged")
        return !working.staged_files.empty() || (change_bits & 2) != 0;
    if (key == "command_status_visible")
        return page.command_history().command_status_visible;
    if (key == "command_palette_visible")
        return page.mode().overlay == page_overlay::command_palette;
    // When the dialog or a working-directory file is missing, this falls through to no answer
    // rather than false, so the key is left to the control that has the focus.
    if (key == "is_staged" && commit_dialog_in_details(page, page) && working_file_selected(page))
        return history.details_view.section == section_staged;
    return std::nullopt;
}

// The result is a view into the given text, so the caller copies it before that text can change.
std::string_view trim_message(std::string_view text) {
    constexpr std::string_view blanks = "\n \t";
    const size_t begin = text.find_first_not_of(blanks);
    // Without this return, a blank message would reach substr with npos as its start, which
    // throws.
    if (begin == std::string_view::npos)
        return {};
    // Both positions are inclusive, hence the + 1: for "\n ab \n" begin is 2, the last is 3 and
    // the length is 2.
    return text.substr(begin, text.find_last_not_of(blanks) - begin + 1);
}

const std::vector<file_tree_entry>* section_entries(const browse_working_state& page, file_section section) {
    switch (section) {
    case section_unmerged:
        return &page.table_of_contents.unmerged_entries;
    case section_modified:
        return &page.table_of_contents.modified_entries;
    case section_untracked:
        return &page.table_of_contents.untracked_entries;
    case section_staged:
        return &page.table_of_contents.staged_entries;
    case section_none:
    case section_commit_changes:
    case section_commit_tree:
        break; // not the working directory's
    }
    return nullptr;
}

} // namespace

std::optional<bool> answer_page_context(page_flag_reads page, const context_rule& query) {
    const std::optional<bool> flag = page_flag(page, query.key);
    // An unknown key must leave before the comparison, since even a false result would count as
    // the page's answer.
    if (!flag)
        return std::nullopt;
    return context_rule_holds(query, value(*flag));
}

void fill_command_arguments(command_argument_reads page, context_variable_map& arguments) {
    // Runs first, so that the entries set below win over variables of the same name.
    context_variables(page, arguments);
    const browse_history_state& history = page.history();
    const bool dialog = commit_dialog_in_details(page, page);
    if (first_selected_row(history) >= 0) {
        // If the selected commit isn't loaded, no message is set here; the dialog's text is not
        // used in its place.
        if (const commit* loaded = selected_loaded_commit(page))
            arguments["commit_message"] = std::string(trim_message(loaded->message));
    } else if (dialog) {
        arguments["commit_message"] =
            cleanup_commit_message(page.message().commit_message, page.location().repository_config.get());
    }
    if (!dialog)
        return;
    const std::vector<file_tree_entry>* entries = section_entries(page, history.details_view.section);
    const int32_t index = history.details_view.index;
    // The bounds are tested before the entry is read, as the stored index may be negative or past
    // the end: with 3 entries, index 3 sets no path. An entry with a negative item sets none
    // either.
    if (entries && index >= 0 && static_cast<size_t>(index) < entries->size() &&
        (*entries)[static_cast<size_t>(index)].item >= 0)
        arguments["path"] = (*entries)[static_cast<size_t>(index)].path;
}
