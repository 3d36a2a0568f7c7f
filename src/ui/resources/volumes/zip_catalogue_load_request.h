// Indexes a zip package on an I/O worker, through the start-up cache's copy of the index while the
// archive's size and modification time are unchanged, and installs the index in its volume on the
// main thread.
#pragma once

#include "core/concurrency/io_request.h"
#include "core/fs/file_pattern.h"
#include "ui/resources/volumes/zip_catalogue_resource_volume.h"

#include <functional>
#include <string>

class zip_catalogue_load_request final : public basic_io_request {
public:
    // A std::function: one completion, once.
    using completion_function = std::function<void(zip_catalogue_resource_volume& volume)>;

    zip_catalogue_load_request(std::string archive_path, zip_compare_function compare,
                               file_pattern_filter file_filter, SP<zip_catalogue_resource_volume> volume,
                               completion_function completion);

    void io_phase(io_worker_context& context) override;
    void main_phase() override;

private:
    std::string archive_path_;
    zip_compare_function compare_;
    file_pattern_filter file_filter_;
    SP<zip_catalogue> catalogue_;
    SP<zip_catalogue_resource_volume> volume_;
    completion_function completion_;
};
