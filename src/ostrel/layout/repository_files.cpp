// A repository's own files: tree listing with the lock wait, two-directory reads, loose refs,
// packed-ref merging and ref-file resolution.
#include "ostrel/layout/repository_files.h"

#include "core/codec/hex_digit.h"
#include "core/fs/file.h"
#include "core/memory/atom_table.h"
#include "core/memory/memory_arena.h"
#include "ostrel/objects/natural_compare.h"

#include <algorithm>
#include <chrono>
#include <ctime>
#include <string>
#include <thread>
#include <unordered_set>

namespace ostrel {

namespace {

// A lock younger than this shows git at work; an older one was left behind.
constexpr int64_t fresh_lock_seconds = 10;
// Symbolic refs that point at each other would otherwise be followed for ever. Git reads at most
// five ref files for one name (HEAD and four symbolic steps), and so do we, so that a chain git
// calls broken resolves to nothing here too.
constexpr int max_ref_files_read = 5;

bool has_lock_extension(substring name) {
    return name.ends_with(".lock") && name.length() > 5 && name.end[-6] != '/';
}

// A folder by what it is on disk (device and inode, links followed); a folder that cannot be
// stat'ed has no identity and is listed as it comes.
struct folder_identity {
    uint64_t device;
    uint64_t inode;
    bool operator==(const folder_identity&) const = default;
};

struct folder_identity_hash {
    size_t operator()(const folder_identity& id) const {
        return std::hash<uint64_t>()(id.inode * 0x9e3779b97f4a7c15ull ^ id.device);
    }
};

bool identity_of(substring path, folder_identity& out) {
    const std::string text = path.to_string();
    file_info info;
    if (!stat_path(text.c_str(), info))
        return false;
    out = {info.volume_serial, info.file_index};
    return true;
}

// Links to folders are followed, so each folder is listed once by what it really is: a link to
// an ancestor would otherwise be walked for ever. One stat per folder rather than resolving
// every component of its path.
void list_once(file_system& fs, substring root, std::vector<dir_entry>& files,
               std::vector<substring>& directories, memory_arena& arena) {
    std::unordered_set<folder_identity, folder_identity_hash> listed;
    folder_identity identity{};
    if (identity_of(root, identity))
        listed.insert(identity);
    fs.list_files(root, substring(), files, directories, arena);
    for (size_t i = 0; i < directories.size(); ++i) {
        const substring full = directories[i];
        if (identity_of(full, identity) && !listed.insert(identity).second)
            continue;
        fs.list_files(root, substring(full.begin + root.length() + 1, full.end), files, directories, arena);
    }
}

int64_t newest_lock_seconds(const std::vector<dir_entry>& files) {
    int64_t newest = 0;
    for (const dir_entry& file : files)
        if (has_lock_extension(substring(file.name, file.name_length)))
            newest = std::max(newest, file.mtime);
    return newest / 1000000000;
}

// Git's whitespace: a vertical tab or a form feed after an id makes the ref broken.
bool is_git_space(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

// A ref file's text as git reads it: trailing whitespace (CR LF, blanks) cut off.
substring trimmed_ref_text(substring text) {
    while (!text.empty() && is_git_space(text.end[-1]))
        --text.end;
    return text;
}

// An id at the start of a ref file: forty hexadecimal digits, then the end or whitespace
// (FETCH_HEAD-style files carry more after it). Anything else is a broken ref git ignores.
bool holds_id(substring text) {
    if (text.length() < 40 || (text.length() > 40 && !is_git_space(text.begin[40])))
        return false;
    for (size_t i = 0; i < 40; ++i)
        if (hex_digit_value(static_cast<unsigned char>(text.begin[i])) < 0)
            return false;
    return true;
}

std::string joined(substring directory, substring name) {
    std::string path = directory.to_string();
    path.push_back('/');
    path.append(name.begin, name.length());
    return path;
}

} // namespace

void list_repository_tree(file_system& fs, substring root, std::vector<dir_entry>& files,
                          std::vector<substring>& directories, memory_arena& arena,
                          const lock_wait_clock* clock) {
    for (int round = 0;; ++round) {
        list_once(fs, root, files, directories, arena);
        const int64_t lock_seconds = newest_lock_seconds(files);
        if (lock_seconds <= 0 || round == lock_wait_pauses)
            return;
        const int64_t now =
            clock ? clock->now_seconds(clock->context) : static_cast<int64_t>(std::time(nullptr));
        if (now < 0 || now - lock_seconds >= fresh_lock_seconds)
            return;
        files.clear();
        directories.clear();
        arena.clear();
        if (clock)
            clock->pause(clock->context);
        else
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
}

result<mem_region_ptr> read_repository_file(file_system& fs, substring first, substring second,
                                            substring name, bool follow_symlinks, file_stat* stat) {
    std::string path = joined(first, name);
    auto read = fs.read_file(path, follow_symlinks, read_mode::sequential, size_limit::none);
    if ((!read.ok() || !read.value()) && !second.empty() && second != first) {
        path = joined(second, name);
        read = fs.read_file(path, follow_symlinks, read_mode::sequential, size_limit::none);
    }
    if (stat)
        fs.stat(path.data(), path.size(), *stat);
    return read;
}

void collect_loose_refs(file_system& fs, substring git_dir, substring common_dir,
                        const std::vector<dir_entry>& listing, atom_table& names,
                        std::vector<ref_entry>& local_branches, std::vector<ref_entry>& remote_branches,
                        std::vector<ref_entry>& tags) {
    for (const dir_entry& file : listing) {
        const substring name(file.name, file.name_length);
        if (has_lock_extension(name))
            continue;
        const char* slash = name.rfind('/');
        if (!slash)
            continue;
        const substring directory(name.begin, slash);
        if (!directory.starts_with("refs/heads") && !directory.starts_with("refs/remotes") &&
            !directory.starts_with("refs/tags"))
            continue;
        if (!is_valid_ref_name(name))
            continue;
        auto read = read_repository_file(fs, git_dir, common_dir, name, true, nullptr);
        if (!read.ok() || !read.value())
            continue;
        const substring text = trimmed_ref_text(read.value()->bytes());
        if (!holds_id(text))
            continue; // a symbolic ref, or not a ref at all
        const object_id id = parse_hex_id(text.begin);
        const parsed_ref ref = parse_ref(name);
        const ref_entry entry{names.intern(ref.name)->text(), id};
        switch (ref.kind) {
        case ref_kind::local_branch:
            local_branches.push_back(entry);
            break;
        case ref_kind::remote_branch:
            remote_branches.push_back(entry);
            break;
        case ref_kind::tag:
            tags.push_back(entry);
            break;
        case ref_kind::stash:
        case ref_kind::other:
            break;
        }
    }
}

void merge_packed_refs(std::vector<ref_entry>& loose, const std::vector<ref_entry>& packed) {
    const size_t loose_count = loose.size();
    for (const ref_entry& p : packed) {
        const auto end = loose.begin() + static_cast<ptrdiff_t>(loose_count);
        const auto found =
            std::lower_bound(loose.begin(), end, p, [](const ref_entry& a, const ref_entry& b) {
                return natural_compare(a.name, b.name) < 0;
            });
        if (found == end || natural_compare(p.name, found->name) < 0)
            loose.push_back(p);
    }
    std::sort(loose.begin(), loose.end(), ref_less);
}

object_id resolve_ref_file(const char* name, file_system& fs, substring first, substring second,
                           ref_target* record, std::vector<tracked_file>* files,
                           const std::vector<ref_entry>& packed_local_branches,
                           const file_stat& packed_refs_stat) {
    bool pending = record != nullptr;
    if (record)
        *record = ref_target{};
    std::string current = name;
    for (int step = 0; step < max_ref_files_read; ++step) {
        file_stat stat;
        auto read = read_repository_file(fs, first, second, current, true, &stat);
        if (files)
            files->push_back({current, stat});
        if (!read.ok() || !read.value() || read.value()->size() == 0) {
            const parsed_ref ref = parse_ref(current);
            if (ref.kind != ref_kind::local_branch)
                return object_id{};
            for (const ref_entry& packed : packed_local_branches) {
                if (packed.name == ref.name) {
                    if (files)
                        files->push_back({"packed-refs", packed_refs_stat});
                    return packed.id;
                }
            }
            return object_id{};
        }
        substring content = trimmed_ref_text(read.value()->bytes());
        if (content.starts_with("ref:")) {
            substring target(content.begin + 4, content.end);
            while (!target.empty() && is_git_space(target.begin[0]))
                ++target.begin;
            if (!target.starts_with("refs/"))
                return object_id{};
            current.assign(target.begin, target.end);
            if (pending) {
                record->symbolic = true;
                record->target = current;
                pending = false;
            }
            continue;
        }
        if (!holds_id(content))
            return object_id{};
        const object_id id = parse_hex_id(content.begin);
        if (pending) {
            record->symbolic = false;
            record->target.clear();
            record->id = id;
        }
        return id;
    }
    return object_id{};
}

} // namespace ostrel
