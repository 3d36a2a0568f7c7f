// What glibc's iconv calls our encodings, and where our tables deliberately differ from it.
#pragma once

#include "core/text/character_encoding.h"
#include "core/text/code_page.h"

#include <cstdint>
#include <set>
#include <string>

namespace test_support {

// glibc's name for each code page, in the order of the encodings 1-31.
inline const char* const glibc_names[code_page_count] = {
    "ISO-8859-1",
    "ISO-8859-2",
    "ISO-8859-3",
    "ISO-8859-4",
    "ISO-8859-5",
    "ISO-8859-6",
    "ISO-8859-7",
    "ISO-8859-8",
    "ISO-8859-9",
    "ISO-8859-10",
    "ISO-8859-13",
    "ISO-8859-14",
    "ISO-8859-15",
    "ISO-8859-16",
    "KOI8-R",
    "KOI8-U",
    "MAC-CENTRALEUROPE",
    "MACINTOSH",
    "CP437",
    "CP862",
    "CP865",
    "CP866",
    "CP1250",
    "CP1251",
    "CP1252",
    "CP1253",
    "CP1254",
    "CP1255",
    "CP1256",
    "CP1257",
    "CP1258",
};

inline constexpr character_encoding mac_central_european = static_cast<character_encoding>(17);
inline constexpr character_encoding mac_roman = static_cast<character_encoding>(18);

// Where our tables deliberately differ from glibc, byte -> code point we decode it to, and why.
struct deviation {
    character_encoding encoding;
    uint8_t byte;
    uint32_t code_point;
    const char* reason;
};
inline const deviation decode_deviations[] = {
    {encoding_windows_1252, 0x81, 0x81,
     "undefined bytes of Windows 1252 decode to the C1 control of their value"},
    {encoding_windows_1252, 0x8D, 0x8D,
     "undefined bytes of Windows 1252 decode to the C1 control of their value"},
    {encoding_windows_1252, 0x8F, 0x8F,
     "undefined bytes of Windows 1252 decode to the C1 control of their value"},
    {encoding_windows_1252, 0x90, 0x90,
     "undefined bytes of Windows 1252 decode to the C1 control of their value"},
    {encoding_windows_1252, 0x9D, 0x9D,
     "undefined bytes of Windows 1252 decode to the C1 control of their value"},
    {mac_central_european, 0x7F, 0, "byte 0x7F of the Mac code pages decodes to U+0000"},
    {mac_roman, 0x7F, 0, "byte 0x7F of the Mac code pages decodes to U+0000"},
    {mac_roman, 0xC6, 0x2206, "Apple's published table: INCREMENT (glibc: GREEK CAPITAL DELTA)"},
    {mac_roman, 0xF0, 0xF8FF, "Apple's published table: the Apple logo in private use (glibc: U+E01E)"},
};

inline const deviation* find_deviation(character_encoding encoding, uint8_t byte) {
    for (const deviation& d : decode_deviations) {
        if (d.encoding == encoding && d.byte == byte) {
            return &d;
        }
    }
    return nullptr;
}

// The 2005 edition gives these codes private-use code points (vertical forms and characters not
// yet in Unicode then). glibc instead follows the later assignment of the same characters to
// standard code points, which makes it reject the four-byte codes of those standard code points.
inline const std::set<std::string> later_assignments_in_glibc = {
    "A6D9",     "A6DA",     "A6DB",     "A6DC",     "A6DD",     "A6DE",     "A6DF",
    "A6EC",     "A6ED",     "A6F3",     "FE51",     "FE52",     "FE53",     "FE59",
    "FE61",     "FE66",     "FE67",     "FE6C",     "FE6D",     "FE76",     "FE7E",
    "FE90",     "FE91",     "FEA0",     "82359037", "82359038", "82359039", "82359130",
    "82359131", "82359132", "82359133", "82359134", "84318236", "84318237", "84318238",
    "84318239", "84318330", "84318331", "84318332", "84318333", "84318334", "84318335",
};

} // namespace test_support
