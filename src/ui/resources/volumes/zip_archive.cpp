/*
 * Wraps a minizip handle: open it, walk the central directory to learn each member's position,
 * then go straight back to a position to inflate that member. The walk and the reads both move the
 * handle's current member, so they must not overlap. Without an open archive the walk visits
 * nothing, the count is 0 and a read returns an error.
 */
#include "ui/resources/volumes/zip_archive.h"

#include <minizip/unzip.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <ctime>
#include <limits>

namespace {

std::atomic<zip_open_hook> open_hook{nullptr};

constexpr int64_t file_time_units_per_second = 10000000;
// The 11644473600 seconds from 1601-01-01 to 1970-01-01, times the 10000000 units in a second.
constexpr int64_t file_time_of_1970 = 116444736000000000;

} // namespace

void set_zip_open_hook(zip_open_hook hook) {
    // Release here pairs with the acquire in open, so a thread that sees the hook also sees what
    // was written before it was set. A null hook turns the calls off.
    open_hook.store(hook, std::memory_order_release);
}

uint32_t zip_directory_length(substring name) {
    const char* slash = name.rfind('/');
    // "a/b/c.txt" gives 3. A name whose only '/' comes first gives 0 like one without any, and its
    // file name then keeps the slash.
    return slash ? static_cast<uint32_t>(slash - name.begin) : 0;
}

int64_t zip_member_time(uint32_t year, uint32_t month, uint32_t day, uint32_t hour, uint32_t minute,
                        uint32_t second) {
    // Only the date goes through mktime, which reads it as local time; the time of day is added as
    // plain seconds, so the offset from UTC at midnight counts for the whole day.
    std::tm midnight{};
    midnight.tm_year = static_cast<int>(year) - 1900;
    midnight.tm_mon = static_cast<int>(month);
    midnight.tm_mday = static_cast<int>(day);
    // Whether daylight saving applies on that day is for the C library to find out.
    midnight.tm_isdst = -1;
    const int64_t seconds = static_cast<int64_t>(std::mktime(&midnight)) + int64_t(hour) * 3600 +
                            int64_t(minute) * 60 + int64_t(second);
    // One second after the start of 1970 UTC gives 116444736010000000.
    return seconds * file_time_units_per_second + file_time_of_1970;
}

bool zip_archive::open(const char* path) {
    // An archive opened earlier is released first, or its handle would leak.
    close();
    if (zip_open_hook hook = open_hook.load(std::memory_order_acquire))
        hook(path);
    handle_ = unzOpen64(path);
    return handle_ != nullptr;
}

void zip_archive::close() {
    if (handle_)
        unzClose(handle_);
    handle_ = nullptr;
}

uint64_t zip_archive::member_count() const {
    unz_global_info64 info{};
    if (!handle_ || unzGetGlobalInfo64(handle_, &info) != UNZ_OK)
        return 0;
    return info.number_entry;
}

void zip_archive::for_each_member(const std::function<void(const zip_entry&)>& visit) {
    if (!handle_)
        return;
    for (int status = unzGoToFirstFile(handle_); status == UNZ_OK; status = unzGoToNextFile(handle_)) {
        unz_file_info64 info{};
        char name[name_buffer_size];
        if (unzGetCurrentFileInfo64(handle_, &info, name, sizeof name, nullptr, 0, nullptr, 0) != UNZ_OK)
            return;
        // The terminator needs a byte too: a name of 1023 bytes is kept, one of 1024 is skipped
        // and the walk goes on.
        if (info.size_filename >= name_buffer_size)
            continue;
        unz64_file_pos position{};
        if (unzGetFilePos64(handle_, &position) != UNZ_OK)
            return;
        // Positions are kept in 32 bits: a member past that could not be found again.
        if (position.pos_in_zip_directory > std::numeric_limits<uint32_t>::max() ||
            position.num_of_file > std::numeric_limits<uint32_t>::max())
            continue;
        zip_entry member;
        // The name ends at its first NUL, if it holds one, and points into the local buffer, so a
        // visitor that keeps it must copy it.
        member.name = substring(name, strnlen(name, info.size_filename));
        member.directory_length = zip_directory_length(member.name);
        member.crc = static_cast<uint32_t>(info.crc);
        member.size = info.uncompressed_size;
        const tm_unz& date = info.tmu_date;
        member.modification_time = static_cast<uint64_t>(
            zip_member_time(date.tm_year, date.tm_mon, date.tm_mday, date.tm_hour, date.tm_min, date.tm_sec));
        member.position = static_cast<uint32_t>(position.pos_in_zip_directory);
        member.file_number = static_cast<uint32_t>(position.num_of_file);
        visit(member);
    }
}

result<void> zip_archive::read_member(uint32_t position, uint32_t file_number, char* out, uint64_t size) {
    if (!handle_)
        return error(error_kind::io, "the package cannot be opened");
    unz64_file_pos at{position, file_number};
    if (unzGoToFilePos64(handle_, &at) != UNZ_OK || unzOpenCurrentFile(handle_) != UNZ_OK)
        return error(error_kind::malformed, "the member cannot be found in the package");
    uint64_t done = 0;
    while (done < size) {
        // minizip takes the length as unsigned and returns the count as int, so a step is at most
        // 1 GiB; larger members take several rounds.
        const uint64_t step = std::min<uint64_t>(size - done, 1u << 30);
        const int got = unzReadCurrentFile(handle_, out + done, static_cast<unsigned>(step));
        if (got <= 0)
            break;
        done += static_cast<uint64_t>(got);
    }
    // Closing compares the CRC-32 of what was inflated with the stored one once all of it was read.
    const int closed = unzCloseCurrentFile(handle_);
    // Tested only after the member was closed, so a short read does not leave it open in the
    // handle. A short read is reported ahead of the close status.
    if (done != size)
        return error(error_kind::malformed, "the member ends early or is damaged");
    if (closed == UNZ_CRCERROR)
        return error(error_kind::malformed,
                     "the member's CRC-32 does not match its content: the package is damaged");
    if (closed != UNZ_OK)
        return error(error_kind::malformed, "the member cannot be read");
    return {};
}
