// The bounded string receiver of HTTP replies.
#include "core/system/string_http_handler.h"

// Gathers the reply body in target_ chunk by chunk, and empties it on overflow or failure so that
// no partial body is left behind.
bool string_http_connection_handler::on_response(std::uint32_t status, std::uint32_t) {
    return status == 200;
}

bool string_http_connection_handler::on_data(const char* bytes, std::uint32_t count) {
    // A chunk that exactly fills the remaining room is still accepted.
    if (count > limit_ - target_.size()) {
        target_.clear();
        return false;
    }
    target_.append(bytes, count);
    return true;
}

void string_http_connection_handler::on_complete(bool success) {
    if (!success)
        target_.clear();
}
