// Shell-style wildcard matching: one recursive function, with a memo of the states already
// known to fail once a pattern starts to branch a lot.
#include "ostrel/patterns/glob.h"

#include "core/text/substring.h"

#include <cstring>
#include <vector>

namespace ostrel {

namespace {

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
    return (flags & glob_path_name) && t[-1] == '/';
}

// The checks that '?' and '[' share before they consume one text byte.
bool can_consume_one(const char* text_start, const char* t, uint32_t flags) {
    if (*t == '\0')
        return false;
    if (*t == '/' && (flags & glob_path_name))
        return false;
    return !leading_period(text_start, t, flags);
}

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
        if (member == '/' && (flags & glob_path_name))
            return bracket_outcome::failed;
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
            if (low <= value && value <= high)
                found = true;
            continue;
        }
        if (fold(member, flags) == folded_text)
            found = true;
    }
    if (found == negated)
        return bracket_outcome::failed;
    *after = q;
    return bracket_outcome::matched;
}

// Stars make the plain recursion try the same (pattern position, text position) states over
// and over: a line such as "**/**/**/a*b*c*d*e*f*g" against a long name would take longer than
// anyone waits. Past a number of nested calls, the states that failed are remembered. A nested
// call's result depends only on where it starts in the pattern and in the text: its flags are
// always the nested ones, and its depth budget is fixed by how many stars stand before its
// pattern position. So a remembered failure is what the call would find again, and the results
// (the depth limit included) stay those of the plain recursion.
class glob_memo {
public:
    glob_memo(const char* pattern, const char* text, uint64_t memo_after)
        : pattern_(pattern), text_(text), memo_after_(memo_after) {}

    // Whether the nested call at (p, t) is known to fail; starts the memo when it is due.
    bool known_to_fail(const char* p, const char* t) {
        if (!active_) {
            if (++nested_calls_ > memo_after_)
                start();
            return false;
        }
        const int64_t id = known_rest(p);
        if (id < 0)
            return false;
        const size_t bit = bit_of(id, t);
        return failed_[bit / 64] >> (bit % 64) & 1;
    }
    void record_failure(const char* p, const char* t) {
        if (const int64_t id = numbered_rest(p); id >= 0) {
            const size_t bit = bit_of(id, t);
            failed_[bit / 64] |= uint64_t(1) << (bit % 64);
        }
    }

    // A star's loop over text positions that failed at every one of them: from `from` up to
    // and including `to`. A later loop of the same star starting inside that run tries only
    // positions already tried.
    bool loop_known_to_fail(const char* rest, const char* from) const {
        const int64_t id = known_rest(rest);
        if (id < 0)
            return false;
        const loop_run& run = loops_[static_cast<size_t>(id)];
        const int64_t at = from - text_;
        return run.from >= 0 && run.from <= at && at <= run.to;
    }
    void record_loop_failure(const char* rest, const char* from, const char* to) {
        if (const int64_t id = numbered_rest(rest); id >= 0)
            loops_[static_cast<size_t>(id)] = {from - text_, to - text_};
    }

private:
    struct loop_run {
        int64_t from = -1;
        int64_t to = -1;
    };

    void start() {
        active_ = true;
        rest_ids_.assign(std::strlen(pattern_) + 1, -1);
        words_per_rest_ = (std::strlen(text_) + 1 + 63) / 64;
    }

    // Places a nested call starts at are numbered as they are first met. Each sits one nesting
    // level below the one before it in the pattern, so the depth budget bounds their number, and
    // the memo stays a few bits per text byte for each level, however many stars the line holds.
    int64_t known_rest(const char* rest) const {
        return active_ ? rest_ids_[static_cast<size_t>(rest - pattern_)] : -1;
    }
    int64_t numbered_rest(const char* rest) {
        if (!active_)
            return -1;
        int32_t& id = rest_ids_[static_cast<size_t>(rest - pattern_)];
        if (id < 0) {
            id = static_cast<int32_t>(loops_.size());
            loops_.emplace_back();
            failed_.resize(loops_.size() * words_per_rest_, 0);
        }
        return id;
    }
    size_t bit_of(int64_t id, const char* t) const {
        return static_cast<size_t>(id) * words_per_rest_ * 64 + static_cast<size_t>(t - text_);
    }

    const char* pattern_;
    const char* text_;
    uint64_t memo_after_;
    uint64_t nested_calls_ = 0;
    bool active_ = false;
    size_t words_per_rest_ = 0;
    std::vector<int32_t> rest_ids_; // by pattern offset; -1 until a nested call there fails
    std::vector<uint64_t> failed_;  // words_per_rest_ words of a bit per text offset, by rest
    std::vector<loop_run> loops_;   // by rest
};

int32_t match_from(glob_memo& memo, const char* pattern, const char* text, uint32_t flags, int64_t depth);

int32_t match_nested(glob_memo& memo, const char* pattern, const char* text, uint32_t flags, int64_t depth) {
    if (memo.known_to_fail(pattern, text))
        return glob_no_match;
    const int32_t result = match_from(memo, pattern, text, flags, depth);
    if (result == glob_no_match)
        memo.record_failure(pattern, text);
    return result;
}

int32_t match_from(glob_memo& memo, const char* pattern, const char* text, uint32_t flags, int64_t depth) {
    if (depth <= 0)
        return glob_too_deep;
    // The period rule applies only at the outermost level.
    const uint32_t nested_flags = flags & ~uint32_t(glob_leading_period);
    const bool path_name = flags & glob_path_name;
    const char* const text_start = text;
    const char* p = pattern;
    const char* t = text;
    for (;;) {
        const char c = *p;
        if (c == '\0') {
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
            // Every later start is one an earlier failed loop of this "**/" tried.
            const bool rest_tried = memo.loop_known_to_fail(rest, t);
            const char* position = t;
            for (;;) {
                const int32_t result = match_nested(memo, rest, position, nested_flags, depth - 1);
                if (result != glob_no_match)
                    return result;
                const char* slash = rest_tried ? nullptr : std::strchr(position, '/');
                if (!slash) {
                    if (!rest_tried)
                        memo.record_loop_failure(rest, t, position + std::strlen(position));
                    return glob_no_match;
                }
                position = slash + 1;
            }
        }
        if (c == '*') {
            if (leading_period(text_start, t, flags))
                return glob_no_match;
            ++p;
            if (*p == '/' && path_name) {
                const char* slash = std::strchr(t, '/');
                if (!slash)
                    return glob_no_match;
                t = slash;
                continue;
            }
            if (*p == '\0') {
                if (path_name && !(flags & glob_leading_dir))
                    return std::strchr(t, '/') ? glob_no_match : glob_match;
                return glob_match;
            }
            if (*t == '\0')
                return glob_no_match;
            if (memo.loop_known_to_fail(p, t))
                return glob_no_match;
            const char* position = t;
            for (;; ++position) {
                const int32_t result = match_nested(memo, p, position, nested_flags, depth - 1);
                if (result != glob_no_match)
                    return result;
                if ((path_name && *position == '/') || position[1] == '\0')
                    break;
            }
            memo.record_loop_failure(p, t, position);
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
        if (*t == '\0' || fold(literal, flags) != fold(static_cast<unsigned char>(*t), flags))
            return glob_no_match;
        ++p;
        ++t;
    }
}

// Patterns that branch less than this never allocate the memo.
constexpr uint64_t default_memo_after = 256;

} // namespace

int32_t match_glob(const char* pattern, const char* text, uint32_t flags, int64_t depth) {
    return match_glob(pattern, text, flags, depth, default_memo_after);
}

int32_t match_glob(const char* pattern, const char* text, uint32_t flags, int64_t depth,
                   uint64_t memo_after) {
    glob_memo memo(pattern, text, memo_after);
    return match_from(memo, pattern, text, flags, depth);
}

} // namespace ostrel
