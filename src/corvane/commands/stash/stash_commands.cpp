// The stash commands and their steps.
#include "corvane/commands/stash/stash_commands.h"

#include "corvane/browse/model/browse_page.h"
#include "corvane/commands/arguments/command_arguments.h"
#include "corvane/commands/browse_page/confirmation.h"
#include "corvane/commands/browse_page/missing_arguments.h"
#include "corvane/operations/commands/git_command_text.h"

#include <utility>

namespace {

// Whether a member that the palette would otherwise ask for is given: a text, or an array of flags.
bool options_given(const value& args) {
    // An empty array counts as given and moves the input on to the message step. A member of
    // another type, such as a number, still leaves the flags to be picked.
    const value* options = find_member(args, "options");
    return options && (options->is_string() || options->is_array());
}

// Null means that no step is left. Both input_in_context and after_flags end here, so the message
// is asked for after the flags whichever way they were given.
std::unique_ptr<command_input_handler> message_step_unless_given(const value& args) {
    if (find_plain_string(args, "message"))
        return nullptr;
    return std::make_unique<stash_command::stash_message_input_handler>();
}

} // namespace

// Walks the page's list from its end: with three stashes, row 0 shows stashes[2] and row 2 shows
// stashes[0]. No stash may be skipped, since item_value stores the bare row number as the stash
// index.
int32_t select_stash_input_handler::items(const value&, const context_variable_map&, input_items& out) {
    out.caption = "Stash Message";
    for (auto stash = page_->stashes.rbegin(); stash != page_->stashes.rend(); ++stash)
        out.items.push_back({stash->message, {}});
    return 1;
}

// The text is ignored, so two stashes with the same message stay distinct.
value select_stash_input_handler::item_value(int32_t index, const std::string&) {
    return value(index);
}

git_command stash_record(const value& args, const context_variable_map& context) {
    stash_payload payload;
    if (const value* options = find_member(args, "options"); options && options->is_array())
        for (const value& option : options->elements()) {
            // Elements that are not texts are passed over, and a text that matches none of the
            // three flags below changes nothing.
            if (!option.is_string())
                continue;
            const std::string& flag = option.string_value();
            // Each flag is or-ed onto what earlier options set, so order and repeats do not
            // matter: "--staged" followed by "--keep-index" sets both.
            payload.include_untracked = payload.include_untracked || flag == "--include-untracked";
            payload.keep_index = payload.keep_index || flag == "--keep-index";
            payload.staged = payload.staged || flag == "--staged";
        }
    // The expansion happens here, for the preview and the run alike, so the previewed command
    // carries the same message as the posted one.
    payload.message = expanded_text(args, context, "message");
    return {std::move(payload)};
}

// The spellings must match those stash_record compares with, or a picked flag is dropped without
// notice. "--include-untracked" and "--staged" name each other because git refuses the two
// together, so a change to one entry needs the same change in the other.
std::vector<command_flag> stash_command::stash_options_input_handler::flags() const {
    return {{"--include-untracked", "Include untracked files in the stash", {"--staged"}},
            {"--keep-index", "Leave staged changes in the working directory", {}},
            {"--staged", "Stash staged changes only", {"--include-untracked"}}};
}

// The next flag is taken by a fresh handler of the same class, which differs only in its picker
// number.
std::unique_ptr<command_input_handler>
stash_command::stash_options_input_handler::next_picker(int32_t picker) {
    return std::make_unique<stash_options_input_handler>(picker);
}

std::unique_ptr<command_input_handler>
stash_command::stash_options_input_handler::after_flags(const value& args, const value&) {
    return message_step_unless_given(args);
}

void stash_command::stash_options_input_handler::add_action_items(const value&,
                                                                  std::vector<input_item>& items) {
    items.push_back({"stash\tSelect to run command", "quick_panel_label command"});
}

std::string stash_command::stash_options_input_handler::action_item_text(int32_t index) {
    // add_action_items appends a single row, so only index 0 has a text; it repeats the part of
    // that row before the tab.
    return index == 0 ? "stash" : std::string();
}

int32_t stash_command::stash_message_input_handler::items(const value&, const context_variable_map&,
                                                          input_items& out) {
    out.caption = "Optional Message";
    return 0;
}

input_preview stash_command::stash_message_input_handler::preview_in_context(
    const value& args, const context_variable_map& context, const value& entry) {
    // The arguments are const, so the entry goes into a copy. Arguments that are not an object are
    // replaced by an empty one, which gives members() something to write to.
    value with_message = args.is_object() ? args : value::make_object();
    // Overwrites a message already in the arguments; an entry that is not a text previews as an
    // empty message.
    with_message.members()["message"] = entry.is_string() ? entry : value("");
    return {"Runs: " + format_git_command(stash_record(with_message, context)), true};
}

void stash_command::run(const value& args, const context_variable_map& context) {
    // Git records a stash as commits, which need an identity. An empty name counts as missing,
    // while the e-mail address only has to be set. The stash is not kept for later: after the edit
    // the command has to be run again.
    if (page_->location().user_name.empty() || !page_->location().user_email) {
        post(browse_messages::edit_git_user{true});
        return;
    }
    // Named alone (the menus' "Stash Changes…"), the command offers its flags and message first.
    if (!find_member(args, "options") && !find_member(args, "message")) {
        ask_for_missing_arguments(post_, *this, name(), args, context);
        return;
    }
    // One of the two members is enough to get here: with only "message" given, the stash is posted
    // without asking for flags.
    post(browse_messages::run_git_command{stash_record(args, context)});
}

// Flags come first, then the message, and null once both are given.
std::unique_ptr<command_input_handler> stash_command::input_in_context(const value& args,
                                                                       const context_variable_map&) {
    if (!options_given(args))
        return std::make_unique<stash_options_input_handler>();
    return message_step_unless_given(args);
}

void drop_stash_command::run(const value& args, const context_variable_map& context) {
    // Stays -1 unless a number or a non-empty text supplies an index, which is what the test below
    // relies on.
    int32_t index = -1;
    if (const value* given = find_member(args, "stash"); !given || !given->get_int(index)) {
        std::string text;
        // A text is judged after its variables are expanded. One that expands to nothing leaves
        // the index at -1, so the user is asked instead of some stash being chosen.
        if (find_expanded_string(args, context, "stash", text) && !text.empty())
            index = expanded_decimal(args, context, "stash");
    }
    // Without an index there is no stash to name: "stash@{-1}" is none of them.
    if (index < 0) {
        ask_for_missing_arguments(post_, *this, name(), args, context);
        return;
    }
    // Only the question is posted. The drop record travels inside it with the index already
    // settled, so the arguments are not read again after the answer.
    post(browse_messages::confirm_git_command{
        "This will permanently erase the stash.\n\nAre you sure you want to continue?",
        "Confirm Stash Drop",
        "Drop Stash",
        {drop_stash_payload{index}}});
}

bool drop_stash_command::is_visible(const value&) const {
    return !page_->refs().stashes.empty();
}

std::unique_ptr<command_input_handler> drop_stash_command::input_in_context(const value& args,
                                                                            const context_variable_map&) {
    // A number from a menu names the stash as well as a text does.
    if (const value* given = find_member(args, "stash");
        given && (given->is_string() || given->is_integer() || given->is_floating()))
        return nullptr;
    // The step stores its row number under "stash", the member run reads: picking the second
    // newest stash gives 1.
    return std::make_unique<select_stash_input_handler>(refs_of(page_), "stash");
}

std::span<const page_command_row> stash_command_rows() {
    // Static, because the returned span only points at the rows and must stay valid after the
    // call.
    static constexpr page_command_row rows[] = {
        {.name = "pop_stash",
         .make = [](const page_command_call& call) -> std::optional<browse_page_message> {
             // Popping and applying are posted at once, without a question; the two rows differ
             // only in the payload.
             return browse_messages::run_git_command{
                 {pop_stash_payload{expanded_decimal(call.args, call.context, "stash")}}};
         }},
        {.name = "apply_stash",
         .make = [](const page_command_call& call) -> std::optional<browse_page_message> {
             return browse_messages::run_git_command{
                 {apply_stash_payload{expanded_decimal(call.args, call.context, "stash")}}};
         }},
        {.name = "clear_stashes",
         .make = [](const page_command_call&) -> std::optional<browse_page_message> {
             return browse_messages::confirm_git_command{
                 "This will permanently erase all stashes.\n\nAre you sure you want to continue?",
                 "Confirm Clear Stashes",
                 "Clear All Stashes",
                 {clear_stashes_payload{}}};
         }},
    };
    return rows;
}
