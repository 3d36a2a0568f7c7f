// A plain folder as a resource volume: everything answered from its catalogue, the catalogue's
// changes passed on to the loader's listeners as resource paths.
#pragma once

#include "ui/resources/catalogue/catalogue.h"
#include "ui/resources/volumes/resource_volume.h"

#include <string>
#include <vector>

class async_file_system;
class resource_loader;

class catalogue_resource_volume final : public resource_volume, public file_change_listener {
public:
    // prefix is the mount prefix without its final '/'.
    catalogue_resource_volume(SP<catalogue> mirror, async_file_system& file_system, resource_loader& loader,
                              substring prefix);

    void set_folder_filter(const file_pattern_filter& filter) override;
    read_failure read_file(substring path, inline_buffer& out, uint64_t limit) override;
    void read_file_async(substring path, std::unique_ptr<read_file_callback> callback,
                         uint64_t limit) override;
    bool exists(substring path) override;
    bool stat(substring path, file_info& out) override;
    bool write_file(substring path, const void* data, uint64_t size, uint32_t flags) override;
    bool create_directory(substring path, bool recursive) override;
    bool real_path(substring path, inline_buffer& out) override;
    void rescan() override;
    void list_files(const file_pattern& pattern, substring prefix, resource_index_map& index,
                    std::vector<file_info>& out, memory_arena& arena) override;

    void begin_changes() override;
    void end_changes() override;
    void file_modified(const catalogue_file& file, int64_t index) override;
    void file_added(const catalogue_file& file, int64_t index) override;
    void file_removed(const catalogue_file& file, int64_t index) override;
    void directory_modified(const catalogue_directory&, int64_t) override {}
    void directory_added(const catalogue_directory&, int64_t) override {}
    void directory_removed(const catalogue_directory& directory, int64_t index) override;

    catalogue& mirror() { return *catalogue_; }
    // The loader is going: changes found from now on are told to nobody.
    void detach_loader() { loader_ = nullptr; }

private:
    ~catalogue_resource_volume() override;
    const catalogue_file* find(substring path) const;
    // Why a path that is no file of the mirror cannot be read.
    read_failure missing_file_failure(substring path) const;
    // The file's path on disk, spelled as the disk spells it.
    std::string stored_path(const catalogue_file& file) const;
    std::string resource_path(const catalogue_file& file) const;

    SP<catalogue> catalogue_;
    async_file_system& file_system_;
    resource_loader* loader_;
    std::string prefix_;
    std::vector<const catalogue_file*> pending_added_;
};
