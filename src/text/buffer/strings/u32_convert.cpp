/*
 * Gives the core's UTF-8 and UTF-32 converters one name for each kind of argument. The JSON and
 * log functions build on utf8_from_u32string and utf32_from_string, so text leaves and enters the
 * engine as UTF-8.
 */
#include "text/buffer/strings/u32_convert.h"

#include "core/base/log.h"
#include "core/json/json_value.h"

std::u32string utf32_from_utf8_range(substring text) {
    return utf8_to_utf32(text);
}

std::u32string utf32_from_string(const std::string& text) {
    return utf8_to_utf32(substring(text));
}

std::u32string utf32_from_cstring(const char* text) {
    return utf8_to_utf32(substring(text));
}

std::string utf8_from_utf32_range(u32_range code_points) {
    return utf32_to_utf8(code_points);
}

std::string utf8_from_u32string(const std::u32string& text) {
    return utf32_to_utf8(u32_range(text));
}

substring utf8_from_utf32_buffer(u32_range code_points, inline_buffer& buffer) {
    return utf32_to_utf8_buffer(code_points, buffer);
}

u32_range utf32_from_utf8_buffer(substring text, inline_buffer& buffer) {
    return utf8_to_utf32_buffer(text, buffer);
}

value u32_to_value(const std::u32string& text) {
    return value(utf8_from_u32string(text));
}

// True says only that v held a string: one with malformed UTF-8 also returns true, and out is then
// empty.
bool value_to_u32string(const value& v, std::u32string& out) {
    if (!v.is_string())
        return false;
    out = utf32_from_string(v.string_value());
    return true;
}

log_stream& u32_to_log(log_stream& stream, const std::u32string& text) {
    stream << utf8_from_u32string(text);
    return stream;
}
