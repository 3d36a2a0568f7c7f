// Escaping, transformation lists and format conversion for the code-point regex.
#include "text/snippets/regex/regex_transforms.h"

#include "core/base/log.h"

#include <algorithm>
#include <stdexcept>

namespace {

// Prepares text for the regex engine: escapes literals, turns option letters into flags, rewrites
// conditional formats and reads transformation lists. parse_regex_transforms first splits the text
// into raw records and then compiles each through compile_transform_regex and
// transform_replace_flags, so a list and a single transformation treat their options alike.
// Letters other than those two functions look for have no effect.
bool holds(u32_range text, char32_t c) {
    return std::find(text.begin, text.end, c) != text.end;
}

// The three parts of a record as written, escapes included, held until the scan has shown that the
// record is complete.
struct raw_transform {
    std::u32string regex;
    std::u32string format;
    std::u32string options;
};

} // namespace

std::u32string regex_escape(u32_range text) {
    // The terminating NUL is part of the set, so code point 0 is escaped too.
    static const char32_t special[] = U".[]{}+*?|^$()-,=:!\\";
    std::u32string out;
    out.reserve(text.size());
    for (const char32_t* p = text.begin; p != text.end; ++p) {
        // The 20 entries are 19 visible characters and the NUL, so this count must change together
        // with the string. "a.b" becomes "a\.b".
        if (std::find(special, special + 20, *p) != special + 20)
            out.push_back(U'\\');
        out.push_back(*p);
    }
    return out;
}

utf32_regex compile_transform_regex(u32_range regex, u32_range options) {
    return utf32_regex::compile(regex, holds(options, U'i') ? utf32_regex::icase : 0);
}

// The letters 'g' and 'm' remove restrictions: empty options give format_all, first_only and
// single_line together, while "gm" leaves format_all alone.
int32_t transform_replace_flags(u32_range options) {
    int32_t flags = utf32_regex::format_all;
    if (!holds(options, U'g'))
        flags |= utf32_regex::first_only;
    if (!holds(options, U'm'))
        flags |= utf32_regex::single_line;
    return flags;
}

std::u32string convert_format_conditionals(u32_range format) {
    try {
        // In "(?1:x" the match is "1:", and "$1" puts back the digit without the colon. The
        // statics are built on the first call; if compiling throws, they stay unbuilt and the next
        // call tries again.
        static const std::u32string pattern = U"(\\(?[0-9]+):";
        static const utf32_regex conditional = utf32_regex::compile(u32_range(pattern), 0);
        static const std::u32string replacement = U"$1";
        // Flags of 0 leave first_only out, so all the matches are replaced.
        return utf32_regex::replace(format, conditional, u32_range(replacement), 0);
    } catch (const std::runtime_error& error) {
        log_stream() << "regex error: " << error.what();
        return std::u32string(format.begin, format.end);
    }
}

// Clears out first, then scans with the same escape rules as snippet fields. Because compiling
// comes after the scan, a bad regex throws with the transformations before it already in out.
void parse_regex_transforms(u32_range text, std::vector<snippet_transform>& out) {
    enum class state { between, comment, regex, regex_escape, format, format_escape, options };
    out.clear();
    std::vector<raw_transform> records;
    state s = state::between;
    const char32_t* record_start = nullptr;
    for (const char32_t* p = text.begin; p != text.end; ++p) {
        const char32_t c = *p;
        switch (s) {
        // Characters between records other than '#' and '/' are skipped, which allows blank lines
        // and indentation.
        case state::between:
            if (c == U'#') {
                s = state::comment;
            } else if (c == U'/') {
                records.emplace_back();
                record_start = p;
                s = state::regex;
            }
            break;
        case state::comment:
            if (c == U'\n')
                s = state::between;
            break;
        // Line feeds and ';' are ordinary characters in the regex and the format; they end a
        // record from the options on.
        case state::regex:
            if (c == U'/') {
                s = state::format;
            } else {
                records.back().regex.push_back(c);
                if (c == U'\\')
                    s = state::regex_escape;
            }
            break;
        case state::regex_escape:
            records.back().regex.push_back(c);
            s = state::regex;
            break;
        case state::format:
            if (c == U'/') {
                s = state::options;
            } else {
                records.back().format.push_back(c);
                if (c == U'\\')
                    s = state::format_escape;
            }
            break;
        case state::format_escape:
            records.back().format.push_back(c);
            s = state::format;
            break;
        case state::options:
            if (c == U'\n' || c == U';')
                s = state::between;
            else if (c == U'#')
                s = state::comment;
            else
                records.back().options.push_back(c);
            break;
        }
    }
    // Ending in the options is fine, as the last record needs no separator. In these four states
    // the open record is the last one, so pop_back removes just that, and record_start is set.
    if (s == state::regex || s == state::regex_escape || s == state::format || s == state::format_escape) {
        log_stream() << "Malformed regex transform: " << utf32_to_utf8(u32_range(record_start, text.end));
        records.pop_back();
    }
    for (const raw_transform& record : records) {
        snippet_transform transform;
        transform.regex = compile_transform_regex(u32_range(record.regex), u32_range(record.options));
        transform.format = record.format;
        transform.flags = transform_replace_flags(u32_range(record.options));
        out.push_back(std::move(transform));
    }
}
