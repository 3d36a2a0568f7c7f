// Wildcard matching of file names and paths, and include/exclude filters.
#include "core/fs/file_pattern.h"

#include "core/text/inline_buffer.h"

namespace {

// Sorts pattern text into suffix, name and path kinds, then tests names or directory-and-name
// pairs against single patterns, lists and include/exclude filters. Name and path patterns end up
// in wildcard_match; suffix patterns take a shorter tail comparison. The pair functions share one
// route: a path pattern is first rewritten into a scratch buffer, the pair is joined with '/' in
// another, and the two texts are matched. Letter case is folded for ASCII only, so bytes of
// multi-byte characters must be equal.
char fold(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c;
}
bool same(char a, char b) {
    return fold(a) == fold(b);
}
bool is_continuation(char c) {
    return (static_cast<uint8_t>(c) & 0xC0) == 0x80;
}

// One character: a lead byte and the continuation bytes after it.
const char* next_character(const char* s, const char* end) {
    // The first byte is consumed without a check, so s must be below end; this also guarantees
    // progress when s stands on a continuation byte.
    ++s;
    while (s < end && is_continuation(*s)) {
        ++s;
    }
    return s;
}

// One pair of buffers serves the whole list, because each path test empties them before use. An
// empty list matches nothing.
bool list_matches_pair(const std::vector<file_pattern>& list, substring name, substring directory,
                       bool is_directory) {
    inline_buffer pattern_scratch;
    inline_buffer subject_scratch;
    for (const file_pattern& pattern : list) {
        if (file_pattern_matches_path(pattern, name, directory, is_directory, pattern_scratch,
                                      subject_scratch)) {
            return true;
        }
    }
    return false;
}

// An exclude match wins over an include match. Directories face the include list too: with only
// "*.cpp" included, a directory named src is rejected.
bool filter_matches_pair(const file_pattern_filter& filter, substring name, substring directory,
                         bool is_directory) {
    if (!filter.include.empty() && !list_matches_pair(filter.include, name, directory, is_directory)) {
        return false;
    }
    return !list_matches_pair(filter.exclude, name, directory, is_directory);
}

} // namespace

bool wildcard_match(substring pattern, substring subject, bool leading_directory) {
    if (pattern.empty()) {
        return true;
    }
    const char* p = pattern.begin;
    const char* p_end = pattern.end;
    const char* s = subject.begin;
    const char* s_end = subject.end;

    // The literal prefix up to the first star.
    while (p < p_end && *p != '*' && s < s_end) {
        if (*p == '?') {
            s = next_character(s, s_end);
        } else if (same(*p, *s)) {
            ++s;
        } else {
            return false;
        }
        ++p;
    }

    // The literal suffix after the last star, matched from the end. A leading-directory match
    // may end anywhere in the subject, so there is no end to anchor to.
    if (!leading_directory && s < s_end) {
        // Both ends shrink together and never cross the prefix already consumed, so no byte is
        // matched twice: "a*a" does not match "a".
        while (p < p_end && s < s_end && p_end[-1] != '*') {
            if (p_end[-1] == '?') {
                --s_end;
                while (s_end > s && is_continuation(*s_end)) {
                    --s_end;
                }
            } else if (same(p_end[-1], s_end[-1])) {
                --s_end;
            } else {
                // No result yet: the unmatched tail stays in the pattern for the middle loop to
                // judge.
                break;
            }
            --p_end;
        }
    }

    // The middle, with one restart point after the most recent star.
    const char* restart_p = nullptr;
    const char* restart_s = nullptr;
    while (s < s_end) {
        if (p == p_end) {
            return leading_directory && *s == '/';
        }
        const char c = *p;
        if (c == '*') {
            if (p + 1 == p_end) {
                return true;
            }
            // The star first tries to cover nothing. Each later mismatch lets it cover one byte
            // more: for "*ab*" against "aab", 'b' fails at offset 1, the restart resumes there and
            // "ab" fits.
            restart_p = ++p;
            restart_s = s + 1;
            continue;
        }
        if (c == '?') {
            s = next_character(s, s_end);
            ++p;
            continue;
        }
        if (same(c, *s)) {
            ++s;
            ++p;
            continue;
        }
        if (restart_p == nullptr) {
            return false;
        }
        // Going back to the latest star is enough, since whatever an earlier star could give up,
        // the latest one can cover.
        p = restart_p;
        s = restart_s++;
    }
    // The subject is used up, so only stars, which can match nothing, may remain: "a*" matches
    // "a", "ab" does not.
    for (; p < p_end; ++p) {
        if (*p != '*') {
            return false;
        }
    }
    return true;
}

file_pattern make_file_pattern(substring text) {
    file_pattern pattern{text.to_string(), file_pattern_name};
    if (text.find_char('/') != nullptr) {
        pattern.kind = file_pattern_path;
    } else if (text.length() > 1 && text[0] == '*' &&
               substring(text.begin + 1, text.end).find_first_of("*?") == nullptr) {
        pattern.kind = file_pattern_suffix;
    }
    return pattern;
}

bool match_file_pattern(substring text, file_pattern_kind kind, substring name) {
    if (kind == file_pattern_suffix) {
        // Skips the leading star, so a suffix text must hold at least that one byte.
        return name.ends_with_nocase(substring(text.begin + 1, text.end));
    }
    return wildcard_match(text, name, false);
}

bool file_pattern::matches(substring name) const {
    return match_file_pattern(text, kind, name);
}

bool file_pattern_list_matches(const std::vector<file_pattern>& list, substring name) {
    for (const file_pattern& pattern : list) {
        if (pattern.matches(name)) {
            return true;
        }
    }
    return false;
}

bool file_pattern_filter_matches(const file_pattern_filter& filter, substring name) {
    if (!filter.include.empty() && !file_pattern_list_matches(filter.include, name)) {
        return false;
    }
    return !file_pattern_list_matches(filter.exclude, name);
}

bool file_pattern_matches_path(const file_pattern& pattern, substring name, substring directory,
                               bool is_directory, inline_buffer& pattern_scratch,
                               inline_buffer& subject_scratch) {
    // Suffix and name patterns ignore the directory and leave both buffers untouched.
    if (pattern.kind != file_pattern_path) {
        return pattern.matches(name);
    }
    substring text = pattern.text;
    bool leading_directory = false;
    pattern_scratch.resize(0);
    if (text[0] != '*' && text[0] != '/') {
        pattern_scratch.append(substring("*/"));
        leading_directory = true;
    }
    const bool names_directory = text.end[-1] == '/';
    // For a directory, "src/" is cut to "src" so that "/p/src" itself can match, its joined path
    // having no final slash. A lone "/" becomes empty and matches everything.
    if (is_directory && names_directory) {
        --text.end;
        leading_directory = true;
    }
    pattern_scratch.append(text);
    if (!is_directory && names_directory) {
        pattern_scratch.push_back('*');
    }
    subject_scratch.resize(0);
    subject_scratch.append(directory);
    subject_scratch.push_back('/');
    subject_scratch.append(name);
    return wildcard_match(pattern_scratch.view(), subject_scratch.view(), leading_directory);
}

bool file_pattern_list_matches_path(const std::vector<file_pattern>& list, substring name,
                                    substring directory) {
    return list_matches_pair(list, name, directory, false);
}

bool file_pattern_list_matches_dir(const std::vector<file_pattern>& list, substring name,
                                   substring directory) {
    return list_matches_pair(list, name, directory, true);
}

bool file_pattern_filter_matches_path(const file_pattern_filter& filter, substring name,
                                      substring directory) {
    return filter_matches_pair(filter, name, directory, false);
}

bool file_pattern_filter_matches_dir(const file_pattern_filter& filter, substring name, substring directory) {
    return filter_matches_pair(filter, name, directory, true);
}

substring file_pattern_literal_prefix(const file_pattern& pattern) {
    const substring text = pattern.text;
    const char* wildcard = text.find_first_of("*?");
    return substring(text.begin, wildcard != nullptr ? wildcard : text.end);
}

void file_pattern_list_anchor(std::vector<std::string>& patterns, substring base_directory) {
    for (std::string& pattern : patterns) {
        if (pattern.size() >= 2 && pattern[0] == '/' && pattern[1] == '/') {
            pattern = base_directory.to_string() + pattern.substr(1);
        }
    }
}
