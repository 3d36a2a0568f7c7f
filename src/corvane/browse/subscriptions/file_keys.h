// The text that names one file of one diff throughout the page (its collapse state, full context
// and size limit), and the file diff keys built from each kind of entry.
#pragma once

#include "core/text/substring.h"
#include "corvane/operations/commands/file_diff_key.h"
#include "ostrel/objects/object_id.h"

#include <functional>
#include <set>
#include <string>

namespace ostrel {
struct diff_summary_entry;
struct unmerged_file;
struct working_diff_entry;
} // namespace ostrel

// 40 lower-case hex digits of the commit, "-", those of the diff base, "-".
std::string commit_file_key_prefix(const ostrel::object_id& commit, const ostrel::object_id& base);
// The prefix and the entry's new path, else its old path.
std::string commit_file_key(substring prefix, const ostrel::diff_summary_entry& entry);
std::string unmerged_file_key(substring path);  // "working-unme-" and the path
std::string modified_file_key(substring path);  // "working-mod-" and the path
std::string untracked_file_key(substring path); // "working-untr-" and the path
// "working-stage-" and the entry's new path, else its old path.
std::string staged_file_key(const ostrel::diff_summary_entry& entry);

// Whether the path's extension names an image the diff view shows as pictures.
bool is_image_path(substring path);

// The size limit of a file diff: images 1 (only huge objects refused), files the user chose to
// load anyway 3 (the hard diff limit), everything else 4 (the automatic diff limit).
ostrel::size_limit file_size_limit(const std::set<std::string>& load_anyway, substring key, substring path);

// What the key builders look a file key up in.
struct file_key_sets {
    const std::set<std::string>* full_context = nullptr;
    const std::set<std::string>* load_anyway = nullptr;
};

file_diff_key commit_file_diff_key(const file_key_sets& sets, substring key,
                                   const ostrel::diff_summary_entry& entry);
file_diff_key unmerged_file_diff_key(const file_key_sets& sets, substring key,
                                     const ostrel::unmerged_file& entry);
file_diff_key modified_file_diff_key(const file_key_sets& sets, substring key,
                                     const ostrel::working_diff_entry& entry);
file_diff_key untracked_file_diff_key(const file_key_sets& sets, substring key,
                                      const ostrel::working_diff_entry& entry);
file_diff_key staged_file_diff_key(const file_key_sets& sets, substring key,
                                   const ostrel::diff_summary_entry& entry);
