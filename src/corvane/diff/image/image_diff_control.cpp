// Drawing and measuring the image comparison: textures made from the decoded pixels, a common
// scale, and the onion skin's tint.
#include "corvane/diff/image/image_diff_control.h"

#include "platform/font/font_lookup.h"
#include "platform/font/font_measure.h"
#include "render/px_render_context.h"
#include "render/texture/texture_cache.h"
#include "ui/controls/registry/property_kinds.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

// Caps only what measure asks for. An image 2000 high prefers 512, and common_scale then shrinks
// the drawing to whatever size the control is really given.
constexpr double max_preferred_height = 512;
constexpr float checkerboard_cell = 8;

// Each entry ties a theme name to a getter, a setter and a default. The setters end in
// store_color, so a theme change repaints only when the colour differs. The defaults repeat the
// member initialisers in the header, and the two must be changed together.
property_table make_image_diff_properties() {
    property_table table;
    register_property<image_diff_control, rgba8>(
        table, "bg", [](const image_diff_control& c) { return c.bg(); },
        [](image_diff_control& c, rgba8 v) { c.set_bg(v); }, rgba8{0xFFFFFFFF});
    register_property<image_diff_control, rgba8>(
        table, "fg", [](const image_diff_control& c) { return c.fg(); },
        [](image_diff_control& c, rgba8 v) { c.set_fg(v); }, rgba8{0xFF000000});
    register_property<image_diff_control, rgba8>(
        table, "checkerboard_main_bg", [](const image_diff_control& c) { return c.checkerboard_main_bg(); },
        [](image_diff_control& c, rgba8 v) { c.set_checkerboard_main_bg(v); }, rgba8{0xFFFFFFFF});
    register_property<image_diff_control, rgba8>(
        table, "checkerboard_alt_bg", [](const image_diff_control& c) { return c.checkerboard_alt_bg(); },
        [](image_diff_control& c, rgba8 v) { c.set_checkerboard_alt_bg(v); }, rgba8{0xFFC8C8C8});
    return table;
}

// Both sides are widened before the multiplication. In 32 bits, 65536 x 65536 would wrap to 0 and
// match an empty buffer.
bool decodable(const image_diff_picture& p) {
    return p.pixels && p.width > 0 && p.height > 0 &&
           p.pixels->size() == static_cast<size_t>(p.width) * static_cast<size_t>(p.height);
}

rect bounding_box(const rect& a, const rect& b) {
    return {std::min(a.x0, b.x0), std::min(a.y0, b.y0), std::max(a.x1, b.x1), std::max(a.y1, b.y1)};
}

// The source rectangle is given in texture pixels and covers the whole picture, so r alone decides
// how far the image is scaled.
void draw_texture(px_render_context& context, rect r, uint32_t texture, const image_diff_picture& p,
                  rgba8 tint) {
    rect_style style;
    style.color = tint;
    style.texture = static_cast<int32_t>(texture);
    style.source_max = {static_cast<double>(p.width), static_cast<double>(p.height)};
    context.draw_rect(&r, style);
}

} // namespace

image_diff_control::image_diff_control() : font_(px_get_font("system", 14, font_option::directwrite)) {}

// The control owns both textures, and 0 stands for none.
image_diff_control::~image_diff_control() {
    if (a_.texture)
        px_release_texture(a_.texture);
    if (b_.texture)
        px_release_texture(b_.texture);
}

// The record is built on the first call and shared by every instance; naming control's record as
// parent links the two.
const control_class_info& image_diff_control::class_record() {
    static const control_class_info record =
        make_class_record("image_diff_control", make_image_diff_properties(), &control::class_record());
    return record;
}

const control_class_info& image_diff_control::get_class_record() const {
    return class_record();
}

// Buffers are compared by address, not by content. A re-render that hands over the same buffer
// therefore keeps its texture and causes neither a repaint nor a new measure.
void image_diff_control::set_picture(side& s, const image_diff_picture& picture) {
    const bool same_pixels = s.picture.pixels == picture.pixels;
    s.picture = picture;
    if (same_pixels)
        return;
    if (s.texture)
        px_release_texture(s.texture);
    // Cleared before the test, so that an undecodable buffer leaves 0 behind; draw tells "Unable
    // to show image" from "Loading image..." by that 0 beside a non-null buffer.
    s.texture = 0;
    // A buffer whose length does not match its size is as undecodable as an empty one: reading it
    // as width x height words would run past its end.
    if (decodable(picture))
        s.texture =
            px_create_texture(static_cast<int32_t>(picture.width), static_cast<int32_t>(picture.height),
                              static_cast<int32_t>(picture.width), true, picture.pixels->data());
    // A repaint alone is not enough: measure derives the preferred height from the pictures, so
    // the parent has to ask again.
    invalidate();
    if (parent())
        parent()->child_measure_changed(this);
}

void image_diff_control::set_mode(image_diff_mode mode) {
    if (mode_ == mode)
        return;
    mode_ = mode;
    invalidate();
}

// NaN is turned into 0 first, because std::clamp would let it through. It would then differ from
// itself on every call, repainting each time, and reach the integer conversion of the alpha in
// draw.
void image_diff_control::set_opacity(double opacity) {
    const double clamped = std::isnan(opacity) ? 0.0 : std::clamp(opacity, 0.0, 1.0);
    if (opacity_ == clamped)
        return;
    opacity_ = clamped;
    invalidate();
}

void image_diff_control::store_color(rgba8& field, rgba8 c) {
    if (field == c)
        return;
    field = c;
    invalidate();
}

// Starting at 1 means that images are never enlarged. In a control of 400 x 300, an 800 x 600
// image needs 0.5 and a 400 x 200 one needs 1; both are drawn at 0.5, the second as 200 x 100, so
// their relative sizes stay comparable. Zero dimensions are skipped, as they would divide by zero.
double image_diff_control::common_scale(double width, double height) const {
    double s = 1;
    for (const side* x : {&a_, &b_}) {
        if (!x->set() || x->picture.width == 0 || x->picture.height == 0)
            continue;
        s = std::min({s, height / x->picture.height, width / x->picture.width});
    }
    return s;
}

// Sizes and offsets are rounded down in device pixels and converted back, so the edges fall on
// whole device pixels. At device scale 2, an unscaled image 101 wide in a control 400 wide gets
// left 149.5, which is device pixel 299. The device scale must not be zero.
rect image_diff_control::image_rect(bool first, double width, double height, double device_scale) const {
    const side& x = first ? a_ : b_;
    if (!x.set())
        return {};
    const double s = common_scale(width, height);
    const double w = std::floor(x.picture.width * s * device_scale) / device_scale;
    const double h = std::floor(x.picture.height * s * device_scale) / device_scale;
    const double left = std::floor(std::max(width - w, 0.0) / 2 * device_scale) / device_scale;
    const double top = std::floor(std::max(height - h, 0.0) / 2 * device_scale) / device_scale;
    return {left, top, left + w, top + h};
}

// A text wider than the control gets a negative x and runs over both edges about equally.
void image_diff_control::draw_centred_text(px_render_context& context, const char* text) {
    const double text_width = std::ceil(font_text_width(*font_, text));
    const double x = std::floor((width() - text_width) / 2);
    const double y = std::floor((height() - font_line_height(*font_)) / 2);
    context.draw_text(font_, {x, y}, fg_, substring(text), false);
}

// Paints back to front: background, checkerboard, image A, image B. The clip is ignored and the
// whole control drawn. The two messages return early, so the code after them can count on a
// texture for each image that is set.
void image_diff_control::draw(px_render_context& context, rect) {
    rect all = local_rect();
    rect_style background;
    background.color = bg_;
    context.draw_rect(&all, background);
    if (!a_.set()) {
        draw_centred_text(context, "Loading image...");
        return;
    }
    // Both buffers have arrived: one without a texture could not be decoded, and waiting would
    // show "Loading image..." for ever.
    if (!a_.texture || (b_.set() && !b_.texture)) {
        draw_centred_text(context, "Unable to show image");
        return;
    }
    const double w = width(), h = height();
    const double ds = context.device_scale();
    const rect ra = image_rect(true, w, h, ds);
    const rect rb = image_rect(false, w, h, ds);
    const bool alpha_a = a_.picture.has_alpha;
    const bool alpha_b = b_.set() && b_.picture.has_alpha;
    rect board{};
    if (alpha_a && alpha_b)
        board = bounding_box(ra, rb);
    else if (alpha_a)
        board = ra;
    else if (alpha_b)
        board = rb;
    // With no transparent image the board keeps its zero size and is skipped.
    if (board.x1 > board.x0 && board.y1 > board.y0)
        context.draw_checkerboard(&board, checkerboard_main_bg_, checkerboard_alt_bg_, checkerboard_cell);
    draw_texture(context, ra, a_.texture, a_.picture, rgba8{0xFFFFFFFF});
    if (!b_.set() || (mode_ == image_diff_onion_skin && opacity_ == 0))
        return;
    // The opacity becomes the top byte of the tint: 0.5 gives floor(127.5) = 127, hence
    // 0x7FFFFFFF. Clamping in set_opacity keeps the value within that byte.
    const auto alpha = static_cast<uint32_t>(std::floor(opacity_ * 255));
    draw_texture(context, rb, b_.texture, b_.picture, rgba8{(alpha << 24) | 0x00FFFFFF});
}

// Tallest and widest are taken separately and may come from different images. A bounded width is
// cut to a whole number, 640.75 to 640, after being limited to the largest uint32_t, since
// converting a larger double is undefined.
measure_result image_diff_control::measure(vec2 available) {
    uint32_t tallest = 0;
    uint32_t widest = 0;
    for (const side* x : {&a_, &b_}) {
        if (!x->set())
            continue;
        tallest = std::max(tallest, x->picture.height);
        widest = std::max(widest, x->picture.width);
    }
    measure_result m;
    // An unbounded width (a row that measures its children freely) takes the image's own width.
    const double width = std::isfinite(available.x) && available.x >= 0
                             ? static_cast<double>(static_cast<uint32_t>(std::min(available.x, 4294967295.0)))
                             : static_cast<double>(widest);
    m.preferred = {width, std::min(static_cast<double>(tallest), max_preferred_height)};
    return m;
}
