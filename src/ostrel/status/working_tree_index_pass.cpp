// The working-tree scan's pass over the index: every tracked path compared with what the work
// tree holds, from the recorded stat data first and by content only when that cannot decide.
#include "core/text/inline_buffer.h"
#include "ostrel/attributes/attribute_store.h"
#include "ostrel/content/filter.h"
#include "ostrel/index/index.h"
#include "ostrel/layout/directory_list.h"
#include "ostrel/objects/git_mode.h"
#include "ostrel/objects/object_hash.h"
#include "ostrel/status/submodule_state.h"
#include "ostrel/status/working_tree_scan_state.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <unordered_map>

namespace ostrel {

namespace {

const submodule_state* find_submodule(const std::vector<submodule_state>& submodules, substring path,
                                      bool ignore_case) {
    auto found = std::lower_bound(submodules.begin(), submodules.end(), path,
                                  [ignore_case](const submodule_state& s, substring key) {
                                      return compare_paths(s.path, key, ignore_case) < 0;
                                  });
    if (found == submodules.end() || compare_paths(found->path, path, ignore_case) != 0)
        return nullptr;
    return &*found;
}

uint32_t kind_implied_by_mode(uint32_t mode) {
    if (mode == git_mode::executable)
        return working_kind_executable;
    switch (git_mode::type_of(mode)) {
    case git_mode::submodule:
        return working_kind_submodule;
    case git_mode::symlink:
        return working_kind_symlink;
    default:
        return working_kind_file;
    }
}

bool is_plain_file(uint32_t kind) {
    return kind == working_kind_file || kind == working_kind_executable;
}

// Whether a path's leading directories are real directories. A tracked file reached through a
// link to a directory is not in the work tree (git reports it deleted), though stat finds it.
// Asked only for entries the walk did not meet, so the few answers are cached per scan.
class leading_directories {
public:
    explicit leading_directories(file_system& fs) : fs_(fs) {}

    bool all_real(substring full_path, size_t work_tree_length) {
        const char* slash = full_path.begin + work_tree_length + 1;
        while ((slash = static_cast<const char*>(
                    std::memchr(slash, '/', static_cast<size_t>(full_path.end - slash))))) {
            const std::string directory(full_path.begin, slash);
            auto known = known_.find(directory);
            if (known == known_.end()) {
                file_stat stat;
                const bool real =
                    fs_.stat(directory.data(), directory.size(), stat) && stat.kind == file_kind::directory;
                known = known_.emplace(directory, real).first;
            }
            if (!known->second)
                return false;
            ++slash;
        }
        return true;
    }

private:
    file_system& fs_;
    std::unordered_map<std::string, bool> known_;
};

working_diff_entry deletion(const index_entry& entry, character_encoding old_encoding,
                            character_encoding new_encoding) {
    working_diff_entry change;
    change.path = entry.name_view().to_string();
    change.old_id = entry.id;
    change.old_encoding = old_encoding;
    change.exists = false;
    change.new_encoding = new_encoding;
    change.new_kind = working_kind_file;
    change.old_mode = static_cast<uint16_t>(entry.mode);
    change.newline_normalisation = static_cast<uint8_t>(newline_normalisation::none);
    change.eol_style = static_cast<uint8_t>(eol_style::native);
    return change;
}

working_diff_entry modification(const index_entry& entry, const path_attributes& attributes,
                                const file_stat& stat, uint32_t kind) {
    working_diff_entry change = present_file_change(entry.name_view().to_string(), attributes, stat, kind);
    change.old_id = entry.id;
    change.old_encoding = index_side_encoding(attributes);
    change.old_mode = static_cast<uint16_t>(entry.mode);
    return change;
}

void compare_submodule(working_tree_scan_state& state, const index_entry& entry, bool on_disk,
                       const file_stat& stat) {
    if (on_disk && stat.kind == file_kind::directory) {
        const submodule_state* submodule =
            find_submodule(state.input.submodules, entry.name_view(), state.input.settings.ignore_case);
        // A submodule that is not checked out, or whose HEAD resolves to nothing, has not moved.
        if (!submodule || object_id_is_zero(submodule->head_id) || submodule->head_id == entry.id)
            return;
        working_diff_entry change;
        change.path = entry.name_view().to_string();
        change.old_id = entry.id;
        change.exists = true;
        change.new_id = submodule->head_id;
        change.new_kind = working_kind_submodule;
        change.old_mode = static_cast<uint16_t>(entry.mode);
        const path_attributes& defaults = state.input.attributes.defaults();
        change.newline_normalisation = static_cast<uint8_t>(defaults.newline);
        change.eol_style = static_cast<uint8_t>(defaults.eol);
        state.result.push_back(std::move(change));
        return;
    }
    state.result.push_back(deletion(entry, encoding_undefined, encoding_undefined));
}

// Times agree when equal; an index without nanoseconds is compared in whole seconds.
bool same_time(uint32_t seconds, uint32_t nanoseconds, int64_t file_time) {
    const int64_t recorded = int64_t(seconds) * 1000000000 + nanoseconds;
    if (nanoseconds == 0)
        file_time -= ((file_time % 1000000000) + 1000000000) % 1000000000;
    return recorded == file_time;
}

// Git's racy-timestamp rule: a file written in the same second as the index may have changed
// again after git recorded its stat, without its size or times showing it.
bool racily_clean(const index_entry& entry, int64_t index_mtime) {
    if (index_mtime <= 0)
        return false;
    return int64_t(entry.mtime_sec) >= index_mtime / 1000000000;
}

// Whether the stat data recorded for a tracked file settles that it is unchanged, whatever its
// attributes say: the same kind of file (a link or not), the same size (a link's is not
// compared), both times as recorded, and not racily clean. Whatever this passes over, the
// comparison below would find unchanged too; an intent-to-add entry is always a change.
bool unchanged_by_stat(const index_entry& entry, const file_stat& stat, int64_t index_mtime) {
    if (entry.extended_flags & index_extended_intent_to_add)
        return false;
    const bool file_is_symlink = working_kind_of(stat) == working_kind_symlink;
    const bool entry_is_symlink = git_mode::type_of(entry.mode) == git_mode::symlink;
    if (file_is_symlink != entry_is_symlink)
        return false;
    if (!file_is_symlink && entry.size != static_cast<uint32_t>(stat.size))
        return false;
    return same_time(entry.mtime_sec, entry.mtime_nsec, stat.mtime) &&
           same_time(entry.ctime_sec, entry.ctime_nsec, stat.ctime) && !racily_clean(entry, index_mtime);
}

} // namespace

working_diff_entry present_file_change(std::string path, const path_attributes& attributes,
                                       const file_stat& stat, uint32_t kind) {
    working_diff_entry change;
    change.path = std::move(path);
    // An untracked file's index side takes the working side's encoding.
    change.old_encoding = working_side_encoding(attributes);
    change.exists = true;
    change.new_encoding = working_side_encoding(attributes);
    change.mtime = stat.mtime;
    change.stat_hash = stat_digest(stat);
    change.new_kind = kind;
    change.newline_normalisation = static_cast<uint8_t>(attributes.newline);
    change.eol_style = static_cast<uint8_t>(attributes.eol);
    return change;
}

uint32_t working_kind_of(const file_stat& stat) {
    if (stat.kind == file_kind::directory_symlink)
        return working_kind_symlink;
    return static_cast<uint32_t>(stat.kind);
}

void append_lower_case(std::string& out, substring text) {
    for (const char* p = text.begin; p < text.end; ++p)
        out.push_back(ascii_lower(*p));
}

path_attributes attributes_of(const attribute_store& attributes, substring path, bool ignore_case) {
    std::string key;
    if (ignore_case)
        append_lower_case(key, path);
    else
        key.assign(path.begin, path.length());
    const char* slash = substring(key).rfind('/');
    match_path match;
    match.path = key.c_str();
    match.name = slash ? slash + 1 : key.c_str();
    match.length = key.size();
    return attributes.get_attributes(match);
}

struct tracked_comparison::parts {
    explicit parts(const working_tree_scan_input& input)
        : filters(input.filter_drivers, &input.work_tree), leading(input.fs) {}
    filter_runner filters;
    leading_directories leading;
};

tracked_comparison::tracked_comparison(working_tree_scan_state& state)
    : state_(state), parts_(std::make_unique<parts>(state.input)), seen_(state.input.index.capacity(), 0) {}

tracked_comparison::~tracked_comparison() = default;

bool tracked_comparison::compared(const index_entry& entry) {
    return !(entry.flags & index_flag_assume_valid) && entry.stage() == 0 &&
           !(entry.extended_flags & index_extended_skip_worktree);
}

void tracked_comparison::compare_listed(uint32_t slot, const file_stat& stat) {
    seen_[slot] = 1;
    const index_entry& entry = *state_.input.index.slots[slot];
    if (compared(entry))
        compare(entry, true, stat);
}

void tracked_comparison::compare_the_rest() {
    const working_tree_scan_input& input = state_.input;
    inline_buffer full_path;
    full_path.append(substring(input.work_tree));
    full_path.push_back('/');
    const size_t base = full_path.size();
    const uint32_t capacity = input.index.capacity();
    for (uint32_t slot = 0; slot < capacity; ++slot) {
        const index_entry* entry = input.index.slots[slot];
        if (!entry || seen_[slot] || !compared(*entry))
            continue;
        full_path.resize(base);
        full_path.append(entry->name_view());
        full_path.terminate();
        file_stat stat;
        const bool on_disk = input.fs.stat(full_path.data(), full_path.size(), stat) &&
                             parts_->leading.all_real(full_path.view(), input.work_tree.size());
        compare(*entry, on_disk, stat);
    }
}

void tracked_comparison::compare(const index_entry& entry_record, bool on_disk, const file_stat& stat) {
    working_tree_scan_state& state = state_;
    const working_tree_scan_input& input = state.input;
    const core_settings& settings = input.settings;
    filter_runner& filters = parts_->filters;
    const index_entry* entry = &entry_record;
    if (git_mode::type_of(entry->mode) == git_mode::submodule) {
        compare_submodule(state, *entry, on_disk, stat);
        return;
    }

    const uint32_t stat_kind = working_kind_of(stat);
    // Most entries are decided by their stat alone, as git decides them: the attributes
    // (a lookup through every pattern of every attribute file above the path) are wanted
    // only for a change or a content check.
    if (on_disk && stat_kind != working_kind_directory && unchanged_by_stat(*entry, stat, input.index_mtime))
        return;

    const path_attributes attributes =
        attributes_of(input.attributes, entry->name_view(), settings.ignore_case);
    if (!on_disk || stat_kind == working_kind_directory) {
        state.result.push_back(
            deletion(*entry, index_side_encoding(attributes), working_side_encoding(attributes)));
        return;
    }

    uint32_t new_kind = stat_kind;
    const bool entry_is_symlink = git_mode::type_of(entry->mode) == git_mode::symlink;
    if (settings.symlinks_disabled && entry_is_symlink && is_plain_file(stat_kind))
        new_kind = working_kind_symlink;
    else if (settings.file_mode_ignored && is_plain_file(stat_kind))
        new_kind = entry->mode == git_mode::executable ? working_kind_executable : working_kind_file;

    // An intent-to-add entry records no content yet (the empty blob and no stat): the file
    // is always a change, even when it is empty, as git shows it.
    if (entry->extended_flags & index_extended_intent_to_add) {
        state.result.push_back(modification(*entry, attributes, stat, new_kind));
        return;
    }

    const bound_filter* filter = attributes.filter.empty() ? nullptr : filters.find_filter(attributes.filter);
    const bool file_is_symlink = stat_kind == working_kind_symlink;
    bool changed = false;
    bool check_content = false;
    if (file_is_symlink != entry_is_symlink && !settings.symlinks_disabled) {
        changed = true;
    } else if (!filter && !file_is_symlink && entry->size != static_cast<uint32_t>(stat.size)) {
        // git writes size 0 for an entry it found racily clean: only the content can tell.
        changed = entry->size != 0;
        check_content = entry->size == 0;
    } else if (!same_time(entry->mtime_sec, entry->mtime_nsec, stat.mtime) ||
               !same_time(entry->ctime_sec, entry->ctime_nsec, stat.ctime) ||
               racily_clean(*entry, input.index_mtime)) {
        check_content = true;
    }

    if (check_content) {
        const object_id id =
            hash_working_file(input.fs, input.store, input.lookup, substring(input.work_tree), input.cache,
                              stat, entry->name_view(), entry->id, attributes.filter, filter,
                              attributes.working_tree_encoding, content_normalisation(attributes));
        changed = id != entry->id || new_kind != kind_implied_by_mode(entry->mode);
    }
    if (changed)
        state.result.push_back(modification(*entry, attributes, stat, new_kind));
}

void complete_unmerged_files(working_tree_scan_state& state) {
    const working_tree_scan_input& input = state.input;
    inline_buffer full_path;
    full_path.append(substring(input.work_tree));
    full_path.push_back('/');
    const size_t base = full_path.size();
    for (unmerged_file& file : input.unmerged) {
        full_path.resize(base);
        full_path.append(substring(file.path));
        full_path.terminate();
        file_stat stat;
        if (input.fs.stat(full_path.data(), full_path.size(), stat))
            file.stat_hash = stat_digest(stat);
        const path_attributes attributes =
            attributes_of(input.attributes, file.path, input.settings.ignore_case);
        file.encoding = static_cast<uint32_t>(working_side_encoding(attributes));
        file.newline_normalisation = static_cast<uint8_t>(attributes.newline);
        file.eol_style = static_cast<uint8_t>(attributes.eol);
    }
}

} // namespace ostrel
