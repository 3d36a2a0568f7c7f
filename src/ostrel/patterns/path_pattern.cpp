// Compiling and testing gitignore-style path patterns.
#include "ostrel/patterns/path_pattern.h"

#include "ostrel/patterns/glob.h"

#include <cstring>

namespace ostrel {

namespace {

// Compiles one rule line into flags, a text and a kind of comparison, then tests paths against the
// result. Parsing moves the "!" and '/' markers into flags and shortens star runs before it
// chooses the comparison, since that choice depends on what is left. Testing picks the whole path
// or the file name by those flags and updates a state the caller carries from pattern to pattern.
constexpr int64_t glob_depth = 64;

// A tab is not in this set, so one at the end of a line stays part of the pattern.
bool is_trailing_blank(char c) {
    return c == '\n' || c == '\r' || c == ' ';
}

} // namespace

std::optional<path_pattern> path_pattern::parse(substring text, substring base, bool ignore_case,
                                                bool keep_leading_slash) {
    if (text.empty())
        return std::nullopt;
    path_pattern pattern;
    const char* begin = text.begin;
    const char* end = text.end;
    // Only the first byte is a marker: "!#x" negates the literal "#x", and "\#x" is no comment
    // because it starts with the backslash.
    if (*begin == '!') {
        pattern.negated = true;
        ++begin;
    } else if (*begin == '#') {
        return std::nullopt;
    }

    // Trailing line ends and spaces go, except one space escaped by a backslash ("foo\ ").
    const char* trimmed = end;
    while (trimmed > begin && is_trailing_blank(trimmed[-1]))
        --trimmed;
    if (trimmed < end && trimmed > begin && trimmed[-1] == '\\' && *trimmed == ' ')
        ++trimmed;
    end = trimmed;

    std::string& out = pattern.text;
    out.reserve(static_cast<size_t>(end - begin));
    bool at_segment_start = true;
    bool needs_wildcards = false; // '?', '[' or an escape
    int stars_kept = 0;
    for (const char* p = begin; p < end;) {
        const char c = *p;
        if (c == '\\') {
            if (p + 1 == end)
                break; // a backslash at the very end is dropped
            // Both bytes stay so that match_glob sees the escape; the flag rules out the byte
            // comparisons, which would take the backslash literally.
            out.push_back('\\');
            out.push_back(p[1]);
            needs_wildcards = true;
            p += 2;
            continue;
        }
        if (c == '*') {
            const char* run_end = p;
            while (run_end < end && *run_end == '*')
                ++run_end;
            const bool whole_segment = at_segment_start && (run_end == end || *run_end == '/');
            const int keep = (whole_segment && run_end - p >= 2) ? 2 : 1;
            out.append(static_cast<size_t>(keep), '*');
            stars_kept += keep;
            at_segment_start = false;
            p = run_end;
            continue;
        }
        if (c == '?' || c == '[')
            needs_wildcards = true;
        out.push_back(c);
        at_segment_start = c == '/';
        ++p;
    }

    if (!out.empty() && out.back() == '/') {
        out.pop_back();
        pattern.directory_only = true;
    }
    // Decided after the trailing '/' is gone but before the leading one goes: "build/" is tested
    // by name, while "/build" stays anchored although its text becomes "build".
    pattern.anchored = out.find('/') != std::string::npos;
    if (!keep_leading_slash && !out.empty() && out.front() == '/')
        out.erase(0, 1);
    // With base "src", "/build" becomes "src/build". An unanchored pattern needs no base, as it
    // sees only the file name.
    if (pattern.anchored && !base.empty()) {
        std::string joined = base.to_string();
        joined.push_back('/');
        joined += out;
        out = std::move(joined);
    }

    // A single star in front of plain text needs no matcher: "*.o" becomes a suffix, while "a*b"
    // and "**" go to match_glob.
    if (stars_kept == 0 && !needs_wildcards)
        pattern.kind = pattern_kind::exact;
    else if (stars_kept == 1 && !needs_wildcards && !pattern.anchored && !out.empty() && out.front() == '*')
        pattern.kind = pattern_kind::suffix;
    else
        pattern.kind = pattern_kind::glob;

    // Done after the join so that the base is lowered too.
    if (ignore_case)
        ascii_lower_in_place(out);
    if (out.empty())
        return std::nullopt;
    return pattern;
}

void path_pattern::matches(const match_path& path, bool is_directory, pattern_match& state) const {
    // A pattern that cannot change whether the path ends up matched is not tested: a positive one
    // once the path is matched, a negated one while it is not.
    if (negated ? state != pattern_match::matched : state == pattern_match::matched)
        return;
    if (directory_only && !is_directory)
        return;
    bool matched = false;
    if (anchored) {
        switch (kind) {
        case pattern_kind::glob:
            // Running out of depth is not glob_match either, so it counts as no match.
            matched = match_glob(text.c_str(), path.path, glob_path_name, glob_depth) == glob_match;
            break;
        case pattern_kind::exact:
            matched = path.length == text.size() && std::memcmp(path.path, text.data(), text.size()) == 0;
            break;
        case pattern_kind::suffix:
            break;
        }
    } else {
        const uint64_t name_length = static_cast<uint64_t>(path.path + path.length - path.name);
        switch (kind) {
        case pattern_kind::glob:
            matched = match_glob(text.c_str(), path.name, 0, glob_depth) == glob_match;
            break;
        case pattern_kind::exact:
            matched = name_length == text.size() && std::memcmp(path.name, text.data(), text.size()) == 0;
            break;
        case pattern_kind::suffix: {
            const uint64_t literal_length = text.size() - 1;
            // The length test comes first, or the start of the comparison could fall before the
            // name. For "*.o" and "main.o" the literal length is 2, and the last 2 of 6 bytes are
            // compared.
            matched = name_length >= literal_length && std::memcmp(path.name + name_length - literal_length,
                                                                   text.data() + 1, literal_length) == 0;
            break;
        }
        }
    }
    if (matched)
        state = negated ? pattern_match::negated : pattern_match::matched;
}

match_path split_file_name(substring path) {
    match_path result;
    result.path = path.begin;
    result.length = path.length();
    const char* slash = path.begin ? std::strrchr(path.begin, '/') : nullptr;
    result.name = slash ? slash + 1 : path.begin;
    return result;
}

} // namespace ostrel
