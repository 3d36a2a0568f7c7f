// The character traits that let Boost.Regex run over 32-bit code points: Unicode classes and
// simple case folding from the core library, Boost's own syntax tables for ASCII.
#pragma once

#include "core/text/unicode_properties.h"

#include <boost/regex.hpp>

#include <cstdint>
#include <locale>
#include <string>

// Gives Boost.Regex the character rules it needs to work on char32_t. The same folding is applied
// to pattern and text, so both must go through translate_nocase to compare equal without case.
// Class names become bit masks in lookup_classname, which isctype later tests against characters.
// The object's one piece of state is a locale, which none of the character rules consult.
struct utf32_regex_traits {
    using char_type = char32_t;
    using size_type = std::size_t;
    using string_type = std::u32string;
    using locale_type = std::locale;
    using char_class_type = uint32_t;
    // We supply every extension Boost asks of a traits class ourselves.
    struct boost_extensions_tag {};

    // Counts up to the terminating NUL, so p must have one.
    static size_type length(const char_type* p) { return std::char_traits<char32_t>::length(p); }

    char_type translate(char_type c) const { return c; }
    char_type translate_nocase(char_type c) const { return char_type(to_lower_codepoint(c)); }
    // The two-argument form belongs to the extensions announced by boost_extensions_tag.
    char_type translate(char_type c, bool nocase) const { return nocase ? translate_nocase(c) : c; }
    char_type tolower(char_type c) const { return char_type(to_lower_codepoint(c)); }
    char_type toupper(char_type c) const;

    // The sort key is the text itself, so collating comparisons follow code-point order in any
    // locale.
    string_type transform(const char_type* p1, const char_type* p2) const { return string_type(p1, p2); }
    string_type transform_primary(const char_type* p1, const char_type* p2) const;
    char_class_type lookup_classname(const char_type* p1, const char_type* p2) const {
        return lookup_class_name(u32_range(p1, p2));
    }
    string_type lookup_collatename(const char_type* p1, const char_type* p2) const;
    bool isctype(char_type c, char_class_type mask) const { return unicode_is_class(c, mask); }
    int value(char_type c, int radix) const;
    boost::intmax_t toi(const char_type*& p1, const char_type* p2, int radix) const;

    boost::regex_constants::syntax_type syntax_type(char_type c) const;
    boost::regex_constants::escape_syntax_type escape_syntax_type(char_type c) const;
    std::string error_string(boost::regex_constants::error_type e) const;

    // After the swap l holds the previous locale, which is what Boost expects imbue to return.
    locale_type imbue(locale_type l) {
        std::swap(l, locale_);
        return l;
    }
    locale_type getloc() const { return locale_; }

private:
    // Kept so that getloc can report what imbue was given; changing it does not alter matching.
    locale_type locale_;
};
