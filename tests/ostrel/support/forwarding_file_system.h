// A file system for tests that passes every call to the real one; a test overrides the calls
// it watches or damages.
#pragma once

#include "ostrel/io/posix_file_system.h"

namespace ostrel_test {

class forwarding_file_system : public ostrel::file_system {
public:
    void list_files(substring root, substring sub, std::vector<ostrel::dir_entry>& files,
                    std::vector<substring>& directories, memory_arena& arena) override {
        real.list_files(root, sub, files, directories, arena);
    }
    void list_directory(const substring& root, const substring& sub, bool precompose_unicode,
                        std::vector<ostrel::dir_entry>& entries, memory_arena& arena) override {
        real.list_directory(root, sub, precompose_unicode, entries, arena);
    }
    bool is_directory(substring path) override { return real.is_directory(path); }
    bool stat(const char* path, uint64_t length, ostrel::file_stat& out) override {
        return real.stat(path, length, out);
    }
    result<ostrel::mem_region_ptr> read_file(substring path, bool follow_symlinks, ostrel::read_mode mode,
                                             ostrel::size_limit limit) override {
        return real.read_file(path, follow_symlinks, mode, limit);
    }

protected:
    ostrel::posix_file_system real;
};

} // namespace ostrel_test
