// The custom git command: its placeholders, steps, substitution and enabled test.
#include "corvane/commands/custom/adhoc_command.h"

#include "corvane/browse/model/browse_page.h"
#include "corvane/commands/arguments/command_arguments.h"
#include "text/snippets/content/snippet_content.h"

#include <array>
#include <utility>

namespace {

// Turns a user-written argument list into a git command, asking for the values its placeholders
// stand for. Each walk over the list starts with adhoc_argv and classifies every element with
// recognise. The step builder and the substitution also number the placeholders with a
// key_counter, and must count alike, because a value is stored under the key the first gives and
// found again under the key the second gives. Steps follow one another until every key has a
// value; run then substitutes and posts the list. The enabled test needs no keys, as it only asks
// whether there is something to choose from.
enum class placeholder : int { remote, branch, commit, tag, stash, text, none };

// The words of the placeholder keys, by placeholder.
constexpr const char* key_words[] = {"remote", "branch", "commit", "tag", "stash", "text"};

// Which branches a branch placeholder offers.
enum class branch_scope { any, local, remote };

// The scope means something only for a branch. A default object stands for an ordinary element.
struct recognised {
    placeholder kind = placeholder::none;
    branch_scope scope = branch_scope::any;
};

// Only a whole element is a placeholder.
recognised recognise(const std::string& element) {
    // The comparison is exact, so "--onto=$select_branch" or "$text2" is no placeholder. Such an
    // element falls through to the end and is later treated as one that may hold context
    // variables.
    if (element == "$select_remote")
        return {placeholder::remote};
    if (element == "$select_branch")
        return {placeholder::branch, branch_scope::any};
    if (element == "$select_local_branch")
        return {placeholder::branch, branch_scope::local};
    if (element == "$select_remote_branch")
        return {placeholder::branch, branch_scope::remote};
    if (element == "$select_commit")
        return {placeholder::commit};
    if (element == "$select_tag")
        return {placeholder::tag};
    if (element == "$select_stash")
        return {placeholder::stash};
    if (element == "$text")
        return {placeholder::text};
    return {};
}

// Counts the placeholders of each kind as "argv" is walked: the keys are word + count.
struct key_counter {
    // One counter for each kind except none, indexed by the value of the enum. The order of the
    // enum, of key_words and of these counters has to stay the same.
    std::array<int, 6> counts{};
    // Returns the present count and then raises it. For "$select_local_branch", "$text",
    // "$select_remote_branch" the keys are branch0, text0 and branch1: the branch scopes share one
    // counter. The kind must not be none, whose value 6 lies past both arrays, so callers deal
    // with none first.
    std::string next_key(placeholder kind) {
        const int i = static_cast<int>(kind);
        return key_words[i] + std::to_string(counts[static_cast<size_t>(i)]++);
    }
};

// Whether the key holds a value of its placeholder's type: an integer for a stash, else a text.
bool has_value(const value& args, placeholder kind, const std::string& key) {
    const value* member = find_member(args, key);
    if (!member)
        return false;
    // A member of the wrong type counts as missing, so its step is offered again. An empty text
    // does count as a value, which lets the user leave "$text" empty without being asked twice.
    return kind == placeholder::stash ? member->is_integer() : member->is_string();
}

} // namespace

std::vector<std::string> adhoc_argv(const value& args) {
    std::vector<std::string> out;
    const value* argv = find_member(args, "argv");
    if (!argv || !argv->is_array())
        return out;
    for (const value& element : argv->elements()) {
        if (!element.is_string()) {
            // For example, ["log", 5, "-p"] reads as "log" and one empty argument; "-p" is
            // dropped.
            out.emplace_back();
            break;
        }
        out.push_back(element.string_value());
    }
    return out;
}

std::vector<std::string> substitute_adhoc_arguments(const value& args, const context_variable_map& context,
                                                    bool preview) {
    std::vector<std::string> out;
    key_counter counter;
    for (const std::string& element : adhoc_argv(args)) {
        const recognised found = recognise(element);
        if (found.kind == placeholder::none) {
            // An element without "$" is copied as it is and never reaches the expansion.
            out.push_back(element.find('$') == std::string::npos ? element
                                                                 : expand_variables(element, context));
            continue;
        }
        // The key is taken even when no value is stored under it, so that later placeholders of
        // the same kind keep their numbers.
        const std::string key = counter.next_key(found.kind);
        const value* member = find_member(args, key);
        if (found.kind == placeholder::stash) {
            // A stash is stored as an integer and written out in decimal, so 2 becomes "2". With
            // no index, or a negative one, the placeholder word stays in the list.
            const bool given = member && member->is_integer() && member->integer_value() >= 0;
            out.push_back(given ? std::to_string(member->integer_value()) : element);
        } else if (found.kind == placeholder::text) {
            const std::string text = member && member->is_string() ? member->string_value() : std::string();
            // Only a text may end up empty. With ["commit", "-m", "$text"] and no text0, the
            // preview still shows "$text", while the list for run ends in an empty argument.
            out.push_back(preview && text.empty() ? element : text);
        } else {
            // For names and commit ids an empty string is treated like a missing one, and the
            // placeholder word stays, in the preview and in the run alike.
            const bool given = member && member->is_string() && !member->string_value().empty();
            out.push_back(given ? member->string_value() : element);
        }
    }
    return out;
}

// Keeps no state between calls: the walk starts afresh and the collected arguments alone decide
// the result. With ["merge", "$select_branch", "$text"] and branch0 already set, it passes over
// the branch and returns the step for text0.
std::unique_ptr<command_input_handler> next_adhoc_step(std::optional<command_reads> page, const value& args) {
    key_counter counter;
    for (const std::string& element : adhoc_argv(args)) {
        const recognised found = recognise(element);
        if (found.kind == placeholder::none)
            continue;
        // Taken before the test for a value, so filled placeholders are counted too. Otherwise a
        // second branch would get the key branch0 again.
        std::string key = counter.next_key(found.kind);
        if (has_value(args, found.kind, key))
            continue;
        std::unique_ptr<command_input_handler> step;
        switch (found.kind) {
        case placeholder::remote:
            step = std::make_unique<adhoc_command::adhoc_remote_input_handler>(page, std::move(key));
            break;
        case placeholder::branch:
            // The two flags are never both true. For "$select_branch" both are false, which leaves
            // local and remote branches on offer.
            step = std::make_unique<adhoc_command::adhoc_branch_input_handler>(
                page, std::move(key), found.scope == branch_scope::local,
                found.scope == branch_scope::remote);
            break;
        case placeholder::commit:
            step = std::make_unique<adhoc_command::adhoc_commit_input_handler>(page, std::move(key));
            break;
        case placeholder::tag:
            step = std::make_unique<adhoc_command::adhoc_tag_input_handler>(page, std::move(key));
            break;
        case placeholder::stash:
            step = std::make_unique<adhoc_command::adhoc_stash_input_handler>(page, std::move(key));
            break;
        case placeholder::text:
        // Cannot occur, since such elements were skipped above; it is listed so that the switch
        // names every kind.
        case placeholder::none:
            step = std::make_unique<adhoc_command::adhoc_text_input_handler>(page, std::move(key));
            break;
        }
        return step;
    }
    // Every placeholder has its value, or there was none: no further step is needed.
    return nullptr;
}

adhoc_command::adhoc_remote_input_handler::adhoc_remote_input_handler(std::optional<command_reads> page,
                                                                      std::string key)
    : adhoc_step(refs_of(page), std::move(key), 0) {
    // The inherited constructor does not set page_of_step, so each step fills it in its own body.
    // It is needed to build the step that follows this one.
    if (page)
        page_of_step.emplace(*page);
}

adhoc_command::adhoc_branch_input_handler::adhoc_branch_input_handler(std::optional<command_reads> page,
                                                                      std::string key, bool local_only,
                                                                      bool remote_only)
    : adhoc_step(page, std::move(key)) {
    if (page)
        page_of_step.emplace(*page);
    // The meaning turns round here: local only means that remote branches are skipped, and the
    // other way about.
    skip_remote = local_only;
    skip_local = remote_only;
}

adhoc_command::adhoc_commit_input_handler::adhoc_commit_input_handler(std::optional<command_reads> page,
                                                                      std::string key)
    : adhoc_step(page, std::move(key)) {
    if (page)
        page_of_step.emplace(*page);
}

adhoc_command::adhoc_tag_input_handler::adhoc_tag_input_handler(std::optional<command_reads> page,
                                                                std::string key)
    : adhoc_step(page, std::move(key)) {
    if (page)
        page_of_step.emplace(*page);
}

adhoc_command::adhoc_stash_input_handler::adhoc_stash_input_handler(std::optional<command_reads> page,
                                                                    std::string key)
    : adhoc_step(refs_of(page), std::move(key)) {
    if (page)
        page_of_step.emplace(*page);
}

adhoc_command::adhoc_text_input_handler::adhoc_text_input_handler(std::optional<command_reads> page,
                                                                  std::string key)
    : key_(std::move(key)) {
    if (page)
        page_of_step.emplace(*page);
}

// No rows to pick from, so the typed text is the only answer.
int32_t adhoc_command::adhoc_text_input_handler::items(const value&, const context_variable_map&,
                                                       input_items&) {
    return 0;
}

// The arguments travel as a list of strings, not as one line, so a text such as "two words"
// remains a single argument.
void adhoc_command::run(const value& args, const context_variable_map& context) {
    post(
        browse_messages::run_git_command{{custom_payload{substitute_adhoc_arguments(args, context, false)}}});
}

// Tests each placeholder even when its value is already among the arguments. One kind with nothing
// to choose from disables the whole command; an empty list leaves it enabled.
bool adhoc_command::is_enabled_in_context(const value& args, const context_variable_map& context) const {
    command_reads page = *page_;
    for (const std::string& element : adhoc_argv(args)) {
        const recognised found = recognise(element);
        bool missing = false;
        switch (found.kind) {
        case placeholder::remote:
            missing = page.refs().remotes.empty();
            break;
        case placeholder::branch:
            // Without a scope, one branch of either sort is enough, so both lists must be empty to
            // disable the command.
            if (found.scope == branch_scope::local)
                missing = page.refs().local_branches.empty();
            else if (found.scope == branch_scope::remote)
                missing = page.refs().remote_branches.empty();
            else
                missing = page.refs().local_branches.empty() && page.refs().remote_branches.empty();
            break;
        case placeholder::commit:
            missing = page.history().history.rows.empty();
            break;
        case placeholder::tag:
            missing = page.refs().tags.empty();
            break;
        case placeholder::stash:
            missing = page.refs().stashes.empty();
            break;
        case placeholder::text:
            break;
        case placeholder::none:
            // An element that uses variables must expand to something: if the result is empty, the
            // command is disabled. Elements without "$" are not tested, so a literal empty
            // argument does no harm.
            missing = element.find('$') != std::string::npos && expand_variables(element, context).empty();
            break;
        }
        if (missing)
            return false;
    }
    return true;
}

// The context plays no part in choosing a step; it matters only for the preview and the final
// substitution.
std::unique_ptr<command_input_handler> adhoc_command::input_in_context(const value& args,
                                                                       const context_variable_map&) {
    return next_adhoc_step(page_, args);
}
