// Font descriptors: their property class, setters and lazy resolution through the font records.
#include "ui/controls/fonts/font_descriptor.h"

#include "platform/font/font_lookup.h"
#include "platform/font/font_measure.h"
#include "ui/controls/registry/property_kinds.h"

namespace {

// Writes through these properties use the public setters, so the lock and the dropping of the
// resolved font apply to them as well.
property_table make_descriptor_properties() {
    property_table table;
    register_property<font_descriptor, std::string>(
        table, "face", [](const font_descriptor& d) { return d.face(); },
        [](font_descriptor& d, std::string face) { d.set_face(face); }, std::string());
    register_property<font_descriptor, font_size_t>(
        table, "size", [](const font_descriptor& d) { return d.size(); },
        [](font_descriptor& d, font_size_t size) { d.set_size(size); }, font_size_t{});
    register_property<font_descriptor, bool>(
        table, "bold", [](const font_descriptor& d) { return d.bold(); },
        [](font_descriptor& d, bool bold) { d.set_bold(bold); }, false);
    register_property<font_descriptor, bool>(
        table, "italic", [](const font_descriptor& d) { return d.italic(); },
        [](font_descriptor& d, bool italic) { d.set_italic(italic); }, false);
    return table;
}

constexpr theme_font_options style_bits = font_option::bold | font_option::italic;

font_spec descriptor_spec(const font_descriptor& d) {
    // An empty face is passed as null, not as an empty string.
    return make_font_spec(d.face().empty() ? nullptr : d.face().c_str(), resolve_font_size(d), d.flags(),
                          false, false);
}

} // namespace

const control_class_info& font_descriptor::class_record() {
    static const control_class_info record =
        make_class_record("font_descriptor", make_descriptor_properties(), nullptr);
    return record;
}

// The resolved font is left out: each descriptor gives back one use of the font it holds, so a
// copy must look up its own.
font_descriptor::font_descriptor(const font_descriptor& other)
    : face_(other.face_), size_(other.size_), flags_(other.flags_), changed_(other.changed_),
      locked_(other.locked_), rem_base_(other.rem_base_) {}

font_descriptor& font_descriptor::operator=(const font_descriptor& other) {
    if (this == &other)
        return *this;
    // This gives up the old font while font_ still points to it. It also sets changed_, which the
    // copy below then replaces with the other descriptor's value.
    invalidate();
    face_ = other.face_;
    size_ = other.size_;
    flags_ = other.flags_;
    changed_ = other.changed_;
    locked_ = other.locked_;
    rem_base_ = other.rem_base_;
    return *this;
}

font_descriptor::~font_descriptor() {
    if (font_)
        --font_->use_count;
}

void font_descriptor::set_face(const std::string& face) {
    if (locked_ || face == face_)
        return;
    face_ = face;
    invalidate();
}

void font_descriptor::set_size(font_size_t size) {
    // A locked descriptor still takes a rem size, but ignores an absolute one.
    if ((locked_ && !size.rem) || size == size_)
        return;
    size_ = size;
    invalidate();
}

void font_descriptor::set_bold(bool bold) {
    set_flag(font_option::bold, bold);
}

void font_descriptor::set_italic(bool italic) {
    set_flag(font_option::italic, italic);
}

void font_descriptor::set_flag(theme_font_options flag, bool on) {
    if (locked_)
        return;
    const theme_font_options flags = on ? flags_ | flag : flags_ & ~flag;
    if (flags == flags_)
        return;
    flags_ = flags;
    invalidate();
}

bool font_descriptor::set_style(theme_font_options options) {
    const theme_font_options old_options = flags_ & ~style_bits;
    // Bold and italic are carried over and the other flags are replaced. The result tells whether
    // those other flags differed from options.
    flags_ = options | (flags_ & style_bits);
    if (old_options == options)
        return false;
    invalidate();
    return true;
}

void font_descriptor::set_rem_base(font_rem_base base) {
    rem_base_ = base;
    // There is no test for an equal base here, so each call drops the resolved font.
    invalidate();
}

void font_descriptor::invalidate() {
    if (font_) {
        // The use is given back once, and clearing font_ keeps the destructor from giving it back
        // again.
        --font_->use_count;
        font_ = nullptr;
    }
    changed_ = true;
}

px_font* font_descriptor::font() {
    // The lookup waits for the first need and its result is kept until invalidate, so changing
    // several settings in a row costs one lookup.
    if (!font_) {
        const font_spec spec = descriptor_spec(*this);
        font_ = px_get_font(spec.face, spec.size, spec.flags);
    }
    return font_;
}

std::string font_descriptor::effective_face() {
    // The system face is answered by name without a lookup; any other face reports the name of the
    // font that was found.
    if (face_.empty() || face_ == "system")
        return "system";
    return font()->name;
}

float font_descriptor::resolved_size() {
    return font()->size;
}

float font_descriptor::ascent() {
    return font_ascent_descent(*font()).ascent;
}

bool font_descriptor::matches_font(const px_font* font) const {
    if (!font)
        return false;
    // The spec is built afresh and compared without calling font(), so asking does not resolve a
    // font or alter a use count.
    const font_spec spec = descriptor_spec(*this);
    return font->name == spec.face && font->size == spec.size && font->flags == spec.flags;
}

float resolve_font_size(const font_descriptor& descriptor) {
    const font_size_t size = descriptor.size();
    // A rem size of 1.5 with a base returning 16 gives 24. The base is called only for rem sizes,
    // and a font already resolved keeps its size if the base later returns something else, until
    // invalidate runs.
    return size.rem ? size.size * descriptor.rem_base()() : size.size;
}
