// The reading side of zip archives, all of it minizip's: an open archive, its members walked in
// central-directory order, and single members inflated from their recorded position. One archive
// is not safe to use from two threads at once; its owner serialises every call.
#pragma once

#include "core/base/result.h"
#include "core/text/substring.h"

#include <cstdint>
#include <functional>

// One member as the central directory describes it.
struct zip_entry {
    // The member's full name.
    substring name;
    // Bytes before the name's last '/'; 0 when it has none.
    uint32_t directory_length = 0;
    uint32_t crc = 0;
    uint64_t size = 0;
    // 100-nanosecond units since 1601-01-01, from the member's local date and time.
    uint64_t modification_time = 0;
    // Where minizip finds the member again without walking the directory.
    uint32_t position = 0;
    uint32_t file_number = 0;

    substring directory() const { return substring(name.begin, directory_length); }
    // The text after the directory and its '/'.
    substring file_name() const {
        return directory_length == 0 ? name : substring(name.begin + directory_length + 1, name.end);
    }
};

class zip_archive {
public:
    // Names are read into a buffer of this size, terminator included; longer ones are skipped.
    static constexpr uint32_t name_buffer_size = 1024;

    zip_archive() = default;
    ~zip_archive() { close(); }
    zip_archive(const zip_archive&) = delete;
    zip_archive& operator=(const zip_archive&) = delete;

    bool open(const char* path);
    void close();
    bool is_open() const { return handle_ != nullptr; }
    // What the archive's end record claims.
    uint64_t member_count() const;
    // Visits the members from the first until the end or the first unreadable one; a visited name
    // lives until the visit returns. Members whose name does not fit the name buffer are skipped:
    // cut, two of them could share a name.
    // A std::function: one visit per member, from a lambda of the caller.
    void for_each_member(const std::function<void(const zip_entry&)>& visit);
    // Inflates exactly size bytes of the member at the position and, when that is the whole
    // member, checks them against its stored CRC-32; an error on anything short of that.
    result<void> read_member(uint32_t position, uint32_t file_number, char* out, uint64_t size);

private:
    void* handle_ = nullptr;
};

// The bytes before the name's last '/'; 0 when it has none.
uint32_t zip_directory_length(substring name);

// The local date and time of a member (month 0 to 11) in 100-nanosecond units since 1601-01-01.
int64_t zip_member_time(uint32_t year, uint32_t month, uint32_t day, uint32_t hour, uint32_t minute,
                        uint32_t second);

// Called with the path before every attempt to open an archive (tests count them).
// A plain function: a process-wide hook slot with no state of its own.
using zip_open_hook = void (*)(const char* archive_path);
void set_zip_open_hook(zip_open_hook hook);
