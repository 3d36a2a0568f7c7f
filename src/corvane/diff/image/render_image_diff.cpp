// Building the image comparison: which images show, the style toggles, the opacity slider and
// each image's dimensions.
#include "corvane/diff/image/render_image_diff.h"

#include "corvane/diff/image/image_diff_builder.h"
#include "ui/builders/containers/linear_container_builder.h"
#include "ui/builders/containers/sizing_containers.h"
#include "ui/builders/controls/button_builders.h"
#include "ui/builders/controls/label_builders.h"
#include "ui/controls/containers/linear_container_control.h"

#include <string>

namespace {

using style_callback = std::function<void(image_diff_style)>;

// Used for the containers that carry a theme class; the slider's holder, which has none, is built
// directly.
std::unique_ptr<linear_container_builder> linear(int32_t orientation, const char* theme_class) {
    auto made = std::make_unique<linear_container_builder>(orientation);
    made->theme_class = theme_class;
    return made;
}

std::unique_ptr<control_builder> metadata_label(std::string text, std::string tool_tip) {
    auto label = std::make_unique<label_with_border_builder>(std::move(text));
    label->theme_class = "image_metadata_label";
    label->tool_tip = std::move(tool_tip);
    return label;
}

std::unique_ptr<control_builder> min_size_container(std::unique_ptr<control_builder> child) {
    auto made = std::make_unique<min_size_themed_container_builder>(std::move(child));
    made->theme_class = "side_by_side_min_size_container";
    return made;
}

// Pressing the selected toggle changes nothing.
std::unique_ptr<control_builder> style_toggles(image_diff_style style, const style_callback& on_style) {
    // Both callbacks hold a copy of the style this render was given. The opacity goes along
    // unchanged when the mode switches, so a skin set to 0.3 is still at 0.3 after a visit to side
    // by side.
    const bool onion = style.mode == image_diff_onion_skin;
    auto left = std::make_unique<toggle_button_builder>(0, "Side by side", [style, on_style, onion] {
        if (onion && on_style)
            on_style({image_diff_side_by_side, style.onion_opacity});
    });
    left->selected = !onion;
    auto right = std::make_unique<toggle_button_builder>(1, "Onion skin", [style, on_style, onion] {
        if (style.mode == image_diff_side_by_side && on_style)
            on_style({image_diff_onion_skin, style.onion_opacity});
    });
    right->selected = onion;
    auto row = linear(linear_container_control::row, "image_diff_style_toggle_container");
    row->add_centred(std::move(left));
    row->add_centred(std::move(right));
    return row;
}

// The image control and the slider both take their value from onion_opacity. A move of the slider
// reaches the image only when on_style leads to another render with the new style.
void add_onion_skin(linear_container_builder& column, const image_diff& images, image_diff_style style,
                    const style_callback& on_style) {
    auto picture = std::make_unique<image_diff_builder>();
    picture->image_a = old_picture(images);
    picture->image_b = new_picture(images);
    // Any value but 0 selects the onion skin in image_diff_builder::update.
    picture->onion = 1;
    picture->opacity = style.onion_opacity;
    column.add_centred(std::move(picture));

    // The callback is copied into the lambda, because the reference may be gone by the time the
    // slider is dragged. Only the mode is captured with it, as the new opacity arrives with the
    // call.
    auto slider = std::make_unique<slider_builder>(
        [mode = style.mode, on_style](double value) {
            // Calling an empty std::function would throw.
            if (on_style)
                on_style({mode, value});
        },
        style.onion_opacity);
    slider->theme_class = "onion_skin_slider";
    auto holder = std::make_unique<linear_container_builder>(linear_container_control::column);
    holder->add_centred(std::move(slider));
    column.add_centred(min_size_container(std::move(holder)));
}

} // namespace

// The pixels are shared, not copied. set_picture compares that pointer, so passing the same buffer
// on each render is what keeps the texture alive.
image_diff_picture old_picture(const image_diff& images) {
    return {images.old_pixels, images.old_width, images.old_height, images.old_has_alpha};
}

image_diff_picture new_picture(const image_diff& images) {
    return {images.new_pixels, images.new_width, images.new_height, images.new_has_alpha};
}

// Only image A is filled, so B stays unset and the control draws one image at full opacity. The
// labels give the picture's own size, not the drawn one: a 1024 x 768 image shrunk to fit still
// reads "W: 1024".
std::unique_ptr<control_builder> render_image_with_metadata(const image_diff_picture& picture) {
    auto column = linear(linear_container_control::column, "side_by_side_and_metadata_container");
    auto image = std::make_unique<image_diff_builder>();
    image->image_a = picture;
    column->add_expanding_centred(std::move(image));

    const std::string width = std::to_string(picture.width);
    const std::string height = std::to_string(picture.height);
    auto dimensions = linear(linear_container_control::row, "image_dimensions_container");
    dimensions->add_centred(metadata_label("W: " + width, "Width: " + width + "px"));
    dimensions->add_centred(metadata_label("H: " + height, "Height: " + height + "px"));
    column->add_centred(min_size_container(std::move(dimensions)));
    return column;
}

// The order of the tests matters. A zero old id means that there is no old image, a zero new id
// that there is no new one; both are ruled out before differs is consulted. If both ids are zero,
// the file is treated as added.
std::unique_ptr<control_builder> render_image_diff(const file_diff_key& key, const image_diff& images,
                                                   image_diff_style style, const style_callback& on_style) {
    auto column = linear(linear_container_control::column, "image_diff_container");
    if (ostrel::object_id_is_zero(key.old_id)) {
        column->add_centred(render_image_with_metadata(new_picture(images)));
        return column;
    }
    if (ostrel::object_id_is_zero(key.new_id)) {
        column->add_centred(render_image_with_metadata(old_picture(images)));
        return column;
    }
    // Either side would do here, so the old one stands for both, and no toggles are offered.
    if (!images.differs) {
        auto label = std::make_unique<label_with_border_builder>("Image unchanged");
        label->theme_class = "image_metadata_label";
        column->add_centred(std::move(label));
        column->add_centred(render_image_with_metadata(old_picture(images)));
        return column;
    }
    // Reached only with two differing images. A mode that is neither of the two below would leave
    // just the toggles in the column.
    column->add_centred(style_toggles(style, on_style));
    if (style.mode == image_diff_onion_skin) {
        add_onion_skin(*column, images, style, on_style);
    } else if (style.mode == image_diff_side_by_side) {
        // Each half is a control of its own with one image, so the two are scaled independently.
        // In the onion skin one control holds both and gives them a common scale.
        auto pair = linear(linear_container_control::row, "side_by_side_image_container");
        pair->add_expanding(render_image_with_metadata(old_picture(images)));
        pair->add_expanding(render_image_with_metadata(new_picture(images)));
        column->add_centred(std::move(pair));
    }
    return column;
}
