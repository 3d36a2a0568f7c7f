// The cherry-pick and patch commands.
#include "corvane/commands/patch/cherry_pick_commands.h"

#include "corvane/browse/model/browse_page.h"
#include "corvane/commands/arguments/command_arguments.h"
#include "corvane/commands/browse_page/page_queries.h"
#include "corvane/operations/commands/git_command.h"

#include <algorithm>
#include <utility>

namespace {

// Written without a dot; it serves as both the dialog's filter and its default extension.
constexpr std::string_view patch_extension = "patch";

} // namespace

// The flag texts must stay identical to the strings that run compares; a flag changed only here
// would be offered but have no effect.
std::vector<command_flag> cherry_pick_command::cherry_pick_options_input_handler::flags() const {
    return {{"--no-commit", "Applies cherry picked changes to the working tree", {}},
            {"-x", "Record which commit this change is cherry picked from in the commit message", {}}};
}

std::unique_ptr<command_input_handler>
cherry_pick_command::cherry_pick_options_input_handler::next_picker(int32_t picker) {
    return std::make_unique<cherry_pick_options_input_handler>(picker);
}

// Adds the one row that runs the command instead of choosing a flag. action_item_text answers for
// it at index 0 and returns an empty text for other indexes.
void cherry_pick_command::cherry_pick_options_input_handler::add_action_items(
    const value&, std::vector<input_item>& items) {
    items.push_back({"cherry pick\tSelect to run command", "quick_panel_label command"});
}

std::string cherry_pick_command::cherry_pick_options_input_handler::action_item_text(int32_t index) {
    return index == 0 ? "cherry pick" : std::string();
}

// Names a given commit first. Without one, fewer than two selected rows show the selected commit's
// short id, and two or more give "Cherry Pick Selected Commits". String options follow, as in
// "Cherry Pick Selected Commits -x".
const char* cherry_pick_command::caption_in_context(const value& args, const context_variable_map& context,
                                                    inline_buffer* buffer) const {
    const ostrel::object_id commit = expanded_id(args, context, "commit");
    std::string text;
    if (!ostrel::object_id_is_zero(commit))
        text = "Cherry Pick " + ostrel::to_short_hex(commit);
    else if (selected_row_count(*page_) < 2)
        text = "Cherry Pick " + ostrel::to_short_hex(selected_commit(*page_));
    else
        text = "Cherry Pick Selected Commits";
    if (const value* options = find_member(args, "options"); options && options->is_array())
        for (const value& option : options->elements())
            if (option.is_string())
                text += " " + option.string_value();
    return write_caption(text, buffer);
}

// Collects flags and commits into one payload. A commit given by argument or context takes
// precedence over the history selection, and with neither the command ends without posting.
void cherry_pick_command::run(const value& args, const context_variable_map& context) {
    cherry_pick_payload payload;
    if (const value* options = find_member(args, "options"); options && options->is_array())
        for (const value& option : options->elements()) {
            if (!option.is_string())
                continue;
            if (option.string_value() == "--no-commit")
                payload.commit = false;
            if (option.string_value() == "-x")
                payload.record_origin = true;
        }
    const ostrel::object_id commit = expanded_id(args, context, "commit");
    // A zero id stands for "no commit given", which is what makes the selection the fallback.
    payload.commits = ostrel::object_id_is_zero(commit) ? selected_commit_ids(*page_)
                                                        : std::vector<ostrel::object_id>{commit};
    if (payload.commits.empty())
        return;
    // The selection runs newest first; git applies in the order given, so the oldest goes first.
    std::reverse(payload.commits.begin(), payload.commits.end());
    // Git refuses to cherry-pick a merge unless told which parent to compare with. A lone commit
    // with two parents therefore gets parent 1; one with a single parent, or one not found in the
    // graph, gets 0.
    if (payload.commits.size() == 1) {
        const locked_graph graph = page_->mode().lock_graph();
        const commit_summary* node = graph.find_commit(payload.commits.front());
        payload.parent = node && node->parent_count > 1 ? 1 : 0;
    }
    post(browse_messages::run_git_command{{std::move(payload)}});
}

// An "options" argument of either type skips the picker, even an empty array, so a caller can ask
// for a run without flags and without being prompted.
std::unique_ptr<command_input_handler> cherry_pick_command::input_in_context(const value& args,
                                                                             const context_variable_map&) {
    const value* options = find_member(args, "options");
    if (options && (options->is_string() || options->is_array()))
        return nullptr;
    return std::make_unique<cherry_pick_options_input_handler>();
}

// Reduces a path to a file name without its last extension: "src/main.cpp" gives "main" and
// "a.tar.gz" gives "a.tar". A dot in first place is kept, so ".gitignore" stays whole. An empty
// path, or one ending in a slash, gives "Patch".
std::string suggested_patch_name(const std::string& path) {
    if (path.empty())
        return "Patch";
    const size_t slash = path.find_last_of("/\\");
    std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    if (const size_t dot = name.rfind('.'); dot != std::string::npos && dot > 0)
        name.erase(dot);
    return name.empty() ? "Patch" : name;
}

const char* create_patch_command::caption_in_context(const value&, const context_variable_map&,
                                                     inline_buffer* buffer) const {
    return write_caption("Save Patch\xE2\x80\xA6", buffer);
}

// Only opens the save dialog; the git command is posted later from its callback, once the output
// path is known.
void create_patch_command::run(const value& args, const context_variable_map& context) {
    std::string path = expanded_text(args, context, "path");
    // The path is copied here because the suggested file name below is still derived from it.
    create_patch_payload payload{{},
                                 expanded_id(args, context, "commit"),
                                 expanded_id(args, context, "from"),
                                 path,
                                 read_bool(args, "diff_against_index", false)};
    dialog_save_file save;
    save.filters.push_back({substring("Git Patch"), {substring(patch_extension)}});
    save.default_extension = std::string(patch_extension);
    save.file_name = suggested_patch_name(path);
    // The answer may come after the command set was rebuilt: it keeps its own copies.
    save.on_chosen = [post = post_, payload = std::move(payload)](std::string chosen) mutable {
        // An empty answer means that no file was chosen, so no patch is created.
        if (chosen.empty())
            return;
        // Changing the captured payload is what requires the lambda to be mutable, since captured
        // copies are otherwise const.
        payload.output_path = std::move(chosen);
        post(browse_messages::run_git_command{{payload}});
    };
    post(browse_messages::show_dialog{dialog_effect{std::move(save)}});
}
