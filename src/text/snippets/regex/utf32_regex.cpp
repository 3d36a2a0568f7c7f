// Compiling, comparing, searching and replacing with utf32_regex.
#include "text/snippets/regex/utf32_regex.h"

#include "text/snippets/regex/utf32_regex_traits.h"

#include <boost/regex.hpp>

using boost_u32_regex = boost::basic_regex<char32_t, utf32_regex_traits>;

// Wraps a Boost regex behind a pointer, so that Boost's headers are needed here and not by users
// of the class. compile builds the expression, and the matching methods work on code-point
// pointers and hand back offsets or new strings. A default-constructed or moved-from object has no
// expression, and each method tests for that before touching Boost.
struct utf32_regex::expression {
    boost_u32_regex regex;
};

namespace {

// The class has its own bit values, so they are mapped one by one, and bits not named here are
// ignored.
boost::regex_constants::match_flag_type boost_flags(int32_t flags) {
    namespace rc = boost::regex_constants;
    rc::match_flag_type out = rc::match_default | rc::format_default;
    if (flags & utf32_regex::not_dot_newline)
        out |= rc::match_not_dot_newline;
    if (flags & utf32_regex::perl)
        out |= rc::match_perl;
    if (flags & utf32_regex::single_line)
        out |= rc::match_single_line;
    if (flags & utf32_regex::format_all)
        out |= rc::format_all;
    if (flags & utf32_regex::first_only)
        out |= rc::format_first_only;
    return out;
}

} // namespace

// Defaulted here and not in the header because unique_ptr needs the complete expression type to
// delete it.
utf32_regex::utf32_regex() = default;
utf32_regex::~utf32_regex() = default;
utf32_regex::utf32_regex(utf32_regex&& other) noexcept = default;
utf32_regex& utf32_regex::operator=(utf32_regex&& other) noexcept = default;

// Each object owns its own expression, but Boost's basic_regex keeps its compiled program behind a
// shared pointer, so the copy does not compile the pattern again.
utf32_regex::utf32_regex(const utf32_regex& other) {
    if (other.expression_)
        expression_ = std::make_unique<expression>(*other.expression_);
}

utf32_regex& utf32_regex::operator=(const utf32_regex& other) {
    if (this != &other)
        expression_ = other.expression_ ? std::make_unique<expression>(*other.expression_) : nullptr;
    return *this;
}

utf32_regex utf32_regex::compile(u32_range pattern, uint32_t options) {
    namespace rc = boost::regex_constants;
    // With literal set, the pattern's characters lose their special meaning; icase can be added to
    // either syntax.
    rc::syntax_option_type syntax = (options & literal) ? rc::literal : rc::perl;
    if (options & icase)
        syntax |= rc::icase;
    utf32_regex out;
    out.expression_ =
        std::make_unique<expression>(expression{boost_u32_regex(pattern.begin, pattern.end, syntax)});
    return out;
}

bool utf32_regex::search(u32_range text) const {
    if (!expression_)
        return false;
    // match_any lets Boost stop at whichever match it finds first, which is enough for a yes or no
    // but would not do for positions.
    return boost::regex_search(text.begin, text.end, expression_->regex, boost::regex_constants::match_any);
}

bool utf32_regex::full_match(u32_range text) const {
    if (!expression_)
        return false;
    return boost::regex_match(text.begin, text.end, expression_->regex);
}

// The groups are cleared up front, so they are empty whenever this returns false. Searching "xb"
// for "(a)|(b)" gives (1, 2), (-1, -1), (1, 2).
bool utf32_regex::find_groups(u32_range text, std::vector<regex_group_range>& groups, int32_t flags) const {
    groups.clear();
    if (!expression_)
        return false;
    boost::match_results<const char32_t*> match;
    if (!boost::regex_search(text.begin, text.end, match, expression_->regex, boost_flags(flags)))
        return false;
    for (size_t i = 0; i < match.size(); ++i) {
        if (match[i].matched)
            groups.push_back({match[i].first - text.begin, match[i].second - text.begin});
        else
            groups.push_back({-1, -1});
    }
    return true;
}

std::u32string utf32_regex::replace(u32_range text, const utf32_regex& regex, u32_range format,
                                    int32_t flags) {
    if (!regex.expression_)
        return std::u32string(text.begin, text.end);
    std::u32string out;
    // Boost takes the format as a string or a NUL-terminated pointer, and a range promises no NUL,
    // hence the copy.
    const std::u32string fmt(format.begin, format.end);
    boost::regex_replace(std::back_inserter(out), text.begin, text.end, regex.expression_->regex, fmt,
                         boost_flags(flags));
    return out;
}

bool operator==(const utf32_regex& x, const utf32_regex& y) {
    if (!x.expression_ || !y.expression_)
        return !x.expression_ && !y.expression_;
    // Boost compares the syntax flags and the pattern text, so "a" with icase differs from "a"
    // without it.
    return x.expression_->regex == y.expression_->regex;
}
