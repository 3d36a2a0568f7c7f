// Collects the body of an HTTP reply with status 200 into a string, up to a byte limit; anything
// else (another status, a failed or cut transfer, a body past the limit) leaves the string empty.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "core/system/http.h"

class string_http_connection_handler : public http_connection_handler {
public:
    // target is not owned and must outlive the request.
    string_http_connection_handler(std::string& target, std::size_t limit) : target_(target), limit_(limit) {}

    bool on_response(std::uint32_t status, std::uint32_t content_length) override;
    // False, and the transfer stops, once the body would pass the limit.
    bool on_data(const char* bytes, std::uint32_t count) override;
    void on_complete(bool success) override;

private:
    std::string& target_;
    std::size_t limit_;
};
