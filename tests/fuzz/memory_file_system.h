// A file system for fuzz targets: every file read returns the same bytes, held in memory.
#pragma once

#include "ostrel/io/posix_file_system.h"

#include <cstring>
#include <string>

namespace fuzz {

// Paths play no part here: a config that includes another file gets its own bytes back under the
// new name.
class memory_file_system final : public ostrel::file_system {
public:
    explicit memory_file_system(std::string content) : content_(std::move(content)) {}

    // Listings leave the output vectors untouched, so every directory looks empty.
    void list_files(substring, substring, std::vector<ostrel::dir_entry>&, std::vector<substring>&,
                    memory_arena&) override {}
    void list_directory(const substring&, const substring&, bool, std::vector<ostrel::dir_entry>&,
                        memory_arena&) override {}
    bool is_directory(substring) override { return false; }
    // Answers false without filling the output, so callers must not read it.
    bool stat(const char*, uint64_t, ostrel::file_stat&) override { return false; }
    result<ostrel::mem_region_ptr> read_file(substring, bool, ostrel::read_mode,
                                             ostrel::size_limit) override {
        // Each read copies into a region of its own, so a caller's region does not depend on
        // content_ staying alive.
        auto region = ostrel::inline_mem_region::create(content_.size());
        std::memcpy(region->mutable_data(), content_.data(), content_.size());
        return ostrel::mem_region_ptr(std::move(region));
    }

private:
    std::string content_;
};

} // namespace fuzz
