// Filter label fonts: their theme properties, setters and resolution through the font records.
#include "ui/widgets/filter/filter_font_descriptor.h"

#include "platform/font/font_lookup.h"
#include "platform/font/font_measure.h"
#include "ui/controls/registry/property_kinds.h"

namespace {

using descriptor = filter_font_descriptor;

property_table make_filter_font_properties() {
    property_table table;
    const auto face = [](const descriptor& d) { return d.face(); };
    const auto size = [](const descriptor& d) { return d.size(); };
    // All four face and size properties work on one face and one size; the monospace flag decides
    // which setters act. A rule giving both pairs therefore leaves each descriptor with its own,
    // while reading "mono_face" on a proportional one returns its ordinary face.
    register_property<descriptor, std::string>(
        table, "face", face,
        [](descriptor& d, std::string v) {
            if (!d.monospace())
                d.set_face(v);
        },
        std::string());
    register_property<descriptor, font_size_t>(
        table, "size", size,
        [](descriptor& d, font_size_t v) {
            if (!d.monospace())
                d.set_size(v);
        },
        font_size_t{});
    register_property<descriptor, std::string>(
        table, "mono_face", face,
        [](descriptor& d, std::string v) {
            if (d.monospace())
                d.set_face(v);
        },
        std::string());
    register_property<descriptor, font_size_t>(
        table, "mono_size", size,
        [](descriptor& d, font_size_t v) {
            if (d.monospace())
                d.set_size(v);
        },
        font_size_t{});
    register_property<descriptor, bool>(
        table, "italic", [](const descriptor& d) { return (d.style() & font_option::italic) != 0; },
        [](descriptor& d, bool on) {
            // Goes through set_style with the other bits kept, so bold and the theme's options
            // survive and the lock is respected.
            d.set_style(on ? d.style() | font_option::italic : d.style() & ~font_option::italic);
        },
        false);
    return table;
}

constexpr theme_font_options style_bits = font_option::bold | font_option::italic;

font_spec spec_of(const filter_font_descriptor& d, const font_rem_base& rem_base) {
    const font_size_t size = d.size();
    // A rem size is multiplied by the base at the moment of the call: 1.5 rem on a base of 10
    // gives 15.
    const float points = size.rem ? size.size * rem_base() : size.size;
    return make_font_spec(d.face().empty() ? nullptr : d.face().c_str(), points, d.style(), d.monospace(),
                          d.large());
}

} // namespace

const control_class_info& filter_font_descriptor::class_record() {
    static const control_class_info record =
        make_class_record("filter_font_descriptor", make_filter_font_properties(), nullptr);
    return record;
}

// font_ is left out and starts as null; copying the pointer would make two descriptors give back
// the same single use.
filter_font_descriptor::filter_font_descriptor(const filter_font_descriptor& other)
    : face_(other.face_), size_(other.size_), style_(other.style_), large_(other.large_),
      monospace_(other.monospace_), locked_(other.locked_), rem_base_(other.rem_base_) {}

filter_font_descriptor::~filter_font_descriptor() {
    drop_font();
}

void filter_font_descriptor::drop_font() {
    if (font_) {
        --font_->use_count;
        // Cleared so that a later setter or the destructor cannot give the use back twice.
        font_ = nullptr;
    }
}

// Works even when locked and drops the font without comparing, as any rem size may now resolve
// differently.
void filter_font_descriptor::set_rem_base(font_rem_base base) {
    rem_base_ = base;
    drop_font();
}

void filter_font_descriptor::set_face(const std::string& face) {
    if (locked_ || face == face_)
        return;
    face_ = face;
    drop_font();
}

void filter_font_descriptor::set_size(font_size_t size) {
    // A locked descriptor refuses a change from 12 to 14 points but accepts 1.5 rem.
    if (size == size_ || (locked_ && !size.rem))
        return;
    size_ = size;
    drop_font();
}

void filter_font_descriptor::set_style(theme_font_options style) {
    if (locked_ || style == style_)
        return;
    style_ = style;
    drop_font();
}

bool filter_font_descriptor::set_theme_options(theme_font_options options) {
    const theme_font_options old = style_;
    // An italic bit of 0x2 with options 0x10 gives 0x12. The lock is not consulted here.
    style_ = options | (old & font_option::italic);
    if (options == (old & ~style_bits))
        return false;
    drop_font();
    return true;
}

px_font* filter_font_descriptor::font() {
    if (!font_) {
        const font_spec spec = spec_of(*this, rem_base_);
        // The use held through font_ lasts until the next drop_font, so callers should ask again
        // after a setter and not keep the pointer.
        font_ = px_get_font(spec.face, spec.size, spec.flags);
    }
    return font_;
}

float filter_font_descriptor::ascent() {
    return font_ascent_descent(*font()).ascent;
}

bool filter_font_descriptor::font_matches(const px_font* font) const {
    if (!font)
        return false;
    // Resolves afresh and leaves font_ alone, so it also notices a rem base whose value has moved
    // since the font was fetched.
    const font_spec spec = spec_of(*this, rem_base_);
    return font->name == spec.face && font->size == spec.size && font->flags == spec.flags;
}
