// Fonts of HTML documents on the platform layer: CSS families mapped to platform faces, metrics in
// document units (UI units divided by the UI scale).
#pragma once

#include "platform/fx_font.h"
#include "ui/html/dom/font_factory.h"

#include <string>

struct px_font;
class font_glyph_cache;

// "monospace", "sans-serif" and "serif" (any ASCII case) to the platform faces that stand for them;
// any other family is its own face.
std::string platform_font_family(substring family);

class px_font_face : public zarirevu::font_face {
public:
    // Takes over one use of the record.
    explicit px_font_face(px_font& font);
    // Gives the use back.
    ~px_font_face() override;

    double ascent() override { return ascent_; }
    double descent() override { return descent_; }
    double width(substring text) override;

    px_font& font() const { return *font_; }
    // The shared cache that measures this face's text and draws it.
    font_glyph_cache& glyphs() const { return *glyphs_; }

private:
    px_font* font_;
    float ascent_;
    float descent_;
    font_glyph_cache* glyphs_;
};

class px_font_factory : public zarirevu::font_factory {
public:
    bool font_exists(substring family) override;
    zarirevu::font_face_ptr create_face(substring family, float size, std::int32_t style) override;

    // ORed into every request; set from the control's style.
    theme_font_options font_options = 0;

private:
    void destroy_face(zarirevu::font_face* face) override;
};
