// Invisible and control characters, and the short names in angle brackets the Unicode fonts draw
// in their place.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

// The four invisible-character options a Unicode font keeps.
using invisible_options = std::uint32_t;

namespace invisible_option {
// No-break, thin and zero-width spaces, soft hyphen, separators, the byte-order mark.
constexpr invisible_options format_spaces = 0x1;
// Hangul, Khmer and Mongolian fillers, invisible operators, blank braille, ideographic space.
constexpr invisible_options fillers = 0x2;
// Embeddings, overrides, isolates and directional marks.
constexpr invisible_options bidi_controls = 0x4;
// Names such as "<NBSP>" instead of the hexadecimal form "<00a0>".
constexpr invisible_options names = 0x8;
} // namespace invisible_option

// C0 and C1 controls other than tab and line feed always are; the rest as the options say.
bool is_invisible(std::uint32_t code_point, invisible_options options);
// "<", the character's abbreviation (with invisible_option::names) or hexadecimal digits, ">".
std::u32string invisible_display_text(std::uint32_t code_point, invisible_options options);

// A name from outside (a path, a subject) as labels draw it inertly: every C0 and C1 control character,
// tab and line feed included, and every bidirectional control becomes its hexadecimal display text
// ("<0x1b>", "<0x202e>"), so that the name stays on one line, in the order it is stored, with nothing
// hidden. Bytes that are not UTF-8 pass through unchanged.
std::string inert_display_text(std::string_view text);
