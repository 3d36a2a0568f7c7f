// The control that draws one image, or an old and a new image over each other, scaled down to fit
// and centred, with a checkerboard behind images that may be transparent.
#pragma once

#include "core/base/color.h"
#include "corvane/browse/model/image_diff_table.h"
#include "ui/controls/tree/control.h"

#include <cstdint>
#include <memory>
#include <vector>

struct px_font;

// Pixels as the image decoder delivers them: 0xAARRGGBB words, premultiplied, rows without gaps.
// A null buffer has not arrived yet; an empty one arrived but could not be decoded.
using image_pixels = std::shared_ptr<const std::vector<uint32_t>>;

struct image_diff_picture {
    image_pixels pixels;
    uint32_t width = 0;
    uint32_t height = 0;
    bool has_alpha = false;
};

// Main thread. Class record "image_diff_control" (parent "control") with the colours "bg", "fg",
// "checkerboard_main_bg" and "checkerboard_alt_bg".
class image_diff_control : public control {
public:
    image_diff_control();

    static const control_class_info& class_record();
    const control_class_info& get_class_record() const override;

    // A new pixel buffer replaces the texture; the parent is told the size may have changed.
    void set_image_a(const image_diff_picture& picture) { set_picture(a_, picture); }
    void set_image_b(const image_diff_picture& picture) { set_picture(b_, picture); }
    // Side by side draws image B at its opacity over image A; in the onion skin opacity 0 hides B.
    void set_mode(image_diff_mode mode);
    // Clamped to 0..1.
    void set_opacity(double opacity);

    int32_t mode() const { return mode_; }
    double opacity() const { return opacity_; }

    rgba8 bg() const { return bg_; }
    rgba8 fg() const { return fg_; }
    rgba8 checkerboard_main_bg() const { return checkerboard_main_bg_; }
    rgba8 checkerboard_alt_bg() const { return checkerboard_alt_bg_; }
    void set_bg(rgba8 c) { store_color(bg_, c); }
    void set_fg(rgba8 c) { store_color(fg_, c); }
    void set_checkerboard_main_bg(rgba8 c) { store_color(checkerboard_main_bg_, c); }
    void set_checkerboard_alt_bg(rgba8 c) { store_color(checkerboard_alt_bg_, c); }

    // The scale both images are drawn at in a control of the size: at most 1, and small enough
    // that each fits.
    double common_scale(double width, double height) const;
    // Where image A (first) or B is drawn in a control of the size at the device scale; empty when
    // the image is not set.
    rect image_rect(bool first, double width, double height, double device_scale) const;

    void draw(px_render_context& context, rect clip) override;
    // Preferred: the available width and the taller image's height, at most 512.
    measure_result measure(vec2 available) override;

protected:
    ~image_diff_control() override;

private:
    struct side {
        image_diff_picture picture;
        uint32_t texture = 0;

        bool set() const { return picture.pixels != nullptr; }
    };

    void set_picture(side& s, const image_diff_picture& picture);
    void store_color(rgba8& field, rgba8 c);
    void draw_centred_text(px_render_context& context, const char* text);

    side a_;
    side b_;
    image_diff_mode mode_ = image_diff_side_by_side;
    double opacity_ = 1.0;
    rgba8 bg_{0xFFFFFFFF};
    rgba8 fg_{0xFF000000};
    rgba8 checkerboard_main_bg_{0xFFFFFFFF};
    rgba8 checkerboard_alt_bg_{0xFFC8C8C8};
    px_font* font_;
};
