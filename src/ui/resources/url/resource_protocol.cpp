// The "res://" and "file://" URL schemes, and the texture cache's reads through them.
#include "ui/resources/url/resource_protocol.h"

#include "core/fs/async_file_system.h"
#include "core/fs/file.h"
#include "core/text/inline_buffer.h"
#include "render/texture/texture_cache.h"
#include "ui/resources/loader/resource_loader.h"
#include "ui/resources/url/url_registry.h"

#include <string>

namespace {

substring after_scheme(substring url, const char* scheme) {
    const substring prefix(scheme);
    return url.starts_with(prefix) ? substring(url.begin + prefix.length(), url.end) : substring();
}

// Hands a URL read to a texture read: the bytes on the reading thread, the end on the main thread.
class texture_read_adapter : public read_file_callback {
public:
    // Keeps its own copy of the URL, because the texture side is told the URL it asked for and not
    // the path the file system reports, which both phases ignore.
    texture_read_adapter(std::string url, std::unique_ptr<texture_read_callback> callback)
        : url_(std::move(url)), callback_(std::move(callback)) {}
    void file_read(substring, const char* data, uint64_t size) override {
        // Null data marks a failed read; the size is then forced to 0 so that the two always
        // agree.
        callback_->data_read(url_, data, data ? static_cast<std::size_t>(size) : 0);
    }
    void main_file_read(substring, const char*, uint64_t) override { callback_->finished(); }

private:
    std::string url_;
    std::unique_ptr<texture_read_callback> callback_;
};

} // namespace

bool resource_protocol::read(substring url, inline_buffer& out, uint64_t limit) {
    return loader_.read_file(after_scheme(url, scheme()), out, limit);
}

void resource_protocol::read_async(substring url, std::unique_ptr<read_file_callback> callback,
                                   uint64_t limit) {
    loader_.read_file_async(after_scheme(url, scheme()), std::move(callback), limit);
}

bool resource_protocol::real_path(substring url, inline_buffer& out) {
    return loader_.real_path(after_scheme(url, scheme()), out);
}

bool file_protocol::read(substring url, inline_buffer& out, uint64_t limit) {
    // The file function takes a C string, and a substring need not end in a terminator, hence the
    // copy.
    const std::string path = after_scheme(url, scheme()).to_string();
    return read_file_into_buffer(path.c_str(), out, limit);
}

void file_protocol::read_async(substring url, std::unique_ptr<read_file_callback> callback, uint64_t limit) {
    files_.read_file(after_scheme(url, scheme()), std::move(callback), limit, 0);
}

bool file_protocol::real_path(substring url, inline_buffer& out) {
    // The disk is not consulted, so true does not mean that the file exists.
    out.append(after_scheme(url, scheme()));
    return true;
}

void read_textures_through_urls() {
    // The reader captures nothing and looks the protocol up again at each read, so it does not
    // matter whether the protocols are registered before or after this call. A URL no protocol
    // matches still ends properly: the texture callback gets null data with size 0, then
    // finished().
    global_texture_cache().set_url_reader(
        [](const std::string& url, std::unique_ptr<texture_read_callback> callback, std::size_t limit) {
            url_read_file_async(url, std::make_unique<texture_read_adapter>(url, std::move(callback)), limit);
        });
}

void register_resource_url_protocols(async_file_system& files, resource_loader& loader) {
    // Neither prefix begins the other, so the order of these two registrations does not affect
    // which handler a URL gets.
    register_url_protocol(std::make_unique<file_protocol>(files));
    register_url_protocol(std::make_unique<resource_protocol>(loader));
    read_textures_through_urls();
}
