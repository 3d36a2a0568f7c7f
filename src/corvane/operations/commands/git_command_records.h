// Each git command's record: its arguments, the names it refuses, how it runs, whether the page
// predicts its outcome, what the rescan after it reads, what the status line says while it runs and
// the failure its output may tell of. The repository source and the page's predictions read the
// records too, so that a command cannot lack the operation or the prediction its record names.
// User and repository text never stands where git still parses options: paths follow "--", names
// of branch and remote commands follow "--", and the positional text of commands that accept it
// follows "--end-of-options", with every option moved ahead of it.
#pragma once

#include "corvane/operations/commands/git_command.h"
#include "corvane/operations/commands/gitflow.h"
#include "ostrel/refs/refs.h"

#include <algorithm>
#include <concepts>
#include <initializer_list>
#include <string>
#include <string_view>
#include <type_traits>
#include <variant>
#include <vector>

namespace git_command_records {

using arguments_list = std::vector<std::string>;

// Appends the paths in order and writes no separator of its own. The caller has to put "--" in the
// list first, or a path such as "-f" would be read as an option.
inline void add_paths(arguments_list& arguments, const std::vector<std::string>& paths) {
    arguments.insert(arguments.end(), paths.begin(), paths.end());
}

// Writes each id as hex digits, in the order given. A hex id can't begin with "-", so callers may
// put ids where git still parses options, without a separator before them.
inline void add_ids(arguments_list& arguments, const std::vector<ostrel::object_id>& ids) {
    for (const ostrel::object_id& id : ids)
        arguments.push_back(ostrel::to_hex(id));
}

// The mode's option; nothing for a value outside the enumerators.
inline void add_reset_mode(arguments_list& arguments, reset_mode mode) {
    // There is no default case, so a value outside the enumerators leaves the list as it was. The
    // callers write "reset" before this and the commit after it, which gives for example "reset
    // --keep" followed by the id.
    switch (mode) {
    case reset_mode::soft:
        arguments.emplace_back("--soft");
        return;
    case reset_mode::mixed:
        arguments.emplace_back("--mixed");
        return;
    case reset_mode::hard:
        arguments.emplace_back("--hard");
        return;
    case reset_mode::keep:
        arguments.emplace_back("--keep");
        return;
    }
}

// Builds git's reflog form: selector("stash", 2) gives "stash@{2}" and selector("HEAD", 0) gives
// "HEAD@{0}", the newest entry. The index counts back from the newest, so the text names another
// entry once one is added or dropped before it.
inline std::string selector(const char* name, int32_t index) {
    return std::string(name) + "@{" + std::to_string(index) + "}";
}

// The parsed name is a view, so it is copied into a string of its own. The result may outlive the
// full name it came from, and can be placed straight into a list of words.
inline std::string short_ref_name(const std::string& full_name) {
    return std::string(ostrel::parse_ref(substring(full_name)).name.view());
}

// Builds the whole command in a fixed order: git's own settings, the command word with its mode
// options, "--progress", then the remote. The third row of the table with the remote "origin" ends
// as "fetch --prune --progress --end-of-options origin".
inline void add_fetch_or_pull(arguments_list& arguments, const fetch_or_pull_payload& payload) {
    add_no_auto_gc(arguments);
    // One row per fetch mode, indexed by the mode's numeric value, so the rows must keep the order
    // of the enumerators. Rows with fewer than three words are filled up with empty views, which
    // the loop skips so that git gets no empty arguments.
    static constexpr std::string_view modes[fetch_mode_count][3] = {
        {"fetch"},
        {"fetch", "--tags"},
        {"fetch", "--prune"},
        {"fetch", "--all"},
        {"fetch", "--all", "--tags"},
        {"fetch", "--all", "--prune"},
        {"pull"},
        {"pull", "--ff-only"},
        {"pull", "--rebase"},
        {"pull", "--rebase", "--autostash"},
    };
    // The reach decides two things: whether the mode may index the table at all, and whether a
    // remote may be named. An unknown mode does neither, which keeps a stray value from reading
    // past the rows.
    const fetch_mode_reach reach = reach_of(payload.mode);
    const bool known = reach != fetch_mode_reach::unknown;
    if (known)
        for (std::string_view word : modes[static_cast<size_t>(payload.mode)])
            if (!word.empty())
                arguments.emplace_back(word);
    // git shows progress only when its error output is a terminal. The option asks for it in any
    // case, so a process whose output is captured still reports how far it has come.
    arguments.emplace_back("--progress");
    // "fetch --all" accepts no repository argument and fails when given one, so a remote in the
    // payload is ignored for those modes. With an empty remote the other modes leave the choice to
    // git's configuration.
    const bool names_remote = known && reach != fetch_mode_reach::all_remotes;
    if (names_remote && !payload.remote.empty()) {
        arguments.emplace_back("--end-of-options");
        arguments.push_back(payload.remote);
    }
}

// Plain pushes without a full destination end up as "push --progress", and git picks remote and
// branch from its configuration. With remote "origin", refspec "main" and the upstream flag, the
// result is "push --progress --set-upstream --end-of-options origin main".
inline void add_push(arguments_list& arguments, const push_payload& payload) {
    arguments.emplace_back("push");
    switch (payload.mode) {
    case push_mode::plain:
        break;
    case push_mode::force:
        arguments.emplace_back("--force");
        break;
    // Given without an expected value, this option lets the push overwrite the remote branch only
    // while that branch still matches the local remote-tracking one. Commits pushed by others
    // since the last fetch then make it fail, where "--force" would drop them.
    case push_mode::force_with_lease:
        arguments.emplace_back("--force-with-lease");
        break;
    case push_mode::no_verify:
        arguments.emplace_back("--no-verify");
        break;
    }
    arguments.emplace_back("--progress");
    // Remote and refspec are passed together or not at all: git reads the first positional word as
    // the repository, so a refspec alone would be taken for a remote. The upstream option is left
    // out as well in that case.
    if (payload.remote.empty() || payload.refspec.empty())
        return;
    // The option has to be added before "--end-of-options". Behind that word git would take it for
    // the repository.
    if (payload.set_upstream)
        arguments.emplace_back("--set-upstream");
    arguments.emplace_back("--end-of-options");
    arguments.push_back(payload.remote);
    arguments.push_back(payload.refspec);
}

// Settings for git itself come first, then the command word, then the options of commit. An amend
// without a message ends in "commit -q --amend --no-edit", a plain commit with the message "Fix"
// in "commit -q -m Fix".
inline void add_commit(arguments_list& arguments, const commit_payload& payload) {
    add_no_auto_gc(arguments);
    // git records a message's bytes as it is given them, under the encoding the config names:
    // the commit box's text is UTF-8. An amend that keeps its message leaves git to re-encode the
    // old one as it would itself.
    const bool keeps_message = payload.mode == commit_mode::amend && payload.message.empty();
    // "-c" belongs to git itself and is understood only ahead of the command word. After "commit"
    // the same letters mean reusing another commit's message, so these two words must stay above
    // the line that adds "commit".
    if (!keeps_message) {
        arguments.emplace_back("-c");
        arguments.emplace_back("i18n.commitEncoding=UTF-8");
    }
    arguments.emplace_back("commit");
    arguments.emplace_back("-q");
    // Skips the pre-commit and commit-msg hooks for this one commit.
    if (payload.no_verify)
        arguments.emplace_back("--no-verify");
    // Adds the message even when it is empty. The "-m" keeps git from opening an editor, and git
    // then rejects an empty message itself. The message is a separate argument, so line breaks and
    // leading dashes in it need no quoting.
    const auto add_message = [&] {
        arguments.emplace_back("-m");
        arguments.push_back(payload.message);
    };
    switch (payload.mode) {
    case commit_mode::plain:
        add_message();
        return;
    case commit_mode::allow_empty:
        arguments.emplace_back("--allow-empty");
        add_message();
        return;
    case commit_mode::amend:
        arguments.emplace_back("--amend");
        // This tests the same condition as keeps_message above, and the two must agree: the
        // encoding setting is left out exactly when "--no-edit" is used. Without "--no-edit" an
        // amend would open an editor on the old message.
        if (payload.message.empty())
            arguments.emplace_back("--no-edit");
        else
            add_message();
        return;
    }
    // A value outside the modes passes no message.
}

// "push -m" takes the next argument as the message whatever it looks like, where "save" would
// read a message such as "-m2" as an option; so a message always goes with "push".
inline void add_stash(arguments_list& arguments, const stash_payload& payload) {
    arguments.emplace_back("stash");
    // Each of these three fields selects "push", while staged does not: staged alone gives "stash
    // save --staged". With keep_index and the message "wip" the result is "stash push --keep-index
    // -m wip".
    const bool push = payload.include_untracked || payload.keep_index || !payload.message.empty();
    arguments.emplace_back(push ? "push" : "save");
    if (payload.include_untracked)
        arguments.emplace_back("--include-untracked");
    if (payload.keep_index)
        arguments.emplace_back("--keep-index");
    if (payload.staged)
        arguments.emplace_back("--staged");
    if (!payload.message.empty()) {
        arguments.emplace_back("-m");
        arguments.push_back(payload.message);
    }
}

// Uses the form of "--cacheinfo" that takes mode, object id and path as three separate arguments,
// so their order is fixed. It rewrites the index entry only and leaves the file on disk alone.
// Without "--add", git accepts only a path that the index already holds.
inline void add_file_mode(arguments_list& arguments, const file_mode_payload& payload) {
    arguments.emplace_back("update-index");
    arguments.emplace_back("--cacheinfo");
    // The three values are git's modes for a symbolic link, an executable and an ordinary file.
    // Every change other than the first two falls through to the ordinary file.
    arguments.emplace_back(payload.mode == file_mode_change::symbolic_link ? "0120000"
                           : payload.mode == file_mode_change::executable  ? "0100755"
                                                                           : "0100644");
    arguments.push_back(ostrel::to_hex(payload.id));
    // "--cacheinfo" takes the path literally, not as a pathspec: an escape would become part of it.
    arguments.push_back(payload.path);
}

// The ids come before the options, which git's parser allows. Two commits without committing, with
// parent 1, give "cherry-pick", both ids, then "--no-commit -m 1". git applies the commits in the
// order of the list.
inline void add_cherry_pick(arguments_list& arguments, const cherry_pick_payload& payload) {
    arguments.emplace_back("cherry-pick");
    add_ids(arguments, payload.commits);
    if (!payload.commit)
        arguments.emplace_back("--no-commit");
    if (payload.record_origin)
        arguments.emplace_back("-x");
    // Parents are counted from 1, so 0 or a negative number means that none was chosen. git needs
    // the parent for a merge commit, to know which side to compare with, and refuses a merge
    // without it.
    if (payload.parent >= 1) {
        arguments.emplace_back("-m");
        arguments.push_back(std::to_string(payload.parent));
    }
}

// Without a message and without the annotated flag this makes a lightweight tag, a bare ref to the
// target. Otherwise it makes an annotated tag, and the message options stand before the name
// because nothing after "--end-of-options" is read as an option.
inline void add_create_tag(arguments_list& arguments, const create_tag_payload& payload) {
    arguments.emplace_back("tag");
    // A message alone is enough for an annotated tag, since git stores one only in a tag object.
    // When annotated is set and the message is empty, the "-m" with an empty argument keeps git
    // from opening an editor.
    if (!payload.message.empty() || payload.annotated) {
        arguments.emplace_back("-a");
        arguments.emplace_back("-m");
        arguments.push_back(payload.message);
    }
    arguments.emplace_back("--end-of-options");
    arguments.push_back(payload.name);
    arguments.push_back(ostrel::to_hex(payload.target));
}

// "--recursive", or the path after "--"; a value outside the enumerators adds nothing.
inline void add_submodule_reach(arguments_list& arguments, submodule_reach reach, const std::string& path) {
    // The two forms exclude each other: one path limits the command to that submodule, while
    // "--recursive" names no path and covers all of them, nested ones too. Since "--" ends the
    // options, callers add theirs before calling this.
    switch (reach) {
    case submodule_reach::one_path:
        arguments.emplace_back("--");
        arguments.push_back(path);
        return;
    case submodule_reach::recursive:
        arguments.emplace_back("--recursive");
        return;
    }
}

// Lets the submodule commands test the reach before they write their action word. The switch lists
// the enumerators without a default, so a new one has to be added here as well as in
// add_submodule_reach.
inline bool is_submodule_reach(submodule_reach reach) {
    switch (reach) {
    case submodule_reach::one_path:
    case submodule_reach::recursive:
        return true;
    }
    return false;
}

// Only "submodule" for a reach outside the enumerators.
inline void add_submodule_update(arguments_list& arguments, const update_submodule_payload& payload) {
    // The word "submodule" is written before the reach is checked. Alone it only prints the state
    // of the submodules, so a value outside the enumerators changes nothing in the repository.
    arguments.emplace_back("submodule");
    if (!is_submodule_reach(payload.mode))
        return;
    arguments.emplace_back("update");
    // "--init" registers submodules that the local configuration doesn't know yet, which a plain
    // update skips. It comes before the reach because that may write "--": "submodule update
    // --init -- libs/a".
    if (payload.init)
        arguments.emplace_back("--init");
    add_submodule_reach(arguments, payload.mode, payload.path);
}

// Follows the same pattern as the update: the check comes before the action word, and a bare
// "submodule" is all that remains for an unknown reach. With the recursive reach the words are
// "submodule sync --recursive".
inline void add_submodule_sync(arguments_list& arguments, const sync_submodule_payload& payload) {
    arguments.emplace_back("submodule");
    if (!is_submodule_reach(payload.mode))
        return;
    arguments.emplace_back("sync");
    add_submodule_reach(arguments, payload.mode, payload.path);
}

// Writes the three words that the git flow commands here share: "flow", the name of the branch
// kind, and the action. Options and names are added by the caller afterwards, in that order.
inline void add_gitflow(arguments_list& arguments, gitflow_branch_kind kind, const char* action) {
    arguments.emplace_back("flow");
    arguments.emplace_back(gitflow::branch_kind_name(kind));
    arguments.emplace_back(action);
}

inline void add_gitflow_finish(arguments_list& arguments, const gitflow_finish_payload& payload) {
    add_gitflow(arguments, payload.kind, "finish");
    if (!payload.message.empty()) {
        arguments.emplace_back("-m");
        // The message travels as an argument of its own after "-m", so it may contain spaces or
        // begin with a dash.
        arguments.push_back(payload.message);
    } else if (payload.kind == gitflow_branch_kind::release || payload.kind == gitflow_branch_kind::hotfix) {
        // Finishing a release or a hotfix creates a tag by default, and git flow would ask for its
        // message in an editor. With no message given, the tag is left out. Other kinds create no
        // tag by default and need no option.
        arguments.emplace_back("--notag");
    }
    arguments.push_back(payload.name);
}

// A commit named by its full id, which the status line shortens.
inline bool is_full_hex_id(const std::string& ref) {
    // Forty hex digits make a full SHA-1 id. Anything shorter or longer counts as a name, even if
    // it is all hex digits, so "deadbeef" is shown as it stands.
    if (ref.size() != 40)
        return false;
    for (char c : ref)
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F')))
            return false;
    return true;
}

// The test for emptiness must come first, because an empty view has no first character to read. An
// absent name therefore counts as not starting with a dash.
inline bool starts_with_dash(std::string_view text) {
    return !text.empty() && text[0] == '-';
}

// Where a record writes its command: the words after "git" and the variables of its own.
struct git_words {
    // Both members are references to lists owned by the caller, so whatever a record writes lands
    // there directly. The caller's lists must outlive this object.
    arguments_list& arguments;
    std::vector<environment_variable>& environment;

    // Appends the words in order and returns true in every case, so that a record can end with
    // "return words.add(...)" and report in one statement that git is to run with its arguments.
    bool add(std::initializer_list<std::string> words) {
        arguments.insert(arguments.end(), words);
        return true;
    }
};

// A record's rescan: a class, or by_payload. It has no default, so a record that leaves it out
// does not compile.
struct by_payload_tag {};
// The value a record writes as its rescan when one fixed class won't do. Its separate type selects
// the second constructor of stated_rescan.
inline constexpr by_payload_tag by_payload;

struct stated_rescan {
    // Deliberately convertible from a plain rescan class, so that a record can write ".rescan =
    // git_command_rescan::git_dir". Since both constructors take an argument, the type has no
    // default constructor and the field can't be left out.
    constexpr stated_rescan(git_command_rescan fixed) : fixed(fixed) {}
    constexpr stated_rescan(by_payload_tag) : by_payload(true) {}

    // For a record marked by_payload this keeps its initial value, which says nothing about the
    // command. Readers have to test by_payload first and then ask the record's rescan_of.
    git_command_rescan fixed = git_command_rescan::git_dir_and_work_tree;
    bool by_payload = false;
};

// A record's prediction. It has no default, so a record that leaves it out does not compile.
struct stated_prediction {
    // A plain bool left out of the initializer would quietly become false. This wrapper has no
    // default constructor, so the omission is a compile error, while the conversion from bool
    // still allows ".predicted = true".
    constexpr stated_prediction(bool predicted) : value(predicted) {}

    bool value;
};

// What a record states besides its arguments.
struct git_command_facts {
    // The command history's text for a command that runs no git process of its own; null for one
    // that always runs git with its arguments.
    const char* title = nullptr;
    // Names files by their paths, which git would otherwise read as patterns ("*.c" also staging
    // "x.c") or pathspec magic (":a"): the command runs with GIT_LITERAL_PATHSPECS=1, so every path
    // names exactly that file and needs no escape.
    bool literal_paths = false;
    // The words after "--" are paths that may run in several git processes when they do not fit
    // one command line. Names after "--" that belong together (a branch's old and new name, a
    // remote and its address) must reach one process.
    bool splits_paths = false;
    // Carries a message of any size after its first "-m", which may travel to git through a file.
    bool message_by_file = false;
    // What the rescan after the command reads. Every record states it; by_payload when the
    // command's own fields decide, through the record's rescan_of.
    stated_rescan rescan;
    // What the status line says while the command runs, when the record has no activity_of that
    // words it from the command's fields.
    const char* activity = "Running command";
    // Which failure the command's output may tell of in the command's own terms.
    git_command_failure_hint failure = git_command_failure_hint::none;
    // Whether the page shows the command's outcome at once, through its prediction over the
    // repository's lists, or only after the rescan. Every record states it.
    stated_prediction predicted;
};

// One record per payload type: facts, arguments (false when a dedicated operation runs the
// command), and the name git would read as an option if it began with "-" (empty: none). There is
// no general record, so a payload without its own does not compile.
template <class payload_type>
struct git_command_record;

// A record whose rescan is by_payload words it from the command's fields.
template <class payload_type>
concept words_its_rescan =
    !git_command_record<payload_type>::facts.rescan.by_payload || requires(const payload_type& payload) {
    { git_command_record<payload_type>::rescan_of(payload) } -> std::same_as<git_command_rescan>;
};

// Besides the rescan rule, this checks that facts, arguments and name_read_as_option exist with
// the expected types. For a payload with no record the concept is simply false, which lets the
// assertion at the end of the header report it in its own words.
template <class payload_type>
concept has_git_command_record = words_its_rescan<payload_type> &&
    requires(const payload_type& payload, git_words& words) {
    { git_command_record<payload_type>::facts } -> std::convertible_to<git_command_facts>;
    { git_command_record<payload_type>::arguments(payload, words) } -> std::same_as<bool>;
    { git_command_record<payload_type>::name_read_as_option(payload) } -> std::same_as<std::string_view>;
};

// A record says so when the command gives git no name that git could take for an option.
struct names_no_option {
    // Accepts every payload and returns an empty view, which means there is no name to refuse. A
    // record that does pass such a name leaves out this base and defines the function itself.
    static std::string_view name_read_as_option(const auto&) { return {}; }
};

// A record says so when a dedicated operation, not git with arguments, runs the command.
struct runs_a_dedicated_operation : names_no_option {
    // Its mere presence is what runs_a_dedicated_operation_for looks for; the value is not read
    // there.
    static constexpr bool dedicated_operation = true;
    // Returns false and leaves the words untouched, so a caller must not start git with them.
    static bool arguments(const auto&, git_words&) { return false; }
};

// Staging writes to the index and leaves the files as they are, so rereading the git directory is
// enough. Each path is added independently of the others, which is why a long list may be divided
// among several processes with the same result.
template <>
struct git_command_record<stage_files_payload> : names_no_option {
    // Designated initializers must follow the order in which git_command_facts declares its
    // fields: title, path flags, message flag, rescan, activity, failure, predicted. Fields left
    // out keep their defaults, except the rescan and the prediction, which must be stated.
    static constexpr git_command_facts facts{.literal_paths = true,
                                             .splits_paths = true,
                                             .rescan = git_command_rescan::git_dir,
                                             .predicted = true};
    static bool arguments(const stage_files_payload& payload, git_words& words) {
        words.add({"add", "--"});
        add_paths(words.arguments, payload.paths);
        return true;
    }
};

template <>
struct git_command_record<stage_all_payload> : names_no_option {
    static constexpr git_command_facts facts{.rescan = git_command_rescan::git_dir, .predicted = true};
    static bool arguments(const stage_all_payload& payload, git_words& words) {
        // "-u" stages changes and deletions of files that git already tracks, while "-A" takes new
        // files too. With no path given, both cover the whole work tree.
        return words.add({"add", payload.tracked_only ? "-u" : "-A"});
    }
};

// Puts one side of a conflicted file into the work tree. The index entry stays unmerged
// afterwards, so the conflict counts as resolved only once the path is staged.
template <>
struct git_command_record<conflict_side_payload> : names_no_option {
    static constexpr git_command_facts facts{
        .literal_paths = true, .rescan = git_command_rescan::git_dir, .predicted = false};
    static bool arguments(const conflict_side_payload& payload, git_words& words) {
        words.add({"checkout"});
        switch (payload.side) {
        case conflict_side::ours:
            words.add({"--ours"});
            break;
        case conflict_side::theirs:
            words.add({"--theirs"});
            break;
        }
        // The "--" makes git treat the word after it as a path even when a branch has the same
        // name. There is one path only, so the record needs no splitting.
        return words.add({"--", payload.path});
    }
};

// Resets the index entries of the given paths to what HEAD holds and keeps the files on disk. The
// "--" matters here because the first word after "reset" could otherwise be read as a commit.
template <>
struct git_command_record<unstage_files_payload> : names_no_option {
    static constexpr git_command_facts facts{.literal_paths = true,
                                             .splits_paths = true,
                                             .rescan = git_command_rescan::git_dir,
                                             .predicted = true};
    static bool arguments(const unstage_files_payload& payload, git_words& words) {
        words.add({"reset", "-q", "--"});
        add_paths(words.arguments, payload.paths);
        return true;
    }
};

// The repository source completes it: what it resets depends on whether HEAD exists.
template <>
struct git_command_record<unstage_all_payload> : runs_a_dedicated_operation {
    static constexpr git_command_facts facts{.title = "Unstage All",
                                             .literal_paths = true,
                                             .splits_paths = true,
                                             .rescan = git_command_rescan::git_dir,
                                             .predicted = true};
};

// Restores the files from the index, not from HEAD, so changes already staged survive and only the
// unstaged ones are lost. The "--" keeps a path that is also a branch name from switching
// branches.
template <>
struct git_command_record<discard_files_payload> : names_no_option {
    static constexpr git_command_facts facts{.literal_paths = true,
                                             .splits_paths = true,
                                             .rescan = git_command_rescan::git_dir_and_work_tree,
                                             .predicted = true};
    static bool arguments(const discard_files_payload& payload, git_words& words) {
        words.add({"checkout", "--"});
        add_paths(words.arguments, payload.paths);
        return true;
    }
};

// The "." stands for the directory git runs in and everything below it. As with single files, the
// contents come from the index, so staged changes remain.
template <>
struct git_command_record<discard_all_payload> : names_no_option {
    static constexpr git_command_facts facts{.rescan = git_command_rescan::git_dir_and_work_tree,
                                             .predicted = true};
    static bool arguments(const discard_all_payload& payload, git_words& words) {
        words.add({"checkout"});
        // When checking out paths, "--force" makes git pass over unmerged entries. Without it, one
        // conflicted file makes the whole command fail.
        if (payload.force)
            words.add({"--force"});
        return words.add({"--", "."});
    }
};

// The message may be moved into a file by finding the first "-m" in the arguments. This works
// because add_commit puts no user text ahead of that option.
template <>
struct git_command_record<commit_payload> : names_no_option {
    static constexpr git_command_facts facts{.message_by_file = true,
                                             .rescan = git_command_rescan::git_dir,
                                             .activity = "Running git commit",
                                             .predicted = true};
    static bool arguments(const commit_payload& payload, git_words& words) {
        add_commit(words.arguments, payload);
        return true;
    }
};

template <>
struct git_command_record<create_patch_payload> : runs_a_dedicated_operation {
    static constexpr git_command_facts facts{
        .title = "Create Patch", .rescan = git_command_rescan::git_dir, .predicted = false};
};

// Without further options, "git apply" changes files in the work tree and leaves the index alone.
// The patch is an ordinary file name and not a pathspec, so literal paths would make no difference
// here.
template <>
struct git_command_record<apply_patch_payload> : names_no_option {
    static constexpr git_command_facts facts{.rescan = git_command_rescan::git_dir_and_work_tree,
                                             .predicted = false};
    static bool arguments(const apply_patch_payload& payload, git_words& words) {
        return words.add({"apply", "--", payload.patch_file});
    }
};

template <>
struct git_command_record<edit_commit_payload> : runs_a_dedicated_operation {
    static constexpr git_command_facts facts{
        .title = "Edit Commit", .rescan = git_command_rescan::git_dir, .predicted = false};
};

// Leaves the reverted state in the index and the work tree without committing it. With several
// commits the changes pile up there, in the order of the list, and the user commits them together.
template <>
struct git_command_record<revert_commit_payload> : names_no_option {
    static constexpr git_command_facts facts{.rescan = git_command_rescan::git_dir_and_work_tree,
                                             .predicted = false};
    static bool arguments(const revert_commit_payload& payload, git_words& words) {
        words.add({"revert", "--no-commit"});
        // Parents count from 1, and 0 means none was chosen. For a merge with parent 1 the words
        // are "revert --no-commit -m 1" and the id, which undoes what the merge brought into its
        // first parent.
        if (payload.parent > 0)
            words.add({"-m", std::to_string(payload.parent)});
        add_ids(words.arguments, payload.commits);
        return true;
    }
};

// Abandons the revert in progress and returns to the state before it. The outcome is known
// beforehand, so the page need not wait for git.
template <>
struct git_command_record<revert_abort_payload> : names_no_option {
    static constexpr git_command_facts facts{.rescan = git_command_rescan::git_dir_and_work_tree,
                                             .predicted = true};
    static bool arguments(const revert_abort_payload&, git_words& words) {
        return words.add({"revert", "--abort"});
    }
};

// checkout reads neither "--end-of-options" nor "--" before a branch name the way these commands
// need: a name that starts with "-" is refused.
template <>
struct git_command_record<checkout_payload> {
    static constexpr git_command_facts facts{.rescan = git_command_rescan::git_dir_and_work_tree,
                                             .predicted = false};
    static bool arguments(const checkout_payload& payload, git_words& words) {
        // The "--" keeps git from taking a ref that no longer exists for a path and discarding
        // that file's changes: git then refuses with "invalid reference".
        return words.add({"checkout", payload.ref, "--"});
    }
    // Returns the ref whatever it looks like. The dash is tested by whoever asks, so a normal
    // branch name comes back too and is not refused for that.
    static std::string_view name_read_as_option(const checkout_payload& payload) { return payload.ref; }
    static std::string activity_of(const checkout_payload& payload) {
        // A commit named by its full id is cut to its first 8 digits, so that 40 digits don't fill
        // the status line. A branch such as "topic" is shown whole: "Checking out topic".
        return "Checking out " + (is_full_hex_id(payload.ref) ? payload.ref.substr(0, 8) : payload.ref);
    }
};

template <>
struct git_command_record<create_branch_payload> {
    static constexpr git_command_facts facts{.rescan = git_command_rescan::git_dir, .predicted = false};
    static bool arguments(const create_branch_payload& payload, git_words& words) {
        words.add({"checkout", "-b", payload.name});
        // Without a start point git creates the branch at the current HEAD. An empty argument in
        // its place would be an invalid revision, so it is left out.
        if (!payload.start_point.empty())
            words.add({payload.start_point});
        return true;
    }
    static std::string_view name_read_as_option(const create_branch_payload& payload) {
        // Two names reach git but only one can be returned, so the name that begins with a dash
        // goes first. Name "-x" with start "main" returns "-x"; name "topic" with start "-y"
        // returns "-y". If neither has a dash, the start point passes the test.
        return starts_with_dash(payload.name) ? payload.name : payload.start_point;
    }
};

// The full ref tells local and remote-tracking branches apart, and git then wants the short name.
// With "-r" only the local copy of the remote's branch is removed; the branch on the server stays.
template <>
struct git_command_record<delete_branch_payload> : names_no_option {
    static constexpr git_command_facts facts{.rescan = git_command_rescan::git_dir, .predicted = false};
    static bool arguments(const delete_branch_payload& payload, git_words& words) {
        words.add({"branch"});
        if (ostrel::parse_ref(substring(payload.ref)).kind == ostrel::ref_kind::remote_branch)
            words.add({"-r"});
        // "-D" deletes the branch even when its commits are merged nowhere. "-d" makes git refuse
        // in that case, so those commits can't be lost by mistake.
        switch (payload.force) {
        case branch_delete_mode::force:
            words.add({"-D"});
            break;
        case branch_delete_mode::merged_only:
            words.add({"-d"});
            break;
        }
        return words.add({"--", short_ref_name(payload.ref)});
    }
};

// Deletes the branch on the server, unlike the record above, which touches local refs only. Remote
// and branch both follow "--" and their order matters: git reads the first as the repository.
template <>
struct git_command_record<remote_branch_payload> : names_no_option {
    static constexpr git_command_facts facts{
        .rescan = git_command_rescan::git_dir, .activity = "Deleting branch on remote", .predicted = false};
    static bool arguments(const remote_branch_payload& payload, git_words& words) {
        words.add({"push", "--delete", "--", payload.remote, payload.branch});
        // With this variable set to 0, git fails at once when it lacks credentials and does not
        // ask for them on a terminal. A background process would otherwise wait for an answer
        // nobody can give.
        words.environment.emplace_back("GIT_TERMINAL_PROMPT", "0");
        return true;
    }
};

// The lowercase "-m" makes git refuse when the new name is already taken, where "-M" would
// overwrite that branch. Old name first, new name second.
template <>
struct git_command_record<rename_branch_payload> : names_no_option {
    static constexpr git_command_facts facts{.rescan = git_command_rescan::git_dir, .predicted = false};
    static bool arguments(const rename_branch_payload& payload, git_words& words) {
        return words.add({"branch", "-m", "--", payload.old_name, payload.new_name});
    }
};

template <>
struct git_command_record<merge_payload> : names_no_option {
    static constexpr git_command_facts facts{
        .rescan = git_command_rescan::git_dir_and_work_tree, .activity = "Merging", .predicted = false};
    static bool arguments(const merge_payload& payload, git_words& words) {
        // This has to precede "merge", since it adds settings for git itself and not for the
        // command.
        add_no_auto_gc(words.arguments);
        words.add({"merge"});
        // Stops before the merge commit so that the result can be inspected. A merge that can
        // fast-forward makes no such commit and still moves the branch, unless "--no-ff" is given
        // too.
        if (payload.no_commit)
            words.add({"--no-commit"});
        if (payload.no_fast_forward)
            words.add({"--no-ff"});
        if (payload.squash)
            words.add({"--squash"});
        if (payload.allow_unrelated_histories)
            words.add({"--allow-unrelated-histories"});
        return words.add({"--end-of-options", payload.ref});
    }
};

// Returns to the state before the merge. git can do this only while a merge is in progress and
// fails otherwise.
template <>
struct git_command_record<merge_abort_payload> : names_no_option {
    static constexpr git_command_facts facts{.rescan = git_command_rescan::git_dir_and_work_tree,
                                             .predicted = true};
    static bool arguments(const merge_abort_payload&, git_words& words) {
        add_no_auto_gc(words.arguments);
        return words.add({"merge", "--abort"});
    }
};

// The target is passed as the upstream argument: git replays the commits of the current branch
// that the target lacks on top of it.
template <>
struct git_command_record<rebase_payload> : names_no_option {
    static constexpr git_command_facts facts{
        .rescan = git_command_rescan::git_dir_and_work_tree, .activity = "Rebasing", .predicted = false};
    static bool arguments(const rebase_payload& payload, git_words& words) {
        add_no_auto_gc(words.arguments);
        words.add({"rebase"});
        // Stashes local changes before the rebase and applies them again afterwards. Without it
        // git refuses to start while tracked files have changes.
        if (payload.autostash)
            words.add({"--autostash"});
        return words.add({"--end-of-options", payload.onto});
    }
};

// Puts the branch back where it was before the rebase began, an outcome known in advance. The
// continue and skip records below can stop at the next conflict, and their result has to wait for
// the rescan.
template <>
struct git_command_record<rebase_abort_payload> : names_no_option {
    static constexpr git_command_facts facts{.rescan = git_command_rescan::git_dir_and_work_tree,
                                             .predicted = true};
    static bool arguments(const rebase_abort_payload&, git_words& words) {
        add_no_auto_gc(words.arguments);
        return words.add({"rebase", "--abort"});
    }
};

// Expects the conflicts of the current step to be resolved and staged, and git refuses while
// unmerged paths remain. It then goes through the remaining commits and may stop again.
template <>
struct git_command_record<rebase_continue_payload> : names_no_option {
    static constexpr git_command_facts facts{.rescan = git_command_rescan::git_dir_and_work_tree,
                                             .predicted = false};
    static bool arguments(const rebase_continue_payload&, git_words& words) {
        add_no_auto_gc(words.arguments);
        return words.add({"rebase", "--continue"});
    }
};

// Drops the commit that the rebase stopped at, along with any resolution begun for it, and goes on
// with the next one.
template <>
struct git_command_record<rebase_skip_payload> : names_no_option {
    static constexpr git_command_facts facts{.rescan = git_command_rescan::git_dir_and_work_tree,
                                             .predicted = false};
    static bool arguments(const rebase_skip_payload&, git_words& words) {
        add_no_auto_gc(words.arguments);
        return words.add({"rebase", "--skip"});
    }
};

// pull hands its repository to fetch without the "--end-of-options" it was given: a pull's remote
// that starts with "-" is refused.
template <>
struct git_command_record<fetch_or_pull_payload> {
    // One record serves both fetch and pull, so the rescan is the wider one that a pull needs,
    // since a pull also changes files.
    static constexpr git_command_facts facts{.rescan = git_command_rescan::git_dir_and_work_tree,
                                             .failure = git_command_failure_hint::fetch_output,
                                             .predicted = false};
    static bool arguments(const fetch_or_pull_payload& payload, git_words& words) {
        add_fetch_or_pull(words.arguments, payload);
        words.environment.emplace_back("GIT_TERMINAL_PROMPT", "0");
        return true;
    }
    static std::string_view name_read_as_option(const fetch_or_pull_payload& payload) {
        const bool pull = reach_of(payload.mode) == fetch_mode_reach::pull;
        // Only a pull reports its remote here. A fetch passes it after "--end-of-options", where a
        // leading dash does no harm, and returns an empty view so that such a remote isn't
        // refused.
        return pull ? std::string_view(payload.remote) : std::string_view();
    }
    // Words the text by reach, so "--tags" or "--prune" don't show. A pull from "origin" reads
    // "Pulling from origin", and without a remote just "Pulling".
    static std::string activity_of(const fetch_or_pull_payload& fetch) {
        switch (reach_of(fetch.mode)) {
        case fetch_mode_reach::pull:
            return fetch.remote.empty() ? "Pulling" : "Pulling from " + fetch.remote;
        case fetch_mode_reach::all_remotes:
            return "Fetching from all remotes";
        case fetch_mode_reach::one_remote:
            return fetch.remote.empty() ? "Fetching" : "Fetching from " + fetch.remote;
        case fetch_mode_reach::unknown:
            break;
        }
        // Reached only for an unknown mode. This record states no activity of its own, so the text
        // is the default "Running command".
        return facts.activity;
    }
};

template <>
struct git_command_record<push_payload> : names_no_option {
    static constexpr git_command_facts facts{.rescan = git_command_rescan::git_dir, .predicted = false};
    static bool arguments(const push_payload& payload, git_words& words) {
        add_push(words.arguments, payload);
        // As with fetching, missing credentials must end the push with an error and not leave it
        // waiting at a prompt.
        words.environment.emplace_back("GIT_TERMINAL_PROMPT", "0");
        return true;
    }
    // Joins only the parts that are present: refspec "main" and remote "origin" give "Pushing main
    // to origin", and with both empty the text is just "Pushing".
    static std::string activity_of(const push_payload& push) {
        std::string text = "Pushing";
        if (!push.refspec.empty())
            text += " " + push.refspec;
        if (!push.remote.empty())
            text += " to " + push.remote;
        return text;
    }
};

// Records the remote in the repository's configuration without contacting it, so a wrong address
// shows up only at the first fetch. Name and address belong to one command and follow "--" in that
// order.
template <>
struct git_command_record<add_remote_payload> : names_no_option {
    static constexpr git_command_facts facts{.rescan = git_command_rescan::git_dir, .predicted = false};
    static bool arguments(const add_remote_payload& payload, git_words& words) {
        return words.add({"remote", "add", "--", payload.name, payload.url});
    }
};

// Besides the configuration entry, git deletes the remote-tracking branches of this remote.
// Nothing changes on the server.
template <>
struct git_command_record<remote_name_payload> : names_no_option {
    static constexpr git_command_facts facts{.rescan = git_command_rescan::git_dir, .predicted = false};
    static bool arguments(const remote_name_payload& payload, git_words& words) {
        return words.add({"remote", "remove", "--", payload.name});
    }
};

// git also moves the remote-tracking branches to the new name and adjusts the branches that follow
// this remote.
template <>
struct git_command_record<rename_remote_payload> : names_no_option {
    static constexpr git_command_facts facts{.rescan = git_command_rescan::git_dir, .predicted = false};
    static bool arguments(const rename_remote_payload& payload, git_words& words) {
        return words.add({"remote", "rename", "--", payload.old_name, payload.new_name});
    }
};

// A soft reset moves HEAD only; the others change the index or the work tree too (a keep reset,
// an undo or redo, the work tree).
inline git_command_rescan rescan_after_reset(reset_mode mode) {
    switch (mode) {
    case reset_mode::soft:
        return git_command_rescan::git_dir;
    case reset_mode::mixed:
    case reset_mode::hard:
    case reset_mode::keep:
        return git_command_rescan::git_dir_and_work_tree;
    }
    return git_command_rescan::git_dir;
}

template <>
struct git_command_record<reset_payload> : names_no_option {
    // Marking the rescan by_payload obliges the record to offer rescan_of; without it
    // words_its_rescan fails and the header doesn't compile.
    static constexpr git_command_facts facts{.rescan = by_payload, .predicted = false};
    static git_command_rescan rescan_of(const reset_payload& payload) {
        return rescan_after_reset(payload.mode);
    }
    static bool arguments(const reset_payload& payload, git_words& words) {
        words.add({"reset"});
        add_reset_mode(words.arguments, payload.mode);
        // The target is an id and never a branch name, so the reset goes to exactly that commit
        // even if a branch has moved since. Hex digits need no "--end-of-options" before them.
        return words.add({ostrel::to_hex(payload.commit)});
    }
};

template <>
struct git_command_record<reset_to_reflog_payload> : names_no_option {
    static constexpr git_command_facts facts{.rescan = by_payload, .predicted = false};
    static git_command_rescan rescan_of(const reset_to_reflog_payload& payload) {
        return rescan_after_reset(payload.mode);
    }
    static bool arguments(const reset_to_reflog_payload& payload, git_words& words) {
        // A branch in the payload turns the command into a checkout, so HEAD is attached to that
        // branch again. The reset mode plays no part in the arguments then. As in the checkout
        // record, the "--" keeps the name from being read as a path.
        if (!payload.branch.empty()) {
            words.add({"checkout", payload.branch, "--"});
        } else {
            words.add({"reset"});
            add_reset_mode(words.arguments, payload.mode);
            // The id is preferred because HEAD@{n} points to another commit as soon as HEAD moves
            // again. Only when the id is all zero does the index decide: index 3 with a hard reset
            // gives "reset --hard HEAD@{3}".
            words.add({ostrel::object_id_is_zero(payload.commit) ? selector("HEAD", payload.index)
                                                                 : ostrel::to_hex(payload.commit)});
        }
        // git uses this variable as the description of the reflog entry it writes. An empty text
        // is not passed, so git then describes the entry in its usual words.
        if (!payload.reflog_action.empty())
            words.environment.emplace_back("GIT_REFLOG_ACTION", payload.reflog_action);
        return true;
    }
};

template <>
struct git_command_record<stage_hunk_payload> : runs_a_dedicated_operation {
    static constexpr git_command_facts facts{
        .title = "Stage Hunk", .rescan = git_command_rescan::git_dir, .predicted = true};
};

// Unlike staging a hunk, discarding one changes only the file on disk. The rescan therefore
// rereads the work tree and not the git directory.
template <>
struct git_command_record<discard_hunk_payload> : runs_a_dedicated_operation {
    static constexpr git_command_facts facts{
        .title = "Discard Hunk", .rescan = git_command_rescan::work_tree, .predicted = true};
};

// This record and the three below it name the work tree as the only thing to reread. Their title
// is all that the command history has to show, because no git arguments are written.
template <>
struct git_command_record<cherry_pick_file_payload> : runs_a_dedicated_operation {
    static constexpr git_command_facts facts{
        .title = "Cherry Pick File", .rescan = git_command_rescan::work_tree, .predicted = false};
};

template <>
struct git_command_record<cherry_pick_hunk_payload> : runs_a_dedicated_operation {
    static constexpr git_command_facts facts{
        .title = "Cherry Pick Hunk", .rescan = git_command_rescan::work_tree, .predicted = false};
};

template <>
struct git_command_record<revert_file_payload> : runs_a_dedicated_operation {
    static constexpr git_command_facts facts{
        .title = "Revert File", .rescan = git_command_rescan::work_tree, .predicted = false};
};

template <>
struct git_command_record<revert_hunk_payload> : runs_a_dedicated_operation {
    static constexpr git_command_facts facts{
        .title = "Revert Hunk", .rescan = git_command_rescan::work_tree, .predicted = false};
};

// The options that add_stash may write don't exist in every git; "--staged" for one is fairly
// recent. The failure hint lets such a rejection be explained as a git that is too old.
template <>
struct git_command_record<stash_payload> : names_no_option {
    static constexpr git_command_facts facts{.rescan = git_command_rescan::git_dir_and_work_tree,
                                             .activity = "Running git stash",
                                             .failure = git_command_failure_hint::old_git_option,
                                             .predicted = false};
    static bool arguments(const stash_payload& payload, git_words& words) {
        add_stash(words.arguments, payload);
        return true;
    }
};

// Applies the entry and then drops it. When applying runs into a conflict, git keeps the entry, so
// the list of stashes may be unchanged afterwards.
template <>
struct git_command_record<pop_stash_payload> : names_no_option {
    static constexpr git_command_facts facts{.rescan = git_command_rescan::git_dir_and_work_tree,
                                             .activity = "Running git stash pop",
                                             .predicted = false};
    static bool arguments(const pop_stash_payload& payload, git_words& words) {
        return words.add({"stash", "pop", selector("stash", payload.index)});
    }
};

// Differs from pop in that the entry stays in the list even after it was applied without
// conflicts.
template <>
struct git_command_record<apply_stash_payload> : names_no_option {
    static constexpr git_command_facts facts{.rescan = git_command_rescan::git_dir_and_work_tree,
                                             .predicted = false};
    static bool arguments(const apply_stash_payload& payload, git_words& words) {
        return words.add({"stash", "apply", selector("stash", payload.index)});
    }
};

// Dropping an entry renumbers the older ones: after stash@{1} goes, the former stash@{2} is
// stash@{1}. An index taken before the drop may then name a different stash.
template <>
struct git_command_record<drop_stash_payload> : names_no_option {
    static constexpr git_command_facts facts{.rescan = git_command_rescan::git_dir, .predicted = true};
    static bool arguments(const drop_stash_payload& payload, git_words& words) {
        return words.add({"stash", "drop", "-q", selector("stash", payload.index)});
    }
};

// Removes all stashes at once, leaving files and index alone. git asks for no confirmation.
template <>
struct git_command_record<clear_stashes_payload> : names_no_option {
    static constexpr git_command_facts facts{.rescan = git_command_rescan::git_dir, .predicted = true};
    static bool arguments(const clear_stashes_payload&, git_words& words) {
        return words.add({"stash", "clear"});
    }
};

// The work tree's file changes through a dedicated operation; an index entry through git.
template <>
struct git_command_record<file_mode_payload> : names_no_option {
    // Set by hand, not inherited from runs_a_dedicated_operation, because this record does write
    // arguments for some payloads. The marker alone therefore doesn't settle which way a command
    // runs; the result of arguments does.
    static constexpr bool dedicated_operation = true;
    static constexpr git_command_facts facts{
        .title = "Update File Mode", .rescan = git_command_rescan::git_dir_and_work_tree, .predicted = false};
    static bool arguments(const file_mode_payload& payload, git_words& words) {
        // An id that stands for the work tree names no stored object, so there is nothing for
        // "--cacheinfo" to record. This is tested before any word is written, so the list is
        // untouched when false is returned.
        if (is_working_directory_id(payload.id))
            return false;
        add_file_mode(words.arguments, payload);
        return true;
    }
};

template <>
struct git_command_record<cherry_pick_payload> : names_no_option {
    static constexpr git_command_facts facts{.rescan = git_command_rescan::git_dir_and_work_tree,
                                             .predicted = false};
    static bool arguments(const cherry_pick_payload& payload, git_words& words) {
        add_cherry_pick(words.arguments, payload);
        return true;
    }
};

// Returns to the state before the cherry-pick began, including commits already picked from the
// same list. That result is known in advance.
template <>
struct git_command_record<cherry_pick_abort_payload> : names_no_option {
    static constexpr git_command_facts facts{.rescan = git_command_rescan::git_dir_and_work_tree,
                                             .predicted = true};
    static bool arguments(const cherry_pick_abort_payload&, git_words& words) {
        return words.add({"cherry-pick", "--abort"});
    }
};

// Goes on after the conflicts were resolved and staged. It may stop again at a later commit of the
// list, so no outcome is predicted.
template <>
struct git_command_record<cherry_pick_continue_payload> : names_no_option {
    static constexpr git_command_facts facts{.rescan = git_command_rescan::git_dir_and_work_tree,
                                             .predicted = false};
    static bool arguments(const cherry_pick_continue_payload&, git_words& words) {
        return words.add({"cherry-pick", "--continue"});
    }
};

// Key and value stand behind "--end-of-options", so a value such as "-1" is stored and not parsed.
// Without "--global" the setting goes to the repository's own configuration.
template <>
struct git_command_record<set_config_payload> : names_no_option {
    static constexpr git_command_facts facts{.rescan = git_command_rescan::git_dir_and_config,
                                             .predicted = false};
    static bool arguments(const set_config_payload& payload, git_words& words) {
        words.add({"config"});
        if (payload.global)
            words.add({"--global"});
        return words.add({"--end-of-options", payload.key, payload.value});
    }
};

// git refuses to unset a key that has several values, since it can't tell which is meant. Such a
// key stays unchanged and the command fails.
template <>
struct git_command_record<unset_config_payload> : names_no_option {
    static constexpr git_command_facts facts{.rescan = git_command_rescan::git_dir_and_config,
                                             .predicted = false};
    static bool arguments(const unset_config_payload& payload, git_words& words) {
        words.add({"config", "--unset"});
        if (payload.global)
            words.add({"--global"});
        return words.add({"--end-of-options", payload.key});
    }
};

// "clean" removes only untracked files, so a tracked path in the list is left in place. By default
// git refuses to clean without "-f". Ignored files stay too, because "-x" is not given.
template <>
struct git_command_record<delete_files_payload> : names_no_option {
    static constexpr git_command_facts facts{.literal_paths = true,
                                             .splits_paths = true,
                                             .rescan = git_command_rescan::work_tree,
                                             .predicted = true};
    static bool arguments(const delete_files_payload& payload, git_words& words) {
        words.add({"clean", "-qf", "--"});
        add_paths(words.arguments, payload.paths);
        return true;
    }
};

// The "-d" includes untracked directories, which git otherwise skips when no path is given.
// Ignored files are kept. With no list of paths in the payload, the outcome is shown only after
// the rescan.
template <>
struct git_command_record<clean_working_dir_payload> : names_no_option {
    static constexpr git_command_facts facts{.rescan = git_command_rescan::work_tree, .predicted = false};
    static bool arguments(const clean_working_dir_payload&, git_words& words) {
        return words.add({"clean", "-fd"});
    }
};

// The name and the target come after the message, so the first "-m" in the arguments is the option
// itself, even for a tag whose name looks like one.
template <>
struct git_command_record<create_tag_payload> : names_no_option {
    static constexpr git_command_facts facts{
        .message_by_file = true, .rescan = git_command_rescan::git_dir, .predicted = false};
    static bool arguments(const create_tag_payload& payload, git_words& words) {
        add_create_tag(words.arguments, payload);
        return true;
    }
};

// Deletes the local tag only. git wants the short name here, so the full ref is reduced to it
// first.
template <>
struct git_command_record<delete_tag_payload> : names_no_option {
    static constexpr git_command_facts facts{.rescan = git_command_rescan::git_dir, .predicted = false};
    static bool arguments(const delete_tag_payload& payload, git_words& words) {
        return words.add({"tag", "-d", "--end-of-options", short_ref_name(payload.ref)});
    }
};

template <>
struct git_command_record<remote_ref_payload> : names_no_option {
    static constexpr git_command_facts facts{.rescan = git_command_rescan::git_dir, .predicted = false};
    static bool arguments(const remote_ref_payload& payload, git_words& words) {
        // A tag or branch goes by its full name, which the remote uses too: the short name of a tag
        // is ambiguous on a remote that also has a branch of that name, and git then deletes neither.
        const ostrel::ref_kind ref_kind = ostrel::parse_ref(substring(payload.ref)).kind;
        // "refs/tags/v1" is passed whole and can't be confused with a branch "v1". Refs of other
        // kinds, such as remote-tracking ones, don't exist under their local full name on the
        // remote, so their parsed name is used.
        const bool full = ref_kind == ostrel::ref_kind::tag || ref_kind == ostrel::ref_kind::local_branch;
        return words.add({"push", "--delete", "--end-of-options", payload.remote,
                          full ? payload.ref : short_ref_name(payload.ref)});
    }
};

// No directory is passed, so git derives it from the last part of the address: one that ends in
// "lib.git" is placed in "lib". The optional name is only the key under which git keeps the
// submodule's settings.
template <>
struct git_command_record<add_submodule_payload> : names_no_option {
    static constexpr git_command_facts facts{.rescan = git_command_rescan::git_dir, .predicted = false};
    static bool arguments(const add_submodule_payload& payload, git_words& words) {
        words.add({"submodule", "add"});
        if (!payload.name.empty())
            words.add({"--name", payload.name});
        return words.add({"--", payload.url});
    }
};

// Hands everything to add_submodule_update and returns true even for an unknown reach, so git does
// run, with the bare "submodule".
template <>
struct git_command_record<update_submodule_payload> : names_no_option {
    static constexpr git_command_facts facts{.rescan = git_command_rescan::git_dir, .predicted = false};
    static bool arguments(const update_submodule_payload& payload, git_words& words) {
        add_submodule_update(words.arguments, payload);
        return true;
    }
};

// Copies the addresses from .gitmodules into the local configuration, which is needed after an
// address has changed there. It fetches nothing and leaves the submodules' files alone.
template <>
struct git_command_record<sync_submodule_payload> : names_no_option {
    static constexpr git_command_facts facts{.rescan = git_command_rescan::git_dir, .predicted = false};
    static bool arguments(const sync_submodule_payload& payload, git_words& words) {
        add_submodule_sync(words.arguments, payload);
        return true;
    }
};

// The user's own words, run and split as written.
template <>
struct git_command_record<custom_payload> : names_no_option {
    // A long list of words after "--" may be divided among several processes, as with the path
    // commands. Words before it go to each process unchanged.
    static constexpr git_command_facts facts{.splits_paths = true, .rescan = by_payload, .predicted = false};
    // The user's own command may change anything; a "config" command the configuration too.
    static git_command_rescan rescan_of(const custom_payload& payload) {
        // The test for emptiness guards front(), which must not be called on an empty list. The
        // words "config user.name x" ask for a full rescan, while "fetch" rereads the git
        // directory and the work tree.
        const bool config = !payload.arguments.empty() && payload.arguments.front() == "config";
        return config ? git_command_rescan::everything : git_command_rescan::git_dir_and_work_tree;
    }
    static bool arguments(const custom_payload& payload, git_words& words) {
        words.arguments.insert(words.arguments.end(), payload.arguments.begin(), payload.arguments.end());
        return true;
    }
};

// git flow is a script with its own option parsing: its names that start with "-" are refused.
template <>
struct git_command_record<gitflow_start_payload> {
    static constexpr git_command_facts facts{.rescan = git_command_rescan::git_dir,
                                             .failure = git_command_failure_hint::git_flow_missing,
                                             .predicted = false};
    static bool arguments(const gitflow_start_payload& payload, git_words& words) {
        // The words go in git flow's order: kind, action, name, then the base. With an empty base
        // git flow chooses the branch to start from by its own configuration.
        add_gitflow(words.arguments, payload.kind, "start");
        words.add({payload.name});
        if (!payload.base.empty())
            words.add({payload.base});
        return true;
    }
    static std::string_view name_read_as_option(const gitflow_start_payload& payload) {
        // As for a new branch, one result has to cover two names: the name is returned if it
        // begins with a dash, and otherwise the base, which may be empty.
        return starts_with_dash(payload.name) ? payload.name : payload.base;
    }
};

template <>
struct git_command_record<gitflow_finish_payload> {
    static constexpr git_command_facts facts{.rescan = git_command_rescan::git_dir,
                                             .failure = git_command_failure_hint::git_flow_missing,
                                             .predicted = false};
    static bool arguments(const gitflow_finish_payload& payload, git_words& words) {
        // Options and message are placed ahead of the name there, because the script reads its
        // options first. The message needs no refusal, as it is the value of "-m"; the name does,
        // and is returned below.
        add_gitflow_finish(words.arguments, payload);
        return true;
    }
    static std::string_view name_read_as_option(const gitflow_finish_payload& payload) {
        return payload.name;
    }
};

// Pushes the branch to the remote and leaves local files as they are, so the git directory is
// enough for the rescan.
template <>
struct git_command_record<gitflow_publish_payload> {
    static constexpr git_command_facts facts{.rescan = git_command_rescan::git_dir, .predicted = false};
    static bool arguments(const gitflow_publish_payload& payload, git_words& words) {
        add_gitflow(words.arguments, payload.kind, "publish");
        return words.add({payload.name});
    }
    static std::string_view name_read_as_option(const gitflow_publish_payload& payload) {
        return payload.name;
    }
};

// Replays the branch on top of its base, which rewrites files as well as refs. Hence the work tree
// is reread here, unlike after publishing.
template <>
struct git_command_record<gitflow_rebase_payload> {
    static constexpr git_command_facts facts{.rescan = git_command_rescan::git_dir_and_work_tree,
                                             .failure = git_command_failure_hint::git_flow_missing,
                                             .predicted = false};
    static bool arguments(const gitflow_rebase_payload& payload, git_words& words) {
        add_gitflow(words.arguments, payload.kind, "rebase");
        return words.add({payload.name});
    }
    static std::string_view name_read_as_option(const gitflow_rebase_payload& payload) {
        return payload.name;
    }
};

// Editing history rewrites commits and may change files on the way, so both are reread. The
// command history shows the title, because no single git command line describes the work.
template <>
struct git_command_record<interactive_edit_payload> : runs_a_dedicated_operation {
    static constexpr git_command_facts facts{.title = "Edit Commit History",
                                             .rescan = git_command_rescan::git_dir_and_work_tree,
                                             .predicted = false};
};

template <>
struct git_command_record<set_upstream_payload> : names_no_option {
    static constexpr git_command_facts facts{.rescan = git_command_rescan::git_dir, .predicted = false};
    static bool arguments(const set_upstream_payload& payload, git_words& words) {
        // The upstream is the value of the option before it, so git takes it as it stands. Only
        // the branch is positional and needs "--end-of-options". With "origin/main" and "topic",
        // the branch topic follows origin/main.
        return words.add(
            {"branch", "--set-upstream-to", payload.upstream, "--end-of-options", payload.branch});
    }
};

// Removes the tracking settings of one branch. The branch itself and the remote-tracking ref it
// followed remain. git fails if the branch had no upstream.
template <>
struct git_command_record<branch_payload> : names_no_option {
    static constexpr git_command_facts facts{.rescan = git_command_rescan::git_dir, .predicted = false};
    static bool arguments(const branch_payload& payload, git_words& words) {
        return words.add({"branch", "--unset-upstream", "--end-of-options", payload.branch});
    }
};

template <>
struct git_command_record<safe_directory_payload> : names_no_option {
    static constexpr git_command_facts facts{.rescan = git_command_rescan::git_dir_and_config,
                                             .predicted = false};
    static bool arguments(const safe_directory_payload& payload, git_words& words) {
        // "--add" appends another value and keeps the directories already listed, where a plain
        // set would replace one or fail on several. The entry must be global, because git ignores
        // this setting in a repository's own configuration.
        return words.add({"config", "--global", "--add", "--end-of-options", "safe.directory", payload.path});
    }
};

// Takes a pointer to the variant only so that its alternatives can be deduced. The pointer is
// never followed, so the caller can pass a null one and needs no variant object.
template <class... payload_types>
constexpr bool every_git_command_has_a_record(const std::variant<payload_types...>*) {
    // The fold checks each alternative in turn, and one without a complete record makes the whole
    // result false.
    return (has_git_command_record<payload_types> && ...);
}
// Runs during compilation wherever the header is included. A payload type added to
// git_command_payload stops the build here until it has a record with all required parts.
static_assert(every_git_command_has_a_record(static_cast<const git_command_payload*>(nullptr)),
              "each git command payload needs its git_command_record");

// Whether a dedicated operation of the repository source runs the payload's commands (for some of
// them, when the record's arguments say so) instead of git with the record's arguments.
template <class payload_type>
concept runs_a_dedicated_operation_for = requires {
    requires git_command_record<payload_type>::dedicated_operation;
};

// Whether the page predicts the outcome of the payload's commands before git finishes.
template <class payload_type>
concept predicted_by_the_page = git_command_record<payload_type>::facts.predicted.value;

} // namespace git_command_records
