// The date grammar of the search keys: numbered fields joined by one-character separators.
#include "corvane/operations/dates/query_date.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <ctime>
#include <string>

using ostrel::packed_time;

namespace {

// A packed time holds signed microseconds in 52 bits.
constexpr int64_t packed_microseconds_limit = int64_t(1) << 51;
// A packed time keeps the zone offset in 12 signed bits of minutes; a larger one would be stored
// wrapped round to another zone.
constexpr int64_t packed_offset_limit = int64_t(1) << 11;

class date_reader {
public:
    explicit date_reader(substring text) : at_(text.begin), end_(text.end) {}

    bool at_end() const { return at_ == end_; }

    // The separator after a field. Blanks before it are skipped, but blanks that only lead to the
    // end of the text are left over and make the date invalid.
    bool separator(char& out) {
        skip_blanks();
        if (at_end())
            return false;
        out = *at_++;
        return true;
    }

    bool integer(int32_t& out) {
        skip_blanks();
        const char* digits = sign();
        int64_t value = 0;
        const char* c = digits;
        for (; c != end_ && is_digit(*c); ++c) {
            value = value * 10 + (*c - '0');
            if (value > INT32_MAX)
                return false;
        }
        if (c == digits)
            return false;
        out = int32_t(*at_ == '-' ? -value : value);
        at_ = c;
        return true;
    }

    // Seconds may carry a fraction; they are read in single precision.
    bool seconds(float& out) {
        skip_blanks();
        const char* c = sign();
        const char* whole = c;
        while (c != end_ && is_digit(*c))
            ++c;
        bool any_digit = c != whole;
        if (c != end_ && *c == '.') {
            const char* fraction = ++c;
            while (c != end_ && is_digit(*c))
                ++c;
            any_digit = any_digit || c != fraction;
        }
        if (!any_digit)
            return false;
        out = std::strtof(std::string(at_, c).c_str(), nullptr);
        if (!std::isfinite(out))
            return false;
        at_ = c;
        return true;
    }

private:
    static bool is_digit(char c) { return c >= '0' && c <= '9'; }
    static bool is_blank(char c) {
        return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
    }

    void skip_blanks() {
        while (at_ != end_ && is_blank(*at_))
            ++at_;
    }

    // Just past an optional sign.
    const char* sign() const {
        if (at_ != end_ && (*at_ == '+' || *at_ == '-'))
            return at_ + 1;
        return at_;
    }

    const char* at_;
    const char* end_;
};

struct date_fields {
    int32_t year = 0;
    int32_t month = 1;
    int32_t day = 1;
    int32_t hour = 0;
    int32_t minute = 0;
    float seconds = 0;
    char zone = 0; // 0 when none was written
    int32_t zone_hours = 0;
    int32_t zone_minutes = 0;
};

// What follows a field: the end of the text, or the expected separator and then either the end
// (a trailing separator leaves the next field at its default) or the next field.
enum class after_field { done, next_field, invalid };

after_field expect_separator(date_reader& reader, char expected) {
    if (reader.at_end())
        return after_field::done;
    char separator = 0;
    if (!reader.separator(separator) || separator != expected)
        return after_field::invalid;
    return reader.at_end() ? after_field::done : after_field::next_field;
}

// Reads the fields; true when the text ends where a field or a separator may end it.
bool read_fields(substring text, date_fields& fields) {
    date_reader reader(text);
    if (!reader.integer(fields.year))
        return false;
    int32_t* const later[] = {&fields.month, &fields.day, &fields.hour, &fields.minute};
    const char separators[] = {'-', '-', 'T', ':'};
    for (size_t i = 0; i < 4; ++i) {
        const after_field next = expect_separator(reader, separators[i]);
        if (next != after_field::next_field)
            return next == after_field::done;
        if (!reader.integer(*later[i]))
            return false;
    }
    after_field next = expect_separator(reader, ':');
    if (next != after_field::next_field)
        return next == after_field::done;
    if (!reader.seconds(fields.seconds))
        return false;
    // A zone may follow the seconds only.
    if (reader.at_end())
        return true;
    if (!reader.separator(fields.zone))
        return false;
    if (fields.zone == 'Z')
        return reader.at_end();
    if (fields.zone != '+' && fields.zone != '-')
        return false;
    if (reader.at_end())
        return true;
    if (!reader.integer(fields.zone_hours))
        return false;
    next = expect_separator(reader, ':');
    if (next != after_field::next_field)
        return next == after_field::done;
    return reader.integer(fields.zone_minutes) && reader.at_end();
}

packed_time pack_microseconds(int64_t microseconds, int64_t offset_minutes) {
    const uint64_t offset_bits = uint64_t(uint16_t(offset_minutes)) << 52;
    const uint64_t micro_bits = uint64_t(microseconds) & ((uint64_t(1) << 52) - 1);
    return packed_time(offset_bits | micro_bits);
}

} // namespace

bool parse_query_date(substring text, packed_time& out) {
    date_fields fields;
    if (!read_fields(text, fields))
        return false;
    const float whole_seconds = std::trunc(fields.seconds);
    if (std::fabs(whole_seconds) > float(INT32_MAX / 2) || fields.year < INT32_MIN + 1900)
        return false;
    tm calendar{};
    calendar.tm_year = fields.year - 1900;
    calendar.tm_mon = fields.month - 1;
    calendar.tm_mday = fields.day;
    calendar.tm_hour = fields.hour;
    calendar.tm_min = fields.minute;
    calendar.tm_sec = int(whole_seconds);
    errno = 0;
    const time_t as_utc = timegm(&calendar);
    if (as_utc == time_t(-1) && errno != 0)
        return false;
    const int64_t fraction = int64_t((fields.seconds - whole_seconds) * 1000000.0f);

    int64_t offset = 0;
    int64_t instant = 0;
    if (fields.zone == 0) {
        // Local wall-clock time, with the offset in force at that date.
        tm local = calendar;
        local.tm_isdst = -1;
        errno = 0;
        const time_t local_instant = mktime(&local);
        if (local_instant == time_t(-1) && errno != 0)
            return false;
        instant = local_instant;
        offset = (int64_t(as_utc) - instant) / 60;
    } else {
        if (fields.zone != 'Z')
            offset = int64_t(fields.zone_hours) * 60 + fields.zone_minutes;
        if (fields.zone == '-')
            offset = -offset;
        if (offset < -packed_offset_limit || offset >= packed_offset_limit)
            return false;
        instant = int64_t(as_utc) - offset * 60;
    }
    if (instant <= -packed_microseconds_limit / 1000000 || instant >= packed_microseconds_limit / 1000000)
        return false;
    const int64_t microseconds = instant * 1000000 + fraction;
    if (microseconds < -packed_microseconds_limit || microseconds >= packed_microseconds_limit)
        return false;
    out = pack_microseconds(microseconds, offset);
    return true;
}
