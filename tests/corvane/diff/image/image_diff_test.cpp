// The image comparison: which pieces each kind of change shows, the style toggles and slider, the
// control's scale, checkerboard, onion tint and waiting and failure texts, and a reviewed picture
// of a PNG with transparency against a JPEG (CORVANE_UPDATE_GOLDEN=1 rewrites it).
#include <gtest/gtest.h>

#include <cairo.h>
#include <jpeglib.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "corvane/diff/image/image_diff_builder.h"
#include "corvane/diff/image/render_image_diff.h"
#include "corvane/diff/support/diff_samples.h"
#include "platform/image/image_decode.h"
#include "render/support/golden_image.h"
#include "render/support/recording_render_context.h"
#include "render/support/text_font_support.h"
#include "ui/builders/containers/linear_container_builder.h"
#include "ui/builders/containers/sizing_containers.h"
#include "ui/builders/controls/button_builders.h"
#include "ui/builders/controls/label_builders.h"
#include "ui/builders/controls/slider_control.h"
#include "ui/window/support/window_test_support.h"

namespace {

using diff_test::id_of;

// The alpha argument is just the flag handed on with the picture; the pixel value is not looked
// at, so a test can mark an opaque colour as possibly transparent. Widening to size_t before the
// multiplication keeps the count from wrapping at 32 bits.
image_diff_picture solid_picture(uint32_t width, uint32_t height, uint32_t pixel = 0xFF336699,
                                 bool alpha = false) {
    return {std::make_shared<std::vector<uint32_t>>(size_t(width) * height, pixel), width, height, alpha};
}

// Old is 30x20 and marked as having alpha, new is 40x10: the sizes differ in width and height, so
// a dump shows which of the two a builder was given.
image_diff two_images(bool differs) {
    image_diff d;
    const image_diff_picture a = solid_picture(30, 20, 0xFF102030, true);
    const image_diff_picture b = solid_picture(40, 10);
    // The picture points to const pixels and image_diff does not. The vector was made non-const,
    // so casting that away is allowed, and the shared pointer keeps it alive once a and b are
    // gone.
    d.old_pixels = std::const_pointer_cast<std::vector<uint32_t>>(a.pixels);
    d.new_pixels = std::const_pointer_cast<std::vector<uint32_t>>(b.pixels);
    d.old_width = 30, d.old_height = 20, d.old_has_alpha = true;
    d.new_width = 40, d.new_height = 10;
    d.differs = differs;
    return d;
}

std::string picture_text(const image_diff_picture& p) {
    if (!p.pixels)
        return "-";
    return std::to_string(p.width) + "x" + std::to_string(p.height);
}

// The builder tree in one line: containers by class with their children, images by size.
std::string dump(control_builder* b) {
    if (auto* image = dynamic_cast<image_diff_builder*>(b))
        return "image(" + picture_text(image->image_a) + "," + picture_text(image->image_b) + "," +
               std::to_string(image->onion) + ")";
    // std::to_string writes six decimals, so 0.25 becomes "0.250000" and its first four characters
    // "0.25".
    if (auto* slider = dynamic_cast<slider_builder*>(b))
        return std::string(slider->theme_class) + "(" + std::to_string(slider->initial).substr(0, 4) + ")";
    if (auto* toggle = dynamic_cast<toggle_button_builder*>(b))
        return "'" + toggle->text + "'" + (toggle->selected ? "*" : "");
    if (auto* label = dynamic_cast<label_builder*>(b))
        return "'" + label->text + "'";
    if (auto* sized = dynamic_cast<min_size_themed_container_builder*>(b))
        return std::string(sized->theme_class) + "{" + dump(sized->child.get()) + "}";
    if (auto* linear = dynamic_cast<linear_container_builder*>(b)) {
        // theme_class can be null, and a std::string must not be built from a null pointer; a
        // container without a class shows as bare brackets.
        std::string out = linear->theme_class ? linear->theme_class : "";
        out += "[";
        for (size_t i = 0; i < linear->children.size(); ++i) {
            if (i)
                out += " ";
            out += dump(linear->children[i].get());
        }
        return out + "]";
    }
    return "?";
}

// Cuts dims at fixed places: "30x20" gives "30" from its first two characters and "20" from the
// fourth on, so the width has to have two digits.
std::string metadata(const char* dims) {
    return std::string("side_by_side_and_metadata_container[image(") + dims +
           ",-,0) side_by_side_min_size_container{image_dimensions_container['W: " +
           std::string(dims).substr(0, 2) + "' 'H: " + std::string(dims).substr(3) + "']}]";
}

// two_images() supplies both pictures in each row, so it is the ids that leave a side out: an
// empty old id shows the new image alone, an empty new id the old one. Equal ids with differs
// false show the old image and a notice, although the mode asks for onion skin. An unknown mode
// selects "Side by side" but gets no image.
TEST(render_image_diff, each_kind_of_change_builds_its_own_pieces) {
    const std::string old_image = metadata("30x20");
    const std::string new_image = metadata("40x10");
    struct row {
        const char* name;
        ostrel::object_id old_id, new_id;
        bool differs;
        image_diff_mode mode;
        std::string expected;
    } rows[] = {
        {"added", {}, id_of(2), true, image_diff_side_by_side, "image_diff_container[" + new_image + "]"},
        {"deleted", id_of(1), {}, true, image_diff_side_by_side, "image_diff_container[" + old_image + "]"},
        {"unchanged", id_of(1), id_of(1), false, image_diff_onion_skin,
         "image_diff_container['Image unchanged' " + old_image + "]"},
        {"side by side", id_of(1), id_of(2), true, image_diff_side_by_side,
         "image_diff_container[image_diff_style_toggle_container['Side by side'* 'Onion skin'] "
         "side_by_side_image_container[" +
             old_image + " " + new_image + "]]"},
        {"onion skin", id_of(1), id_of(2), true, image_diff_onion_skin,
         "image_diff_container[image_diff_style_toggle_container['Side by side' 'Onion skin'*] "
         "image(30x20,40x10,1) side_by_side_min_size_container{[onion_skin_slider(0.25)]}]"},
        {"unknown mode", id_of(1), id_of(2), true, static_cast<image_diff_mode>(7),
         "image_diff_container[image_diff_style_toggle_container['Side by side'* 'Onion skin']]"},
    };
    for (const row& r : rows) {
        file_diff_key key;
        key.old_id = r.old_id;
        key.new_id = r.new_id;
        const std::unique_ptr<control_builder> built =
            render_image_diff(key, two_images(r.differs), {r.mode, 0.25}, nullptr);
        EXPECT_EQ(dump(built.get()), r.expected) << r.name;
    }
}

TEST(render_image_diff, metadata_labels_carry_the_pixel_sizes_as_tool_tips) {
    const std::unique_ptr<control_builder> built = render_image_with_metadata(solid_picture(4000, 3000));
    // The casts follow the tree that metadata() spells out: child 0 is the image, child 1 the
    // sized holder, whose child is the row with the two labels. They are unchecked, so a change of
    // that tree has to be made here too.
    auto& column = static_cast<linear_container_builder&>(*built);
    auto& holder = static_cast<min_size_themed_container_builder&>(*column.children[1]);
    auto& row = static_cast<linear_container_builder&>(*holder.child);
    EXPECT_EQ(static_cast<label_builder&>(*row.children[0]).tool_tip, "Width: 4000px");
    EXPECT_EQ(static_cast<label_builder&>(*row.children[1]).tool_tip, "Height: 3000px");
    EXPECT_EQ(column.expand_mask & 1, 1);
}

// Clicking the toggle of the current mode must report nothing; the other one reports once, with
// the new mode and the opacity of 0.3 carried over.
TEST(render_image_diff, toggles_and_slider_report_the_new_style_and_the_selected_toggle_does_nothing) {
    struct row {
        image_diff_mode mode;
        int toggle; // 0 "Side by side", 1 "Onion skin"
        std::vector<image_diff_style> expected;
    } rows[] = {
        {image_diff_side_by_side, 0, {}},
        {image_diff_side_by_side, 1, {{image_diff_onion_skin, 0.3}}},
        {image_diff_onion_skin, 0, {{image_diff_side_by_side, 0.3}}},
        {image_diff_onion_skin, 1, {}},
    };
    file_diff_key key;
    key.old_id = id_of(1);
    key.new_id = id_of(2);
    for (const row& r : rows) {
        std::vector<image_diff_style> seen;
        const std::unique_ptr<control_builder> built = render_image_diff(
            key, two_images(true), {r.mode, 0.3}, [&](image_diff_style s) { seen.push_back(s); });
        auto& column = static_cast<linear_container_builder&>(*built);
        auto& toggles = static_cast<linear_container_builder&>(*column.children[0]);
        static_cast<button_builder&>(*toggles.children[size_t(r.toggle)]).on_click(0, click_source::mouse);
        EXPECT_EQ(seen, r.expected) << "mode " << r.mode << " toggle " << r.toggle;
    }

    std::vector<image_diff_style> seen;
    const std::unique_ptr<control_builder> built = render_image_diff(
        key, two_images(true), {image_diff_onion_skin, 0.3}, [&](image_diff_style s) { seen.push_back(s); });
    auto& column = static_cast<linear_container_builder&>(*built);
    // In onion skin mode child 0 holds the toggles, child 1 the image and child 2 the slider's
    // holder.
    auto& holder = static_cast<min_size_themed_container_builder&>(*column.children[2]);
    auto& slider =
        static_cast<slider_builder&>(*static_cast<linear_container_builder&>(*holder.child).children[0]);
    slider.on_change(0.75);
    EXPECT_EQ(seen, (std::vector<image_diff_style>{{image_diff_onion_skin, 0.75}}));
}

TEST(slider_builder, an_update_keeps_the_value_and_takes_the_new_callback) {
    double first = -1, second = -1;
    slider_builder made([&](double v) { first = v; }, 1.7);
    const SP<control> c = made.create();
    auto& slider = static_cast<slider_control&>(*c);
    // A start of 1.7 is cut to the slider's maximum of 1.
    EXPECT_EQ(slider.slider_value(), 1.0);
    slider_builder later([&](double v) { second = v; }, 0.1);
    ASSERT_TRUE(later.can_update(c.get()));
    later.update(*c);
    // The second builder asks for 0.1, but the control keeps its 1.0: an update must not throw
    // away where the user has left the slider.
    EXPECT_EQ(slider.slider_value(), 1.0);
    slider.set_slider_value(0.4);
    // Still -1: after the update the old callback is out of use, and neither creating nor updating
    // the control called it.
    EXPECT_EQ(first, -1);
    EXPECT_EQ(second, 0.4);
}

class image_diff_control_test : public testing::Test {
protected:
    static void SetUpTestSuite() { test_support::use_test_fonts(); }

    SP<image_diff_control> control_of(const image_diff_picture& a, const image_diff_picture& b, double w,
                                      double h) {
        SP<image_diff_control> c(new image_diff_control);
        c->set_image_a(a);
        c->set_image_b(b);
        c->set_bounds({0, 0, w, h});
        return c;
    }

    // Draws into a context that records calls in place of painting. The list is returned by value,
    // so it outlives the local context.
    std::vector<test_support::recorded_call> draw(image_diff_control& c) {
        test_support::recording_render_context context;
        c.draw(context, c.local_rect());
        return context.calls();
    }
};

TEST_F(image_diff_control_test, a_large_image_is_scaled_to_fit_and_centred) {
    const SP<image_diff_control> c = control_of(solid_picture(4000, 3000), {}, 800, 700);
    // 800 / 4000 is 0.2 and 700 / 3000 about 0.23; the smaller one is used so both sides fit.
    EXPECT_DOUBLE_EQ(c->common_scale(800, 700), 0.2);
    const rect r = c->image_rect(true, 800, 700, 1);
    // At 0.2 the image is 800 by 600; the 100 left over in height is split into 50 above and
    // below.
    EXPECT_EQ(r, (rect{0, 50, 800, 650}));
    // The height limits it in a flat control.
    EXPECT_DOUBLE_EQ(c->common_scale(800, 300), 0.1);
    // 0.1 makes it 400 by 300, which leaves 200 free on the left and right.
    EXPECT_EQ(c->image_rect(true, 800, 300, 1), (rect{200, 0, 600, 300}));
    // Offsets snap down to device pixels.
    EXPECT_EQ(c->image_rect(true, 800, 701, 1), (rect{0, 50, 800, 650}));
    // A height of 701 leaves 101, so the offset is 50.5. With one device pixel per unit that
    // becomes 50; with two it is device pixel 101 and stays.
    EXPECT_EQ(c->image_rect(true, 800, 701, 2), (rect{0, 50.5, 800, 650.5}));
    const measure_result m = c->measure({800, 10000});
    // At 800 wide the scaled image would be 600 high, but the preferred height ends at 512 even
    // with 10000 on offer.
    EXPECT_EQ(m.preferred, (vec2{800, 512}));
    const SP<image_diff_control> small = control_of(solid_picture(10, 20), solid_picture(5, 40), 100, 100);
    // The width offered is cut to a whole number, 99; the height is that of the taller picture,
    // 40.
    EXPECT_EQ(small->measure({99.7, 100}).preferred, (vec2{99, 40}));
    EXPECT_DOUBLE_EQ(small->common_scale(100, 100), 1);
}

// In a 40 by 40 control the 20x40 picture covers (10,0,30,40) and the 40x10 one (0,15,40,25), both
// centred. The board takes the rectangle of the picture flagged for alpha, or the one that
// encloses both. The pixels are opaque in each row, so the flag alone decides.
TEST_F(image_diff_control_test, the_checkerboard_lies_behind_the_images_that_may_be_transparent) {
    struct row {
        bool alpha_a, alpha_b;
        const char* expected; // the checkerboard's rectangle, or "" for none
    } rows[] = {
        {false, false, ""},
        {true, false, "(10,0,30,40)"},
        {false, true, "(0,15,40,25)"},
        {true, true, "(0,0,40,40)"},
    };
    for (const row& r : rows) {
        const SP<image_diff_control> c = control_of(solid_picture(20, 40, 0xFF000000, r.alpha_a),
                                                    solid_picture(40, 10, 0xFF000000, r.alpha_b), 40, 40);
        c->set_mode(image_diff_onion_skin);
        c->set_opacity(0.5);
        std::string board;
        for (const auto& call : draw(*c))
            if (call.operation == "draw_checkerboard")
                board = call.arguments.substr(0, call.arguments.find(' '));
        EXPECT_EQ(board, r.expected) << r.alpha_a << r.alpha_b;
    }
}

TEST_F(image_diff_control_test, the_onion_skin_tints_the_new_image_with_its_opacity) {
    const image_diff_picture a = solid_picture(10, 10), b = solid_picture(10, 10);
    const SP<image_diff_control> c = control_of(a, b, 10, 10);
    c->set_mode(image_diff_onion_skin);
    // 0.5 of 255 is 127.5, cut to 127 or 7f in the alpha byte. At 0 the new image is not drawn, so
    // the last texture is the old one at full strength; 3 is treated as 1.
    struct row {
        double opacity;
        size_t textures;
        const char* last_tint;
    } rows[] = {{0.5, 2, "color=7fffffff"},
                {0, 1, "color=ffffffff"},
                {1, 2, "color=ffffffff"},
                {3, 2, "color=ffffffff"}};
    for (const row& r : rows) {
        c->set_opacity(r.opacity);
        // Draws without a texture are skipped; what is left are the images in painting order, so
        // back() is the topmost.
        std::vector<std::string> textured;
        for (const auto& call : draw(*c))
            if (call.operation == "draw_rect" && call.arguments.find("texture=0") == std::string::npos)
                textured.push_back(call.arguments);
        ASSERT_EQ(textured.size(), r.textures) << r.opacity;
        EXPECT_NE(textured.back().find(r.last_tint), std::string::npos)
            << r.opacity << ": " << textured.back();
    }
}

TEST_F(image_diff_control_test, pixels_on_their_way_show_loading_and_undecodable_ones_say_so) {
    const auto undecodable = image_diff_picture{std::make_shared<std::vector<uint32_t>>(), 0, 0, false};
    // A buffer shorter than its stated size must not be read as an image.
    const auto short_buffer = image_diff_picture{std::make_shared<std::vector<uint32_t>>(3, 0), 2, 2, false};
    // A picture with null pixels is still on its way; one with an empty buffer has arrived but
    // could not be decoded. One such side is enough for the failure text, even next to a good
    // image.
    struct row {
        image_diff_picture a, b;
        const char* text;
    } rows[] = {
        {{}, {}, "Loading image..."},
        {undecodable, {}, "Unable to show image"},
        {solid_picture(2, 2), undecodable, "Unable to show image"},
        {short_buffer, {}, "Unable to show image"},
    };
    for (const row& r : rows) {
        const SP<image_diff_control> c = control_of(r.a, r.b, 300, 100);
        c->set_fg(rgba8{0xFF0000FF});
        std::string texts;
        for (const auto& call : draw(*c))
            if (call.operation == "draw_text")
                texts += call.arguments;
        EXPECT_NE(texts.find(std::string("text=\"") + r.text + "\""), std::string::npos) << texts;
        EXPECT_NE(texts.find("color=ff0000ff"), std::string::npos) << texts;
    }
}

// --- A reviewed picture of real decoded files ---------------------------------------------------

using bytes = std::vector<uint8_t>;

// cairo hands over the PNG in pieces, so each call appends to the vector behind closure; a status
// other than success would end the writing.
cairo_status_t append_bytes(void* closure, const unsigned char* data, unsigned int length) {
    auto* out = static_cast<bytes*>(closure);
    out->insert(out->end(), data, data + length);
    return CAIRO_STATUS_SUCCESS;
}

// A 64 x 48 PNG: a half-transparent orange disc on a transparent ground with an opaque blue bar.
bytes png_with_alpha() {
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 64, 48);
    cairo_t* cr = cairo_create(surface);
    cairo_set_source_rgba(cr, 1, 0.5, 0, 0.5);
    cairo_arc(cr, 32, 24, 20, 0, 6.2831853);
    cairo_fill(cr);
    cairo_set_source_rgba(cr, 0, 0.2, 0.8, 1);
    cairo_rectangle(cr, 4, 36, 56, 8);
    cairo_fill(cr);
    cairo_destroy(cr);
    bytes out;
    cairo_surface_write_to_png_stream(surface, append_bytes, &out);
    cairo_surface_destroy(surface);
    return out;
}

// A 48 x 48 JPEG of colour bands.
bytes jpeg_bands() {
    jpeg_compress_struct info{};
    jpeg_error_mgr errors{};
    // The error handler has to be in place before jpeg_create_compress, which can already report
    // through it.
    info.err = jpeg_std_error(&errors);
    jpeg_create_compress(&info);
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    // With a null buffer and size 0 the library allocates the output itself and enlarges it as
    // needed; the caller frees it.
    jpeg_mem_dest(&info, &buffer, &size);
    info.image_width = 48;
    info.image_height = 48;
    info.input_components = 3;
    info.in_color_space = JCS_RGB;
    // Picks its settings by in_color_space, so that has to be set first; the quality comes after,
    // as this call would reset it.
    jpeg_set_defaults(&info);
    jpeg_set_quality(&info, 95, TRUE);
    jpeg_start_compress(&info, TRUE);
    std::vector<unsigned char> row(48 * 3);
    while (info.next_scanline < info.image_height) {
        const unsigned y = info.next_scanline;
        for (unsigned x = 0; x < 48; ++x) {
            // Rows 0 to 15 come out as (200, 40, 60), 16 to 31 as (20, 180, 60) and 32 to 47 as
            // (20, 40, 220).
            row[x * 3] = static_cast<unsigned char>(y < 16 ? 200 : 20);
            row[x * 3 + 1] = static_cast<unsigned char>(y >= 16 && y < 32 ? 180 : 40);
            row[x * 3 + 2] = static_cast<unsigned char>(y >= 32 ? 220 : 60);
        }
        JSAMPROW rows[] = {row.data()};
        jpeg_write_scanlines(&info, rows, 1);
    }
    jpeg_finish_compress(&info);
    jpeg_destroy_compress(&info);
    // buffer and size are final only after jpeg_finish_compress, and jpeg_destroy_compress does
    // not free the buffer, so it is copied here and then freed.
    bytes out(buffer, buffer + size);
    std::free(buffer);
    return out;
}

// Returns nothing and fills references because ASSERT_TRUE works only in a function returning
// void.
void decode_into(const bytes& file, std::shared_ptr<std::vector<uint32_t>>& pixels, uint32_t& width,
                 uint32_t& height, bool& alpha) {
    pixels = std::make_shared<std::vector<uint32_t>>();
    int32_t w = 0, h = 0;
    ASSERT_TRUE(px_decode_image(file.data(), file.size(), *pixels, w, h, &alpha));
    width = uint32_t(w);
    height = uint32_t(h);
}

struct golden_case {
    const char* golden;
    image_diff_style style;
};

// window_test is already a test fixture, so the parameter comes in through WithParamInterface and
// not TestWithParam, which would bring a second testing::Test base.
class image_diff_golden_test : public window_test, public testing::WithParamInterface<golden_case> {
protected:
    static void SetUpTestSuite() { test_support::use_test_fonts(); }
};

TEST_P(image_diff_golden_test, a_png_with_alpha_against_a_jpeg) {
    image_diff images;
    decode_into(png_with_alpha(), images.old_pixels, images.old_width, images.old_height,
                images.old_has_alpha);
    decode_into(jpeg_bands(), images.new_pixels, images.new_width, images.new_height, images.new_has_alpha);
    images.differs = true;
    ASSERT_TRUE(images.old_has_alpha);
    ASSERT_FALSE(images.new_has_alpha);
    file_diff_key key;
    key.old_id = id_of(1);
    key.new_id = id_of(2);
    // The builder is a temporary and is gone after this line; root holds the control tree.
    const SP<control> root = render_image_diff(key, images, GetParam().style, nullptr)->create();
    window_impl* w = open(root.get(), 240, 140);
    ASSERT_NE(w, nullptr);
    // Lets the window handle its pending work, so that the pixels read next show the drawn
    // control.
    pump();
    int width = 0, height = 0;
    std::vector<uint32_t> pixels = px_headless_pixels(w->native_window(), &width, &height);
    test_support::check_against_golden(GetParam().golden, pixels, width, height);
    w->close();
    pump();
}

// Each style has a reference picture of its own; 0.5 lets both images show through in the onion
// skin.
INSTANTIATE_TEST_SUITE_P(styles, image_diff_golden_test,
                         testing::Values(golden_case{"image_diff_side_by_side",
                                                     {image_diff_side_by_side, 0.5}},
                                         golden_case{"image_diff_onion_skin", {image_diff_onion_skin, 0.5}}));

} // namespace
