// The platform FontFactory: one font per (face name, size in points, option word), kept until the
// factory goes.
#pragma once

#include "render/text/font_options.h"
#include "render/text/unicode_font.h"

#include <map>
#include <memory>
#include <string>
#include <tuple>

class px_canvas_font_factory : public FontFactory {
public:
    // "#Null" gives a NullFont; other names a platform font at floor(points × 96 / 72 + 0.5) pixels,
    // masked with factory_font_option::password. Main thread only.
    UnicodeFont* get_font(const std::string& name, float size, factory_font_options options) override;

private:
    // Ordered by name (bytes), then size, then options.
    using font_key = std::tuple<std::string, float, factory_font_options>;
    std::map<font_key, std::unique_ptr<UnicodeFont>> fonts_;
};

// Points at 96 pixels per inch, rounded half up.
float font_pixel_size(float points);
