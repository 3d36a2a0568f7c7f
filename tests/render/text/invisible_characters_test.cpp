// Which characters are invisible under each option, and the texts drawn in their place.
#include "render/text/invisible_characters.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

namespace {

// Makes the UTF-32 result comparable with a plain literal. Anything outside ASCII turns into '?',
// which no expected text contains, so such a character fails the comparison.
std::string narrow(const std::u32string& text) {
    std::string out;
    for (char32_t c : text)
        out += c < 0x80 ? char(c) : '?';
    return out;
}

// Options 0 to 15 where the character is invisible, as a 16-bit mask (bit i = options i).
std::uint32_t invisible_under(std::uint32_t code_point) {
    // Trying all 16 option sets shows which options matter as well as which do not. U+00A0, for
    // example, is invisible under 1, 3, 5 and so on, which sets the odd bits.
    std::uint32_t mask = 0;
    for (std::uint32_t options = 0; options < 16; ++options)
        if (is_invisible(code_point, options))
            mask |= 1u << options;
    return mask;
}

// Masks of the options sets that contain a given bit.
constexpr std::uint32_t always = 0xFFFF, never = 0;
// Bit i is set when the number i contains the option: 1 is in the odd numbers (0xAAAA), 2 is in 2,
// 3, 6, 7 and so on (0xCCCC), 4 is in 4 to 7 and 12 to 15 (0xF0F0). Option 8 needs no mask because
// it changes the replacement text and not whether a character is invisible.
constexpr std::uint32_t with_1 = 0xAAAA, with_2 = 0xCCCC, with_4 = 0xF0F0;

// Control characters are invisible even under options 0, except tab and line feed, which never
// are. The isolates U+2066 and U+2069 stand in two lists, so either option 2 or option 4 is
// enough.
TEST(invisible_characters, each_list_answers_to_its_own_option) {
    struct row {
        std::uint32_t code_point;
        std::uint32_t options_mask;
    } rows[] = {
        {0x0000, always}, {0x0007, always}, {0x0009, never},           {0x000A, never},
        {0x000D, always}, {0x001F, always}, {0x0020, never},           {0x007E, never},
        {0x007F, always}, {0x0085, always}, {0x009F, always},          {0x00A0, with_1},
        {0x00AD, with_1}, {0x2000, with_1}, {0x200D, with_1},          {0x2028, with_1},
        {0x2029, with_1}, {0x202F, with_1}, {0x205F, with_1},          {0x2060, with_1},
        {0xFEFF, with_1}, {0x202A, with_4}, {0x202E, with_4},          {0x200E, with_4},
        {0x200F, with_4}, {0x061C, with_4}, {0x2069, with_4 | with_2}, {0x2066, with_4 | with_2},
        {0x115F, with_2}, {0x1160, with_2}, {0x17B4, with_2},          {0x17B5, with_2},
        {0x180E, with_2}, {0x2061, with_2}, {0x2065, with_2},          {0x206F, with_2},
        {0x2800, with_2}, {0x3000, with_2}, {0x3164, with_2},          {0xFFA0, with_2},
        {0x00A1, never},  {0x2010, never},  {0x10000, never},          {0x200B, with_1},
    };
    for (const row& r : rows)
        EXPECT_EQ(invisible_under(r.code_point), r.options_mask) << std::hex << r.code_point;
}

// Option 8 asks for names; a character without one, such as U+2065, falls back to hexadecimal. The
// number has at least two digits, as in "<0x07>", and keeps the low 16 bits, so U+1D173 shows as
// "<0xd173>".
TEST(invisible_characters, display_texts_by_name_or_hexadecimal) {
    struct row {
        std::uint32_t code_point;
        invisible_options options;
        const char* text;
    } rows[] = {
        {0x0007, 0x0, "<0x07>"},   {0x0007, 0x8, "<BEL>"},    {0x0000, 0x8, "<NUL>"},
        {0x001F, 0x8, "<US>"},     {0x007F, 0x8, "<DEL>"},    {0x0085, 0x8, "<NEL>"},
        {0x009F, 0x8, "<APC>"},    {0x00A0, 0x9, "<NBSP>"},   {0x00A0, 0x1, "<0xa0>"},
        {0x202E, 0xC, "<RLO>"},    {0x3000, 0xA, "<FWSP>"},   {0x2066, 0xA, "<LRI>"},
        {0x2065, 0xA, "<0x2065>"}, {0x2065, 0x2, "<0x2065>"}, {0xFEFF, 0x9, "<BOM>"},
        {0xFEFF, 0x1, "<0xfeff>"}, {0xFFA0, 0xA, "<HHFIL>"},  {0x061C, 0xC, "<ALM>"},
        {0x2004, 0x9, "<EMSP13>"}, {0x2800, 0xA, "<DOTS0>"},  {0x1D173, 0x8, "<0xd173>"},
    };
    for (const row& r : rows)
        EXPECT_EQ(narrow(invisible_display_text(r.code_point, r.options)), r.text)
            << std::hex << r.code_point << " options " << r.options;
}

// Tab and line feed are replaced here although is_invisible never reports them, since a name has
// to stay on one line. Direction controls such as U+202E are replaced because they could reorder
// what is shown and make the end of a file name look different.
TEST(invisible_characters, names_from_outside_draw_their_controls_inertly_on_one_line) {
    struct row {
        std::string text;
        std::string shown;
    } rows[] = {
        {"plain/path.txt", "plain/path.txt"},
        {"caf\xC3\xA9/\xE6\x97\xA5.txt", "caf\xC3\xA9/\xE6\x97\xA5.txt"},
        {"a\x1b[31mred", "a<0x1b>[31mred"},
        {"two\nlines\tand\rreturn", "two<0x0a>lines<0x09>and<0x0d>return"},
        {"invoice\xE2\x80\xAEtxt.exe", "invoice<0x202e>txt.exe"},
        {"\xE2\x81\xA6isolate\xE2\x81\xA9\xE2\x80\x8F", "<0x2066>isolate<0x2069><0x200f>"},
        {"c1\xC2\x85\x7f", "c1<0x85><0x7f>"},
        // Bytes that are not UTF-8 stay, and a control that cuts a sequence short still shows.
        {"bad\xFF\xE2\x1b!", "bad\xFF\xE2<0x1b>!"},
        {"cut\xE2\x80", "cut\xE2\x80"},
        // Spaces and marks that only format are left to the font.
        {"no\xC2\xA0"
         "break\xE2\x80\x8B",
         "no\xC2\xA0"
         "break\xE2\x80\x8B"},
    };
    for (const row& r : rows)
        EXPECT_EQ(inert_display_text(r.text), r.shown) << r.text;
}

} // namespace
