// The images of the caption buttons, chosen for the desktop generation the title bar imitates and
// loaded once per process: every title bar shares one texture per name, and a control drawn before
// its image arrived is repainted when it does.
#pragma once

#include <array>
#include <cstdint>
#include <string>

class control;

// Where the images live in the default theme package.
inline constexpr char adaptive_texture_folder[] = "res://Packages/Duduz - Uvozuzu/adaptive/";

// The texture of name: the folder and file when a file is given, else the folder, the generation's
// prefix ("win10-", "win8-" or "win7-"), name and ".png". A name requested before answers the same
// id without a new request. While the image is still loading, waiting (when given) is kept alive
// and invalidated when it arrives. Main thread.
uint32_t load_adaptive_texture(const std::string& name, control* waiting, const char* file = nullptr);

// The 100 %, 125 % and 150 % images of name ("close", "close@1.25x", "close@1.5x").
std::array<uint32_t, 3> load_adaptive_textures(const std::string& name, control* waiting);

// Forgets every name and drops the waiting controls without repainting them. For the end of the
// process and for tests that start over.
void clear_adaptive_textures();
