// OutStream, the sink a saved text is written into, and FileOutStream, which writes a file either
// in place or through a temporary file that replaces the target only once everything was written.
#pragma once

#include "core/fs/temporary_file.h"

#include <cstddef>
#include <cstdint>
#include <string>

// Commit statuses.
inline constexpr int32_t commit_succeeded = 0;
inline constexpr int32_t commit_write_protected = 1;
inline constexpr int32_t commit_symlink = 3;
inline constexpr int32_t commit_failed = 4;

class OutStream {
public:
    virtual ~OutStream() = default;
    // The bytes written; 0 for no bytes, no open file or a failed write (the first failure is kept).
    virtual size_t write(const void* data, size_t count) = 0;
    // Called once, after the last write. Clears message and sets status to 0 first; on failure
    // gives the reason in message and a commit status.
    virtual bool commit(std::string& message, int32_t& status) = 0;
};

// Flags of FileOutStream.
// Write a temporary file beside the target and rename it over the target at commit.
inline constexpr int32_t out_stream_atomic = 1;
// Give a read-only target (its owner's write bit clear) the write bit instead of failing.
inline constexpr int32_t out_stream_clear_read_only = 2;

class FileOutStream : public OutStream {
public:
    // Never throws: a failure to open is kept and reported by commit.
    // names makes the temporary file's names (random ones unless a test needs others).
    FileOutStream(const std::string& path, int32_t flags,
                  const temporary_name_fn& names = random_temporary_name);
    // A stream deleted without commit closes its file and removes its temporary file.
    ~FileOutStream() override;
    FileOutStream(const FileOutStream&) = delete;
    FileOutStream& operator=(const FileOutStream&) = delete;

    size_t write(const void* data, size_t count) override;
    bool commit(std::string& message, int32_t& status) override;

    // Empty when the target is written directly.
    const std::string& temporary_path() const { return temporary_; }

private:
    void open_direct();
    void keep_error(int error);
    bool fail(std::string& message, int32_t& status, int32_t code, std::string text);

    int fd_ = -1;
    std::string temporary_;
    std::string target_;
    int first_error_ = 0;
    int32_t flags_;
};
