// A git command's facts, arguments and refusal, read from its record.
#include "corvane/operations/commands/git_command.h"

#include "corvane/operations/commands/git_command_records.h"

#include <algorithm>
#include <string>
#include <string_view>

// Within the records' namespace: a unity build shares this file's scope with its neighbours.
namespace git_command_records {
namespace {

template <class payload_type>
const git_command_facts& facts_of(const payload_type&) {
    return git_command_record<payload_type>::facts;
}

template <class payload_type>
git_command_rescan rescan_of(const payload_type& payload) {
    using record = git_command_record<payload_type>;
    if constexpr (record::facts.rescan.by_payload)
        return record::rescan_of(payload);
    else
        return record::facts.rescan.fixed;
}

template <class payload_type>
std::string activity_of(const payload_type& payload) {
    using record = git_command_record<payload_type>;
    if constexpr (requires { record::activity_of(payload); })
        return record::activity_of(payload);
    else
        return record::facts.activity;
}

const git_command_facts& command_facts(const git_command& command) {
    return std::visit([](const auto& payload) -> const git_command_facts& { return facts_of(payload); },
                      command.payload);
}

} // namespace
} // namespace git_command_records

bool safe_directory_payload::operator==(const safe_directory_payload& other) const {
    if (path != other.path)
        return false;
    if (!rerun || !other.rerun)
        return !rerun && !other.rerun;
    return *rerun == *other.rerun;
}

void add_no_auto_gc(std::vector<std::string>& arguments) {
    arguments.emplace_back("-c");
    arguments.emplace_back("gc.auto=0");
}

bool git_command::reads_literal_paths() const {
    return git_command_records::command_facts(*this).literal_paths;
}

bool git_command::splits_paths() const {
    return git_command_records::command_facts(*this).splits_paths;
}

std::string_view git_command::title() const {
    const char* title = git_command_records::command_facts(*this).title;
    return title ? std::string_view(title) : std::string_view();
}

git_command_rescan git_command::rescan() const {
    return std::visit([](const auto& payload) { return git_command_records::rescan_of(payload); }, payload);
}

std::string git_command::activity() const {
    return std::visit([](const auto& payload) { return git_command_records::activity_of(payload); }, payload);
}

git_command_failure_hint git_command::failure_hint() const {
    return git_command_records::command_facts(*this).failure;
}

size_t git_command::message_option(const std::vector<std::string>& arguments) const {
    if (!git_command_records::command_facts(*this).message_by_file)
        return 0;
    // Every word before the message is one of the kind's own options: the first "-m" is the option.
    const auto found = std::find(arguments.begin(), arguments.end(), "-m");
    if (found == arguments.end() || found + 1 == arguments.end())
        return 0;
    return static_cast<size_t>(found - arguments.begin());
}

std::string git_command::refusal() const {
    if (const stash_payload* stash = get_if<stash_payload>()) {
        // git stash reads its message only from its command line and stores it in the stash's
        // commit and reflog: no file can stand in, and Linux starts no program with a longer
        // argument. Said plainly here rather than as the system's "Argument list too long".
        const size_t length = stash->message.size();
        if (length > longest_stash_message)
            return "The stash message is too long: git takes it as one command-line argument, which can hold "
                   "at most " +
                   std::to_string(longest_stash_message) + " bytes, and this one has " +
                   std::to_string(length) + ". Shorten the message or commit the changes instead.";
    }
    const std::string_view named = std::visit(
        [](const auto& payload) {
            return git_command_records::git_command_record<
                std::decay_t<decltype(payload)>>::name_read_as_option(payload);
        },
        payload);
    if (!git_command_records::starts_with_dash(named))
        return {};
    return "Refused to run git: the name \"" + std::string(named) + "\" starts with \"-\"";
}

bool git_command::build_arguments(std::vector<std::string>& arguments,
                                  std::vector<environment_variable>& environment) const {
    if (reads_literal_paths())
        environment.emplace_back("GIT_LITERAL_PATHSPECS", "1");
    git_command_records::git_words words{arguments, environment};
    return std::visit(
        [&words](const auto& payload) {
            return git_command_records::git_command_record<std::decay_t<decltype(payload)>>::arguments(
                payload, words);
        },
        payload);
}
