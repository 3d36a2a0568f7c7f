// Git configuration files: parsed with their includes into one immutable table that maps each
// key to its last value and the level of the file that set it.
#pragma once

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

// Immutable once loaded; shared by the repository and its snapshots through SP.
class config : public ref_counted {
public:
    config() = default;
    ~config() override;

    // The listed files in order, then git_dir/config at the repository level. Null when a file
    // is malformed (or an include fails); a file that cannot be read counts as empty.
    static SP<config> load(file_system& fs, const std::vector<config_file>& files, substring git_dir);
    // One file at the repository level; git_dir only serves includeIf conditions.
    static SP<config> load_single_file(file_system& fs, substring git_dir, substring path);

    // Views into this object's storage.
    bool get_string(substring key, substring* value, int32_t* level = nullptr) const;
    bool get_string_copy(substring key, std::string* value, int32_t* level = nullptr) const;
    bool get_value(substring key, config_value& out) const;
    // true/on/yes and false/off/no, case-insensitively; anything else leaves out untouched.
    bool get_bool(substring key, bool& out) const;

    // Visits every entry once, in table order (callers sort what they collect).
    template <class Visitor>
    void for_each_entry(Visitor&& visit) const {
        for (uint32_t i = 0; i < capacity_; ++i)
            if (is_live(slots_[i]))
                visit(static_cast<const config_entry&>(*slots_[i]));
    }

    // 'Remote.Origin.URL' -> 'remote.Origin.url': section and key name lower-cased, the
    // subsection between the first and the last dot kept.
    static std::string normalise_key(substring key);

    uint32_t size() const { return live_; }

private:
    friend class config_parser;

    // Slot values: null empty, removed_slot a removed entry, else an owned entry.
    static config_entry* const removed_slot;
    static bool is_live(const config_entry* slot) { return slot && slot != removed_slot; }

    bool parse(file_system& fs, substring git_dir, substring path, int32_t level, int depth);
    void insert(std::string key, std::string value, int32_t level);
    uint32_t find(substring key) const;
    void grow();
    const config_entry* lookup(substring key) const;

    config_entry** slots_ = nullptr;
    uint32_t capacity_ = 0;
    uint32_t live_ = 0;
    uint32_t removed_ = 0;
};

} // namespace ostrel
