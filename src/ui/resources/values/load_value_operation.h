// Reading every package's file of one name (key bindings, pointer bindings, menus) and combining
// them into one value: arrays concatenated in load order, or merged by "id".
#pragma once

#include "core/json/json_value.h"
#include "core/text/substring.h"
#include "ui/resources/errors/load_error.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class resource_loader;

// A listener interface owned by the operation: the result and its errors arrive together, once.
class load_value_callback {
public:
    virtual ~load_value_callback() = default;
    // Runs once on the main thread. With exactly one file found the value is that file's value as
    // it is, which need not be an array; otherwise an array.
    virtual void values_loaded(const std::string& name, value& combined, std::vector<load_error>& errors) = 0;
};

// One merged read of every package's file of a name; it deletes itself after its callback has run.
// Main thread only.
class load_value_operation {
public:
    // Starts the reads; the callback runs once every file has been read, at once when no file of
    // the name exists.
    static void start(substring name, bool merge_by_ids, resource_loader& loader,
                      std::unique_ptr<load_value_callback> callback);

private:
    class read_callback;

    load_value_operation(substring name, bool merge_by_ids, std::unique_ptr<load_value_callback> callback);
    void read_all(resource_loader& loader);
    void release();
    value combine();

    std::string name_;
    bool merge_by_ids_;
    std::unique_ptr<load_value_callback> callback_;
    // Reads not finished yet, plus one while they are being started.
    std::int32_t pending_ = 1;
    std::vector<value> values_;
    // Set for each file whose read found no regular file: left out of the combination.
    std::vector<bool> refused_;
    std::vector<load_error> errors_;
};

// The synchronous reader of menus built on demand: every file matching the name or pattern merged
// into the target by "id"; problems are only logged. True when at least one file parsed.
bool load_resource_values(substring name, resource_loader* loader, value& target);
