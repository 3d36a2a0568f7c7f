// A file of many hunks builds only the boxes in and near the view: the others wait as placeholders
// of their estimated height and are built when the view reaches them, when the reader's place is
// restored to them or when the focus or a command needs them; what is shown does not move while
// boxes above it are built.
#include <gtest/gtest.h>

#include "corvane/diff/container/create_diff_builder.h"
#include "corvane/diff/container/diff_container.h"
#include "corvane/diff/container/hunk_placeholder.h"
#include "corvane/diff/container/render_hunks.h"
#include "corvane/diff/hunk/hunk_container.h"
#include "corvane/diff/support/diff_samples.h"
#include "corvane/diff/support/diff_view_fixture.h"
#include "corvane/diff/text/diff_text_control.h"
#include "render/support/golden_image.h"
#include "text/buffer/view/text_buffer_view.h"
#include "ui/builders/containers/scroll_lookup.h"
#include "ui/controls/commands/command.h"
#include "ui/controls/containers/linear_container_control.h"
#include "ui/window/support/headless_capture.h"

#include <cmath>
#include <string>
#include <vector>

namespace resources_test {
namespace {

using diff_test::id_of;
using diff_test::key_of;

constexpr int lines_per_hunk = 12;

// Hunk k changes line 12k + 5 and, for odd k, line 12k + 6 as well: boxes of 8 and 10 rows.
std::string text_of_hunks(int hunks, bool changed) {
    std::string text;
    for (int i = 1; i <= hunks * lines_per_hunk; ++i) {
        const int k = (i - 1) / lines_per_hunk;
        const int at = i - k * lines_per_hunk;
        const bool is_changed = changed && (at == 5 || (at == 6 && k % 2 == 1));
        text += (is_changed ? "changed " : "line ") + std::to_string(i) + "\n";
    }
    return text;
}

std::shared_ptr<lexed_diff> many_hunks(int hunks, bool entire_file = false) {
    return diff_test::lexed(text_of_hunks(hunks, false), text_of_hunks(hunks, true),
                            {.entire_file = entire_file});
}

// A box of a fixed height, other than any estimate.
class fixed_height_box : public control {
public:
    explicit fixed_height_box(double height) : height_(height) {}
    measure_result measure(vec2) override {
        measure_result r;
        r.minimum = r.preferred = {0, height_};
        return r;
    }

private:
    double height_;
};

class hunks_on_demand : public diff_view_fixture {
protected:
    std::unique_ptr<control_builder> body(const std::shared_ptr<lexed_diff>& diff,
                                          diff_stage_callback stage = nullptr,
                                          diff_entire_file_callback entire_file = nullptr) {
        file_diff shown;
        shown.diff = diff;
        return create_diff_builder("", key, shown, file_diff_style::inline_hunks, {}, environment,
                                   timers.timers, std::move(stage), nullptr, nullptr, nullptr, nullptr,
                                   nullptr, nullptr, nullptr, nullptr, std::move(entire_file));
    }

    scroll_area_control& area() { return static_cast<scroll_area_control&>(*shown); }

    diff_container_control& container() {
        control* c = diff_view_fixture::body();
        if (auto* direct = dynamic_cast<diff_container_control*>(c))
            return *direct;
        for (const SP<control>& child : static_cast<linear_container_control&>(*c).ordered_children())
            if (auto* found = dynamic_cast<diff_container_control*>(child.get()))
                return *found;
        throw std::runtime_error("no diff container");
    }

    // Layout rounds until nothing asks for another, as a window's frame runs them.
    void settle() {
        for (int round = 0; round < 10 && (shown->layout_dirty() || shown->descendant_layout_dirty());
             ++round)
            shown->update_layout();
    }

    void scroll_to(double y) {
        area().scroll_to({0, y}, false, true);
        settle();
    }

    // The control's top below the view's top.
    double top_in_view(control& c) {
        return visible_rect_in_scroll_areas(&area(), &c).y0 - area().scroll_offset(true).y;
    }

    // No hunk slot the view shows waits as a placeholder.
    void expect_view_built(const char* where) {
        const double top = area().scroll_offset(true).y;
        const double bottom = top + area().viewport_size().y;
        size_t shown_slots = 0;
        for (const SP<control>& slot : container().ordered_children()) {
            const rect r = visible_rect_in_scroll_areas(&area(), slot.get());
            if (r.y1 <= top || r.y0 >= bottom)
                continue;
            ++shown_slots;
            EXPECT_EQ(dynamic_cast<hunk_placeholder*>(slot.get()), nullptr) << where;
        }
        EXPECT_GT(shown_slots, 0u) << where;
    }

    file_diff_key key = key_of(id_of(1), working_directory_id());
};

TEST_F(hunks_on_demand, the_view_builds_what_it_reaches_and_the_estimates_hold_the_built_heights) {
    constexpr size_t hunks = 300;
    show(body(many_hunks(hunks)), 800, 400);
    settle();
    ASSERT_EQ(container().ordered_children().size(), hunks);
    EXPECT_LT(container().built_hunk_count(), hunks / 4);
    expect_view_built("top");
    const double estimated = container().height();

    // Far down, then to the very end: the bar's range reached the last hunk.
    scroll_to(estimated / 2);
    expect_view_built("middle");
    scroll_to(estimated);
    expect_view_built("end");
    auto* last = dynamic_cast<hunk_container*>(container().ordered_children().back().get());
    ASSERT_TRUE(last);
    diff_text_control* text = first_diff_text_control(*last->body());
    ASSERT_TRUE(text);
    TokenStorage& storage = text->view().buffer().storage();
    EXPECT_NE(storage.text(text_region(0, storage.size())).find("changed 3593"), std::string::npos);

    // Built whole, the column is as tall as estimated: the scroll bar told the truth.
    for (size_t i = 0; i < hunks; ++i)
        ASSERT_TRUE(dynamic_cast<hunk_container*>(container().hunk_box(i))) << i;
    EXPECT_EQ(container().built_hunk_count(), hunks);
    settle();
    EXPECT_NEAR(container().height(), estimated, 1.0);
}

TEST_F(hunks_on_demand, boxes_built_above_the_view_leave_what_it_shows_in_place) {
    // Boxes of 60 pixels against estimates of well over 100.
    constexpr size_t hunks = 300;
    const auto diff = many_hunks(hunks);
    diff_hunk_factory factory = [](const std::shared_ptr<lexed_diff>&, size_t,
                                   file_diff_style) -> SP<control> { return make_sp<fixed_height_box>(60); };
    show(std::make_unique<diff_container_builder>(diff, factory, key, file_diff_style::inline_hunks), 800,
         400);
    settle();
    scroll_to(container().height() / 2);
    expect_view_built("middle");
    const size_t built = container().built_hunk_count();

    // Up by more than the band above the view: the slot now at the top is followed while the boxes
    // above it are built.
    area().scroll_to({0, area().scroll_offset(true).y - 900}, false, true);
    const std::vector<SP<control>>& slots = container().ordered_children();
    size_t followed = 0;
    while (followed < slots.size() && top_in_view(*slots[followed]) + slots[followed]->height() <= 0)
        ++followed;
    ASSERT_LT(followed, slots.size());
    const double before = top_in_view(*slots[followed]);
    settle();
    EXPECT_GT(container().built_hunk_count(), built);
    ASSERT_TRUE(dynamic_cast<fixed_height_box*>(slots[followed - 1].get()))
        << "a box above the view was built";
    EXPECT_NEAR(top_in_view(*slots[followed]), before, 1.0);
    expect_view_built("after scrolling up");
}

TEST_F(hunks_on_demand, a_hunk_never_on_screen_stages_its_own_lines) {
    std::vector<std::vector<diff_line_bounds>> staged;
    diff_stage_callback stage = [&](const file_diff_key&, const std::vector<diff_line_bounds>& b,
                                    resize_delay_action) { staged.push_back(b); };
    show(body(many_hunks(300), stage), 800, 400);
    settle();
    ASSERT_TRUE(dynamic_cast<hunk_placeholder*>(container().ordered_children()[250].get()));

    // Hunk 250 changes line 3005: its box shows lines 3002 to 3008 of both sides.
    auto* box = dynamic_cast<hunk_container*>(container().hunk_box(250));
    ASSERT_TRUE(box);
    EXPECT_EQ(container().ordered_children()[250].get(), box);
    command* chosen = box->find_command("stage_hunk");
    ASSERT_TRUE(chosen);
    chosen->run(value());
    ASSERT_EQ(staged.size(), 1u);
    EXPECT_EQ(staged[0], (std::vector<diff_line_bounds>{{3001, 3008, 3001, 3008}}));
}

TEST_F(hunks_on_demand, the_focus_reaching_a_placeholder_moves_into_its_built_box_in_view) {
    show(body(many_hunks(300)), 800, 400);
    settle();
    auto* placeholder = dynamic_cast<hunk_placeholder*>(container().ordered_children()[200].get());
    ASSERT_TRUE(placeholder);
    EXPECT_TRUE(placeholder->is_focusable());

    container().focus_built_hunk(*placeholder);
    settle();
    control* box = container().ordered_children()[200].get();
    ASSERT_TRUE(dynamic_cast<hunk_container*>(box));
    EXPECT_EQ(container().focused_child(), box);
    const double top = top_in_view(*box);
    EXPECT_GE(top, -1.0);
    EXPECT_LT(top, 400);
    expect_view_built("at the focused hunk");
}

TEST_F(hunks_on_demand, leaving_the_entire_file_far_down_builds_and_shows_the_nearest_hunk) {
    show(body(many_hunks(300, true)), 800, 400);
    settle();
    diff_text_control* whole = first_diff_text_control(*container().ordered_children()[0]);
    ASSERT_TRUE(whole);
    // The middle of the view on the change of hunk 200, as a line of the entire file.
    const auto hunks = many_hunks(300);
    const int64_t line = inline_line_offset(*hunks, 200) + 3;
    const double line_height = whole->view().line_height();
    scroll_to(visible_rect_in_scroll_areas(&area(), whole).y0 + line_height * double(line) - 200);

    show(body(hunks), 800, 400);
    settle();
    control* box = container().ordered_children()[200].get();
    ASSERT_TRUE(dynamic_cast<hunk_container*>(box));
    EXPECT_EQ(container().focused_child(), box);
    const double top = top_in_view(*box);
    EXPECT_GT(top + box->height(), 0);
    EXPECT_LT(top, 400);
    expect_view_built("at the anchored hunk");
}

TEST_F(hunks_on_demand, a_window_scrolled_far_down_paints_the_boxes_built_there) {
    constexpr int width = 640;
    constexpr int height = 360;
    std::vector<uint32_t> pixels = test_support::headless_window_pixels(
        width, height,
        {[&] {
             show(body(many_hunks(300)), width, height);
             return shown.get();
         },
         [&] {
             area().scroll_to({0, std::floor(container().height() / 2)}, false, true);
         },
         [&] { shown = nullptr; }});
    ASSERT_EQ(pixels.size(), size_t(width) * height);
    for (uint32_t& p : pixels)
        p |= 0xFF000000u;
    test_support::check_against_golden("diff_hunks_built_far_down", pixels, width, height);
}

} // namespace
} // namespace resources_test
