/*
 * Strips the scheme from a URL and passes the rest on as a path, to the file system for one
 * protocol and to the resource loader for the other. Texture reads arrive from the texture cache
 * instead: the reader installed there wraps the cache's callback in an adapter and starts an
 * ordinary URL read with it.
 */
#include "ui/resources/loader/url_protocols.h"

#include "core/fs/async_file_system.h"
#include "core/fs/file.h"
#include "core/memory/inline_buffer.h"
#include "render/texture/texture_cache.h"
#include "ui/resources/loader/resource_loader.h"
#include "ui/resources/url/url_registry.h"

#include <cstring>

namespace {

substring after_scheme(substring url, const char* scheme) {
    const size_t length = std::strlen(scheme);
    if (url.size() < length)
        return substring(url.end, url.end);
    return substring(url.begin + length, url.end);
}

// Hands a URL read to a texture read: the bytes where they arrive, the end on the main thread.
class texture_url_read final : public read_file_callback {
public:
    texture_url_read(std::string url, std::unique_ptr<texture_read_callback> texture)
        : url_(std::move(url)), texture_(std::move(texture)) {}

    // The texture side is told the full URL, not the name the reader passes. Null data is reported
    // with size 0, whatever size came with it.
    void file_read(substring, const char* data, uint64_t size) override {
        texture_->data_read(url_, data, data ? size : 0);
    }
    void main_file_read(substring, const char*, uint64_t) override { texture_->finished(); }

private:
    std::string url_;
    std::unique_ptr<texture_read_callback> texture_;
};

} // namespace

bool file_protocol::read(substring url, inline_buffer& out, uint64_t limit) {
    // A view into the URL need not end in a null byte, so the path is copied before c_str.
    const std::string path = after_scheme(url, scheme()).to_string();
    return read_file_into_buffer(path.c_str(), out, limit);
}

void file_protocol::read_async(substring url, std::unique_ptr<read_file_callback> callback, uint64_t limit) {
    files_.read_file(after_scheme(url, scheme()), std::move(callback), limit, 0);
}

bool file_protocol::real_path(substring url, inline_buffer& out) {
    out.append(after_scheme(url, scheme()));
    return true;
}

bool resource_protocol::read(substring url, inline_buffer& out, uint64_t limit) {
    return resources_.read_file(after_scheme(url, scheme()), out, limit);
}

void resource_protocol::read_async(substring url, std::unique_ptr<read_file_callback> callback,
                                   uint64_t limit) {
    resources_.read_file_async(after_scheme(url, scheme()), std::move(callback), limit);
}

bool resource_protocol::real_path(substring url, inline_buffer& out) {
    return resources_.real_path(after_scheme(url, scheme()), out);
}

void read_textures_through_urls() {
    global_texture_cache().set_url_reader(
        [](const std::string& url, std::unique_ptr<texture_read_callback> callback, std::size_t limit) {
            url_read_file_async(url, std::make_unique<texture_url_read>(url, std::move(callback)), limit);
        });
}
