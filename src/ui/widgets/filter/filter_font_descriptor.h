// The font of filter-row labels: it follows either the theme's proportional or its monospace face
// and size, so one theme rule can give both and each label keeps the pair it needs.
#pragma once

#include <cstdint>
#include <string>

#include "platform/fx_font.h"
#include "ui/controls/fonts/font_descriptor.h"
#include "ui/controls/fonts/font_size.h"
#include "ui/controls/registry/property.h"

class control_class_info;
struct px_font;

// Main thread. Copies share no font: each resolves its own and holds one use of it.
class filter_font_descriptor : public property_holder {
public:
    filter_font_descriptor(bool large, bool monospace) : large_(large), monospace_(monospace) {}
    filter_font_descriptor(const filter_font_descriptor& other);
    filter_font_descriptor& operator=(const filter_font_descriptor&) = delete;
    ~filter_font_descriptor();

    // "filter_font_descriptor": "face" and "size" (taken only by proportional descriptors),
    // "mono_face" and "mono_size" (only by monospace ones), "italic".
    static const control_class_info& class_record();

    const std::string& face() const { return face_; }
    font_size_t size() const { return size_; }
    // Bold 0x1, italic 0x2, then the theme's option bits.
    theme_font_options style() const { return style_; }
    bool large() const { return large_; }
    bool monospace() const { return monospace_; }
    bool locked() const { return locked_; }
    void set_locked(bool locked) { locked_ = locked; }
    void set_rem_base(font_rem_base base);

    // Each drops the font when it changes something. The lock holds back faces, styles and sizes in
    // points.
    void set_face(const std::string& face);
    void set_size(font_size_t size);
    void set_style(theme_font_options style);
    // The theme's option word; the italic bit already set stays. True when the options changed.
    bool set_theme_options(theme_font_options options);

    // Never null; resolved on first use after a change.
    px_font* font();
    float ascent();
    // Whether resolving now would give exactly this font; false for null.
    bool font_matches(const px_font* font) const;

private:
    void drop_font();

    std::string face_;
    font_size_t size_;
    theme_font_options style_ = 0;
    px_font* font_ = nullptr;
    bool large_;
    bool monospace_;
    bool locked_ = false;
    font_rem_base rem_base_;
};
