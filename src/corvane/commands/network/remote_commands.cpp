// The remote management commands and their steps.
#include "corvane/commands/network/remote_commands.h"

#include "corvane/commands/arguments/command_arguments.h"
#include "corvane/commands/browse_page/confirmation.h"
#include "corvane/commands/browse_page/missing_arguments.h"

#include <utility>

// Compiles remote_name_pattern once for each handler, so is_valid only has to run the finished
// expression when it is asked about an entry.
add_remote_command::remote_name_input_handler::remote_name_input_handler() {
    forbidden_.compile(substring(remote_name_pattern), 0);
}

// Starts the text from the "name" argument, so a name that was already passed can be edited
// instead of typed again.
int32_t add_remote_command::remote_name_input_handler::items(const value& args, const context_variable_map&,
                                                             input_items& out) {
    out.caption = R"(Remote Name (e.g., "origin"))";
    out.text = plain_text(args, "name");
    return 0;
}

// Chains the two steps of add_remote: the URL is asked for after the name, unless the arguments
// already hold "url", in which case the name is the last answer needed.
next_step add_remote_command::remote_name_input_handler::next_input(const value& args) {
    if (find_plain_string(args, "url"))
        return next_step::done();
    return next_step::to(std::make_unique<remote_url_input_handler>());
}

// Explains a refused entry while it is being edited, using the same is_valid test that decides on
// acceptance, so message and decision cannot drift apart.
input_preview add_remote_command::remote_name_input_handler::preview_in_context(const value&,
                                                                                const context_variable_map&,
                                                                                const value& entry) {
    // An empty string gets no message although is_valid refuses it: nothing has been typed yet, so
    // an error would be premature. "my remote" does get one, because of its blank.
    if ((entry.is_string() && entry.string_value().empty()) || is_valid(entry))
        return {};
    return {"Invalid Remote Name", true};
}

// The text test has to come first: && then keeps string_value() from being called on an entry that
// failed it. A match result of -1 means that no forbidden part was found, so "origin" passes,
// while "a..b" or "/x" is refused.
bool add_remote_command::remote_name_input_handler::is_valid(const value& entry) {
    return is_non_empty_text(entry) && forbidden_.match(substring(entry.string_value())) == -1;
}

int32_t add_remote_command::remote_url_input_handler::items(const value&, const context_variable_map&,
                                                            input_items& out) {
    out.caption = "Remote URL";
    return 0;
}

// Joins both arguments with a colon: name "origin" and URL "../lib" give "Add Remote
// origin:../lib".
const char* add_remote_command::caption(const value& args, inline_buffer* buffer) const {
    return write_caption("Add Remote " + plain_text(args, "name") + ":" + plain_text(args, "url"), buffer);
}

// Needs both texts before anything reaches git. If either is empty, the call goes to
// ask_for_missing_arguments with the arguments as they stand and an empty context, since this
// overload receives none.
void add_remote_command::run(const value& args) {
    std::string remote = plain_text(args, "name");
    std::string url = plain_text(args, "url");
    if (remote.empty() || url.empty()) {
        ask_for_missing_arguments(post_, *this, name(), args, context_variable_map());
        return;
    }
    post(browse_messages::run_git_command{{add_remote_payload{std::move(remote), std::move(url)}}});
}

// Begins with the name step even when "name" is given, because that step shows the given name as
// its starting text.
std::unique_ptr<command_input_handler> add_remote_command::input(const value&) {
    return std::make_unique<remote_name_input_handler>();
}

// The result of the lookup is not checked, so the caption is written with whatever is in remote,
// which starts out empty.
const char* delete_remote_command::caption_in_context(const value& args, const context_variable_map& context,
                                                      inline_buffer* buffer) const {
    std::string remote;
    find_expanded_string(args, context, "remote", remote);
    return write_caption("Delete " + remote, buffer);
}

// Has three outcomes: without a remote it asks for the missing argument, with "prompt" set to
// false it posts the git command at once, and otherwise it posts that same command only from the
// confirmation's callback.
void delete_remote_command::run(const value& args, const context_variable_map& context) {
    std::string remote;
    find_expanded_string(args, context, "remote", remote);
    if (remote.empty()) {
        ask_for_missing_arguments(post_, *this, name(), args, context);
        return;
    }
    // Built before the prompt is considered because both paths post it. The name is copied, not
    // moved, since the confirmation text below still needs it.
    git_command record{remote_name_payload{remote}};
    if (!read_bool(args, "prompt", true)) {
        post(browse_messages::run_git_command{std::move(record)});
        return;
    }
    // The answer may come after the command set was rebuilt: the callback holds its own copies.
    post_confirmation(
        post_, "Delete remote " + remote + "?", "Confirm Delete", "Delete",
        [post = post_, record = std::move(record)] { post(browse_messages::run_git_command{record}); });
}

// A null result means that no step is needed: the remote was found in the arguments or through the
// context.
std::unique_ptr<command_input_handler>
delete_remote_command::input_in_context(const value& args, const context_variable_map& context) {
    std::string remote;
    if (find_expanded_string(args, context, "remote", remote))
        return nullptr;
    return std::make_unique<select_remote_input_handler>(refs_of(page_), "remote", 0);
}

// Runs once a remote is chosen and continues with the new name, unless "new_name" came with the
// arguments.
next_step rename_remote_command::rename_remote_input_handler::next_input(const value& args) {
    if (find_plain_string(args, "new_name"))
        return next_step::done();
    return next_step::to(std::make_unique<rename_remote_command::remote_name_input_handler>());
}

int32_t rename_remote_command::remote_name_input_handler::items(const value&, const context_variable_map&,
                                                                input_items& out) {
    out.caption = R"(New Remote Name (e.g., "origin"))";
    return 0;
}

bool rename_remote_command::remote_name_input_handler::is_valid(const value& entry) {
    return is_non_empty_text(entry);
}

const char* rename_remote_command::caption_in_context(const value& args, const context_variable_map& context,
                                                      inline_buffer* buffer) const {
    std::string remote;
    find_expanded_string(args, context, "remote", remote);
    return write_caption("Rename " + remote, buffer);
}

// The existing remote may come through the context, but the new name is read as plain text from
// the arguments. Both must be non-empty: "origin" and "backup" are posted as the old and new name,
// in that order.
void rename_remote_command::run(const value& args, const context_variable_map& context) {
    std::string remote;
    find_expanded_string(args, context, "remote", remote);
    std::string new_name = plain_text(args, "new_name");
    if (remote.empty() || new_name.empty()) {
        ask_for_missing_arguments(post_, *this, name(), args, context);
        return;
    }
    post(browse_messages::run_git_command{{rename_remote_payload{std::move(remote), std::move(new_name)}}});
}

// Opens with the choice of the remote; the step for the new name follows from that handler's
// next_input.
std::unique_ptr<command_input_handler> rename_remote_command::input(const value&) {
    return std::make_unique<rename_remote_input_handler>(page_);
}
