// The attribute store: for any path, the line-ending treatment, end-of-line style, encodings and
// clean filter it is read and compared with, from the repository's defaults and its attribute
// files.
#pragma once

#include "core/memory/memory_arena.h"
#include "core/memory/open_hash_table.h"
#include "core/memory/ref_counted.h"
#include "core/text/character_encoding.h"
#include "core/text/substring.h"
#include "ostrel/attributes/attribute_file.h"
#include "ostrel/attributes/attribute_values.h"
#include "ostrel/config/config.h"
#include "ostrel/patterns/path_pattern.h"

#include <memory>
#include <string>
#include <vector>

namespace ostrel {

class file_system;

struct path_attributes {
    newline_normalisation newline = newline_normalisation::none;
    eol_style eol = eol_style::native;
    character_encoding encoding = encoding_undefined;              // to show the file in
    character_encoding working_tree_encoding = encoding_undefined; // the file's bytes on disk
    substring filter; // a driver name; valid while the store lives
    // An "eol" attribute of lf or crlf applies to the path (not only the configured default):
    // git then treats a path without a "text" attribute as text.
    bool eol_attribute = false;
};

// Built by each reload and then shared, read-only, with the snapshots: after load and the scan's
// load_directory calls, any number of threads may call get_attributes without a lock.
class attribute_store final : public ref_counted {
public:
    attribute_store(file_system* fs, std::string work_tree) : fs_(fs), work_tree_(std::move(work_tree)) {}

    // The defaults from core.autocrlf, core.eol and gui.encoding; then the machine, user and
    // top-level attribute files, and the git directory's info/attributes.
    void load(substring git_dir, const config& configuration, bool ignore_case,
              const std::vector<config_file>& configuration_files);

    // The rules of directory/.gitattributes (read from file_path), read once per store. The
    // directory is relative to the work tree, without a trailing '/'.
    const std::vector<attribute_rule>& load_directory(substring file_path, substring directory);

    // The attributes of a file path relative to the work tree (lower-cased when ignore_case).
    path_attributes get_attributes(const match_path& path) const;

    const path_attributes& defaults() const { return defaults_; }
    bool ignore_case() const { return ignore_case_; }
    const std::string& work_tree() const { return work_tree_; }

private:
    struct key_traits {
        static uint64_t hash(substring key) { return substring_hash(key); }
        static bool equal(substring stored, substring key) { return stored == key; }
        static bool is_empty(substring key) { return key.begin == nullptr; }
    };

    void apply_rules(const std::vector<attribute_rule>& rules, const match_path& path,
                     path_attributes& attributes) const;

    path_attributes defaults_;
    file_system* fs_;
    std::string work_tree_;
    bool ignore_case_ = false;
    std::vector<attribute_rule> global_rules_;
    attribute_macros macros_;
    std::vector<attribute_rule> info_rules_;
    memory_arena arena_{4096, 4096};
    // The rules of each subdirectory, behind a pointer so that a returned vector stays put while
    // the table grows.
    open_hash_table<substring, std::unique_ptr<std::vector<attribute_rule>>, key_traits> directories_;
};

} // namespace ostrel
