// The process-wide font records: one per (face, size, options) request, kept for the life of the
// process so that repeated requests share their glyph caches.
#pragma once

#include "platform/font/uint_ptr_map.h"
#include "platform/fx_font.h"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

struct px_font {
    px_font() = default;
    ~px_font();
    px_font(const px_font&) = delete;
    px_font& operator=(const px_font&) = delete;

    // The requested face name, unchanged (also for "system").
    std::string name;
    float size = 0;
    // The option word after the font-kind choice.
    theme_font_options flags = 0;
    // 1 at creation, plus one for every later request served from the cache.
    std::int32_t use_count = 0;
    std::unique_ptr<fx_font> font;
    // Scale key (integer part of 100 × scale) -> raster glyph cache, owned through the glyph-cache
    // hooks below.
    uint_ptr_map glyph_caches;
    // The font's cache of tiny glyphs, owned through the hooks.
    void* tiny_glyphs = nullptr;
};

// The glyph caches live with the renderer: it installs these to make the scale-1 cache and the tiny
// cache of each new record and to free every cache of a record at exit.
struct px_font_cache_hooks {
    void (*create)(px_font& font) = nullptr;
    void (*destroy)(px_font& font) = nullptr;
};
void px_set_font_cache_hooks(const px_font_cache_hooks& hooks);

// Never null. Main thread only.
px_font* px_get_font(const char* face, float size, theme_font_options options);
// Whether a face name resolves to an installed face ("system" always does).
bool px_font_exists(const char* face);

// The installed face a requested name stands for: the name itself, the name with " Regular" or
// " Book", the family of a bold face, or the generic family standing in for a platform default face;
// empty when nothing matches.
std::string resolve_font_face(std::string_view face);
// The face a missing one is drawn with: "monospace" for the platform's monospace defaults,
// "sans-serif" for the interface face (system), else the generic family fontconfig's configuration
// files the face under ("serif" for "Times", which HTML documents ask for as their serif face), and
// "sans-serif" when it names none.
std::string missing_font_fallback(std::string_view face, bool system);
// Whether a font of that family is installed whose full name starts with the name (compared on
// lower-case ASCII letters and digits only).
bool font_face_installed(std::string_view face);
// The family part of a face name, without a trailing weight word.
std::string font_family_name(std::string_view face);
