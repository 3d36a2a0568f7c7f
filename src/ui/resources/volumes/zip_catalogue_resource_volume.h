// A zip package as a read-only resource volume. It answers from an empty catalogue until its load
// request installs the archive's index; entries are inflated on the I/O workers for asynchronous
// reads. Main thread only, like every volume.
#pragma once

#include "ui/resources/volumes/resource_volume.h"
#include "ui/resources/volumes/zip_catalogue.h"

class io_scheduler;

class zip_catalogue_resource_volume final : public resource_volume {
public:
    explicit zip_catalogue_resource_volume(io_scheduler& scheduler);

    void set_folder_filter(const file_pattern_filter&) override {}
    read_failure read_file(substring path, inline_buffer& out, uint64_t limit) override;
    void read_file_async(substring path, std::unique_ptr<read_file_callback> callback,
                         uint64_t limit) override;
    bool exists(substring path) override;
    // Unknown paths leave the info as it was.
    bool stat(substring path, file_info& out) override;
    bool write_file(substring, const void*, uint64_t, uint32_t) override { return false; }
    bool create_directory(substring, bool) override { return false; }
    bool real_path(substring, inline_buffer&) override { return false; }
    void rescan() override {}
    void list_files(const file_pattern& pattern, substring prefix, resource_index_map& index,
                    std::vector<file_info>& out, memory_arena& arena) override;

    const SP<zip_catalogue>& catalogue() const { return catalogue_; }
    // The loaded index replaces the empty one; it never changes afterwards.
    void install(SP<zip_catalogue> catalogue) { catalogue_ = std::move(catalogue); }

private:
    ~zip_catalogue_resource_volume() override = default;

    SP<zip_catalogue> catalogue_;
    io_scheduler& scheduler_;
};
