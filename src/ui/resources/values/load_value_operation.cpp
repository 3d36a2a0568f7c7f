/*
 * Reads every file found under one resource name and combines their JSON into one value. In the
 * asynchronous form, read_all starts one read per file, each read parses into its own slot, and
 * its finished phase records errors and calls release(). The last release combines the slots,
 * reports to the callback and deletes the operation. load_resource_values does the work
 * synchronously, merging into a value the caller supplies and logging errors instead of collecting
 * them.
 */
#include "ui/resources/values/load_value_operation.h"

#include "core/base/log.h"
#include "core/json/json_reader.h"
#include "core/json/json_value.h"
#include "core/memory/memory_arena.h"
#include "core/text/inline_buffer.h"
#include "ui/resources/loader/resource_loader.h"
#include "ui/resources/loader/special_files.h"
#include "ui/resources/values/json_read_callback.h"
#include "ui/resources/values/merge_by_id.h"

namespace {

constexpr std::uint64_t value_file_limit = json_resource_limit;

} // namespace

class load_value_operation::read_callback final : public json_read_callback {
public:
    // Takes the address of the slot, so values_ must not be resized until the last read has
    // finished. The index finds the same file's flag in refused_.
    read_callback(load_value_operation* operation, std::size_t index)
        : json_read_callback(&operation->values_[index]), operation_(operation), index_(index) {}

    void main_file_read(substring path, const char*, uint64_t) override {
        // Asked before parsed_, because a read that brought no bytes parses as empty text without
        // an error and would otherwise pass for a null value.
        if (failure() == read_failure::not_a_regular_file) {
            operation_->errors_.push_back(not_a_regular_file_error("parse file", path.to_string()));
            operation_->refused_[index_] = true;
        } else if (!parsed_) {
            load_error error;
            error.action = "parse file";
            error.message = message_;
            error.add_location(path.to_string(), line_, column_);
            operation_->errors_.push_back(std::move(error));
        }
        // Must stay last: this may delete the operation, after which operation_ dangles.
        operation_->release();
    }

private:
    load_value_operation* operation_;
    std::size_t index_;
};

void load_value_operation::start(substring name, bool merge_by_ids, resource_loader& loader,
                                 std::unique_ptr<load_value_callback> callback) {
    (new load_value_operation(name, merge_by_ids, std::move(callback)))->read_all(loader);
}

load_value_operation::load_value_operation(substring name, bool merge_by_ids,
                                           std::unique_ptr<load_value_callback> callback)
    : name_(name.to_string()), merge_by_ids_(merge_by_ids), callback_(std::move(callback)) {}

void load_value_operation::read_all(resource_loader& loader) {
    memory_arena arena(4096, 65536);
    std::vector<file_info> found;
    loader.find_resource(substring(name_), true, found, arena);
    // This only adds an error; the files that were found are still read.
    if (const auto folder = user_folder_in_place(loader, substring(name_), found))
        errors_.push_back(not_a_regular_file_error("parse file", *folder));
    // Every slot exists before the first read starts: the reads write into them.
    values_.resize(found.size());
    refused_.resize(found.size());
    for (std::size_t i = 0; i < found.size(); ++i) {
        ++pending_;
        loader.read_file_async(found[i].path, std::make_unique<read_callback>(this, i), value_file_limit);
    }
    // Ends read_all's own hold on the operation, on top of the one release per read. Until then a
    // read that finishes inside the loop cannot bring the count to zero and delete the operation
    // under it. With no file found this is the only release, and the callback gets an empty array.
    release();
}

void load_value_operation::release() {
    if (--pending_ > 0)
        return;
    value combined = combine();
    callback_->values_loaded(name_, combined, errors_);
    delete this;
}

value load_value_operation::combine() {
    // A refused file counts as one that was never there.
    std::vector<value*> kept;
    for (std::size_t i = 0; i < values_.size(); ++i) {
        if (!refused_[i])
            kept.push_back(&values_[i]);
    }
    // A single remaining file is returned as it is, even when it is an object or null, and without
    // merging by id. So if two files were found and one was refused, the other's value comes back
    // unchanged.
    if (kept.size() == 1)
        return std::move(*kept[0]);
    value combined = value::make_array();
    for (const value* file_value : kept) {
        const value& v = *file_value;
        // Among several files, one that failed to parse arrives here as null and is skipped too;
        // its error is already recorded.
        if (!v.is_array()) {
            log_stream() << "top level value must be an array";
            continue;
        }
        if (merge_by_ids_) {
            merge_by_id(combined, v);
            continue;
        }
        // Without merging, elements are joined in the order the files were found: [1,2] and [3]
        // give [1,2,3], duplicates kept.
        for (const value& element : v.elements())
            combined.elements().push_back(element);
    }
    return combined;
}

// Merges by id into what target already holds. A file that cannot be read or parsed is logged and
// skipped, so true means at least one parsed, not that all did. With no loader or no file found,
// target is left as it was.
bool load_resource_values(substring name, resource_loader* loader, value& target) {
    if (!loader)
        return false;
    memory_arena arena(4096, 65536);
    std::vector<file_info> found;
    loader->find_resources(name, found, arena);
    bool any_parsed = false;
    for (const file_info& file : found) {
        inline_buffer text;
        if (!loader->read_file(file.path, text, value_file_limit)) {
            log_stream() << "Unable to open " << file.path;
            continue;
        }
        const json_parse_result parsed = parse_json(text.view());
        if (!parsed.ok()) {
            log_stream() << "Unable to parse value: " << parsed.error->message << " at " << file.path << ":"
                         << parsed.error->line << ":" << parsed.error->column;
            continue;
        }
        any_parsed = true;
        merge_by_id(target, parsed.document);
    }
    return any_parsed;
}
