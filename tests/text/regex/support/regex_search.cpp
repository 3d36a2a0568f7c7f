// Test searches in UTF-8 and UTF-32.
#include "text/regex/support/regex_search.h"

#include "core/text/unicode.h"
#include "text/regex/match/capture_groups.h"
#include "text/regex/match/run_program.h"
#include "text/regex/program/fast_regex.h"

#include <vector>

namespace {

// Runs a compiled regex on a text and formats the match and its groups as byte offsets from the
// start of that text. One form searches the UTF-8 bytes directly; the other converts the
// surrounding context to UTF-32, runs the same program on the code points and maps the resulting
// pointers back to byte offsets. Both keep their scratch per thread between calls.
std::string span_text(long start, long end) {
    return std::to_string(start) + "-" + std::to_string(end);
}

// A null data pointer means that no context was given. An empty view with a non-null pointer still
// counts as a context.
substring whole(std::string_view text, std::string_view context) {
    return context.data() == nullptr ? substring(text) : substring(context);
}

} // namespace

std::string search_text(const fast_regex& regex, std::string_view text, std::string_view context) {
    const substring around = whole(text, context);
    // Reused, as callers that search often do: large programs take megabytes of thread buffer.
    thread_local match_scratch scratch;
    regex_span found{};
    std::vector<regex_span> groups;
    if (!regex.match_captures_in(substring(text), around, &found, &groups, scratch)) {
        return scratch.failure() != nullptr ? std::string("error: ") + scratch.failure() : "none";
    }
    std::string out = span_text(found.first - text.data(), found.second - text.data());
    for (const regex_span& g : groups) {
        out += g.first == nullptr ? "|-" : "|" + span_text(g.first - text.data(), g.second - text.data());
    }
    return out;
}

std::string search_text_utf32(const fast_regex& regex, std::string_view text, std::string_view context) {
    const substring around = whole(text, context);
    const std::u32string units = utf8_to_utf32(around);
    // Byte offset of every code point of the context, and one past the end.
    std::vector<long> bytes;
    // Records code point starts by skipping continuation bytes. The pass at the end adds the final
    // entry without reading that byte: "aé" gives 0, 1, 3.
    for (const char* p = around.begin; p <= around.end; ++p) {
        if (p == around.end || (static_cast<uint8_t>(*p) & 0xC0) != 0x80) {
            bytes.push_back(p - text.data());
        }
    }
    // Offsets are relative to text, so context before it is negative. For text "ab" in context
    // "xxab" the entries are -2 to 2, giving first 2 and last 4. Both loops rely on text lying
    // inside the context.
    size_t first = 0;
    while (bytes[first] < 0) {
        ++first;
    }
    size_t last = first;
    while (bytes[last] < static_cast<long>(text.size())) {
        ++last;
    }
    if (regex.program.code.empty()) {
        return "none";
    }
    thread_local match_scratch scratch;
    capture_log log = scratch.take_log(regex.slot_count != 0);
    run_program_args args;
    args.program = &regex.program.code;
    args.sets = &regex.sets;
    args.slot_count = regex.slot_count;
    args.filter = &regex.start;
    const run_range<char32_t> range{units.data() + first, units.data() + last, units.data(),
                                    units.data() + units.size()};
    raw_match found;
    std::string out = "none";
    if (!run_program_utf32(scratch, args, log, range, found) && scratch.failure() != nullptr) {
        out = std::string("error: ") + scratch.failure();
    } else if (found.matched) {
        // Turns a pointer into units back into a byte offset; the extra entry in bytes serves a
        // match ending at the end of the context.
        const auto at = [&](const void* p) { return bytes[static_cast<const char32_t*>(p) - units.data()]; };
        out = span_text(at(found.start), at(found.end));
        std::vector<std::pair<const char32_t*, const char32_t*>> groups;
        fill_capture_groups<std::pair<const char32_t*, const char32_t*>, char32_t>(log, found.capture_head,
                                                                                   regex.slot_count, groups);
        for (const auto& g : groups) {
            out += g.first == nullptr ? "|-" : "|" + span_text(at(g.first), at(g.second));
        }
    }
    // Hands the log taken above back to the scratch on failure and mismatch too.
    scratch.keep_log(log);
    return out;
}
