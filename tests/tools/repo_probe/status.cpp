// repo_probe status DIR: the engine's reload and snapshot, printed as
// `git --no-optional-locks -C DIR status --porcelain=v1 --untracked-files=all` prints them.
// What changed is the engine's answer; this file only lays the snapshot out in git's columns.
#include "probe_command.h"
#include "probe_repository.h"

#include "core/base/error.h"
#include "ostrel/config/config_locations.h"
#include "ostrel/index/index.h"
#include "ostrel/objects/git_mode.h"
#include "ostrel/repository/repository.h"
#include "ostrel/repository/repository_snapshot.h"

#include <algorithm>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

namespace {

// One line of the tracked part: the index column, the work-tree column, and the source of a
// staged rename; `conflict` holds the two letters of an unmerged path instead.
struct status_line {
    char staged = ' ';
    char working = ' ';
    std::string renamed_from;
    std::string conflict;
};

// Working kinds reduced to what git calls a type, as git_mode::type_of does for index modes.
uint32_t type_of_working_kind(uint32_t kind) {
    switch (kind) {
    case ostrel::working_kind_symlink:
        return ostrel::git_mode::symlink;
    case ostrel::working_kind_submodule:
        return ostrel::git_mode::submodule;
    case ostrel::working_kind_directory:
        return ostrel::git_mode::directory;
    default:
        return ostrel::git_mode::regular;
    }
}

// Status paths are quoted as everywhere else, and also when they hold a space.
std::string status_path(const std::string& path) {
    std::string quoted = repo_probe::quote_path(substring(path));
    if (quoted.front() != '"' && path.find(' ') != std::string::npos)
        quoted = '"' + quoted + '"';
    return quoted;
}

// A staged letter for one path; the engine may report a change of type as the path's deletion
// and addition, which git shows as one 'T'.
void mark_staged(status_line& line, char letter) {
    if ((line.staged == 'A' && letter == 'D') || (line.staged == 'D' && letter == 'A'))
        line.staged = 'T';
    else
        line.staged = letter;
}

void add_staged_changes(const ostrel::repository_snapshot& snapshot,
                        std::map<std::string, status_line>& lines) {
    for (const ostrel::diff_summary_entry& change : snapshot.working_tree.staged_changes) {
        if (change.old_path.empty()) {
            mark_staged(lines[change.new_path], 'A');
        } else if (change.new_path.empty()) {
            mark_staged(lines[change.old_path], 'D');
        } else if (change.old_path != change.new_path) {
            status_line& line = lines[change.new_path];
            line.staged = 'R';
            line.renamed_from = change.old_path;
        } else {
            const bool retyped =
                ostrel::git_mode::type_of(change.old_mode) != ostrel::git_mode::type_of(change.new_mode);
            lines[change.new_path].staged = retyped ? 'T' : 'M';
        }
    }
}

void add_working_changes(const ostrel::repository_snapshot& snapshot,
                         std::map<std::string, status_line>& lines, std::vector<std::string>& untracked) {
    for (const ostrel::working_diff_entry& change : snapshot.working_tree.working_changes) {
        if (change.untracked()) {
            untracked.push_back(change.path);
            continue;
        }
        status_line& line = lines[change.path];
        if (!change.exists)
            line.working = 'D';
        else if (ostrel::git_mode::type_of(change.old_mode) != type_of_working_kind(change.new_kind))
            line.working = 'T';
        else
            line.working = 'M';
    }
}

// A submodule whose own reload found changed or untracked files is modified, as long as the
// superproject's index records it as a submodule (git looks at no other).
void add_dirty_submodules(const ostrel::repository& repo, const ostrel::repository_snapshot& snapshot,
                          std::map<std::string, status_line>& lines) {
    for (const ostrel::submodule_state& submodule : snapshot.working_tree.submodules) {
        if (!submodule.loaded || (submodule.changed_count == 0 && submodule.untracked_count == 0))
            continue;
        const substring path(submodule.path);
        const ostrel::index_entry* entry =
            repo.configuration.core.ignore_case ? repo.index.find_folded(path) : repo.index.find(path);
        if (!entry || entry->stage() != 0 ||
            ostrel::git_mode::type_of(entry->mode) != ostrel::git_mode::submodule)
            continue;
        status_line& line = lines[entry->name_view().to_string()];
        if (line.working == ' ')
            line.working = 'M';
    }
}

void add_unmerged_files(const ostrel::repository_snapshot& snapshot,
                        std::map<std::string, status_line>& lines) {
    for (const ostrel::unmerged_file& file : snapshot.working_tree.unmerged_files) {
        const std::string letters = ostrel::unmerged_status(file); // "U U": ours, space, theirs
        status_line& line = lines[file.path];
        line = status_line{};
        line.conflict = {letters.front(), letters.back()};
    }
}

void print_status(const std::map<std::string, status_line>& lines, std::vector<std::string>& untracked) {
    std::string out;
    for (const auto& [path, line] : lines) {
        if (!line.conflict.empty()) {
            out += line.conflict + ' ' + status_path(path) + '\n';
            continue;
        }
        out.push_back(line.staged);
        out.push_back(line.working);
        out.push_back(' ');
        if (!line.renamed_from.empty())
            out += status_path(line.renamed_from) + " -> ";
        out += status_path(path) + '\n';
    }
    std::sort(untracked.begin(), untracked.end());
    for (const std::string& path : untracked)
        out += "?? " + status_path(path) + '\n';
    std::fwrite(out.data(), 1, out.size(), stdout);
}

} // namespace

REPO_PROBE_COMMAND("status", status) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: repo_probe status DIR\n");
        return 1;
    }
    repo_probe::opened_repository opened;
    if (!repo_probe::open_repository(argv[1], opened))
        return 2;
    if (opened.work_tree.empty()) {
        std::fprintf(stderr, "this operation must be run in a work tree\n");
        return 1;
    }
    ostrel::repository repo(&opened.fs, opened.git_dir, opened.work_tree, opened.work_tree_from_config,
                            ostrel::system_config_paths("git"), true);
    optional<error> failure;
    repo.reload(failure,
                ostrel::reload_mask::git_dir | ostrel::reload_mask::working_tree |
                    ostrel::reload_mask::config,
                nullptr);
    if (failure) {
        std::fprintf(stderr, "%s\n", format_error(*failure).c_str());
        return 1;
    }
    ostrel::repository_snapshot snapshot;
    repo.snapshot(snapshot);

    std::map<std::string, status_line> lines; // git's order: by path, bytes unsigned
    std::vector<std::string> untracked;
    add_staged_changes(snapshot, lines);
    add_working_changes(snapshot, lines, untracked);
    add_dirty_submodules(repo, snapshot, lines);
    add_unmerged_files(snapshot, lines);
    print_status(lines, untracked);
    return 0;
}
