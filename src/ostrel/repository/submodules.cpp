// The work tree's submodules: discovered from ".gitmodules" with their HEADs, then each opened as
// a repository of its own, reloaded in full and summarised for the status view.
#include "ostrel/repository/submodules.h"

#include "core/fs/file.h"
#include "ostrel/layout/directory_list.h"
#include "ostrel/layout/discovery.h"
#include "ostrel/repository/repository.h"
#include "ostrel/repository/repository_snapshot.h"

#include <algorithm>
#include <memory>

namespace ostrel {

namespace {

constexpr substring submodule_prefix("submodule.", 10);
constexpr substring path_suffix(".path", 5);

// A submodule is reloaded with everything a rescan of it can show.
constexpr reload_mask submodule_reload_mask = reload_mask::git_dir | reload_mask::working_tree |
                                              reload_mask::config | reload_mask::submodules |
                                              reload_mask::ignored;

bool is_separator(char c) {
    return c == '/' || c == '\\';
}

// Git ignores a ".gitmodules" entry whose name is empty or has a ".." component (with either
// separator): the name becomes a path under the modules directory, so it must not climb out.
bool is_acceptable_name(substring name) {
    if (name.empty())
        return false;
    const char* component = name.begin;
    for (const char* p = name.begin;; ++p) {
        if (p == name.end || is_separator(*p)) {
            if (substring(component, p) == substring(".."))
                return false;
            if (p == name.end)
                return true;
            component = p + 1;
        }
    }
}

// ".git" in any case, followed by any dots and spaces, and its short 8.3 form: the spellings
// under which git refuses a path component, since they may name a repository's own git directory.
bool names_git_directory(substring component) {
    if (component.equals_nocase("git~1"))
        return true;
    if (component.length() < 4 || !substring(component.begin, 4).equals_nocase(".git"))
        return false;
    for (const char* p = component.begin + 4; p < component.end; ++p)
        if (*p != '.' && *p != ' ')
            return false;
    return true;
}

// The paths git can have a submodule at: relative, without empty, "." or ".." components and
// without a git directory's name among them (git refuses such paths in its index), and not
// starting with '-', which git ignores in ".gitmodules" because it reads as an option.
bool is_acceptable_path(substring path) {
    if (path.empty() || path[0] == '-')
        return false;
    const char* component = path.begin;
    for (const char* p = path.begin;; ++p) {
        if (p != path.end && *p != '/')
            continue;
        const substring part(component, p);
        if (part.empty() || part == substring(".") || part == substring("..") || names_git_directory(part))
            return false;
        if (p == path.end)
            return true;
        component = p + 1;
    }
}

// The work trees a submodule of `repo` must not be: its own, its superprojects', and any folder
// that holds one of them (reloading such a folder would scan its way back into this repository).
bool leads_back_into_a_superproject(const std::vector<std::string>& work_trees,
                                    const std::string& submodule) {
    for (const std::string& tree : work_trees) {
        if (tree.size() < submodule.size() || tree.compare(0, submodule.size(), submodule) != 0)
            continue;
        if (tree.size() == submodule.size() || tree[submodule.size()] == '/' || submodule == "/")
            return true;
    }
    return false;
}

void count_changes(const repository_snapshot& snapshot, submodule_state& submodule) {
    uint64_t changed = snapshot.working_tree.staged_changes.size();
    uint64_t untracked = 0;
    for (const working_diff_entry& entry : snapshot.working_tree.working_changes) {
        if (entry.untracked())
            untracked += entry.exists ? 1 : 0;
        else
            ++changed;
    }
    // A nested submodule whose own content changed makes this one dirty too, as git counts it:
    // once, as changed when anything but untracked files changed in it, else as untracked. One
    // whose commit moved is already among the working changes.
    for (const submodule_state& nested : snapshot.working_tree.submodules) {
        if (!nested.loaded || nested.changed_count + nested.untracked_count == 0)
            continue;
        const std::vector<working_diff_entry>& changes = snapshot.working_tree.working_changes;
        const bool moved = std::any_of(changes.begin(), changes.end(), [&](const working_diff_entry& entry) {
            return entry.path == nested.path;
        });
        if (moved)
            continue;
        if (nested.changed_count > 0)
            ++changed;
        else
            ++untracked;
    }
    submodule.changed_count = changed;
    submodule.untracked_count = untracked;
}

} // namespace

void sort_submodules_by_path(std::vector<submodule_state>& submodules, bool ignore_case) {
    std::sort(submodules.begin(), submodules.end(),
              [ignore_case](const submodule_state& a, const submodule_state& b) {
                  return compare_paths(a.path, b.path, ignore_case) < 0;
              });
}

void discover_submodules(file_system& fs, const repository_paths& paths, bool ignore_case,
                         atom_table& ref_names, std::vector<submodule_state>& submodules,
                         std::vector<tracked_file>& submodule_files) {
    submodule_files.clear();
    std::vector<submodule_state> found;
    const auto loaded = config::load_single_file(fs, paths.common_dir, paths.work_tree + "/.gitmodules");
    if (!loaded.ok()) {
        submodules.clear();
        return;
    }
    const SP<config>& modules = loaded.value();
    modules->for_each_entry([&](const config_entry& entry) {
        const substring key(entry.key);
        // "[submodule] path = x" gives "submodule.path", where prefix and suffix share the dot
        // and no name is left: such a section names no submodule.
        if (key.length() < submodule_prefix.length() + path_suffix.length() ||
            !key.starts_with(submodule_prefix) || !key.ends_with(path_suffix))
            return;
        const substring name(key.begin + submodule_prefix.length(), key.end - path_suffix.length());
        if (!is_acceptable_name(name) || !is_acceptable_path(entry.value))
            return;
        submodule_state submodule;
        submodule.name = name.to_string();
        submodule.path = entry.value;
        found.push_back(std::move(submodule));
    });

    for (submodule_state& submodule : found) {
        std::string git_dir = paths.git_dir + "/modules/" + submodule.name;
        submodule.git_dir_in_modules = fs.is_directory(git_dir);
        if (!submodule.git_dir_in_modules)
            git_dir = paths.work_tree + "/" + submodule.path + "/.git";

        packed_refs packed;
        file_stat packed_stat;
        const std::string packed_path = git_dir + "/packed-refs";
        auto read = fs.read_file(packed_path, true, read_mode::sequential, size_limit::none);
        if (read.ok() && read.value()) {
            packed = parse_packed_refs(read.value()->bytes(), ref_names);
            fs.stat(packed_path.data(), packed_path.size(), packed_stat);
        }

        const size_t first_file = submodule_files.size();
        submodule.head_id = resolve_ref_file("HEAD", fs, git_dir, substring(), nullptr, &submodule_files,
                                             packed.local_branches, packed_stat);
        for (size_t i = first_file; i < submodule_files.size(); ++i)
            submodule_files[i].path.insert(0, git_dir + "/");

        submodule.head_text = to_short_hex(submodule.head_id);
        submodule.changed_count = 0;
        submodule.untracked_count = 0;
        submodule.loaded = true;
        submodule.on_branch = false;
    }
    sort_submodules_by_path(found, ignore_case);
    submodules = std::move(found);
}

void run_submodule_pass(repository& repo) {
    const repository_paths& paths = repo.paths;
    const repository_configuration& configuration = repo.configuration;
    atom_table& directory_names = repo.names.submodule_directories;
    auto directories = std::make_shared<directory_list>();
    // The work trees a submodule may not lead back into, links resolved, worked out once per
    // pass; each child gets the same list in superproject_work_trees.
    std::vector<std::string> chain;
    bool chain_ready = false;

    for (submodule_state& submodule : repo.working_tree.submodules) {
        const std::string work_tree = paths.work_tree + "/" + submodule.path;
        directories->push_back(directory_names.intern(submodule.path));
        const std::string git_dir =
            submodule.git_dir_in_modules ? paths.git_dir + "/modules/" + submodule.name : work_tree + "/.git";

        config_value url;
        if (!configuration.merged ||
            !configuration.merged->get_value("submodule." + submodule.name + ".url", url)) {
            submodule.loaded = false;
            continue;
        }
        if (!open_repository(work_tree)) {
            submodule.loaded = false;
            continue;
        }
        // A submodule that leads back into a superproject (a link, or a cycle of submodules)
        // would be reloaded without end; past the depth limit nothing more is entered either.
        if (!chain_ready) {
            chain = repo.nesting.superproject_work_trees;
            chain.push_back(canonical_path(paths.work_tree));
            chain_ready = true;
        }
        if (repo.nesting.depth >= maximum_submodule_depth ||
            leads_back_into_a_superproject(chain, canonical_path(work_tree))) {
            submodule.loaded = false;
            continue;
        }

        submodule.loaded = true;
        std::vector<config_file> config_files = configuration.files;
        repository child(repo.fs, git_dir, work_tree, false, std::move(config_files), true);
        child.configuration.run_filters = configuration.run_filters;
        child.nesting.depth = repo.nesting.depth + 1;
        child.nesting.superproject_work_trees = chain;
        optional<error> ignored;
        child.reload(ignored, submodule_reload_mask, nullptr);

        repository_snapshot snapshot;
        child.snapshot(snapshot);
        const ref_target& head = snapshot.operation.head;
        if (head.symbolic) {
            submodule.head_text = parse_ref(head.target).name.to_string();
            submodule.on_branch = true;
        } else {
            submodule.head_text = to_short_hex(head.id);
            submodule.on_branch = false;
        }
        count_changes(snapshot, submodule);
        if (snapshot.directories.working_tree)
            append_prefixed_directories(submodule.path, *snapshot.directories.working_tree, *directories,
                                        directory_names);
        if (!submodule.git_dir_in_modules && snapshot.directories.git_dir)
            append_prefixed_directories(submodule.path + "/.git", *snapshot.directories.git_dir, *directories,
                                        directory_names);
    }
    sort_in_path_order(*directories);
    repo.directories.submodules = std::move(directories);
}

} // namespace ostrel
