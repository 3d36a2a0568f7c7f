// Non-owning byte views: the currency in which text is passed around without copying.
#pragma once

#include <cstddef>
#include <cstdint>
#include <iosfwd>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

// A view of bytes [begin, end). It never owns them: whoever hands one out keeps the bytes alive
// at least as long as the view. Passed by value. The default view is empty with null pointers.
struct substring {
    const char* begin = nullptr;
    const char* end = nullptr;

    constexpr substring() = default;
    constexpr substring(const char* first, const char* last) : begin(first), end(last) {}
    constexpr substring(const char* data, size_t length) : begin(data), end(data + length) {}
    // Stops before the terminating NUL.
    substring(const char* text);
    // Valid until the string changes.
    substring(const std::string& text) : begin(text.data()), end(text.data() + text.size()) {}
    substring(std::string_view text) : begin(text.data()), end(text.data() + text.size()) {}

    size_t length() const { return static_cast<size_t>(end - begin); }
    size_t size() const { return length(); }
    bool empty() const { return begin == end; }
    const char* data() const { return begin; }
    char operator[](size_t i) const { return begin[i]; }
    std::string to_string() const { return std::string(begin, length()); }
    std::string_view view() const { return std::string_view(begin, length()); }

    // Searches return a pointer into the view, or null when nothing is found.
    const char* find_char(char c) const;
    const char* rfind(char c) const;
    const char* rfind_nocase(char c) const;
    // n = 1 is the last (rfind_nth) or first (find_nth) occurrence.
    const char* rfind_nth(char c, size_t n) const;
    const char* find_nth(char c, size_t n) const;
    size_t count(char c) const;
    // set is a NUL-terminated list of bytes.
    const char* find_first_of(const char* set) const;
    const char* find_last_of(const char* set) const;
    // An empty needle matches at begin.
    const char* find(substring needle) const;
    const char* find_nocase(substring needle) const;

    // Three-way comparison: the first differing unsigned byte difference, else the length difference.
    int32_t compare(substring other) const;
    int32_t compare_nocase(substring other) const;
    bool equals_nocase(substring other) const;
    bool starts_with(substring prefix) const;
    bool starts_with_nocase(substring prefix) const;
    bool ends_with(substring suffix) const;
    bool ends_with_nocase(substring suffix) const;
    bool is_ascii() const;

    bool operator==(substring other) const;
    bool operator!=(substring other) const { return !(*this == other); }
    bool operator<(substring other) const { return compare(other) < 0; }
};

// Appends the maximal runs of bytes other than the separator; never an empty piece.
void split_nonempty(substring view, char separator, std::vector<substring>& out);
// As split_nonempty, with every byte of set counting as a separator.
void split_any(substring view, substring set, std::vector<substring>& out);
// (before, after) the first c; two empty views when c does not occur.
std::pair<substring, substring> split_at_first(substring view, char c);

// set is a NUL-terminated list of bytes to drop.
substring trim_left(substring view, const char* set);
substring trim_right(substring view, const char* set);
substring trim(substring view, const char* set);

// Unformatted write (the field width is ignored); a short write sets the stream's bad state.
void write_substring(std::ostream& stream, substring view);
std::ostream& operator<<(std::ostream& stream, substring view);

// Case-insensitive (ASCII) ordering for sorting and case-insensitive maps.
int32_t compare_nocase_fn(substring a, substring b);

// A-Z to a-z; every other byte as it is (the folding of core.ignorecase and of the nocase calls).
inline char ascii_lower(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c + ('a' - 'A')) : c;
}
inline void ascii_lower_in_place(std::string& text) {
    for (char& c : text)
        c = ascii_lower(c);
}
