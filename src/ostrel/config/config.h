// Git configuration files: parsed with their includes into one immutable table that maps each
// key to its last value and the level of the file that set it.
#pragma once

#include "core/base/result.h"
#include "core/memory/open_hash_table.h"
#include "core/memory/ref_counted.h"
#include "core/text/substring.h"

#include <cstdint>
#include <string>
#include <vector>

namespace ostrel {

class file_system;

enum class config_level : int32_t {
    program_data = 1,
    system = 2,
    xdg = 3,
    global = 4,
    repository = 5, // also any file loaded alone
};

// A config file to load and the level its entries (and those of its includes) get.
struct config_file {
    std::string path;
    config_level level = config_level::repository;
};

struct config_entry {
    std::string key; // section lower-cased, subsection as written, key name lower-cased
    std::string value;
    int32_t level = 0;
};

struct config_value {
    std::string value;
    int32_t level = 0;
};

// Entries are keyed by their own key, so the table holds each key once.
struct config_entry_traits {
    static uint64_t hash(substring key) { return substring_hash(key); }
    static uint64_t hash(const config_entry& entry) { return substring_hash(entry.key); }
    static bool equal(const config_entry& stored, substring key) { return substring(stored.key) == key; }
    static bool equal(const config_entry& stored, const config_entry& other) {
        return stored.key == other.key;
    }
    static config_entry make_key(substring key) { return config_entry{key.to_string(), {}, 0}; }
    static config_entry make_key(std::string&& key) { return config_entry{std::move(key), {}, 0}; }
};

// Immutable once loaded; shared by the repository and its snapshots through SP.
class config : public ref_counted {
public:
    config() = default;
    ~config() override;

    // The listed files in order, then git_dir/config at the repository level. A file that
    // cannot be read counts as empty. An error (kind malformed) names the file and line that
    // failed: a line that does not parse, or an include that cannot be followed (in the included
    // file when the failure is there).
    static result<SP<config>> load(file_system& fs, const std::vector<config_file>& files, substring git_dir);
    // One file at the repository level; git_dir only serves includeIf conditions.
    static result<SP<config>> load_single_file(file_system& fs, substring git_dir, substring path);

    // Views into this object's storage.
    bool get_string(substring key, substring* value, int32_t* level = nullptr) const;
    bool get_string_copy(substring key, std::string* value, int32_t* level = nullptr) const;
    bool get_value(substring key, config_value& out) const;
    // true/on/yes and false/off/no, case-insensitively; anything else leaves out untouched.
    bool get_bool(substring key, bool& out) const;

    // Visits every entry once, in table order (callers sort what they collect).
    template <class Visitor>
    void for_each_entry(Visitor&& visit) const {
        for (const auto& entry : entries_)
            visit(static_cast<const config_entry&>(entry.key));
    }

    // 'Remote.Origin.URL' -> 'remote.Origin.url': section and key name lower-cased, the
    // subsection between the first and the last dot kept.
    static std::string normalise_key(substring key);

    uint32_t size() const { return entries_.size(); }

private:
    friend class config_parser;

    // The include line that led to a file, for the error when includes nest too deep.
    // Where an include was met: the including file, its text and the include's place in it. The line
    // is counted only when an error names it.
    struct include_site {
        substring file;
        const char* text;
        const char* at;
    };

    result<void> parse(file_system& fs, substring git_dir, substring path, int32_t level, int depth,
                       const include_site* included_from);
    void insert(std::string key, std::string value, int32_t level);
    const config_entry* lookup(substring key) const;

    // Keyed by the normalised key.
    removable_hash_table<config_entry, no_value, config_entry_traits> entries_;
};

} // namespace ostrel
