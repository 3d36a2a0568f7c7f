// One blocking HTTP or HTTPS request whose reply is streamed to a handler.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct http_request_info {
    std::int32_t scheme = 0; // 1 HTTPS, anything else HTTP
    std::int32_t method = 0; // 0 GET, anything else POST; only 1 sends the body
    std::string host;        // UTF-8 server name
    std::string path;        // path and query, as sent in the request line
    std::string user_agent;
    bool allow_cache = false; // false asks every cache on the way to be bypassed
    std::vector<char> body;   // the POST body
    std::uint16_t port = 0;   // 0: 443 for HTTPS, 80 for HTTP
};

// Receives the reply on the requesting thread. Owned by the caller.
class http_connection_handler {
public:
    virtual ~http_connection_handler() = default;
    // The final reply's status and Content-Length (0 when it has none); true to read the body.
    virtual bool on_response(std::uint32_t status, std::uint32_t content_length) = 0;
    // At most 4096 bytes at a time; true to go on.
    virtual bool on_data(const char* bytes, std::uint32_t count) = 0;
    // Once, at the end: whether the whole body was read and accepted.
    virtual void on_complete(bool success) = 0;
};

// Blocks until the reply has been read or the request failed. True when the request was sent (the
// outcome reaches the handler's on_complete); false when it could not be, in which case
// on_complete(false) has been called unless the request could not even be prepared. Certificates
// and host names are verified; redirects are followed to http and https only.
bool http_request(const http_request_info& request, http_connection_handler& handler);

// Tests only: trusts the certificate authorities of a PEM file instead of the system's (empty: the
// system's alone). No setting or command line reaches it; the program never calls it.
void set_http_test_authority(std::string pem_path);
