// BufferSource: where a buffer's text comes from (a file); the buffer asks it to read the text again
// when it is reverted or reopened in another encoding.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

class TextBuffer;
class TokenStorage;

class BufferSource {
public:
    virtual ~BufferSource() = default;
    // Empty for a source that has no lasting origin.
    virtual std::string path() const = 0;
    virtual void set_encoding(uint32_t encoding) = 0;
    // Fills storage in the background; when done, calls TextBuffer::reload_done on the main
    // thread with the filled storage, or with null when reading failed or was cancelled.
    virtual void start_reading(TextBuffer& buffer, std::unique_ptr<TokenStorage> storage) = 0;
    virtual void cancel() = 0;
    // From 0 to 1.
    virtual float progress() const = 0;
};
