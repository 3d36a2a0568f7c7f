// utf32_regex: a compiled regular expression over code points, run by Boost.Regex with the
// program's own character traits. Copies share the compiled expression.
#pragma once

#include "core/text/unicode.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

struct regex_group_range {
    int64_t begin = 0;
    int64_t end = 0;
    bool operator==(const regex_group_range&) const = default;
};

class utf32_regex {
public:
    // Compile options.
    static constexpr uint32_t literal = 1u << 0;
    static constexpr uint32_t icase = 1u << 1;
    // Match and format flags.
    static constexpr int32_t not_dot_newline = 1 << 4;
    static constexpr int32_t perl = 1 << 5;
    static constexpr int32_t single_line = 1 << 6;
    static constexpr int32_t format_all = 1 << 7;
    static constexpr int32_t first_only = 1 << 8;

    utf32_regex();
    utf32_regex(const utf32_regex& other);
    utf32_regex(utf32_regex&& other) noexcept;
    utf32_regex& operator=(const utf32_regex& other);
    utf32_regex& operator=(utf32_regex&& other) noexcept;
    ~utf32_regex();

    // Throws the regex library's error (a std::runtime_error) for a bad pattern.
    static utf32_regex compile(u32_range pattern, uint32_t options);

    bool empty() const { return expression_ == nullptr; }
    // Anywhere in the text. An empty expression matches nothing.
    bool search(u32_range text) const;
    bool full_match(u32_range text) const;
    // The first match: group 0, then every group in order (an unmatched group as (-1, -1)).
    bool find_groups(u32_range text, std::vector<regex_group_range>& groups, int32_t flags) const;
    // The text with its matches replaced by the format; the text unchanged for an empty expression.
    static std::u32string replace(u32_range text, const utf32_regex& regex, u32_range format, int32_t flags);

    friend bool operator==(const utf32_regex& x, const utf32_regex& y);

private:
    struct expression;
    std::unique_ptr<expression> expression_;
};
