// Textures of the program icon that windows drawing their own title bar show.
#pragma once

#include <cstdint>

// A texture of the pixels (premultiplied BGRA words, width × height). Equal pixels give the same
// texture: every window asks for the icon at the same sizes, and the textures live as long as the
// program, so windows borrow the id without a reference of their own.
std::uint32_t make_window_icon_texture(const std::uint32_t* pixels, int width, int height);
