// A URL scheme handler: how textures, images and documents read files named by URL.
#pragma once

#include "core/text/substring.h"

#include <cstdint>
#include <memory>

class inline_buffer;
class read_file_callback;

// Reads report to a read_file_callback, the file system's listener interface: its two phases
// (bytes, then the end) belong together.
class url_protocol {
public:
    virtual ~url_protocol() = default;
    // The prefix this handler answers for, e.g. "res://".
    virtual const char* scheme() const = 0;
    // The whole resource into out; false (out as it was) when it cannot be read or exceeds limit.
    virtual bool read(substring url, inline_buffer& out, uint64_t limit) = 0;
    // Calls the callback's data phase, then its finished phase (no bytes on failure), then frees it.
    virtual void read_async(substring url, std::unique_ptr<read_file_callback> callback, uint64_t limit) = 0;
    // The file system path behind the URL into out; false when there is none.
    virtual bool real_path(substring url, inline_buffer& out) = 0;
};
