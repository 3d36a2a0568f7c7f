// Clean filters of git filter drivers: the drivers configured as filter.<driver>.*, and running a
// driver's clean command over a working file's bytes.
#pragma once

#include "core/base/error.h"
#include "core/memory/memory_arena.h"
#include "core/memory/open_hash_table.h"
#include "core/memory/ref_counted.h"
#include "core/text/substring.h"

#include <memory>
#include <string>

namespace ostrel {

class config;

struct filter_driver {
    std::string clean;
    std::string smudge;  // kept, never run
    std::string process; // kept, never run
    bool required = false;
};

// Every driver of one configuration; shared with the snapshots made from it.
class filter_driver_table final : public ref_counted {
public:
    filter_driver_table() = default;

    // Names compare exactly. Null when no driver has that name.
    const filter_driver* find(substring name) const;
    // The table's own copy of a driver's name (for keys that must outlive the caller's text).
    substring stored_name(substring name) const;
    // Keeps the first driver of each name.
    void insert(substring name, filter_driver driver);
    uint32_t size() const { return drivers_.size(); }

private:
    struct key_traits {
        static uint64_t hash(substring key) { return substring_hash(key); }
        static bool equal(substring stored, substring key) { return stored == key; }
        static bool is_empty(substring key) { return key.begin == nullptr; }
    };

    memory_arena names_{4096, 4096};
    open_hash_table<substring, filter_driver, key_traits> drivers_;
};

// Every driver that some filter.<driver>.<key> entry names.
SP<filter_driver_table> load_filter_drivers(const config& configuration);
// The clean, smudge, process and required keys of one driver.
filter_driver load_filter_driver(substring name, const config& configuration);

// What running a filter gave: the filtered bytes, an error, or neither (use the data unchanged).
struct filter_result {
    bool has_output = false;
    bool has_error = false;
    std::string output;
    ::error failure;
};

class bound_filter {
public:
    bound_filter(const filter_driver* driver, const std::string* work_tree)
        : driver_(driver), work_tree_(work_tree) {}

    // Runs the clean command over data; path is relative to the work tree.
    filter_result apply(substring path, substring data) const;

    const filter_driver& driver() const { return *driver_; }
    const std::string& work_tree() const { return *work_tree_; }

private:
    const filter_driver* driver_;
    const std::string* work_tree_;
};

// Runs one filter command through /bin/sh in the work tree, data on its standard input. Every
// "%f" becomes the path in POSIX single quotes, so a file name can never change what the command
// does. An empty command gives nothing; a failure is an error only for a required driver.
filter_result apply_single_filter(const bound_filter& filter, const std::string& command, substring path,
                                  substring data);

// The path quoted for a POSIX shell: in single quotes, a quote as '\'' (and '!' as '\!', so that
// shells with history expansion see it literally).
std::string shell_quote(substring path);

// Resolves driver names to runnable filters for one request (or one whole scan), caching them.
// Belongs to one thread.
class filter_runner {
public:
    filter_runner(const filter_driver_table* drivers, const std::string* work_tree)
        : drivers_(drivers), work_tree_(work_tree) {}
    filter_runner(const filter_runner&) = delete;
    filter_runner& operator=(const filter_runner&) = delete;

    // Null when no driver has that name (a path's filter attribute naming nothing configured).
    const bound_filter* find_filter(substring name);

private:
    struct key_traits {
        static uint64_t hash(substring key) { return substring_hash(key); }
        static bool equal(substring stored, substring key) { return stored == key; }
        // Keys are the driver table's own copies of the names, which outlive the runner.
        static substring make_key(substring key) { return key; }
    };

    const filter_driver_table* drivers_;
    const std::string* work_tree_;
    removable_hash_table<substring, std::unique_ptr<bound_filter>, key_traits> cache_;
};

} // namespace ostrel
