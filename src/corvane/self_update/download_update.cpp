// The update download's worker: manifest, local package, patch or full package, verified writes.
#include "corvane/self_update/download_update.h"

#include "core/concurrency/thread.h"
#include "core/fs/file.h"
#include "core/json/json_reader.h"
#include "corvane/self_update/manifest_signature.h"
#include "corvane/self_update/pack.h"
#include "corvane/self_update/xz_stream.h"

#include <limits>
#include <memory>
#include <thread>

namespace {

// Runs one update download on a detached thread: start makes the opening callbacks itself, run
// calls download, and the last item run posts delivers the result and frees the operation.
// download fetches and checks the manifest, packs the installed files it lists and asks for the
// patch named after that pack's identity; if that request does not complete, it fetches the full
// package instead. On both paths the files are verified against the manifest before they are
// written to the update folder. Progress and status items carry a bare pointer to the operation,
// so they have to be posted before that last item.
constexpr const char* user_agent = "velvane-update/3.0";
// 1 GiB, the most that is read from one installed file while the local pack is built.
constexpr std::uint64_t installed_file_limit = 1ull << 30;

// The line is a parameter because __LINE__ written in here would name this helper instead of the
// step that failed.
error download_error(const char* message, int line) {
    return error("run", __FILE__, line, message);
}

// Receives one package and tells the window how much of it came.
class download_handler : public http_connection_handler {
public:
    download_handler(std::string& target, std::size_t output_limit, bool& complete,
                     download_update_operation& operation)
        : inner_(target, output_limit), complete_(complete), operation_(operation) {
        // The patch request and the full request share one flag, so each handler clears it first;
        // a request that ends without on_complete then counts as incomplete.
        complete_ = false;
    }

    bool on_response(std::uint32_t status, std::uint32_t content_length) override {
        content_length_ = content_length;
        return inner_.on_response(status, content_length);
    }
    bool on_data(const char* bytes, std::uint32_t count) override {
        inner_.on_data(bytes, count);
        received_ += count;
        // A length of 0 gives no fraction and would be a division by zero, so no progress is
        // posted. With 1000 bytes announced and 250 received so far, the window gets 0.25.
        if (content_length_ != 0)
            operation_.post_progress(static_cast<double>(received_) / static_cast<double>(content_length_));
        // Cancellation is polled once per block of data, so a cancel takes effect when the next
        // block arrives.
        return !operation_.cancelled();
    }
    void on_complete(bool success) override {
        inner_.on_complete(success);
        complete_ = success;
    }

private:
    xz_string_http_connection_handler inner_;
    bool& complete_;
    download_update_operation& operation_;
    std::uint64_t content_length_ = 0;
    std::uint64_t received_ = 0;
};

} // namespace

std::string patch_package_path(const std::string& update_path, const std::string& identity) {
    const std::size_t slash = update_path.rfind('/');
    // The search starts at the last slash so that a dot in a directory name is not taken for the
    // extension: "/v1.2/app.pak.xz" is cut to "/v1.2/app", and the identity and ".pak.xz" follow.
    const std::size_t dot = update_path.find('.', slash == std::string::npos ? 0 : slash);
    std::string path = dot == std::string::npos ? update_path : update_path.substr(0, dot);
    return path + "." + identity.substr(0, 32) + ".pak.xz";
}

std::size_t package_output_limit(const std::vector<manifest_file>& files) {
    // Summed in 64 bits. Two files of 1000 and 3000 bytes give 16777216 + 2256 + 6256 = 16785728.
    std::uint64_t total = 16ull << 20;
    for (const manifest_file& file : files)
        total += 2ull * file.len + 256;
    // The clamp comes before the cast, so the value also fits a 32-bit size_t instead of being cut
    // off.
    return static_cast<std::size_t>(
        std::min<std::uint64_t>(total, std::numeric_limits<std::uint32_t>::max()));
}

download_update_operation::download_update_operation(download_update_request request,
                                                     progress_callback progress, status_callback status,
                                                     done_callback done, update_delivery delivery)
    : request_(std::move(request)), progress_(std::move(progress)), status_(std::move(status)),
      done_(std::move(done)), delivery_(delivery) {}

download_update_operation* download_update_operation::start(download_update_request request,
                                                            progress_callback progress,
                                                            status_callback status, done_callback done,
                                                            update_delivery delivery) {
    auto* operation = new download_update_operation(std::move(request), std::move(progress),
                                                    std::move(status), std::move(done), delivery);
    // Called directly, before the thread exists, so both opening reports come ahead of anything
    // the worker posts.
    if (operation->progress_)
        operation->progress_(0.0);
    if (operation->status_)
        operation->status_("Downloading\u2026");
    std::thread([operation] { operation->run(); }).detach();
    return operation;
}

void download_update_operation::post_progress(double fraction) {
    // The item does not keep the operation alive. It relies on run posting the owning item later
    // to the same queue.
    delivery_.main_queue->post([this, fraction] {
        if (progress_)
            progress_(fraction);
    });
}

void download_update_operation::post_status(std::string text) {
    delivery_.main_queue->post([this, text = std::move(text)] {
        if (status_)
            status_(text);
    });
}

void download_update_operation::run() {
    set_thread_name("download_update");
    // Held through a pointer because the lambda below is not mutable: its captures are const, yet
    // the result must be moved out into done_.
    auto outcome = std::make_shared<result<void>>(download());
    // The last item owns the operation: done runs, then the operation goes (or goes with the
    // item when the queue is cleared first).
    work_queue* queue = delivery_.main_queue;
    // Ownership passes to the item here. Nothing of this object may be touched after the post,
    // since the queue's thread may already have run the item and freed it.
    queue->post([self = std::unique_ptr<download_update_operation>(this), outcome] {
        if (self->done_)
            self->done_(std::move(*outcome));
    });
}

result<void> download_update_operation::download() {
    // Leftovers of an earlier run go first, so a run that is cancelled or fails early leaves no
    // old files behind that could pass for its result.
    delete_directory_tree(request_.update_folder);
    if (cancelled())
        return {};

    std::string text;
    fetch_xz_document(request_.manifest_host, request_.manifest_path, user_agent, delivery_.port,
                      manifest_output_limit, text);
    // An empty text is the only sign of a failed fetch that is looked at here.
    if (text.empty())
        return download_error("Unable to download manifest", __LINE__);
    const json_parse_result manifest = parse_json(text);
    if (!manifest)
        return download_error("Unable to read manifest", __LINE__);
    // Must stay ahead of read_manifest_files: no path or request is derived from the file list
    // until the signature has matched.
    if (!verify_manifest_signature(manifest.document, request_.public_key))
        return download_error("Unable to validate manifest", __LINE__);
    const std::vector<manifest_file> files = read_manifest_files(manifest.document);
    // Names become paths below the installation and the update folder: none may lead outside.
    for (const manifest_file& file : files) {
        if (!manifest_name_is_safe(file.name))
            return download_error("Unable to validate manifest", __LINE__);
    }

    pack_builder local;
    for (const manifest_file& file : files) {
        const std::string path = request_.install_folder + "/" + file.name;
        std::string bytes;
        // A file that cannot be read is left out and does not fail the run. The identity is
        // computed from the files that were added, in manifest order, so a missing file or another
        // order leads to a different patch path.
        if (read_file_to_string(path.c_str(), bytes, installed_file_limit))
            local.add_file(file.name, bytes.data(), bytes.size(), 0);
        if (cancelled())
            return {};
    }
    const std::string identity = local_package_identity(local.bytes());
    const std::size_t limit = package_output_limit(files);

    std::string package;
    bool complete = false;
    http_request_info request;
    request.scheme = 1;
    request.host = request_.update_host;
    request.path = patch_package_path(request_.update_path, identity);
    request.user_agent = user_agent;
    request.allow_cache = true;
    request.port = delivery_.port;
    {
        download_handler handler(package, limit, complete, *this);
        http_request(request, handler);
    }
    // Only an incomplete patch request falls through to the full package. Once a patch has
    // arrived, a failure to check, apply or write it ends the run with an error.
    if (complete) {
        post_status("Applying patch\u2026");
        if (!pack_is_valid(package))
            return download_error("Corrupt patch", __LINE__);
        pack_builder assembled;
        if (!apply_patch_package(files, local.bytes(), package, assembled))
            return download_error("Unable to apply patch", __LINE__);
        // Tests the assembled result rather than the patch, because a patch can apply without
        // complaint and still yield other bytes than the manifest lists.
        if (!verify_package_files(files, assembled.bytes()))
            return download_error("Patch didn't apply correctly", __LINE__);
        // The last cancel point on this path; a cancel after it no longer stops the write.
        if (cancelled())
            return {};
        if (!write_package_files(files, assembled.bytes(), request_.update_folder)) {
            // A failed write may have left some files behind, and a partial update must not stay
            // in the folder.
            delete_directory_tree(request_.update_folder);
            return download_error("Unable to write patch", __LINE__);
        }
        return {};
    }

    package.clear();
    // Host, user agent, cache setting and port are reused from the patch request. The package was
    // emptied above so that no bytes of a broken patch transfer mix with the full one.
    request.path = request_.update_path;
    {
        download_handler handler(package, limit, complete, *this);
        http_request(request, handler);
    }
    post_status("Extracting\u2026");
    // The complete flag is not consulted on this path, so a transfer that was cut short has to be
    // caught by this check or the next.
    if (!pack_is_valid(package))
        return download_error("Corrupt download", __LINE__);
    if (!verify_package_files(files, package))
        return download_error("Download doesn't match manifest", __LINE__);
    if (!write_package_files(files, package, request_.update_folder)) {
        delete_directory_tree(request_.update_folder);
        return download_error("Unable to write update", __LINE__);
    }
    return {};
}
