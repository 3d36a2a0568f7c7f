// Choosing a file body's description.
#include "corvane/diff/container/diff_description.h"

#include "corvane/diff/text/line_maps.h"
#include "corvane/operations/commands/file_mode_name.h"
#include "ostrel/objects/object_id.h"

namespace {

// Chooses the message shown above a file's hunks, or in their place when there are none.
// describe_file_diff is a chain of tests in which the first match wins, so their order is a
// priority: submodule, binary change, size limits, hidden whitespace, line endings, then unchanged
// or empty contents. It shares file_mode_changed with the builder's mode-change box, so a file
// whose mode alone changed is not also called unchanged.
diff_description text_description(std::string text) {
    return {diff_description::kind::text, std::move(text)};
}

// A regular or executable file: the two differ in the executable bit alone.
bool is_plain_file(file_mode_kind kind) {
    switch (kind) {
    case file_mode_kind::regular:
    case file_mode_kind::executable:
        return true;
    case file_mode_kind::symlink:
    case file_mode_kind::submodule:
        return false;
    }
    return false;
}

const std::vector<diff_display_hunk>& changes_in_effect(const lexed_diff& diff) {
    return diff.ignore_whitespace ? diff.whitespace_hunks : diff.hunks;
}

} // namespace

bool file_mode_changed(const file_diff_key& key) {
    // A zero id means that side does not exist, so there are no two modes to compare.
    if (ostrel::object_id_is_zero(key.old_id) || ostrel::object_id_is_zero(key.new_id))
        return false;
    if (key.old_mode_kind == key.new_mode_kind)
        return false;
    // A change such as regular to symlink is reported for the work tree as well; the exception
    // below covers regular against executable.
    if (!is_plain_file(key.old_mode_kind) || !is_plain_file(key.new_mode_kind))
        return true;
    // The executable bit alone: the work tree's is not shown against the index.
    return !is_working_directory_id(key.new_id);
}

std::string file_mode_change_text(const file_diff_key& key) {
    std::string text(file_mode_name(key.old_mode_kind));
    text += " \u2192 ";
    text += file_mode_name(key.new_mode_kind);
    return text;
}

diff_description describe_file_diff(const file_diff_key& key, const lexed_diff& diff) {
    if (key.new_mode_kind == file_mode_kind::submodule)
        return text_description("<submodule updated " + ostrel::to_hex(key.old_id) + " \u2192 " +
                                ostrel::to_hex(key.new_id) + ">");
    if (diff.binary && diff.has_changes)
        return text_description("<binary file changed>");
    // The result still stems from the automatic limit. If the key already asks for the larger
    // limit, the bigger diff is on its way and loading is shown; otherwise the user is offered the
    // button.
    if (diff.limit_state == diff_limit_automatic) {
        if (key.limit == ostrel::size_limit::diff)
            return {diff_description::kind::loading, {}};
        return {diff_description::kind::load_diff, {}};
    }
    if (diff.limit_state == diff_limit_diff)
        return text_description("<diff disabled - file size limit exceeded>");
    if (diff.limit_state == diff_limit_unreadable)
        return text_description("<diff disabled - the file could not be read>");
    if (file_mode_changed(key) || diff.has_changes) {
        // An empty whitespace_hunks list means something only once it is ready. Testing
        // has_changes keeps a pure mode change from being reported as hidden whitespace.
        if (diff.ignore_whitespace && diff.whitespace_hunks_ready && !diff.binary && diff.has_changes &&
            changes_in_effect(diff).empty())
            return text_description("<hidden whitespace changes>");
        return {};
    }
    // Reached with neither a mode nor a content change, where the two sides can still differ in
    // their line endings.
    const std::string_view old_ends = line_ending_name(diff.old_side.text_stats);
    const std::string_view new_ends = line_ending_name(diff.new_side.text_stats);
    if (old_ends != new_ends)
        return text_description("<line-endings changed since checkout> \n" + std::string(new_ends) +
                                " line-endings in working directory\n" + std::string(old_ends) +
                                " line-endings in index\nStage this change to update the index\n");
    // A binary file is reported as unchanged even at size 0; the last message is left for text
    // files with an empty new side.
    if (diff.new_side.byte_size != 0 || diff.binary)
        return text_description("<contents unchanged>");
    return text_description("<contents empty>");
}
