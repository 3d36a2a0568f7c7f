// The file commands.
#include "corvane/commands/files/file_commands.h"

#include "core/text/inline_buffer.h"
#include "corvane/browse/model/browse_page.h"
#include "corvane/browse/model/browse_page_message_builders.h"
#include "corvane/commands/arguments/command_arguments.h"

#include <algorithm>
#include <utility>

namespace {

// Turns commands on a single file or patch into git command messages, which are posted or, for the
// row-based commands, returned to the caller. Paths and commit ids come from the arguments, mostly
// expanded with the context's variables. Discarding and deleting are wrapped in a confirmation,
// and settling a conflict first looks the path up in the page's unmerged files. Applying a patch
// without a path goes through a file dialog, whose answer posts the command later.
ostrel::object_id commit_of(const value& args, const context_variable_map& context, const char* key) {
    const std::string hex = expanded_text(args, context, key);
    return ostrel::object_id_from_hex(hex.data(), hex.data() + hex.size());
}

// A command on one path.
template <class payload_type>
git_command path_list(std::string path) {
    // The inner braces make a list of one path, since these payloads take several.
    return {payload_type{{std::move(path)}}};
}

} // namespace

const char* file_path_command::name() const {
    switch (what_) {
    case action::stage:
        return "stage_file";
    case action::unstage:
        return "unstage_file";
    case action::discard:
        return "discard_file";
    case action::remove:
        return "delete_file";
    }
    return "";
}

void file_path_command::run(const value& args, const context_variable_map& context) {
    std::string path = expanded_text(args, context, "path");
    // The native form of a path is the path itself here.
    const std::string shown = path;
    switch (what_) {
    case action::stage:
        post(make_git_command_message(git_command::add({std::move(path)})));
        return;
    case action::unstage:
        post(make_git_command_message(path_list<unstage_files_payload>(std::move(path))));
        return;
    case action::discard:
        // The question reads the copy, because path is moved from within the same argument list
        // and the order in which arguments are evaluated is not fixed.
        post(make_confirm_git_command_message("Discard all changes to " + shown + "?", "Discard All Changes",
                                              "Discard", path_list<discard_files_payload>(std::move(path))));
        return;
    case action::remove:
        post(make_confirm_git_command_message("Delete file " + shown + "?", "Delete File", "Delete",
                                              path_list<delete_files_payload>(std::move(path))));
        return;
    }
}

bool file_path_command::is_enabled(const value&) const {
    return false; // no context, so no path
}

bool file_path_command::is_enabled_in_context(const value&, const context_variable_map& context) const {
    // Only the presence of the variable counts: an empty "path" in the context enables the
    // command, while a path given in the arguments alone does not.
    return context.count("path") != 0;
}

namespace {

cherry_pick_file_payload picked_file(const page_command_call& call) {
    // The values are positional and must keep the order of the payload's members: both commits
    // first, then both paths.
    return {commit_of(call.args, call.context, "from"), commit_of(call.args, call.context, "to"),
            expanded_text(call.args, call.context, "from_path"),
            expanded_text(call.args, call.context, "to_path")};
}

// clang-format off
constexpr page_command_row file_change_rows[] = {
    {.name = "cherry_pick_file", .make = [](const page_command_call& call) -> std::optional<browse_page_message> {
         return make_git_command_message({picked_file(call)});
     }},
    {.name = "revert_file", .make = [](const page_command_call& call) -> std::optional<browse_page_message> {
         cherry_pick_file_payload pick = picked_file(call);
         // The commits and paths keep the same from and to order as in a cherry-pick; only the
         // payload type tells the revert apart.
         return make_git_command_message(
             {revert_file_payload{std::move(pick.from_commit), std::move(pick.to_commit),
                                  std::move(pick.from_path), std::move(pick.to_path)}});
     }},
};
// clang-format on

} // namespace

std::span<const page_command_row> file_change_command_rows() {
    // The span refers to a static array, so callers may keep it for the whole run of the program.
    return file_change_rows;
}

namespace {

const ostrel::unmerged_file* find_unmerged(const std::vector<ostrel::unmerged_file>& files,
                                           const std::string& path) {
    // The binary search needs the files sorted by path in std::string order. It stops at the first
    // path not less than the wanted one, so the equality test below is required: with a.c and c.c
    // in the list, b.c lands on c.c and gives null. The result points into the list and is valid
    // only while that list is unchanged.
    const auto found = std::lower_bound(
        files.begin(), files.end(), path,
        [](const ostrel::unmerged_file& file, const std::string& wanted) { return file.path < wanted; });
    return found == files.end() || found->path != path ? nullptr : &*found;
}

} // namespace

bool resolve_merge_conflict_command::is_enabled_in_context(const value& args,
                                                           const context_variable_map& context) const {
    // Uses the same lookup as run(), so the command is enabled just where run() would find a file.
    return find_unmerged(page_->working().unmerged_files, expanded_text(args, context, "path")) != nullptr;
}

void resolve_merge_conflict_command::run(const value& args, const context_variable_map& context) {
    const std::string path = expanded_text(args, context, "path");
    // Looked up again because the list may have changed since the enabled test, or the caller may
    // not have made that test.
    const ostrel::unmerged_file* found = find_unmerged(page_->working().unmerged_files, path);
    if (!found)
        return;
    const std::string* mode = find_plain_string(args, "mode");
    const std::string side = mode ? *mode : std::string();
    // A missing mode becomes an empty string and takes this branch too. The comparison is exact,
    // so "Ours" also opens the merge tool.
    if (side != "ours" && side != "theirs") {
        post(browse_messages::open_merge_tool{*found});
        return;
    }
    // The side is checked out before it is staged: the two run in this order on the command queue.
    post(make_git_command_message(
        {conflict_side_payload{path, side == "ours" ? conflict_side::ours : conflict_side::theirs}}));
    post(make_git_command_message(git_command::add({path})));
}

const char* apply_patch_command::caption_in_context(const value&, const context_variable_map&,
                                                    inline_buffer* buffer) const {
    // The arguments are not consulted, so the caption is the same whether a path is given or the
    // dialog will open.
    buffer->append(substring("Apply Patch\xE2\x80\xA6"));
    return buffer->c_str();
}

void apply_patch_command::run(const value& args) {
    // The path is read without expansion, as this form of run() receives no context. An empty path
    // counts as none and leads to the dialog.
    if (const std::string* path = find_plain_string(args, "path"); path && !path->empty()) {
        post(make_git_command_message({apply_patch_payload{*path}}));
        return;
    }
    // The dialog may answer after the command map deleted this command: the answer keeps its own
    // copy of the message function.
    dialog_open_file pick{[post = post_](std::vector<std::string> chosen) {
        // No chosen file means there is nothing to apply; of several, only the first is used.
        if (chosen.empty())
            return;
        post(make_git_command_message({apply_patch_payload{std::move(chosen.front())}}));
    }};
    post(browse_messages::show_dialog{dialog_effect{std::move(pick)}});
}
