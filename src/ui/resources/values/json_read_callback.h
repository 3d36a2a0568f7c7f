// The read callback of operations that read JSON files: the bytes are parsed where they arrive,
// into a value slot that belongs to this one read; the finished phase is each operation's own.
#pragma once

#include "core/fs/async_file_system.h"

#include <cstdint>

class value;

// A listener of the file system's reads, whose phases belong together.
class json_read_callback : public read_file_callback {
public:
    explicit json_read_callback(value* slot) : slot_(slot) {}

    // No bytes (a file no mount could read) parse as empty text: a null value and no error.
    void file_read(substring path, const char* data, uint64_t size) final;

protected:
    value* slot_;
    bool parsed_ = false;
    // The parser's error position, counted from 0, and its static message.
    std::int32_t line_ = 0;
    std::int32_t column_ = 0;
    const char* message_ = "";
};
