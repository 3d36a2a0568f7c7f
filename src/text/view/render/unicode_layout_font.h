// The storage's layout font over a view's primary UnicodeFont and its advance cache.
#pragma once

#include "render/text/unicode_font.h"
#include "text/storage/records/layout_params.h"

class unicode_layout_font : public layout_font {
public:
    explicit unicode_layout_font(UnicodeFont& font) : font_(font) {}
    float measure(const char32_t* begin, const char32_t* end) override;
    float measure(char32_t code_point) override;
    float line_height() override { return font_.line_height; }

private:
    UnicodeFont& font_;
};
