// File keys and the file diff keys of each kind of entry.
#include "corvane/browse/subscriptions/file_keys.h"

#include "ostrel/diff/tree_diff.h"
#include "ostrel/index/index.h"
#include "ostrel/status/working_changes.h"

#include <array>

namespace {

// The key is the prefix and the path joined with nothing between them, so each prefix brings its
// own closing dash.
std::string prefixed(const char* prefix, substring path) {
    std::string key(prefix);
    key += path.view();
    return key;
}

// An entry without a new path, such as a deletion, is named by its old one; a rename goes by the
// new path. The result refers into the entry and must not outlive it.
const std::string& entry_path(const ostrel::diff_summary_entry& entry) {
    return entry.new_path.empty() ? entry.old_path : entry.new_path;
}

// A null set counts as an empty one, so a caller may leave either pointer of file_key_sets unset.
bool contains(const std::set<std::string>* set, substring key) {
    return set && set->count(key.to_string()) != 0;
}

// The members every key builder fills alike.
file_diff_key base_key(const file_key_sets& sets, substring key, const std::string& old_path,
                       const std::string& new_path) {
    // Only the paths, the context flag and the limit are set here. Ids, mode kinds, stamp,
    // encodings and newline keep their defaults until the calling builder fills those its entry
    // knows.
    file_diff_key k;
    k.old_path = old_path;
    k.new_path = new_path;
    k.full_context = contains(sets.full_context, key);
    static const std::set<std::string> none;
    // The file key is what the load-anyway set is searched for, while the path only decides
    // whether the file is an image.
    k.limit = file_size_limit(sets.load_anyway ? *sets.load_anyway : none, key, k.path());
    return k;
}

// A changed work-tree file is never a folder: a folder in its place is a deletion.
file_mode_kind mode_kind_of_working_kind(uint32_t kind) {
    switch (kind) {
    case ostrel::working_kind_symlink:
        return file_mode_kind::symlink;
    case ostrel::working_kind_executable:
        return file_mode_kind::executable;
    case ostrel::working_kind_submodule:
        return file_mode_kind::submodule;
    default:
        return file_mode_kind::regular;
    }
}

} // namespace

// With 40 digits for each id and two dashes the prefix is always 82 characters, so the path in a
// commit file key starts at a fixed offset.
std::string commit_file_key_prefix(const ostrel::object_id& commit, const ostrel::object_id& base) {
    std::string prefix = ostrel::to_hex(commit);
    prefix += '-';
    prefix += ostrel::to_hex(base);
    prefix += '-';
    return prefix;
}

std::string commit_file_key(substring prefix, const ostrel::diff_summary_entry& entry) {
    std::string key = prefix.to_string();
    key += entry_path(entry);
    return key;
}

std::string unmerged_file_key(substring path) {
    return prefixed("working-unme-", path);
}

// Each working section has its own prefix because one path can be in several lists at once:
// src/a.c gives working-mod-src/a.c when modified and working-stage-src/a.c when staged, and the
// two collapse or expand separately.
std::string modified_file_key(substring path) {
    return prefixed("working-mod-", path);
}

std::string untracked_file_key(substring path) {
    return prefixed("working-untr-", path);
}

std::string staged_file_key(const ostrel::diff_summary_entry& entry) {
    return prefixed("working-stage-", entry_path(entry));
}

bool is_image_path(substring path) {
    static constexpr std::array<const char*, 10> extensions = {"jpeg", "jpg", "gif", "png", "ico",
                                                               "bmp",  "tga", "psd", "ppm", "pgm"};
    // The folders are cut off first, so that a dot in a folder name is not taken for the
    // extension: v1.png/readme leaves readme, which has no dot and is no image.
    const char* slash = path.rfind('/');
    const substring file(slash ? slash + 1 : path.begin, path.end);
    const char* dot = file.rfind('.');
    if (!dot)
        return false;
    // Only the text after the last dot counts, in lower case: Photo.PNG gives png and matches,
    // a.png.txt gives txt and does not. A name ending in a dot gives an empty extension, which
    // matches nothing.
    std::string extension(dot + 1, file.end);
    ascii_lower_in_place(extension);
    for (const char* e : extensions) {
        if (extension == e)
            return true;
    }
    return false;
}

ostrel::size_limit file_size_limit(const std::set<std::string>& load_anyway, substring key, substring path) {
    // Images are tested before the set, so choosing to load an image anyway does not change its
    // limit.
    if (is_image_path(path))
        return ostrel::size_limit::large_object;
    return load_anyway.count(key.to_string()) ? ostrel::size_limit::diff : ostrel::size_limit::automatic_diff;
}

file_diff_key commit_file_diff_key(const file_key_sets& sets, substring key,
                                   const ostrel::diff_summary_entry& entry) {
    file_diff_key k = base_key(sets, key, entry.old_path, entry.new_path);
    // Both sides are named by the ids in the entry, so no work tree state enters the key and the
    // stamp is left alone.
    k.old_id = entry.old_id;
    k.new_id = entry.new_id;
    k.old_mode_kind = file_mode_kind_of(entry.old_mode);
    k.new_mode_kind = file_mode_kind_of(entry.new_mode);
    // The entry carries a single encoding, which serves both sides.
    k.old_encoding = k.new_encoding = static_cast<character_encoding>(entry.encoding);
    k.newline = ostrel::newline_normalisation::none;
    return k;
}

file_diff_key staged_file_diff_key(const file_key_sets& sets, substring key,
                                   const ostrel::diff_summary_entry& entry) {
    // A staged entry has the same type as a commit's and names both sides by id, so the same
    // builder serves; only the file key passed in differs.
    return commit_file_diff_key(sets, key, entry);
}

file_diff_key unmerged_file_diff_key(const file_key_sets& sets, substring key,
                                     const ostrel::unmerged_file& entry) {
    file_diff_key k = base_key(sets, key, entry.path, entry.path);
    // Our side against what the work tree holds now; images compare the two sides' pictures.
    k.old_id = entry.ours.id;
    k.new_id = is_image_path(entry.path) ? entry.theirs.id : working_directory_id();
    // The work tree side has the same id whatever the file holds, so the stat hash is what sets
    // the key apart after an edit.
    k.stamp = entry.stat_hash;
    const file_mode_kind ours_kind = file_mode_kind_of(entry.ours.mode);
    // A submodule on our side is shown as a regular file on the new side; other kinds pass through
    // unchanged.
    k.new_mode_kind = ours_kind == file_mode_kind::submodule ? file_mode_kind::regular : ours_kind;
    k.old_encoding = k.new_encoding = static_cast<character_encoding>(entry.encoding);
    k.newline = static_cast<ostrel::newline_normalisation>(entry.newline_normalisation);
    return k;
}

file_diff_key modified_file_diff_key(const file_key_sets& sets, substring key,
                                     const ostrel::working_diff_entry& entry) {
    file_diff_key k = base_key(sets, key, entry.path, entry.path);
    k.old_id = entry.old_id;
    // A known new id wins. Without one, a file that exists is read from the work tree, and a file
    // that is gone leaves new_id as the key was made, which marks the missing side.
    if (!ostrel::object_id_is_zero(entry.new_id))
        k.new_id = entry.new_id;
    else if (entry.exists)
        k.new_id = working_directory_id();
    k.stamp = entry.stat_hash;
    k.old_mode_kind = file_mode_kind_of(entry.old_mode);
    // The new side is described by a working kind and not by a git mode, so it needs its own
    // translation, unlike the old side above.
    k.new_mode_kind = mode_kind_of_working_kind(entry.new_kind);
    k.old_encoding = entry.old_encoding;
    k.new_encoding = entry.new_encoding;
    k.newline = static_cast<ostrel::newline_normalisation>(entry.newline_normalisation);
    return k;
}

file_diff_key untracked_file_diff_key(const file_key_sets& sets, substring key,
                                      const ostrel::working_diff_entry& entry) {
    file_diff_key k = base_key(sets, key, entry.path, entry.path);
    k.old_id = entry.old_id;
    // Unlike a modified file, an untracked one takes its new side from the work tree without
    // looking at the entry's new id or exists flag.
    k.new_id = working_directory_id();
    k.stamp = entry.stat_hash;
    k.old_encoding = entry.old_encoding;
    k.new_encoding = entry.new_encoding;
    k.newline = static_cast<ostrel::newline_normalisation>(entry.newline_normalisation);
    return k;
}
