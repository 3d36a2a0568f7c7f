/*
 * Builds a package's catalogue in the I/O phase and hands it to the volume in the main phase,
 * which must come second. The start-up cache can supply the index, so that the archive need not be
 * opened here.
 */
#include "ui/resources/volumes/zip_catalogue_load_request.h"

#include "core/codec/byte_stream.h"
#include "core/fs/file.h"
#include "ui/resources/cache/startup_cache.h"

zip_catalogue_load_request::zip_catalogue_load_request(std::string archive_path, zip_compare_function compare,
                                                       file_pattern_filter file_filter,
                                                       SP<zip_catalogue_resource_volume> volume,
                                                       completion_function completion)
    : archive_path_(std::move(archive_path)), compare_(compare), file_filter_(std::move(file_filter)),
      volume_(std::move(volume)), completion_(std::move(completion)) {}

void zip_catalogue_load_request::io_phase(io_worker_context&) {
    SP<file_data> cached;
    file_info info;
    // A cached index counts only while the file's modification time and size both equal those
    // stored with it; otherwise the archive is read afresh.
    if (startup_cache_lookup(archive_path_, cached) && stat_path(archive_path_.c_str(), info) &&
        cached->modification_time == static_cast<uint64_t>(info.last_write_time) &&
        cached->size == static_cast<uint64_t>(info.size)) {
        cached->hits.fetch_add(1, std::memory_order_relaxed);
    } else {
        cached = nullptr;
    }
    catalogue_ = SP<zip_catalogue>(new zip_catalogue(archive_path_, compare_,
                                                     cached ? cached->content.data() : nullptr,
                                                     cached ? cached->content.size() : 0));
    if (!cached && startup_cache_is_recording(archive_path_)) {
        binary_output_stream index;
        catalogue_->write_index(index);
        // Asked again because the first stat is skipped when the lookup finds nothing, leaving the
        // info unfilled.
        if (stat_path(archive_path_.c_str(), info))
            startup_cache_store(archive_path_, index.data(), index.size(), info.last_write_time, info.size);
    }
    // Filtering comes after the index was stored, so the cached copy holds all entries and suits a
    // later load with another filter.
    catalogue_->apply_file_filter(file_filter_);
}

void zip_catalogue_load_request::main_phase() {
    // Installed before the completion runs, so the callee finds the new catalogue in the volume.
    volume_->install(std::move(catalogue_));
    if (completion_)
        completion_(*volume_);
}
