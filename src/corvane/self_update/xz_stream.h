// XZ documents decoded while their bytes arrive, with a bound on what they may decode to.
#pragma once

#include "core/system/http.h"

#include <cstddef>
#include <cstdint>
#include <string>

#include <lzma.h>

class xz_stream {
public:
    // output_limit bounds the decoded bytes: a stream that decodes to more stops and counts as
    // damaged, so a small download cannot fill memory before anything vouches for it.
    explicit xz_stream(std::size_t output_limit);
    ~xz_stream();
    xz_stream(const xz_stream&) = delete;
    xz_stream& operator=(const xz_stream&) = delete;

    // Decodes what the bytes give. A damaged or over-long stream stops decoding silently; it
    // never reaches its end, and finished() then stays false.
    void feed(const char* bytes, std::size_t count);
    // The stream's end marker was decoded and every check passed.
    bool finished() const { return ended_; }
    std::string& output() { return output_; }

private:
    lzma_stream stream_ = LZMA_STREAM_INIT;
    std::string output_;
    std::size_t limit_;
    bool failed_ = false;
    bool ended_ = false;
};

// The XZ dictionary a document may need; documents that need more are refused.
inline constexpr std::uint64_t xz_memory_limit = 64ull << 20;
// A manifest decodes to at most this many bytes.
inline constexpr std::size_t manifest_output_limit = 64u << 20;

// Decodes a 200 reply's body into the target, which stays empty unless the whole transfer
// succeeded and the stream ended intact.
class xz_string_http_connection_handler : public http_connection_handler {
public:
    xz_string_http_connection_handler(std::string& target, std::size_t output_limit)
        : target_(target), stream_(output_limit) {}

    bool on_response(std::uint32_t status, std::uint32_t content_length) override;
    bool on_data(const char* bytes, std::uint32_t count) override;
    void on_complete(bool success) override;

private:
    std::string& target_;
    xz_stream stream_;
};

// One HTTPS GET of an XZ document into target (empty unless it all arrived and decoded).
void fetch_xz_document(const std::string& host, const std::string& path, const char* user_agent,
                       std::uint16_t port, std::size_t output_limit, std::string& target);
