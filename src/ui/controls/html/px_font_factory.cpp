// Platform faces for documents.
#include "ui/controls/html/px_font_factory.h"

#include "platform/font/font_lookup.h"
#include "platform/font/font_measure.h"
#include "platform/pixel_snap.h"
#include "render/text/font_glyph_cache.h"

#include <cmath>

// Gives HTML documents their fonts by mapping CSS generic families to platform faces and wrapping
// each platform font in a face object. Lookup and creation both go through the same mapping, so a
// family is tested under the name it is later created with. Measurements are divided by the UI
// scale on their way out.
std::string platform_font_family(substring family) {
    if (family.equals_nocase(substring("monospace")))
        return "Consolas";
    if (family.equals_nocase(substring("sans-serif")))
        return "Arial";
    if (family.equals_nocase(substring("serif")))
        return "Times";
    return family.to_string();
}

px_font_face::px_font_face(px_font& font) : font_(&font), glyphs_(&font_glyph_cache_for(font)) {
    const font_ascent_descent_pair metrics = font_ascent_descent(font);
    // Rounded up before the division: at a scale of 2, an ascent of 10.2 becomes 11 and then 5.5.
    ascent_ = float(std::ceil(metrics.ascent) / ui_scale);
    descent_ = float(std::ceil(metrics.descent) / ui_scale);
}

px_font_face::~px_font_face() {
    --font_->use_count;
}

double px_font_face::width(substring text) {
    return glyphs_->text_width(text) / ui_scale;
}

bool px_font_factory::font_exists(substring family) {
    return px_font_exists(platform_font_family(family).c_str());
}

zarirevu::font_face_ptr px_font_factory::create_face(substring family, float size, std::int32_t style) {
    const theme_font_options options = theme_font_options(style) | font_options;
    // The use counted for this request passes to the new face, whose destructor gives it back.
    px_font* font = px_get_font(platform_font_family(family).c_str(), size, options);
    return own(new px_font_face(*font));
}

void px_font_factory::destroy_face(zarirevu::font_face* face) {
    delete face;
}
