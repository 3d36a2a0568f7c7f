/*
 * Keeps the registered scheme handlers in one mutex-guarded list and passes each read or path
 * query to the handler whose prefix matches. Every query first calls find_protocol, which holds
 * the lock only for the search, and then calls the handler unlocked. The full URL is handed on, so
 * a handler strips its own prefix.
 */
#include "ui/resources/url/url_registry.h"

#include "core/fs/async_file_system.h"
#include "ui/resources/url/url_protocol.h"

#include <mutex>
#include <string>
#include <vector>

namespace {

struct registered_protocol {
    std::string prefix;
    std::unique_ptr<url_protocol> protocol;
};

// Built on first use, as the list below is, so neither depends on the initialisation order of
// static objects elsewhere.
std::mutex& registry_mutex() {
    static std::mutex mutex;
    return mutex;
}

std::vector<registered_protocol>& registry() {
    static std::vector<registered_protocol> protocols;
    return protocols;
}

// Protocols are registered at start-up and cleared at shut-down, so the handler found here
// outlives the call made through it.
url_protocol* find_protocol(substring url) {
    std::lock_guard<std::mutex> lock(registry_mutex());
    for (const registered_protocol& entry : registry()) {
        if (url.starts_with(substring(entry.prefix)))
            return entry.protocol.get();
    }
    return nullptr;
}

} // namespace

void register_url_protocol(std::unique_ptr<url_protocol> protocol) {
    if (!protocol)
        return;
    // The prefix is copied while protocol still owns the handler; the push_back below moves it
    // away.
    std::string prefix = protocol->scheme() ? protocol->scheme() : "";
    std::lock_guard<std::mutex> lock(registry_mutex());
    registry().push_back({std::move(prefix), std::move(protocol)});
}

void clear_url_protocols() {
    // Declared outside the locked block so that the handlers are destroyed after the mutex is
    // released; a destructor that came back to the registry would otherwise deadlock.
    std::vector<registered_protocol> old;
    {
        std::lock_guard<std::mutex> lock(registry_mutex());
        old.swap(registry());
    }
}

bool url_read_file(substring url, inline_buffer& out, uint64_t limit) {
    url_protocol* protocol = find_protocol(url);
    return protocol && protocol->read(url, out, limit);
}

void url_read_file_async(substring url, std::unique_ptr<read_file_callback> callback, uint64_t limit) {
    if (!callback)
        return;
    if (url_protocol* protocol = find_protocol(url)) {
        protocol->read_async(url, std::move(callback), limit);
        return;
    }
    callback->file_read(url, nullptr, 0);
    callback->main_file_read(url, nullptr, 0);
}

bool url_real_path(substring url, inline_buffer& out) {
    url_protocol* protocol = find_protocol(url);
    return protocol && protocol->real_path(url, out);
}
