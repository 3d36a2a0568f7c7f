// The working-tree scan: one walk of the work tree that lists the directories, reports untracked
// files and remembers the stat of every tracked path it meets, then the pass over the index.
#include "ostrel/status/working_tree_scan.h"

#include "core/concurrency/thread.h"
#include "core/fs/path.h"
#include "core/memory/atom_table.h"
#include "core/memory/memory_arena.h"
#include "core/text/inline_buffer.h"
#include "ostrel/attributes/attribute_store.h"
#include "ostrel/attributes/ignore_rules.h"
#include "ostrel/index/index.h"
#include "ostrel/layout/directory_list.h"
#include "ostrel/layout/discovery.h"
#include "ostrel/objects/git_mode.h"
#include "ostrel/patterns/path_pattern.h"
#include "ostrel/status/parallel_scan.h"
#include "ostrel/status/working_tree_scan_state.h"

#include <algorithm>
#include <string>

namespace ostrel {

namespace {

// The instance for by_name: names compare byte for byte.
struct exact_names {
    static constexpr bool folded = false;
    static bool equal(substring name, substring key) { return name == key; }
    static bool has_prefix(substring name, substring prefix) { return name.starts_with(prefix); }
};

// The instance for by_folded_name: ASCII letters compare without regard to case.
struct folded_names {
    static constexpr bool folded = true;
    static bool equal(substring name, substring key) { return name.equals_nocase(key); }
    static bool has_prefix(substring name, substring prefix) {
        return name.length() >= prefix.length() &&
               substring(name.begin, prefix.length()).equals_nocase(prefix);
    }
};

constexpr uint32_t not_found = UINT32_MAX;

// The slot of the entry named `key`, probing as the index reader inserts. Among entries that
// match only without regard to case, one named exactly as listed wins, so that two tracked files
// differing in case each get their own stat.
template <class names>
uint32_t find_slot(const index_path_table& table, substring key, substring listed) {
    if (table.slots.empty())
        return not_found;
    const uint32_t mask = table.capacity() - 1;
    uint32_t slot = index_name_hash(key, names::folded) & mask;
    uint32_t first = not_found;
    for (uint32_t step = 1; const index_entry* entry = table.slots[slot]; ++step) {
        if (entry->name_length == key.length() && names::equal(entry->name_view(), key)) {
            if (!names::folded || entry->name_view() == listed)
                return slot;
            if (first == not_found)
                first = slot;
        }
        slot = (slot + step) & mask;
    }
    return first;
}

template <class names>
bool any_tracked_below(const index_path_table& table, substring prefix) {
    for (const index_entry* entry : table.slots)
        if (entry && names::has_prefix(entry->name_view(), prefix))
            return true;
    return false;
}

bool equal_name(substring name, substring expected, bool ignore_case) {
    return ignore_case ? name.equals_nocase(expected) : name == expected;
}

// A ".git" that makes its directory another repository: a git directory, or a file (the link
// file of a linked work tree or a submodule).
// A ".git" file counts only when it names a git directory, as git reads it: "gitdir: " and a
// path (relative to the folder holding the file), leading to a repository or a linked worktree's
// directory (which keeps its HEAD and names the common directory).
bool git_file_names_repository(file_system& fs, substring folder, substring dot_git) {
    auto read = fs.read_file(dot_git, true, read_mode::sequential, size_limit::object);
    if (!read.ok() || !read.value())
        return false;
    const substring text = read.value()->bytes();
    if (!text.starts_with("gitdir: "))
        return false;
    const char* end = text.begin + 8;
    while (end < text.end && *end != '\0' && *end != '\n' && *end != '\r')
        ++end;
    const std::string target = path_join(folder, substring(text.begin + 8, end));
    if (is_git_dir(substring(target)))
        return true;
    file_stat stat;
    const std::string head = target + "/HEAD";
    const std::string common = target + "/commondir";
    return fs.stat(head.data(), head.size(), stat) && fs.stat(common.data(), common.size(), stat);
}

bool holds_repository(file_system& fs, const std::vector<dir_entry>& entries, inline_buffer& path,
                      size_t directory_length) {
    for (const dir_entry& entry : entries) {
        if (substring(entry.name, entry.name_length) != substring(".git"))
            continue;
        path.resize(directory_length);
        const std::string folder = path.view().to_string();
        path.append(substring("/.git"));
        path.terminate();
        if (entry.flags == 0 || entry.flags == entry_executable)
            return git_file_names_repository(fs, substring(folder), path.view());
        return is_git_dir(path.view());
    }
    return false;
}

// FIFOs, sockets and device nodes hold no content git could add: git passes over them.
bool is_special_file(const dir_entry& entry) {
    return (entry.flags & entry_special) != 0;
}

struct pending_directory {
    std::string path; // relative, as listed; empty for the root
    size_t pattern_count = 0;
    bool ignored = false;
    file_stat stat; // from the parent's listing
    // Listed ahead of its turn, together with its siblings, while the walk decides the rest.
    bool listed = false;
    std::vector<dir_entry> entries;
    memory_arena names{1024, 64 * 1024};
    // Per entry, the slot of the index entry of that name, or not_found.
    std::vector<uint32_t> slots;
};

// What the keys of a directory's entries start with: its path (lower-cased when ignore_case) and
// a slash; nothing for the top.
std::string key_prefix(const std::string& directory, bool ignore_case) {
    std::string prefix;
    if (ignore_case)
        append_lower_case(prefix, substring(directory));
    else
        prefix = directory;
    if (!prefix.empty())
        prefix.push_back('/');
    return prefix;
}

// The slot of the exact-name entry whose name is `prefix` followed by `name`, the hash of
// `prefix` given: neither the whole name nor its hash is built again for every entry of a folder.
uint32_t find_exact_slot(const index_path_table& table, uint32_t prefix_hash, substring prefix,
                         substring name) {
    if (table.slots.empty())
        return not_found;
    const uint32_t mask = table.capacity() - 1;
    const size_t length = prefix.length() + name.length();
    uint32_t slot = index_name_hash_continued(prefix_hash, name, false) & mask;
    for (uint32_t step = 1; const index_entry* entry = table.slots[slot]; ++step) {
        if (entry->name_length == length && substring(entry->name(), prefix.length()) == prefix &&
            substring(entry->name() + prefix.length(), name.length()) == name)
            return slot;
        slot = (slot + step) & mask;
    }
    return not_found;
}

// The index slots of a listed directory's entries, found as the walk would find them.
template <class names>
void find_entry_slots(const working_tree_scan_input& input, pending_directory& directory) {
    if constexpr (!names::folded) {
        const std::string prefix = key_prefix(directory.path, false);
        const uint32_t prefix_hash = index_name_hash(substring(prefix), false);
        directory.slots.resize(directory.entries.size());
        for (size_t i = 0; i < directory.entries.size(); ++i)
            directory.slots[i] =
                find_exact_slot(input.index, prefix_hash, substring(prefix),
                                substring(directory.entries[i].name, directory.entries[i].name_length));
        return;
    }
    const bool ignore_case = input.settings.ignore_case;
    std::string prefix = key_prefix(directory.path, ignore_case);
    std::string listed = directory.path;
    if (!listed.empty())
        listed.push_back('/');
    const size_t key_length = prefix.size(), listed_length = listed.size();
    directory.slots.resize(directory.entries.size());
    for (size_t i = 0; i < directory.entries.size(); ++i) {
        const substring name(directory.entries[i].name, directory.entries[i].name_length);
        prefix.resize(key_length);
        if (ignore_case)
            append_lower_case(prefix, name);
        else
            prefix.append(name.begin, name.length());
        // The name as listed matters only where keys are folded.
        if (names::folded) {
            listed.resize(listed_length);
            listed.append(name.begin, name.length());
        }
        directory.slots[i] =
            find_slot<names>(input.index, substring(prefix), substring(names::folded ? listed : prefix));
    }
}

// Lists the directories on top of the stack that are not listed yet: the children of the
// directory the walk has just gone through. Their listings are independent, so they are read on
// the scheduler; the walk then takes them in its own order, as if it had listed each in turn.
template <class names>
void list_pending_directories(const working_tree_scan_input& input, std::vector<pending_directory>& stack) {
    size_t first = stack.size();
    while (first > 0 && !stack[first - 1].listed)
        --first;
    auto list = [&](pending_directory* directory) {
        input.fs.list_directory(substring(input.work_tree), substring(directory->path),
                                input.settings.precompose_unicode, directory->entries, directory->names);
        find_entry_slots<names>(input, *directory);
        directory->listed = true;
    };
    pending_directory* begin = stack.data() + first;
    pending_directory* end = stack.data() + stack.size();
    // On one usable core the scheduler's workers would only take turns on it: the listings
    // are read in turn, and no worker thread is started for them.
    static const bool one_core = usable_core_count() < 2;
    if (end - begin > 1 && !one_core && input.fs.lists_concurrently())
        run_in_parallel(begin, end, list);
    else
        for (pending_directory* directory = begin; directory != end; ++directory)
            list(directory);
}

template <class names>
void walk_working_tree(working_tree_scan_state& state, tracked_comparison& tracked,
                       working_tree_scan_output& out) {
    const working_tree_scan_input& input = state.input;
    const bool ignore_case = input.settings.ignore_case;
    const substring work_tree(input.work_tree);
    // Not filled when the input does not ask for them.
    std::vector<std::string>* ignored_directories = input.list_ignored ? &out.ignored_directories : nullptr;
    std::vector<std::string>* ignored_files = input.list_ignored ? &out.ignored_files : nullptr;
    std::vector<path_pattern> ignore_rules;
    load_global_ignore_rules(input.fs, input.common_dir, work_tree, ignore_case, input.configuration,
                             ignore_rules);

    std::vector<pending_directory> stack;
    stack.emplace_back().pattern_count = ignore_rules.size();
    inline_buffer path;
    path.append(work_tree);
    path.push_back('/');
    const size_t work_tree_length = path.size();
    std::string key;
    std::string listed;

    while (!stack.empty()) {
        if (!stack.back().listed)
            list_pending_directories<names>(input, stack);
        pending_directory directory = std::move(stack.back());
        stack.pop_back();
        ignore_rules.resize(directory.pattern_count);
        const bool directory_ignored = directory.ignored;
        const std::vector<dir_entry>& entries = directory.entries;

        path.resize(work_tree_length);
        path.append(substring(directory.path));
        const size_t directory_length = path.size();

        // Keys of this directory's entries: as the index is searched and patterns are matched.
        const std::string prefix = key_prefix(directory.path, ignore_case);

        // Another repository inside this one shows as one untracked directory, as git shows
        // it: its files belong to that repository, and adding them here would be wrong.
        if (!directory.path.empty() && !directory_ignored &&
            holds_repository(input.fs, entries, path, directory_length)) {
            if (!any_tracked_below<names>(input.index, substring(prefix))) {
                const path_attributes attributes =
                    attributes_of(input.attributes, substring(directory.path), ignore_case);
                state.result.push_back(present_file_change(directory.path + "/", attributes, directory.stat,
                                                           working_kind_directory));
                continue;
            }
        }
        if (!directory.path.empty())
            out.directories.push_back(input.directory_names.intern(substring(directory.path)));

        if (!directory.path.empty())
            path.push_back('/');
        const size_t name_start = path.size();
        for (const dir_entry& entry : entries) {
            const substring name(entry.name, entry.name_length);
            if (name.length() < 2 || name[0] != '.' || (name[1] != 'g' && name[1] != 'G'))
                continue;
            const bool is_ignore_file = equal_name(name, substring(".gitignore"), ignore_case);
            const bool is_attributes_file =
                !directory.path.empty() && equal_name(name, substring(".gitattributes"), ignore_case);
            if (!is_ignore_file && !is_attributes_file)
                continue;
            path.resize(name_start);
            path.append(name);
            path.terminate();
            if (is_ignore_file)
                load_ignore_file(input.fs, path.view(), substring(directory.path), ignore_case, ignore_rules);
            else
                input.attributes.load_directory(path.view(), substring(directory.path));
        }

        std::string listed_prefix = directory.path;
        if (!listed_prefix.empty())
            listed_prefix.push_back('/');

        const size_t first_pushed = stack.size();
        for (size_t i = 0; i < entries.size(); ++i) {
            const dir_entry& entry = entries[i];
            if (is_special_file(entry))
                continue;
            const uint32_t slot = directory.slots[i];
            if (slot != not_found) {
                // A submodule is compared after the walk; a directory found here is a tracked
                // path replaced by a directory, and is not entered.
                if (git_mode::type_of(input.index.slots[slot]->mode) == git_mode::submodule)
                    continue;
                tracked.compare_listed(slot, stat_of(entry));
                continue;
            }
            const substring name(entry.name, entry.name_length);
            const bool is_directory = (entry.flags & entry_directory) != 0;
            key = prefix;
            if (ignore_case)
                append_lower_case(key, name);
            else
                key.append(name.begin, name.length());
            listed = listed_prefix;
            listed.append(name.begin, name.length());

            if (directory_ignored && !is_directory) {
                if (ignored_files)
                    ignored_files->push_back(key);
                continue;
            }
            if (name == substring(".git")) {
                auto* list = is_directory ? ignored_directories : ignored_files;
                if (list)
                    list->push_back(key);
                continue;
            }

            bool ignored = directory_ignored;
            if (!ignored) {
                match_path match;
                match.path = key.c_str();
                match.name = key.c_str() + prefix.size();
                match.length = key.size();
                pattern_match verdict = pattern_match::none;
                for (const path_pattern& pattern : ignore_rules)
                    pattern.matches(match, is_directory, verdict);
                ignored = verdict == pattern_match::matched;
            }

            if (is_directory) {
                if (ignored) {
                    key.push_back('/');
                    if (!any_tracked_below<names>(input.index, substring(key))) {
                        if (ignored_directories)
                            ignored_directories->push_back(key);
                        continue;
                    }
                }
                pending_directory& child = stack.emplace_back();
                child.path = listed;
                child.pattern_count = ignore_rules.size();
                child.ignored = ignored;
                child.stat = stat_of(entry);
                continue;
            }
            if (ignored) {
                if (ignored_files)
                    ignored_files->push_back(key);
                continue;
            }
            match_path match;
            match.path = key.c_str();
            match.name = key.c_str() + prefix.size();
            match.length = key.size();
            state.result.push_back(present_file_change(listed, input.attributes.get_attributes(match),
                                                       stat_of(entry), entry.flags));
        }
        std::reverse(stack.begin() + static_cast<std::ptrdiff_t>(first_pushed), stack.end());
    }
}

template <class names>
void scan(working_tree_scan_state& state, working_tree_scan_output& out) {
    tracked_comparison tracked(state);
    walk_working_tree<names>(state, tracked, out);
    tracked.compare_the_rest();
    complete_unmerged_files(state);

    std::sort(out.changes.begin(), out.changes.end(),
              [](const working_diff_entry& a, const working_diff_entry& b) { return a.path < b.path; });
    sort_in_path_order(out.directories);
    const bool ignore_case = state.input.settings.ignore_case;
    for (std::vector<std::string>* list : {&out.ignored_directories, &out.ignored_files})
        std::sort(list->begin(), list->end(), [ignore_case](const std::string& a, const std::string& b) {
            return compare_paths(a, b, ignore_case) < 0;
        });
}

} // namespace

working_tree_scan_output scan_working_tree(const working_tree_scan_input& input) {
    working_tree_scan_output out;
    out.directories.reserve(input.expected_directories);
    working_tree_scan_state state{input, out.changes};
    if (input.settings.ignore_case)
        scan<folded_names>(state, out);
    else
        scan<exact_names>(state, out);
    return out;
}

} // namespace ostrel
