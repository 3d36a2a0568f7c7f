// Shell-style wildcard matching: one recursive function, no allocation.
#include "ostrel/attributes/glob.h"

#include "core/text/substring.h"

#include <cstring>

namespace ostrel {

namespace {

// Walks a pattern and a text with two cursors and reports whether they match to the end.
// match_glob handles literals, '?' and brackets in its own loop and calls itself for what follows
// a star, with depth reduced by one each time, so depth bounds the recursion. The helpers decide
// whether a wildcard may take a byte and how bytes compare when case is folded. Both strings must
// end in a NUL, the only end mark the loops know. glob_too_deep is passed up unchanged, not
// treated as a mismatch.
unsigned char fold(unsigned char c, uint32_t flags) {
    if (flags & glob_case_fold)
        return static_cast<unsigned char>(ascii_lower(static_cast<char>(c)));
    return c;
}

// A '.' that only a literal '.' may match: at the start of the text, or after a '/' when
// slashes separate components.
bool leading_period(const char* text_start, const char* t, uint32_t flags) {
    if (!(flags & glob_leading_period) || *t != '.')
        return false;
    if (t == text_start)
        return true;
    // Reading t[-1] stays inside the text because the start position has already returned.
    return (flags & glob_path_name) && t[-1] == '/';
}

// The checks that '?' and '[' share before they consume one text byte.
bool can_consume_one(const char* text_start, const char* t, uint32_t flags) {
    // Without this check the caller would step past the terminating NUL.
    if (*t == '\0')
        return false;
    if (*t == '/' && (flags & glob_path_name))
        return false;
    return !leading_period(text_start, t, flags);
}

// The caller gives up on failed, but reads the '[' as a plain character on not_a_bracket.
enum class bracket_outcome { matched, failed, not_a_bracket };

// Matches one bracket expression that starts at p (the '[') against the byte at t. On a
// match, *after receives the pattern position after the closing ']'.
bracket_outcome match_bracket(const char* p, unsigned char t, uint32_t flags, const char** after) {
    const bool escapes = !(flags & glob_no_escape);
    const char* q = p + 1;
    bool negated = false;
    if (*q == '!' || *q == '^') {
        negated = true;
        ++q;
    }
    const unsigned char folded_text = fold(t, flags);
    bool found = false;
    bool first = true;
    for (;;) {
        if (*q == '\0')
            return bracket_outcome::not_a_bracket;
        // A ']' in first place is a member, not the end: "[]a]" matches ']' or 'a', and "[!]a]"
        // anything but those two.
        if (*q == ']' && !first) {
            ++q;
            break;
        }
        first = false;
        unsigned char member = static_cast<unsigned char>(*q);
        if (member == '\\' && escapes) {
            ++q;
            member = static_cast<unsigned char>(*q);
            if (member == '\0')
                return bracket_outcome::not_a_bracket;
        }
        ++q;
        // A bracket that lists '/' as a member fails as a whole when slashes separate components,
        // so "[a/b]" does not match even "a".
        if (member == '/' && (flags & glob_path_name))
            return bracket_outcome::failed;
        // A '-' makes a range only when a member follows it. "[a-c]" is a range, while "[a-]"
        // lists 'a' and '-'.
        if (q[0] == '-' && q[1] != '\0' && q[1] != ']') {
            unsigned char upper = static_cast<unsigned char>(q[1]);
            q += 2;
            if (upper == '\\' && escapes) {
                upper = static_cast<unsigned char>(*q);
                if (upper == '\0')
                    return bracket_outcome::not_a_bracket;
                ++q;
            }
            // Ranges compare as signed bytes: bytes 0x80-0xFF order below ASCII.
            const signed char low = static_cast<signed char>(fold(member, flags));
            const signed char high = static_cast<signed char>(fold(upper, flags));
            const signed char value = static_cast<signed char>(folded_text);
            // A reversed range such as "[c-a]" holds no byte. After a hit the loop still runs on,
            // because the closing ']' has to be found.
            if (low <= value && value <= high)
                found = true;
            continue;
        }
        if (fold(member, flags) == folded_text)
            found = true;
    }
    // Equal flags mean failure: a plain bracket found no member, or a negated one found the byte
    // it excludes. "[!a]" against 'b' has found false and negated true, so it matches.
    if (found == negated)
        return bracket_outcome::failed;
    *after = q;
    return bracket_outcome::matched;
}

} // namespace

int32_t match_glob(const char* pattern, const char* text, uint32_t flags, int64_t depth) {
    // Checked on entry, so a depth of 1 allows this call but no nested one.
    if (depth <= 0)
        return glob_too_deep;
    // The period rule applies only at the outermost level.
    const uint32_t nested_flags = flags & ~uint32_t(glob_leading_period);
    const bool path_name = flags & glob_path_name;
    // In a nested call this points into the middle of the caller's text. With the period flag
    // cleared above, that position is not mistaken for the start of a name.
    const char* const text_start = text;
    const char* p = pattern;
    const char* t = text;
    for (;;) {
        const char c = *p;
        if (c == '\0') {
            // With this flag "src" also matches "src/a.c", because the pattern ends where a
            // component does.
            if ((flags & glob_leading_dir) && *t == '/')
                return glob_match;
            return *t == '\0' ? glob_match : glob_no_match;
        }
        if (c == '*' && p[1] == '*') {
            // "**" at the end matches everything, "**/" zero or more whole directories, and
            // anything else after it nothing.
            if (p[2] == '\0')
                return glob_match;
            if (p[2] != '/')
                return glob_no_match;
            const char* rest = p + 3;
            const char* position = t;
            for (;;) {
                const int32_t result = match_glob(rest, position, nested_flags, depth - 1);
                if (result != glob_no_match)
                    return result;
                const char* slash = std::strchr(position, '/');
                if (!slash)
                    return glob_no_match;
                position = slash + 1;
            }
        }
        if (c == '*') {
            if (leading_period(text_start, t, flags))
                return glob_no_match;
            ++p;
            // A star before '/' takes the rest of the component in one jump, with no recursion.
            // The slash itself is then compared as a literal on the next turn.
            if (*p == '/' && path_name) {
                const char* slash = std::strchr(t, '/');
                if (!slash)
                    return glob_no_match;
                t = slash;
                continue;
            }
            if (*p == '\0') {
                // A trailing star may not cross a '/' unless glob_leading_dir accepts what follows
                // the slash.
                if (path_name && !(flags & glob_leading_dir))
                    return std::strchr(t, '/') ? glob_no_match : glob_match;
                return glob_match;
            }
            // What follows the star is neither its end nor another star, so it needs at least one
            // more byte.
            if (*t == '\0')
                return glob_no_match;
            // Each start for the rest of the pattern is tried, shortest star first. With path
            // names the search ends at the first '/', so "*.c" does not match "src/a.c".
            for (const char* position = t; *position; ++position) {
                const int32_t result = match_glob(p, position, nested_flags, depth - 1);
                if (result != glob_no_match)
                    return result;
                if (path_name && *position == '/')
                    return glob_no_match;
            }
            return glob_no_match;
        }
        if (c == '?') {
            if (!can_consume_one(text_start, t, flags))
                return glob_no_match;
            ++p;
            ++t;
            continue;
        }
        if (c == '[') {
            if (!can_consume_one(text_start, t, flags))
                return glob_no_match;
            const char* after = nullptr;
            switch (match_bracket(p, static_cast<unsigned char>(*t), flags, &after)) {
            case bracket_outcome::failed:
                return glob_no_match;
            case bracket_outcome::matched:
                p = after;
                ++t;
                continue;
            case bracket_outcome::not_a_bracket:
                break; // an unclosed '[' is an ordinary character
            }
        }
        unsigned char literal = static_cast<unsigned char>(c);
        if (c == '\\' && !(flags & glob_no_escape)) {
            // The next byte is literal; a backslash at the very end stands for itself.
            if (p[1] != '\0') {
                ++p;
                literal = static_cast<unsigned char>(*p);
            }
        }
        // The end of the text is tested on its own, so the cursor cannot move beyond it.
        if (*t == '\0' || fold(literal, flags) != fold(static_cast<unsigned char>(*t), flags))
            return glob_no_match;
        ++p;
        ++t;
    }
}

} // namespace ostrel
