// The command made from a row, and the page commands' rows.
#include "corvane/commands/browse_page/page_commands.h"

#include "core/json/json_value.h"
#include "corvane/browse/model/browse_page.h"
#include "corvane/commands/browse_page/merge_tool_guard.h"

#include <utility>

namespace {

namespace m = browse_messages;

// Every form of a question asks the row's rule: the plain forms with no context variables.
class page_message_command final : public command {
public:
    // Copies the page access and takes over the post function, but binds the row by reference.
    page_message_command(const page_command_row& row, std::optional<command_reads> page,
                         browse_page_post post)
        : row_(row), page_(page), post_(std::move(post)) {}

    const char* name() const override { return row_.name; }
    const char* caption(const value& args, inline_buffer* buffer) const override {
        return caption_in_context(args, context_variable_map(), buffer);
    }
    const char* caption_in_context(const value& args, const context_variable_map& context,
                                   inline_buffer* buffer) const override {
        // Without a caption rule the base class answers from the arguments alone, and the context
        // is not used.
        if (!row_.caption)
            return command::caption(args, buffer);
        // The call object copies the page access but only refers to args and context, so a rule
        // must return its own string and keep nothing from the call.
        return write_caption(row_.caption({*page_, args, context}), buffer);
    }
    void run(const value& args) override { run(args, context_variable_map()); }
    void run(const value& args, const context_variable_map& context) override {
        // The page is dereferenced even for rows whose make ignores it, so a command built without
        // a page must not be run.
        std::optional<browse_page_message> message = row_.make({*page_, args, context});
        if (!message)
            return;
        // Outside merge mode both branches post at once. In merge mode a guarded row such as
        // "toggle_search" posts a dialog first, and its own message follows only if the user
        // agrees.
        if (row_.guarded)
            confirm_leave_merge_tool(*page_, post_, std::move(*message));
        else
            post_(std::move(*message));
    }
    bool is_enabled(const value& args) const override {
        return is_enabled_in_context(args, context_variable_map());
    }
    bool is_enabled_in_context(const value& args, const context_variable_map& context) const override {
        // The null test comes first, so a row without a rule is enabled without reading the page.
        return !row_.enabled || row_.enabled({*page_, args, context});
    }
    bool is_visible(const value& args) const override {
        return is_visible_in_context(args, context_variable_map());
    }
    bool is_visible_in_context(const value& args, const context_variable_map& context) const override {
        // The fallback passes only args, because the base rule does not depend on the context
        // given here.
        return row_.visible ? row_.visible({*page_, args, context}) : command::is_visible(args);
    }

private:
    // A reference, not a copy: a row built as a temporary would dangle once the command is used.
    const page_command_row& row_;
    std::optional<command_reads> page_;
    browse_page_post post_;
};

// Serves as the make function of rows whose message carries no data: each record type gives one
// function that fits the row's plain function pointer.
template <class record>
std::optional<browse_page_message> plain(const page_command_call&) {
    return record{};
}

// clang-format off
constexpr page_command_row rows[] = {
    {"toggle_side_bar", plain<m::toggle_side_bar>},
    {"edit_commit", [](const page_command_call& call) -> std::optional<browse_page_message> {
         // The selection is read when the command runs, not when it is built, so the message names
         // the commit selected at that moment. The empty braces leave the part before it at its
         // default.
         return m::edit_commit_message{{}, selected_commit(call.page)};
     }},
    {"save_commit_message", [](const page_command_call& call) -> std::optional<browse_page_message> {
         return m::save_commit_message{selected_commit(call.page)};
     }},
    {"cancel_edit_commit_message", [](const page_command_call& call) -> std::optional<browse_page_message> {
         // Uses the same query as editing and saving, so the three messages name the same commit
         // as long as the selection does not change.
         return m::cancel_edit_commit_message{selected_commit(call.page)};
     }},
    {"show_git_command_history", plain<m::show_git_command_history>},
    {"hide_overlay", plain<m::hide_overlay>},
    {"hide_command_status", plain<m::hide_command_status>},
    {"toggle_diverged_banner", plain<m::toggle_diverged_banner>},
    {"show_commit_message_history", plain<m::show_commit_message_history>},
    {"toggle_search", plain<m::toggle_search>, true},
    {"exit_blame", plain<m::exit_blame>},
    {"exit_tree_mode", plain<m::exit_tree_mode>},
    {"navigate_forward", plain<m::navigate_forward>, true},
    {"navigate_back", plain<m::navigate_back>, true},
    {"navigate_to_commit_dialog", plain<m::navigate_to_commit_dialog>, true},
    {"navigate_to_commit_message", plain<m::navigate_to_commit_dialog>, true},
    {"navigate_to_head", plain<m::navigate_to_head>, true},
    {"navigate_to_parent", plain<m::navigate_to_parent>, true},
    {"navigate_to_child", plain<m::navigate_to_child>, true},
    {"collapse_merge", plain<m::collapse_merge>},
    {"expand_merge", plain<m::expand_merge>},
    {"edit_git_user", [](const page_command_call&) -> std::optional<browse_page_message> {
         return m::edit_git_user{false};
     }},
    {"stage_all", [](const page_command_call&) -> std::optional<browse_page_message> {
         return m::run_git_command{{stage_all_payload{false}}};
     }},
    {"refresh", plain<m::rescan>},
    {"toggle_image_diff_style", plain<m::toggle_image_diff_style>},
};
// clang-format on

} // namespace

std::unique_ptr<command> make_page_command(const page_command_row& row, std::optional<command_reads> page,
                                           const browse_page_post& post) {
    return std::make_unique<page_message_command>(row, page, post);
}

std::unique_ptr<command> make_page_command(std::span<const page_command_row> table, std::string_view name,
                                           std::optional<command_reads> page, const browse_page_post& post) {
    // Compares the text of the names and stops at the first match, so a second row of the same
    // name would never be reached.
    for (const page_command_row& row : table)
        if (name == row.name)
            return make_page_command(row, page, post);
    // Callers have to test for null before using the command.
    return nullptr;
}

std::span<const page_command_row> page_command_rows() {
    // The table has static lifetime, so the span and the commands that refer to its rows stay
    // valid while the program runs.
    return rows;
}
