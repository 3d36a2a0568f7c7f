// Fetching a new build into the update folder: the signed manifest, then the patch for exactly the
// installed files or else the full package, verified file by file before anything is written.
#pragma once

#include "core/base/result.h"
#include "corvane/self_update/update_delivery.h"
#include "corvane/self_update/update_manifest.h"

#include <atomic>
#include <cstddef>
#include <functional>
#include <string>
#include <vector>

struct download_update_request {
    std::string manifest_host;
    std::string manifest_path;
    std::string update_host;
    std::string update_path; // the full package; the patches' paths derive from it
    std::string public_key;  // hexadecimal DER of the signing key
    std::string install_folder;
    std::string update_folder;
};

// The patch made for an installation: update_path without its extension from the first '.' of
// its last part, then ".", the identity's first 32 digits and ".pak.xz".
std::string patch_package_path(const std::string& update_path, const std::string& identity);

// The most a package for this manifest may decode to: twice the files' total length, 256 bytes
// per file and 16 MiB for the header, attributes and patch control data, below 4 GiB.
std::size_t package_output_limit(const std::vector<manifest_file>& files);

class download_update_operation {
public:
    using progress_callback = std::function<void(double)>;
    using status_callback = std::function<void(const std::string&)>;
    using done_callback = std::function<void(result<void>)>;

    // Calls progress(0) and status("Downloading…") before it returns, then runs on a detached
    // thread. Every callback runs on the delivery's queue, done last, after which the operation
    // frees itself: the starter must drop its pointer in done.
    static download_update_operation* start(download_update_request request, progress_callback progress,
                                            status_callback status, done_callback done,
                                            update_delivery delivery);
    // The run ends quietly with success at its next cancel point; a transfer under way stops.
    void cancel() { cancelled_.store(true, std::memory_order_release); }
    bool cancelled() const { return cancelled_.load(std::memory_order_acquire); }

    // Posts to the delivery's queue; the handlers of its transfers report through these.
    void post_progress(double fraction);
    void post_status(std::string text);

private:
    download_update_operation(download_update_request request, progress_callback progress,
                              status_callback status, done_callback done, update_delivery delivery);
    void run();
    result<void> download();

    std::atomic<bool> cancelled_{false};
    download_update_request request_;
    progress_callback progress_;
    status_callback status_;
    done_callback done_;
    update_delivery delivery_;
};
