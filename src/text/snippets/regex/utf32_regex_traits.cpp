// The parts of the code-point traits that are more than a call into the core library.
#include "text/snippets/regex/utf32_regex_traits.h"

// Answers the questions Boost asks while compiling and matching that need more than one library
// call. Boost's own tables are narrow, so the lookups pass them ASCII and settle larger code
// points here. The upper case of a larger code point is the first other member of its folding
// class in category Lu, or the character itself if there is none.
utf32_regex_traits::char_type utf32_regex_traits::toupper(char_type c) const {
    if (c < 0x80)
        return c >= U'a' && c <= U'z' ? char_type(c - 32) : c;
    // Walk the folding class for a member that is upper case.
    char32_t variant = char32_t(next_case_variant(c));
    // The walk ends on coming back to c; the guard bounds it at eight steps should the chain not
    // return.
    for (int guard = 0; variant != c && guard < 8; ++guard) {
        if (unicode_category(variant) == category_lu)
            return variant;
        variant = char32_t(next_case_variant(variant));
    }
    return c;
}

// Makes the key for equivalence classes such as [[=a=]]. Case is folded and nothing else, so "a"
// and "A" get equal keys but accented letters keep their own.
utf32_regex_traits::string_type utf32_regex_traits::transform_primary(const char_type* p1,
                                                                      const char_type* p2) const {
    string_type out(p1, p2);
    for (char32_t& c : out)
        c = translate_nocase(c);
    return out;
}

// Resolves names such as [[.comma.]]. A single character that Boost has no name for stands for
// itself, and an empty result tells Boost the name is unknown.
utf32_regex_traits::string_type utf32_regex_traits::lookup_collatename(const char_type* p1,
                                                                       const char_type* p2) const {
    std::string name;
    for (const char_type* p = p1; p != p2; ++p) {
        if (*p >= 0x80)
            return p2 - p1 == 1 ? string_type(p1, p2) : string_type();
        name.push_back(char(*p));
    }
    const std::string found = boost::BOOST_REGEX_DETAIL_NS::lookup_default_collate_name(name);
    if (!found.empty())
        return string_type(found.begin(), found.end());
    return p2 - p1 == 1 ? string_type(p1, p2) : string_type();
}

// Boost reads a negative result as "not a digit": 'f' is 15 in radix 16 but -1 in radix 10.
int utf32_regex_traits::value(char_type c, int radix) const {
    int v = -1;
    if (c >= U'0' && c <= U'9')
        v = int(c - U'0');
    else if (c >= U'a' && c <= U'z')
        v = int(c - U'a') + 10;
    else if (c >= U'A' && c <= U'Z')
        v = int(c - U'A') + 10;
    return v >= 0 && v < radix ? v : -1;
}

// Boost's helper calls back into value for each digit and moves p1 past those it used, so the
// caller can go on parsing from there.
boost::intmax_t utf32_regex_traits::toi(const char_type*& p1, const char_type* p2, int radix) const {
    return boost::BOOST_REGEX_DETAIL_NS::global_toi(p1, p2, radix, *this);
}

// The test must come before the cast: cutting a larger code point to char could turn it into an
// operator.
boost::regex_constants::syntax_type utf32_regex_traits::syntax_type(char_type c) const {
    return c < 0x80 ? boost::BOOST_REGEX_DETAIL_NS::get_default_syntax_type(char(c))
                    : boost::regex_constants::syntax_char;
}

boost::regex_constants::escape_syntax_type utf32_regex_traits::escape_syntax_type(char_type c) const {
    return c < 0x80 ? boost::BOOST_REGEX_DETAIL_NS::get_default_escape_syntax_type(char(c))
                    : boost::regex_constants::escape_type_identity;
}

std::string utf32_regex_traits::error_string(boost::regex_constants::error_type e) const {
    return boost::BOOST_REGEX_DETAIL_NS::get_default_error_string(e);
}
