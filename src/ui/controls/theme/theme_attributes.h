// The attribute bits the control framework sets or tests itself; the theme's attribute table names
// all 64.
#pragma once

#include <cstdint>

namespace theme_attribute {

inline constexpr uint64_t hover = 0x1;
inline constexpr uint64_t pressed = 0x2;
inline constexpr uint64_t clicked = 0x4;
inline constexpr uint64_t selected = 0x8;
inline constexpr uint64_t horizontal = 0x20;
// A close button on that side of its tab.
inline constexpr uint64_t left = 0x40;
inline constexpr uint64_t right = 0x80;
inline constexpr uint64_t dark = 0x100;
inline constexpr uint64_t file_dark = 0x400;
inline constexpr uint64_t file_medium_dark = 0x800;
inline constexpr uint64_t file_medium = 0x1000;
inline constexpr uint64_t file_light = 0x2000;
// A hazard button armed by its first click: the next click runs its action.
inline constexpr uint64_t confirm = 0x40000;
inline constexpr uint64_t checked = 0x80000;
// Draws attention to a button whose action is pending.
inline constexpr uint64_t highlighted = 0x100000;
inline constexpr uint64_t disabled = 0x20000000;
inline constexpr uint64_t scrollable = 0x40000000;
inline constexpr uint64_t hscrollable = 0x80000000;
// Tabs: which side of the selected or hovered tab a tab lies on.
inline constexpr uint64_t left_of_selected = 0x100000000;
inline constexpr uint64_t right_of_selected = 0x200000000;
inline constexpr uint64_t left_of_hover = 0x400000000;
inline constexpr uint64_t right_of_hover = 0x800000000;
// column_1 .. column_8: one of eight colour columns (a graph lane's colour), column_1 << (k - 1).
inline constexpr uint64_t column_1 = 0x1000000000;
inline constexpr uint64_t column_mask = column_1 * 0xFF;
inline constexpr uint64_t multiple = 0x100000000000;

// At most one of the four is set: how light a tint colour is.
inline constexpr uint64_t lightness_mask = file_dark | file_medium_dark | file_medium | file_light;

} // namespace theme_attribute
