// Fonts made by name, size and options, one object per request.
#include "render/text/font_factory.h"

#include "core/concurrency/thread.h"
#include "platform/font/font_lookup.h"
#include "render/text/px_unicode_font.h"

#include <cmath>

// Hands out one font per name, size and option word, made on the first request and owned by the
// factory's map. Sizes become whole pixels here: 10 points give 13.33, so 13.
float font_pixel_size(float points) {
    return std::floor(points * 96.0f / 72.0f + 0.5f);
}

UnicodeFont* px_canvas_font_factory::get_font(const std::string& name, float size,
                                              factory_font_options options) {
    assert_main_thread();
    // The reference is to the map's own slot, so the assignments below fill the cache. Sizes that
    // round to the same pixels still get separate fonts.
    std::unique_ptr<UnicodeFont>& font = fonts_[font_key(name, size, options)];
    if (font)
        return font.get();
    if (name == "#Null") {
        font = std::make_unique<NullFont>();
        return font.get();
    }
    px_font* record = px_get_font(name.c_str(), font_pixel_size(size), factory_to_platform_options(options));
    if (options & factory_font_option::password)
        font = std::make_unique<px_password_font>(*record);
    else
        font = std::make_unique<px_unicode_font>(*record, factory_invisible_options(options));
    return font.get();
}
