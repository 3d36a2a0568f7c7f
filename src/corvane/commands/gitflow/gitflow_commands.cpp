// The Git Flow commands and their steps.
#include "corvane/commands/gitflow/gitflow_commands.h"

#include "corvane/browse/model/browse_page.h"
#include "corvane/commands/arguments/command_arguments.h"
#include "corvane/commands/browse_page/missing_arguments.h"

#include <utility>

namespace {

// clang-format off
constexpr const char* gitflow_names[32] = {
    "gitflow_start_master", "gitflow_start_develop", "gitflow_start_feature", "gitflow_start_bugfix",
    "gitflow_start_release", "gitflow_start_hotfix", "gitflow_start_support", "gitflow_start_other",
    "gitflow_finish_master", "gitflow_finish_develop", "gitflow_finish_feature", "gitflow_finish_bugfix",
    "gitflow_finish_release", "gitflow_finish_hotfix", "gitflow_finish_support", "gitflow_finish_other",
    "gitflow_publish_master", "gitflow_publish_develop", "gitflow_publish_feature", "gitflow_publish_bugfix",
    "gitflow_publish_release", "gitflow_publish_hotfix", "gitflow_publish_support", "gitflow_publish_other",
    "gitflow_rebase_master", "gitflow_rebase_develop", "gitflow_rebase_feature", "gitflow_rebase_bugfix",
    "gitflow_rebase_release", "gitflow_rebase_hotfix", "gitflow_rebase_support", "gitflow_rebase_other",
};
// clang-format on

} // namespace

// The names form four blocks of eight, one block per action: 0 start, 1 finish, 2 publish, 3
// rebase. The kind's integer value is the place within a block, so the enum must keep the table's
// order, with other as the last. Finishing a feature is 1 * 8 + 2 = 10, "gitflow_finish_feature".
// The unsigned cast turns a negative kind into a large number, so one comparison rejects both
// ends; an out-of-range action or kind gives null.
const char* gitflow_command_name(int action, gitflow_branch_kind kind) {
    const auto index = static_cast<uint32_t>(kind);
    if (action < 0 || action > 3 || index > static_cast<uint32_t>(gitflow_branch_kind::other))
        return nullptr;
    return gitflow_names[action * 8 + static_cast<int>(index)];
}

namespace {

// Both ways of collecting input use this test, so a tag message is asked for in the same cases
// whether the branch was just picked or already known.
bool takes_tag_message(gitflow_branch_kind kind) {
    return kind == gitflow_branch_kind::release || kind == gitflow_branch_kind::hotfix;
}

} // namespace

// At least one character must follow the prefix: with "feature/", the branch "feature/login" gives
// "login", while "feature/" and "bugfix/x" give an empty string, which run() takes as no match. An
// empty prefix gives back the whole branch name.
std::string gitflow_name(const std::string& branch, const std::string& prefix) {
    if (branch.size() <= prefix.size() || branch.compare(0, prefix.size(), prefix) != 0)
        return {};
    return branch.substr(prefix.size());
}

namespace {

// A configuration that has not been read counts as not initialised, the same as one without Git
// Flow settings.
bool gitflow_is_initialised(const browse_location_state& page) {
    return page.repository_config && gitflow::is_configured(*page.repository_config);
}

// Serves both rows below. Their visibility tests are exact opposites, so one of the two commands
// is visible at a time.
std::optional<browse_page_message> open_gitflow_settings(const page_command_call&) {
    return browse_messages::edit_gitflow_config{};
}

// clang-format off
constexpr page_command_row gitflow_settings_rows[] = {
    {.name = "init_gitflow", .make = open_gitflow_settings,
     .visible = [](const page_command_call& call) { return !gitflow_is_initialised(call.page); }},
    {.name = "edit_gitflow_config", .make = open_gitflow_settings,
     .visible = [](const page_command_call& call) { return gitflow_is_initialised(call.page); }},
};
// clang-format on

} // namespace

std::span<const page_command_row> gitflow_settings_command_rows() {
    return gitflow_settings_rows;
}

bool gitflow_command::is_initialised() const {
    return gitflow_is_initialised(*page_);
}

// Only a support branch needs a base, and one already given in the arguments is not asked for
// again.
next_step gitflow_start_command::name_input_handler::next_input(const value& args) {
    if (kind_ != gitflow_branch_kind::support || find_plain_string(args, "base"))
        return next_step::done();
    return next_step::to(std::make_unique<select_base_input_handler>(page_));
}

const char* gitflow_start_command::name() const {
    return gitflow_command_name(0, kind_);
}

// The context is ignored, so the name and base must be in the arguments. A missing or empty name
// restarts the command by asking for its arguments. The base is not tested here; whatever
// plain_text() gives goes into the payload, for a support branch as well.
void gitflow_start_command::run(const value& args, const context_variable_map&) {
    std::string branch = plain_text(args, "name");
    if (branch.empty()) {
        ask_for_missing_arguments(post_, *this, name(), args, context_variable_map());
        return;
    }
    post(browse_messages::run_git_command{
        {gitflow_start_payload{kind_, std::move(branch), plain_text(args, "base")}}});
}

// Decides the first question from what is already known. A missing name comes first because its
// handler goes on to the base by itself; a support branch with a name but no base starts at the
// base. Null means there is nothing left to ask.
std::unique_ptr<command_input_handler> gitflow_start_command::input(const value& args) {
    if (!find_plain_string(args, "name"))
        return std::make_unique<name_input_handler>(page_, kind_);
    if (kind_ == gitflow_branch_kind::support && !find_plain_string(args, "base"))
        return std::make_unique<select_base_input_handler>(page_);
    return nullptr;
}

// A page must be given, as it is dereferenced without a test. The settings are read once here, so
// an open input does not follow later configuration changes; without a configuration they keep
// their default values.
gitflow_branch_input_handler::gitflow_branch_input_handler(std::optional<command_reads> page,
                                                           gitflow_branch_kind kind)
    : select_branch_input_handler(page, "branch"), kind_(kind) {
    if (page->location().repository_config)
        settings_ = gitflow::read_config(*page->location().repository_config);
}

bool gitflow_branch_input_handler::is_excluded(ostrel::ref_kind, const page_ref& candidate) const {
    // The branch's name alone decides; the kind of ref is not considered.
    return settings_.branch_kind(candidate.name) != kind_;
}

next_step gitflow_branch_command::branch_input_handler::next_input(const value& args) {
    // After the branch is picked, a release or hotfix goes on to the tag message unless the
    // arguments already hold one.
    if (!takes_tag_message(kind_) || find_plain_string(args, "message"))
        return next_step::done();
    return next_step::to(std::make_unique<tag_message_input_handler>());
}

int32_t gitflow_branch_command::tag_message_input_handler::items(const value&, const context_variable_map&,
                                                                 input_items& out) {
    // Offers no items to choose from, only a caption.
    out.caption = "Optional Tag Message";
    return 0;
}

input_preview gitflow_branch_command::tag_message_input_handler::preview(const value&) {
    return {"Create tag", true};
}

const char* gitflow_branch_command::name() const {
    return gitflow_command_name(action_, kind_);
}

void gitflow_branch_command::run(const value& args, const context_variable_map& context) {
    if (!page_->location().repository_config)
        return;
    std::string branch;
    // The result of the lookup is not needed: a missing branch and an empty one both leave the
    // string empty and lead to the question below.
    find_expanded_string(args, context, "branch", branch);
    if (branch.empty()) {
        ask_for_missing_arguments(post_, *this, name(), args, context);
        return;
    }
    const gitflow::config settings = gitflow::read_config(*page_->location().repository_config);
    // The payloads carry the name without its prefix: with the prefix "release/", the branch
    // "release/1.2" becomes "1.2". A branch without this kind's prefix gives an empty name, and
    // nothing is posted.
    std::string name = gitflow_name(branch, settings.prefix(kind_));
    if (name.empty())
        return;
    if (action_ == 1) {
        std::string message;
        // The message is optional; when none is found, an empty one goes into the payload.
        find_expanded_string(args, context, "message", message);
        post(browse_messages::run_git_command{
            {gitflow_finish_payload{kind_, std::move(name), std::move(message)}}});
        return;
    }
    // Starting a branch has its own class and finishing has returned above, so what remains after
    // publish is rebase.
    if (action_ == 2)
        post(browse_messages::run_git_command{{gitflow_publish_payload{kind_, std::move(name)}}});
    else
        post(browse_messages::run_git_command{{gitflow_rebase_payload{kind_, std::move(name)}}});
}

bool gitflow_branch_command::is_visible_in_context(const value& args,
                                                   const context_variable_map& context) const {
    // This test must come first, because it also ensures that the configuration dereferenced below
    // is present.
    if (!is_initialised())
        return false;
    const gitflow::config settings = gitflow::read_config(*page_->location().repository_config);
    std::string branch;
    // A branch named by the arguments or context decides alone. Without one, a single local branch
    // of this kind is enough to show the command.
    if (find_expanded_string(args, context, "branch", branch))
        return settings.branch_kind(branch) == kind_;
    for (const page_ref& local : page_->refs().local_branches)
        if (settings.branch_kind(local.name) == kind_)
            return true;
    return false;
}

std::unique_ptr<command_input_handler>
gitflow_branch_command::input_in_context(const value& args, const context_variable_map& context) {
    if (!page_->location().repository_config)
        return nullptr;
    std::string branch;
    if (!find_expanded_string(args, context, "branch", branch)) {
        // Finishing needs the handler that can go on to the tag message; publishing and rebasing
        // are complete once a branch is picked.
        if (action_ == 1)
            return std::make_unique<branch_input_handler>(page_, kind_);
        return std::make_unique<gitflow_branch_input_handler>(page_, kind_);
    }
    // Reached when the branch is already known, for instance from the context: finishing a release
    // then asks for the message alone. Other kinds and actions need no further input.
    if (action_ == 1 && takes_tag_message(kind_) && !find_plain_string(args, "message"))
        return std::make_unique<tag_message_input_handler>();
    return nullptr;
}
