/*
 * Answers file queries from a zip index and inflates entries, on the calling thread for read_file
 * or on an I/O worker for read_file_async. Lookups go through the current catalogue_, which starts
 * empty rather than null and is swapped whole by install. An asynchronous read carries its own
 * reference to the catalogue into a queued request, whose result then takes the callback and the
 * bytes through a worker phase and a main-thread phase. A read that gives no bytes is explained
 * afterwards by a second lookup of the same path.
 */
#include "ui/resources/volumes/zip_catalogue_resource_volume.h"

#include "core/concurrency/io_scheduler.h"
#include "core/fs/async_file_system.h"
#include "core/memory/memory_arena.h"

#include <string>

namespace {

// Why an entry gave no bytes.
read_failure entry_failure(const zip_catalogue& catalogue, substring path, uint64_t limit) {
    // Call this only after a read has failed, since an entry that is present and within the limit
    // is reported as failed. The limit is inclusive: with a limit of 1000, an entry of 1001 bytes
    // is too_large, while one of exactly 1000 must have failed for another reason.
    const zip_entry* entry = catalogue.find_entry(path);
    if (!entry)
        return read_failure::not_found;
    return entry->size > limit ? read_failure::too_large : read_failure::failed;
}

// Inflates one entry on a worker; both phases of the caller's callback get the bytes, or null.
class zip_read_file_result final : public result_helper {
public:
    zip_read_file_result(std::string path, std::unique_ptr<read_file_callback> callback,
                         std::unique_ptr<char[]> data, uint64_t size)
        : path_(std::move(path)), callback_(std::move(callback)), data_(std::move(data)), size_(size) {}

    void deliver_on_worker() override { callback_->file_read(path_, data_.get(), size_); }
    void deliver_on_main() override { callback_->main_file_read(path_, data_.get(), size_); }

private:
    std::string path_;
    std::unique_ptr<read_file_callback> callback_;
    // Both phases are lent this one buffer, which is freed with the result.
    std::unique_ptr<char[]> data_;
    uint64_t size_;
};

class zip_read_file_request final : public io_request {
public:
    // The path is copied because a substring only views the caller's characters, which may be gone
    // when a worker gets here. Holding the catalogue lets install replace the volume's index
    // without disturbing a queued read.
    zip_read_file_request(SP<zip_catalogue> catalogue, substring path, uint64_t limit,
                          std::unique_ptr<read_file_callback> callback)
        : catalogue_(std::move(catalogue)), path_(path.to_string()), limit_(limit),
          callback_(std::move(callback)) {}

    void run(io_worker_context& context) override {
        std::unique_ptr<char[]> data;
        uint64_t size = 0;
        // The outcome must be set before the callback is moved out below, which leaves callback_
        // null; for the same reason a request can run only once.
        callback_->set_failure(catalogue_->read_entry(path_, limit_, data, size)
                                   ? read_failure::none
                                   : entry_failure(*catalogue_, path_, limit_));
        // The result owns the callback from here, so that it dies on the main thread.
        result_helper::deliver(
            std::make_unique<zip_read_file_result>(path_, std::move(callback_), std::move(data), size),
            context);
    }

private:
    SP<zip_catalogue> catalogue_;
    std::string path_;
    uint64_t limit_;
    std::unique_ptr<read_file_callback> callback_;
};

} // namespace

// The methods use catalogue_ without a null check, so install must be given a real catalogue too.
// The scheduler is held by reference and must outlive the volume.
zip_catalogue_resource_volume::zip_catalogue_resource_volume(io_scheduler& scheduler)
    : catalogue_(new zip_catalogue()), scheduler_(scheduler) {}

read_failure zip_catalogue_resource_volume::read_file(substring path, inline_buffer& out, uint64_t limit) {
    return catalogue_->read_entry(path, out, limit) ? read_failure::none
                                                    : entry_failure(*catalogue_, path, limit);
}

void zip_catalogue_resource_volume::read_file_async(substring path,
                                                    std::unique_ptr<read_file_callback> callback,
                                                    uint64_t limit) {
    scheduler_.enqueue(
        SP<io_request>(new zip_read_file_request(catalogue_, path, limit, std::move(callback))), 0);
}

bool zip_catalogue_resource_volume::exists(substring path) {
    return catalogue_->find_entry(path) != nullptr;
}

bool zip_catalogue_resource_volume::stat(substring path, file_info& out) {
    const zip_entry* entry = catalogue_->find_entry(path);
    if (!entry)
        return false;
    // Resetting first keeps values from an earlier use of the caller's struct out of the fields
    // not set here.
    out = file_info{};
    out.path = entry->name;
    out.size = static_cast<int64_t>(entry->size);
    out.last_write_time = static_cast<int64_t>(entry->modification_time);
    out.creation_time = 0;
    return true;
}

void zip_catalogue_resource_volume::list_files(const file_pattern& pattern, substring prefix,
                                               resource_index_map& index, std::vector<file_info>& out,
                                               memory_arena& arena) {
    std::vector<const zip_entry*> entries;
    // The pattern is matched against names inside the archive, before the prefix is put on.
    catalogue_->list_files(pattern, entries);
    std::string path;
    for (const zip_entry* entry : entries) {
        path.assign(prefix.begin, prefix.length());
        path += '/';
        path.append(entry->name.begin, entry->name.length());
        file_info info;
        info.size = static_cast<int64_t>(entry->size);
        info.last_write_time = static_cast<int64_t>(entry->modification_time);
        info.flags = 0;
        // The string is reused on the next turn, so the listed path needs its own copy, which
        // lives as long as the arena. Prefix "skins" and entry "a/b.png" give "skins/a/b.png".
        add_listed_file(arena.copy(substring(path)), info, index, out);
    }
}
