// A volume with no files: what an archive mounts as until it can be read.
#pragma once

#include "ui/resources/volumes/resource_volume.h"

// Lets a mount be asked the usual questions while it has no content: no path exists, listings gain
// nothing, and writes and new folders are refused. A folder filter set here is not kept, so a
// volume that takes its place has to be given the filter itself.
class empty_volume final : public resource_volume {
public:
    void set_folder_filter(const file_pattern_filter&) override {}
    bool read_file(substring, inline_buffer&, uint64_t) override { return false; }
    void read_file_async(substring path, std::unique_ptr<read_file_callback> callback, uint64_t) override;
    bool exists(substring) override { return false; }
    bool stat(substring, file_info& out) override;
    bool write_file(substring, const void*, uint64_t, uint32_t) override { return false; }
    bool create_directory(substring, bool) override { return false; }
    bool real_path(substring, inline_buffer&) override { return false; }
    void rescan() override {}
    void list_files(const file_pattern&, substring, resource_index_map&, std::vector<file_info>&,
                    memory_arena&) override {}
};
