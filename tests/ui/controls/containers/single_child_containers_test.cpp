// The themed container (its child fills the content area; in a native window margins and sizes are
// snapped to device pixels) and the aligned container (its child at a side or the centre), at UI
// scales 1, 1.5 and 2.
#include <gtest/gtest.h>

#include "ui/controls/containers/aligned_container_control.h"
#include "ui/controls/registry/control_class_info.h"
#include "ui/controls/support/fake_window.h"
#include "ui/controls/support/probe_control.h"
#include "ui/controls/support/scaled_layout.h"
#include "ui/controls/support/sized_control.h"

namespace {

using single_child_test = scaled_layout;

// Margins (2, 4, 6, 8) before UI scaling, as (left, top, right, bottom).
const rect test_margin{2, 4, 6, 8};

// Follows the scale in force at the time of the call, so tests call it after use_scale. At 1.5 the
// margins are 3, 6, 9 and 12.
rect scaled_margin() {
    return {ui_scaled(2), ui_scaled(4), ui_scaled(6), ui_scaled(8)};
}

void lay_out(control& c, double width, double height) {
    c.set_bounds({0, 0, width, height});
    c.update_layout();
}

// The child is offered the size less the margins, 92 x 48 at scale 1, and the margins are added
// back to what it reports. Without a native window nothing is rounded, so the minimum width of
// 10.2 gives 18.2.
TEST_F(single_child_test, themed_container_insets_its_child_by_the_margins) {
    for (const double s : layout_scales) {
        use_scale(s);
        SP<themed_container_control> box(new themed_container_control);
        EXPECT_EQ(box->measure({100, 60}).preferred.x, 0) << "no child";
        box->set_content_margin(test_margin);
        SP<sized_control> child = sized({10.2, 5}, {20, 7});
        box->add_child(child.get());
        const rect m = scaled_margin();

        const measure_result r = box->measure({100, 60});
        EXPECT_EQ(child->offers.back().x, 100 - m.x0 - m.x1) << s;
        EXPECT_EQ(child->offers.back().y, 60 - m.y0 - m.y1) << s;
        EXPECT_EQ(r.minimum.x, 10.2 + m.x0 + m.x1) << s;
        EXPECT_EQ(r.preferred.y, 7 + m.y0 + m.y1) << s;
        EXPECT_TRUE(std::isinf(r.maximum.x)) << s;

        lay_out(*box, 100, 60);
        // The child takes the whole content area whatever size it prefers: at scale 1 it gets 92 x
        // 48 although it asked for 20 x 7.
        EXPECT_EQ(child->bounds(), (rect{m.x0, m.y0, 100 - m.x1, 60 - m.y1})) << s;
    }
}

// The UI scale acts twice here, once on the margin itself and once in the conversion to device
// pixels. At 1.5 the left margin of 2 becomes 3, then 4.5, and is rounded up to 5. The preferred
// width is the sum of parts rounded one by one: 10.2 * 1.5 = 15.3 becomes 16, and 16 + 5 + 14 =
// 35.
TEST_F(single_child_test, themed_container_in_a_native_window_snaps_to_device_pixels) {
    struct expected {
        vec2 preferred; // device pixels
        device_rect child;
    };
    // The margins become 2, 4, 6, 8 / 5, 9, 14, 18 / 8, 16, 24, 32 device pixels; a preferred width of
    // 10.2 becomes 11, 16 and 21.
    const expected by_scale[] = {
        {{19, 19}, {2, 4, 94, 52}},
        {{35, 38}, {5, 9, 136, 72}},
        {{53, 62}, {8, 16, 176, 88}},
    };
    for (size_t i = 0; i < layout_scales.size(); ++i) {
        const double s = layout_scales[i];
        use_scale(s);
        fake_window window;
        // The handle has to be non-null for the container to snap. It is just the address of the
        // fake window, so nothing may use it as a real px_window_t.
        window.native = reinterpret_cast<px_window_t*>(&window);
        SP<themed_container_control> box(new themed_container_control);
        window.set_root_control(box.get());
        box->set_content_margin(test_margin);
        SP<sized_control> child = sized({10.2, 7}, {10.2, 7});
        box->add_child(child.get());

        // The offer is well above the content size, so the limit to the offered size does not
        // affect the rounding checked here. The result is in logical units and is converted before
        // it is compared.
        const measure_result r = box->measure({200, 200});
        EXPECT_EQ(to_device({0, 0, r.preferred.x, r.preferred.y}, s),
                  (device_rect{0, 0, by_scale[i].preferred.x, by_scale[i].preferred.y}))
            << s;
        lay_out(*box, 100, 60);
        EXPECT_EQ(to_device(child->bounds(), s), by_scale[i].child) << s;
        // The root is detached while the container still exists. Locals are destroyed in reverse
        // order, so the child and the container go before the window does.
        window.set_root_control(nullptr);
    }
}

// Whether rounding is limited depends on the size before rounding. At scale 1 a width of 10.2 fits
// into 10.5, so rounding must not push it beyond the offer. It does not fit into 10 in the first
// place, so there the full 11 is reported.
TEST_F(single_child_test, themed_container_rounding_stays_within_what_is_offered) {
    use_scale(1);
    fake_window window;
    window.native = reinterpret_cast<px_window_t*>(&window);
    SP<themed_container_control> box(new themed_container_control);
    window.set_root_control(box.get());
    SP<sized_control> child = sized({10.2, 7}, {10.2, 7});
    box->add_child(child.get());
    // 10.2 rounds up to 11, past the offered 10.5: the offered width is used instead.
    EXPECT_EQ(box->measure({10.5, 7}).preferred.x, 10.5);
    // A child already wider than what is offered is rounded up as usual.
    EXPECT_EQ(box->measure({10, 7}).preferred.x, 11);
    window.set_root_control(nullptr);
}

TEST_F(single_child_test, themed_container_relays_out_when_its_child_changes) {
    use_scale(1);
    SP<probe_control> parent(new probe_control("parent"));
    SP<themed_container_control> box(new themed_container_control);
    parent->add_child(box.get());
    SP<sized_control> child = sized({10, 5}, {10, 5});
    box->add_child(child.get());
    // Adding the child is what the parent hears about: the count of 1 leaves no room for a
    // notification from adding the container itself.
    EXPECT_EQ(parent->measure_changes, 1);
    // Clears the dirty flag, so that finding it set below can be put down to the resize. The
    // resize travels from the child to the container and on to the parent.
    parent->update_layout();
    child->resize({20, 5}, {20, 5});
    EXPECT_TRUE(box->layout_dirty());
    EXPECT_EQ(parent->measure_changes, 2);
    EXPECT_EQ(box->get_class_record().name(), "themed_container_control");
    EXPECT_EQ(box->get_class_record().parent()->name(), "themed_control");
}

// The size mode picks the child's size, the alignment picks the side it is placed against, and the
// offset then moves it. The offset is not scaled: 5 and 3 stay the same at all scales, while the
// margins grow.
TEST_F(single_child_test, aligned_container_places_its_child_by_alignment_size_mode_and_offset) {
    using namespace alignment_flags;
    // Child minimum (10, 6), preferred (20, 10), maximum (40, 30) in a 100 x 60 container.
    struct case_t {
        const char* name;
        uint32_t alignment;
        aligned_size_mode mode;
        vec2 offset;
        // From the margins m (left, top, right, bottom) of the scale.
        rect (*expected)(const rect& m);
    };
    const case_t cases[] = {
        {"defaults",
         left | top,
         aligned_size_mode::preferred,
         {},
         [](const rect& m) {
             return rect{m.x0, m.y0, m.x0 + 20, m.y0 + 10};
         }},
        {"right bottom at the minimum",
         right | bottom,
         aligned_size_mode::minimum,
         {},
         [](const rect& m) {
             return rect{100 - m.x1 - 10, 60 - m.y1 - 6, 100 - m.x1, 60 - m.y1};
         }},
        {"offset at the maximum",
         left | top,
         aligned_size_mode::maximum,
         {5, 3},
         [](const rect& m) {
             return rect{m.x0 + 5, m.y0 + 3, m.x0 + 45, m.y0 + 33};
         }},
        {"right, offset left",
         right | top,
         aligned_size_mode::preferred,
         {-5, 0},
         [](const rect& m) {
             // A right-aligned child is moved from the right margin, so a negative offset takes it
             // inwards. At scale 1 its right edge goes from 94 to 89 and its left edge is at 69.
             return rect{100 - m.x1 - 25, m.y0, 100 - m.x1 - 5, m.y0 + 10};
         }},
        {"centred across the whole width",
         centre | top,
         aligned_size_mode::preferred,
         {},
         [](const rect& m) {
             // Centring uses the full width and leaves the margins out: (100 - 20) / 2 = 40 at
             // each scale. Centring between the margins would give 38 at scale 1.
             return rect{40, m.y0, 60, m.y0 + 10};
         }},
        {"centred and offset",
         centre | top,
         aligned_size_mode::preferred,
         {2, 0},
         [](const rect& m) {
             return rect{42, m.y0, 62, m.y0 + 10};
         }},
        {"offset past the margins is clamped",
         left | bottom,
         aligned_size_mode::preferred,
         {-5, 5},
         [](const rect& m) {
             // Clamping trims the child instead of pushing it back inside. At scale 1 it would run
             // from -3 to 17 and is cut to 2 to 17, so 15 wide. Its height would run from 47 to 57
             // and is cut at 52, leaving 5, which is below its minimum of 6.
             return rect{m.x0, 55 - m.y1, m.x0 + 15, 60 - m.y1};
         }},
    };
    for (const double s : layout_scales) {
        use_scale(s);
        for (const case_t& c : cases) {
            SP<aligned_container_control> box(new aligned_container_control);
            box->set_content_margin(test_margin);
            box->set_alignment(c.alignment);
            box->set_size_mode(int32_t(c.mode));
            box->set_offset(c.offset);
            SP<sized_control> child = sized({10, 6}, {20, 10}, {40, 30});
            box->add_child(child.get());
            lay_out(*box, 100, 60);
            EXPECT_EQ(child->bounds(), c.expected(scaled_margin())) << c.name << " at scale " << s;
        }
    }
}

TEST_F(single_child_test, aligned_container_centres_on_device_pixels) {
    // A 21 x 11 child centred in 100 x 60: 39.5 and 24.5 are snapped at each scale.
    const device_rect by_scale[] = {{40, 25, 61, 36}, {59, 37, 91, 54}, {79, 49, 121, 71}};
    for (size_t i = 0; i < layout_scales.size(); ++i) {
        const double s = layout_scales[i];
        use_scale(s);
        SP<aligned_container_control> box(new aligned_container_control);
        box->set_alignment(alignment_flags::centre);
        SP<sized_control> child = sized({21, 11}, {21, 11});
        box->add_child(child.get());
        lay_out(*box, 100, 60);
        EXPECT_EQ(to_device(child->bounds(), s), by_scale[i]) << s;
    }
}

TEST_F(single_child_test, aligned_container_measures_its_child_inside_the_margins) {
    for (const double s : layout_scales) {
        use_scale(s);
        SP<aligned_container_control> box(new aligned_container_control);
        box->set_content_margin(test_margin);
        const measure_result empty = box->measure({100, 60});
        // Without a child the margins do not count, although they were set before this measure.
        EXPECT_EQ(empty.minimum.x, 0);
        EXPECT_TRUE(std::isinf(empty.maximum.x));
        SP<sized_control> child = sized({10, 6}, {20, 10}, {40, 30});
        box->add_child(child.get());
        const rect m = scaled_margin();
        const measure_result r = box->measure({100, 60});
        EXPECT_EQ(child->offers.back().x, 100 - m.x0 - m.x1) << s;
        EXPECT_EQ(r.minimum.x, 10 + m.x0 + m.x1) << s;
        EXPECT_EQ(r.minimum.y, 6 + m.y0 + m.y1) << s;
        EXPECT_EQ(r.preferred.x, 20 + m.x0 + m.x1) << s;
        EXPECT_EQ(r.preferred.y, 10 + m.y0 + m.y1) << s;
        // Margins are added to the minimum and preferred sizes but not to the maximum. At scale 2
        // the preferred width is 20 + 16 = 36 while the maximum stays at 40.
        EXPECT_EQ(r.maximum.x, 40) << "the maximum passes through at scale " << s;
        EXPECT_EQ(r.maximum.y, 30) << s;
    }
}

} // namespace
