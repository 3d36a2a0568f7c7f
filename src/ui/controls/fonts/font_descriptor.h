// The font part of a themed control: face, size and option flags as themes and code set them,
// resolved lazily into a shared platform font.
#pragma once

#include <cstdint>
#include <string>

#include "platform/fx_font.h"
#include "ui/controls/fonts/font_size.h"
#include "ui/controls/registry/property.h"

class control_class_info;
struct px_font;

// The base size rem sizes multiply: the owner's own size when it has one, else its theme's base
// font size. A descriptor without one uses 11.
struct font_rem_base {
    float (*function)(const void* context) = nullptr;
    const void* context = nullptr;

    float operator()() const { return function ? function(context) : 11.0f; }
    bool operator==(const font_rem_base&) const = default;
};

// Main thread. Embedded in its owner. Copies share no font: each resolves its own and holds one use
// of it, given back when it is dropped.
class font_descriptor : public property_holder {
public:
    font_descriptor() = default;
    font_descriptor(const font_descriptor& other);
    font_descriptor& operator=(const font_descriptor& other);
    ~font_descriptor();

    // "font_descriptor": "face", "size", "bold", "italic"; controls expose it as the compound
    // property "font".
    static const control_class_info& class_record();

    // Empty means the system face.
    const std::string& face() const { return face_; }
    font_size_t size() const { return size_; }
    // Bold 0x1 and italic 0x2, then the theme's option bits.
    theme_font_options flags() const { return flags_; }
    bool bold() const { return (flags_ & font_option::bold) != 0; }
    bool italic() const { return (flags_ & font_option::italic) != 0; }

    // The lock keeps face, bold, italic and points sizes as code set them (rem sizes still pass),
    // so that theme rules cannot override them. Code clears it, sets its values and sets it again.
    bool locked() const { return locked_; }
    void set_locked(bool locked) { locked_ = locked; }

    // Set whenever the resolved font is dropped; the owner clears it after applying theme values
    // and then drops its measurements.
    bool changed() const { return changed_; }
    void clear_changed() { changed_ = false; }

    // Each of these drops the font when it changes something.
    void set_face(const std::string& face);
    // While locked, only rem sizes are taken.
    void set_size(font_size_t size);
    void set_bold(bool bold);
    void set_italic(bool italic);
    // The theme's option word; the bold and italic bits already set stay set. True when the option
    // bits changed. Not held back by the lock.
    bool set_style(theme_font_options options);
    void set_rem_base(font_rem_base base);
    const font_rem_base& rem_base() const { return rem_base_; }

    // Gives back the use of the resolved font and sets the changed mark.
    void invalidate();

    // Resolves on first use after a change. Never null.
    px_font* font();
    // "system" for an empty or "system" face, else the face asked for.
    std::string effective_face();
    // Points after applying the rem base; 11 for an unset size.
    float resolved_size();
    float ascent();
    // Whether resolving would give exactly this font (face text, size and flags); false for null.
    bool matches_font(const px_font* font) const;

private:
    // Bold or italic; held back by the lock.
    void set_flag(theme_font_options flag, bool on);

    std::string face_;
    font_size_t size_;
    theme_font_options flags_ = 0;
    px_font* font_ = nullptr;
    bool changed_ = false;
    bool locked_ = false;
    font_rem_base rem_base_;
};

// The size in points: rem sizes multiplied by the rem base.
float resolve_font_size(const font_descriptor& descriptor);
