// Searching, comparing, splitting and trimming byte views.
#include "core/text/substring.h"

#include <cstring>
#include <ostream>

namespace {

unsigned char fold_byte(unsigned char c) {
    return static_cast<unsigned char>(ascii_lower(static_cast<char>(c)));
}

// The terminating NUL ends the list, so a NUL byte is never found in a set.
bool in_set(const char* set, char c) {
    for (const char* p = set; *p; ++p)
        if (*p == c)
            return true;
    return false;
}

// Length-limited comparison with C-string semantics: a NUL that both sides hold at the same
// position ends the comparison as a match.
int limited_compare(const char* a, const char* b, size_t n, bool nocase) {
    // Both sides must have n readable bytes unless a shared NUL comes earlier; the callers check
    // lengths first. With n = 3, "a\0b" and "a\0c" match, because the loop ends at index 1.
    for (size_t i = 0; i < n; ++i) {
        unsigned char x = static_cast<unsigned char>(a[i]);
        unsigned char y = static_cast<unsigned char>(b[i]);
        if (nocase) {
            x = fold_byte(x);
            y = fold_byte(y);
        }
        if (x != y)
            return x - y;
        if (x == 0)
            return 0;
    }
    return 0;
}

// Unlike limited_compare, this treats NUL as an ordinary byte and takes the lengths into account.
// "ab" against "abc" has no differing byte and gives 2 - 3 = -1. Bytes are compared unsigned, so
// 0x80 and above sort after ASCII.
int32_t three_way(substring a, substring b, bool nocase) {
    const size_t n = a.length() < b.length() ? a.length() : b.length();
    for (size_t i = 0; i < n; ++i) {
        unsigned char x = static_cast<unsigned char>(a.begin[i]);
        unsigned char y = static_cast<unsigned char>(b.begin[i]);
        if (nocase) {
            x = fold_byte(x);
            y = fold_byte(y);
        }
        if (x != y)
            return static_cast<int32_t>(x) - static_cast<int32_t>(y);
    }
    return static_cast<int32_t>(static_cast<int64_t>(a.length()) - static_cast<int64_t>(b.length()));
}

} // namespace

// A null text gives the empty null view without calling strlen.
substring::substring(const char* text) : begin(text), end(text ? text + std::strlen(text) : text) {}

const char* substring::find_char(char c) const {
    // Keeps the null pointers of a default view away from memchr.
    if (empty())
        return nullptr;
    return static_cast<const char*>(std::memchr(begin, c, length()));
}

const char* substring::rfind(char c) const {
    // p starts one past the last byte and is decremented before each read, so an empty view reads
    // nothing.
    for (const char* p = end; p != begin;)
        if (*--p == c)
            return p;
    return nullptr;
}

const char* substring::rfind_nocase(char c) const {
    // Both sides are folded, so the case of c does not matter either.
    const unsigned char wanted = fold_byte(static_cast<unsigned char>(c));
    for (const char* p = end; p != begin;)
        if (fold_byte(static_cast<unsigned char>(*--p)) == wanted)
            return p;
    return nullptr;
}

const char* substring::rfind_nth(char c, size_t n) const {
    if (n == 0)
        return nullptr;
    for (const char* p = end; p != begin;)
        if (*--p == c && --n == 0)
            return p;
    return nullptr;
}

// Counts from the front, so n = 3 in "a/b/c" finds no third slash and gives null.
const char* substring::find_nth(char c, size_t n) const {
    if (n == 0)
        return nullptr;
    for (const char* p = begin; p != end; ++p)
        if (*p == c && --n == 0)
            return p;
    return nullptr;
}

size_t substring::count(char c) const {
    size_t n = 0;
    for (const char* p = begin; p != end; ++p)
        n += *p == c;
    return n;
}

const char* substring::find_first_of(const char* set) const {
    for (const char* p = begin; p != end; ++p)
        if (in_set(set, *p))
            return p;
    return nullptr;
}

const char* substring::find_last_of(const char* set) const {
    for (const char* p = end; p != begin;)
        if (in_set(set, *--p))
            return p;
    return nullptr;
}

const char* substring::find(substring needle) const {
    const size_t n = needle.length();
    // The empty needle is settled here, before its first byte is read below. On a default view the
    // begin returned is itself null.
    if (n == 0)
        return begin;
    if (n > length())
        return nullptr;
    // The bound p + n <= end keeps every comparison inside the view. Testing the first byte spares
    // most memcmp calls.
    for (const char* p = begin; p + n <= end; ++p)
        if (*p == *needle.begin && std::memcmp(p, needle.begin, n) == 0)
            return p;
    return nullptr;
}

const char* substring::find_nocase(substring needle) const {
    const size_t n = needle.length();
    if (n == 0)
        return begin;
    if (n > length())
        return nullptr;
    // The needle's first byte is folded once, as a cheap filter before the full comparison. That
    // comparison ends at a NUL held by both sides, so needle bytes after such a NUL are not
    // compared, unlike in find.
    const unsigned char first = fold_byte(static_cast<unsigned char>(*needle.begin));
    for (const char* p = begin; p + n <= end; ++p)
        if (fold_byte(static_cast<unsigned char>(*p)) == first &&
            limited_compare(p, needle.begin, n, true) == 0)
            return p;
    return nullptr;
}

int32_t substring::compare(substring other) const {
    return three_way(*this, other, false);
}

int32_t substring::compare_nocase(substring other) const {
    return three_way(*this, other, true);
}

bool substring::equals_nocase(substring other) const {
    // Besides rejecting early, this lets the loop index both views by one length.
    if (length() != other.length())
        return false;
    for (size_t i = 0; i < length(); ++i)
        if (fold_byte(static_cast<unsigned char>(begin[i])) !=
            fold_byte(static_cast<unsigned char>(other.begin[i])))
            return false;
    return true;
}

bool substring::starts_with(substring prefix) const {
    // The length test must come first: limited_compare reads up to prefix.length() bytes from both
    // sides.
    return length() >= prefix.length() && limited_compare(begin, prefix.begin, prefix.length(), false) == 0;
}

bool substring::starts_with_nocase(substring prefix) const {
    return length() >= prefix.length() && limited_compare(begin, prefix.begin, prefix.length(), true) == 0;
}

bool substring::ends_with(substring suffix) const {
    // The length test also keeps end - suffix.length() from pointing before begin.
    return length() >= suffix.length() &&
           limited_compare(end - suffix.length(), suffix.begin, suffix.length(), false) == 0;
}

bool substring::ends_with_nocase(substring suffix) const {
    return length() >= suffix.length() &&
           limited_compare(end - suffix.length(), suffix.begin, suffix.length(), true) == 0;
}

bool substring::is_ascii() const {
    for (const char* p = begin; p != end; ++p)
        if (static_cast<unsigned char>(*p) & 0x80)
            return false;
    return true;
}

bool substring::operator==(substring other) const {
    // Empty views are equal whatever their pointers, and memcmp is not reached with null ones.
    return length() == other.length() && (empty() || std::memcmp(begin, other.begin, length()) == 0);
}

void split_nonempty(substring view, char separator, std::vector<substring>& out) {
    // Starting as if after a separator makes the first piece a new entry, so out.back() below is a
    // piece of this call and entries already in out are not extended. "a,,b" appends "a" and "b".
    bool after_separator = true;
    for (const char* p = view.begin; p != view.end; ++p) {
        if (*p == separator) {
            after_separator = true;
        } else if (after_separator) {
            out.emplace_back(p, p + 1);
            after_separator = false;
        } else {
            // The piece grows by moving its end over the byte just read; no bytes are copied.
            ++out.back().end;
        }
    }
}

void split_any(substring view, substring set, std::vector<substring>& out) {
    bool after_separator = true;
    for (const char* p = view.begin; p != view.end; ++p) {
        // set is a view here, so NUL can be a separator. An empty set matches nothing, and a
        // non-empty view comes out as one piece.
        if (set.find_char(*p)) {
            after_separator = true;
        } else if (after_separator) {
            out.emplace_back(p, p + 1);
            after_separator = false;
        } else {
            ++out.back().end;
        }
    }
}

std::pair<substring, substring> split_at_first(substring view, char c) {
    const char* at = view.find_char(c);
    // The two null views tell "not found" from a c at the very start, where the first view is
    // empty but its begin is not null.
    if (!at)
        return {};
    // Only the first c splits: "a=b=c" gives "a" and "b=c".
    return {substring(view.begin, at), substring(at + 1, view.end)};
}

// view is a copy, so moving its ends changes neither the caller's view nor the bytes.
substring trim_left(substring view, const char* set) {
    while (view.begin != view.end && in_set(set, *view.begin))
        ++view.begin;
    return view;
}

substring trim_right(substring view, const char* set) {
    while (view.begin != view.end && in_set(set, view.end[-1]))
        --view.end;
    return view;
}

substring trim(substring view, const char* set) {
    // If all bytes are in the set, trim_right closes the view at its begin and trim_left finds
    // nothing more to do.
    return trim_left(trim_right(view, set), set);
}

void write_substring(std::ostream& stream, substring view) {
    // An empty view may hold null pointers, so nothing is passed to the stream.
    if (view.empty())
        return;
    stream.write(view.begin, static_cast<std::streamsize>(view.length()));
}

std::ostream& operator<<(std::ostream& stream, substring view) {
    write_substring(stream, view);
    return stream;
}

// Gives a negative, zero or positive value, not a less-than answer; a sort predicate has to test
// it for < 0.
int32_t compare_nocase_fn(substring a, substring b) {
    return a.compare_nocase(b);
}
