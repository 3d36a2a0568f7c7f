// The invisible-character lists and display names.
#include "render/text/invisible_characters.h"

#include "core/text/utf8_decode.h"

#include <algorithm>
#include <iterator>

namespace {

// clang-format off
constexpr const char* c0_names[32] = {
    "NUL", "SOH", "STX", "ETX", "EOT", "ENQ", "ACK", "BEL", "BS", "HT", "LF", "VT", "FF", "CR", "SO", "SI",
    "DLE", "DC1", "DC2", "DC3", "DC4", "NAK", "SYN", "ETB", "CAN", "EM", "SUB", "ESC", "FS", "GS", "RS", "US",
};

// U+007F to U+009F.
constexpr const char* c1_names[33] = {
    "DEL", "PAD", "HOP", "BPH", "NBH", "IND", "NEL", "SSA", "ESA", "HTS", "HTJ", "VTS", "PLD", "PLU", "RI",
    "SS2", "SS3", "DCS", "PU1", "PU2", "STS", "CCH", "MW", "SPA", "EPA", "SOS", "SGC", "SCI", "CSI", "ST",
    "OSC", "PM", "APC",
};

// Decides which code points count as invisible and builds the bracketed text that stands in for
// them. is_invisible tests the controls first and then the sets chosen by the options;
// invisible_display_text makes the replacement from name_of or from hexadecimal digits and does
// not check that its argument is invisible. inert_display_text joins the two over UTF-8 with a
// fixed choice of options, copying the bytes between replacements unchanged.
struct named_character {
    std::uint32_t code_point;
    const char* name;
};

// Sorted by code point.
constexpr named_character other_names[] = {
    {0x0085, "NEL"}, {0x00A0, "NBSP"}, {0x00AD, "SHY"}, {0x061C, "ALM"}, {0x115F, "HCFIL"},
    {0x1160, "HJFIL"}, {0x17B4, "KVIAQ"}, {0x17B5, "KVIAA"}, {0x180E, "MVS"}, {0x2000, "ENQUAD"},
    {0x2001, "EMQUAD"}, {0x2002, "ENSP"}, {0x2003, "EMSP"}, {0x2004, "EMSP13"}, {0x2005, "EMSP14"},
    {0x2006, "EMSP16"}, {0x2007, "NUMSP"}, {0x2008, "PUNCSP"}, {0x2009, "THINSP"}, {0x200A, "HAIRSP"},
    {0x200B, "ZWS"}, {0x200C, "ZWNJ"}, {0x200D, "ZWJ"}, {0x200E, "LRM"}, {0x200F, "RLM"},
    {0x2028, "LSEP"}, {0x2029, "PSEP"}, {0x202A, "LRE"}, {0x202B, "RLE"}, {0x202C, "PDF"},
    {0x202D, "LRO"}, {0x202E, "RLO"}, {0x202F, "NNBSP"}, {0x205F, "MMSP"}, {0x2060, "WJ"},
    {0x2061, "FUNA"}, {0x2062, "ITIM"}, {0x2063, "ISEP"}, {0x2064, "IPLUS"}, {0x2066, "LRI"},
    {0x2067, "RLI"}, {0x2068, "FSI"}, {0x2069, "PDI"}, {0x206A, "ISSW"}, {0x206B, "ASSW"},
    {0x206C, "IAFS"}, {0x206D, "AAFS"}, {0x206E, "NATDS"}, {0x206F, "NOMDS"}, {0x2800, "DOTS0"},
    {0x3000, "FWSP"}, {0x3164, "HFIL"}, {0xFEFF, "BOM"}, {0xFFA0, "HHFIL"},
};
// clang-format on
static_assert(std::size(other_names) == 54);

// U+200E and U+200F, which directly follow the range ending at U+200D, belong to in_bidi_controls
// instead.
bool in_format_spaces(std::uint32_t c) {
    return c == 0x00A0 || c == 0x00AD || (c >= 0x2000 && c <= 0x200D) || c == 0x2028 || c == 0x2029 ||
           c == 0x202F || c == 0x205F || c == 0x2060 || c == 0xFEFF;
}

bool in_bidi_controls(std::uint32_t c) {
    return (c >= 0x202A && c <= 0x202E) || (c >= 0x2066 && c <= 0x2069) || c == 0x200E || c == 0x200F ||
           c == 0x061C;
}

// The range U+2061 to U+206F also covers the isolates U+2066 to U+2069 of in_bidi_controls, so
// either option makes those invisible.
bool in_fillers(std::uint32_t c) {
    return c == 0x115F || c == 0x1160 || c == 0x17B4 || c == 0x17B5 || c == 0x180E ||
           (c >= 0x2061 && c <= 0x206F) || c == 0x2800 || c == 0x3000 || c == 0x3164 || c == 0xFFA0;
}

const char* name_of(std::uint32_t c) {
    if (c <= 0x1F)
        return c0_names[c];
    if (c >= 0x7F && c <= 0x9F)
        return c1_names[c - 0x7F];
    if (c < 0xA0)
        return nullptr;
    // The binary search depends on other_names staying sorted. A gap in the table gives null:
    // U+2065 is a filler without an entry, so it is displayed as "<0x2065>" even with the names
    // option.
    const named_character* found = std::lower_bound(
        std::begin(other_names), std::end(other_names), c,
        [](const named_character& entry, std::uint32_t key) { return entry.code_point < key; });
    return found != std::end(other_names) && found->code_point == c ? found->name : nullptr;
}

} // namespace

bool is_invisible(std::uint32_t c, invisible_options options) {
    if ((c >= 0x7F && c <= 0x9F) || (c <= 0x1F && c != 0x09 && c != 0x0A))
        return true;
    // What remains below 0x85 here is tab, line feed and printable ASCII, which no option can make
    // invisible.
    if (c < 0x85)
        return false;
    return ((options & invisible_option::format_spaces) && in_format_spaces(c)) ||
           ((options & invisible_option::bidi_controls) && in_bidi_controls(c)) ||
           ((options & invisible_option::fillers) && in_fillers(c));
}

std::u32string invisible_display_text(std::uint32_t c, invisible_options options) {
    std::u32string text = U"<";
    const char* name = (options & invisible_option::names) ? name_of(c) : nullptr;
    if (name) {
        for (const char* p = name; *p; ++p)
            text += char32_t(*p);
    } else {
        constexpr char digits[] = "0123456789abcdef";
        text += U"0x";
        // Two digits up to 0xFF, otherwise four: 0x1B gives "<0x1b>" and 0x202E gives "<0x202e>".
        // Four are enough for what is_invisible accepts, whose highest code point is U+FFA0; a
        // larger value would lose its upper digits.
        const int count = c <= 0xFF ? 2 : 4;
        for (int shift = 4 * (count - 1); shift >= 0; shift -= 4)
            text += char32_t(digits[(c >> shift) & 0xF]);
    }
    return text + U">";
}

std::string inert_display_text(std::string_view text) {
    constexpr invisible_options shown = invisible_option::bidi_controls;
    std::string out;
    out.reserve(text.size());
    // Bytes before copied are already dealt with in out; start is the first byte of the sequence
    // being decoded. For "a", 0x1B, "b" the control has start 1, so "a" and "<0x1b>" are appended,
    // copied becomes 2, and the last append adds "b".
    size_t copied = 0;
    size_t start = 0;
    uint32_t state = utf8_accept;
    uint32_t code_point = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        if (state == utf8_accept)
            start = i;
        utf8_decode_step(state, code_point, static_cast<uint8_t>(text[i]));
        if (state == utf8_reject) {
            // The bytes stay as they are; the byte that broke a sequence may begin the next one.
            state = utf8_accept;
            // Stepping back makes the loop read the breaking byte again as a first byte, so a
            // control right after a cut-off sequence is still replaced. A byte rejected as a first
            // byte is passed over, which keeps the loop moving forward.
            if (i > start)
                --i;
            continue;
        }
        if (state != utf8_accept)
            continue;
        // Tab and line feed are named here because is_invisible exempts them.
        if (code_point != 0x09 && code_point != 0x0A && !is_invisible(code_point, shown))
            continue;
        out.append(text.substr(copied, start - copied));
        for (char32_t c : invisible_display_text(code_point, shown))
            out += char(c);
        copied = i + 1;
    }
    // Also carries over a sequence cut off by the end of the text, since it never reached the
    // accepting state.
    out.append(text.substr(copied));
    return out;
}
