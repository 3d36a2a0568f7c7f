// The commit, revert, squash, console and palette commands.
#include "corvane/commands/commit/commit_commands.h"

#include "core/text/inline_buffer.h"
#include "corvane/browse/model/browse_page.h"
#include "corvane/commands/arguments/command_arguments.h"
#include "corvane/commands/browse_page/missing_arguments.h"
#include "corvane/commands/browse_page/page_queries.h"
#include "ui/controls/tree/control.h"

#include <algorithm>
#include <utility>

namespace {

// The id of the expanded "commit" argument: exactly 40 hexadecimal digits, else the zero id.
ostrel::object_id commit_argument(const value& args, const context_variable_map& context) {
    std::string text;
    // A missing argument and a malformed one both end as the zero id, so callers have a single
    // case to test before falling back to the selection.
    if (!find_expanded_string(args, context, "commit", text))
        return {};
    return ostrel::object_id_from_hex(text.data(), text.data() + text.size());
}

// The "args" object the palette opens its command with; an empty object when absent.
value palette_arguments(const value& args) {
    // An "args" member of another type, such as a string or an array, is dropped in favour of an
    // empty object.
    const value* given = find_member(args, "args");
    return given && given->is_object() ? *given : value::make_object();
}

} // namespace

int32_t commit_command::commit_mode_input_handler::items(const value&, const context_variable_map&,
                                                         input_items& out) {
    out.caption = "Commit Options";
    // run accepts exactly these two texts as the mode, so a row changed here must be changed there
    // and in its comparison for amending too.
    out.items.push_back({"commit", {}});
    out.items.push_back({"commit --amend", {}});
    return 1;
}

const char* commit_command::caption(const value& args, inline_buffer* buffer) const {
    const std::string* mode = find_plain_string(args, "mode");
    return write_caption(mode ? *mode : std::string(), buffer);
}

void commit_command::run(const value& args) {
    const std::string* mode = find_plain_string(args, "mode");
    // Without a mode nothing is committed in this call. The answer of the palette helper is
    // ignored because there is nothing left to do either way.
    if (!mode) {
        ask_for_missing_arguments(post_, *this, name(), args, context_variable_map());
        return;
    }
    // An unknown mode ends here, so a mistyped binding does not turn into a plain commit.
    if (*mode != "commit" && *mode != "commit --amend")
        return;
    bool no_verify = false;
    // Hooks stay on unless the array holds the exact string "--no-verify". Missing options, a
    // value that is no array and elements that are not strings all leave the flag false.
    if (const value* options = find_member(args, "options"); options && options->is_array())
        no_verify = std::any_of(options->elements().begin(), options->elements().end(), [](const value& v) {
            return v.is_string() && v.string_value() == "--no-verify";
        });
    // Mode "commit --amend" with options ["--no-verify"] posts an amending commit with the flag
    // set; mode "commit" without options posts a plain one with hooks.
    post(browse_messages::commit{*mode == "commit --amend" ? commit_mode::amend : commit_mode::plain,
                                 no_verify});
}

bool commit_command::is_visible(const value&) const {
    return can_commit(*page_);
}

std::unique_ptr<command_input_handler> commit_command::input(const value& args) {
    // Any string counts as a given mode here, even one run will refuse.
    if (find_plain_string(args, "mode"))
        return nullptr;
    return std::make_unique<commit_mode_input_handler>();
}

const char* revert_commit_command::caption_in_context(const value& args, const context_variable_map& context,
                                                      inline_buffer* buffer) const {
    const ostrel::object_id id = commit_argument(args, context);
    if (!ostrel::object_id_is_zero(id))
        return write_caption("Revert " + ostrel::to_short_hex(id), buffer);
    // Fewer than two rows covers both one and none, and the caption then names what
    // selected_commit answers. From two rows on, no single id would describe the action.
    if (selected_row_count(*page_) < 2)
        return write_caption("Revert " + ostrel::to_short_hex(selected_commit(*page_)), buffer);
    return write_caption("Revert Selected Commits", buffer);
}

void revert_commit_command::run(const value& args, const context_variable_map& context) {
    std::vector<ostrel::object_id> ids;
    // A valid "commit" argument wins over the selection: with it, exactly one commit is reverted
    // however many rows are selected.
    if (const ostrel::object_id id = commit_argument(args, context); !ostrel::object_id_is_zero(id))
        ids.push_back(id);
    else
        ids = selected_commit_ids(*page_);
    if (ids.empty())
        return;
    // Git cannot revert a merge without being told which parent to compare against. A single
    // commit with two parents gets 1, its first parent; an ordinary commit keeps 0.
    int32_t mainline = 0;
    if (ids.size() == 1) {
        // The commit pointer is used only while the graph lock object lives, and the block ends
        // that before the message is posted. A commit the graph does not know keeps mainline 0.
        const locked_graph graph = page_->mode().lock_graph();
        const commit_summary* commit = graph.find_commit(ids.front());
        if (commit && commit->parent_count > 1)
            mainline = 1;
    }
    // The ids are moved away here, so the checks of their count and first element have to come
    // earlier.
    post(browse_messages::run_git_command{{revert_commit_payload{std::move(ids), mainline}}});
}

std::span<const page_command_row> commit_command_rows() {
    // Static, because the returned span points into the array after the function has returned.
    static constexpr page_command_row rows[] = {
        {.name = "squash_commit",
         .make = [](const page_command_call&) -> std::optional<browse_page_message> {
             return browse_messages::squash_with_parent{};
         },
         .enabled = [](const page_command_call& call) { return selected_row_count(call.page) == 1; }},
        {.name = "toggle_console",
         .make = [](const page_command_call&) -> std::optional<browse_page_message> {
             return browse_messages::toggle_console{};
         },
         .caption = [](const page_command_call& call) -> std::string {
             return call.page.layout().console_visible ? "Hide Console" : "Show Console";
         }},
    };
    return rows;
}

command* show_command_palette_command::named_command(const value& args) const {
    const std::string* name = find_plain_string(args, "command");
    if (!name || name->empty() || !owner_)
        return nullptr;
    command* found = owner_->find_command(substring(*name));
    return found == this ? nullptr : found;
}

const char* show_command_palette_command::caption_in_context(const value& args,
                                                             const context_variable_map& context,
                                                             inline_buffer* buffer) const {
    std::string description;
    // An explicit description comes first, then the caption of the named command, then this
    // command's own.
    if (find_expanded_string(args, context, "description", description))
        return write_caption(description, buffer);
    // The named command is asked with the inner "args" object, the one the palette will open it
    // with, not with this command's own arguments.
    if (command* named = named_command(args))
        return named->caption_in_context(palette_arguments(args), context, buffer);
    return caption(args, buffer);
}

void show_command_palette_command::run(const value& args, const context_variable_map& context) {
    // The name is posted as given, without the lookup used for captions; a missing one becomes an
    // empty string.
    const std::string* name = find_plain_string(args, "command");
    post(browse_messages::show_command_palette{name ? *name : std::string(), palette_arguments(args),
                                               context});
}

bool show_command_palette_command::is_visible_in_context(const value& args,
                                                         const context_variable_map& context) const {
    // The entry is hidden together with the command it leads to, and shown when the name finds
    // none.
    if (command* named = named_command(args))
        return named->is_visible_in_context(palette_arguments(args), context);
    return true;
}
