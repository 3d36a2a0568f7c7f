// The commit dialog's section: where its header sticks as the outer area scrolls, how it relays
// scroll requests and queries, and how its builder keeps or replaces its parts.
#include <gtest/gtest.h>

#include "corvane/diff/file/file_diff_builder.h"
#include "corvane/diff/file/file_diff_header.h"
#include "corvane/views/commit_dialog/commit_dialog_section.h"
#include "render/support/text_font_support.h"

#include <memory>
#include <vector>

namespace section_control_test {
namespace {

// A control that asks for a fixed height.
class sized_control : public control {
public:
    explicit sized_control(double h) : h_(h) {}
    // Ignores the size on offer, so a body built with 276 asks for exactly 276 in every layout.
    measure_result measure(vec2) override {
        measure_result m;
        m.preferred = {0, h_};
        return m;
    }

private:
    double h_;
};

// update() does nothing, so a control that is kept also keeps the height it was made with.
// accepts() goes by type alone and not by h, which is why the toggling test can expect the same
// body back.
class sized_builder : public control_builder {
public:
    explicit sized_builder(double h) : h(h) {}
    double h;
    void update(control&) override {}

protected:
    SP<control> make() override { return make_sp<sized_control>(h); }
    bool accepts(control* c) override { return dynamic_cast<sized_control*>(c) != nullptr; }
};

// An outer scroll source that records what it is asked and tells its subscribers by hand.
class fake_source : public control, public scroll_data_source {
public:
    // Borrowed pointers, as callers pass them. Adding does not check for duplicates, so a second
    // subscription from the same object would show up in the size the tests check.
    std::vector<scroll_data_source::subscriber*> subscribers;
    std::vector<vec2> scrolled_to;
    vec2 offset{0, 0};
    vec2 viewport{400, 200};

    void subscribe(scroll_data_source::subscriber* s) override { subscribers.push_back(s); }
    void unsubscribe(scroll_data_source::subscriber* s) override { std::erase(subscribers, s); }
    void scroll_to(vec2 p, bool, bool) override { scrolled_to.push_back(p); }
    vec2 scroll_offset(bool) override { return offset; }
    vec2 content_size() override { return {400, 1000}; }
    vec2 viewport_size() override { return viewport; }
    vec2 line_step() override { return {10, 10}; }
    void bar_hover_changed(scroll_bar_control*, bool) override {}

    // Passes the rectangle on without touching offset or viewport, so reports and queries can
    // disagree in a test. Subscribers must not subscribe or unsubscribe during the call, because
    // the loop walks the live vector.
    void tell(const rect& r) {
        for (auto* s : subscribers)
            s->visible_rect_changed(r);
    }
};

// Headers measure their labels with the test fonts.
class commit_dialog_section : public ::testing::Test {
protected:
    static void SetUpTestSuite() { test_support::use_test_fonts(); }
};

// A section 300 high at y = 100 of the outer content, its header 24 high.
struct section_fixture {
    SP<fake_source> outer = make_sp<fake_source>();
    SP<commit_dialog_section_control> section;

    // With inside false the section gets no parent, so it has no outer source; the fake still
    // exists, and a test can then show that nothing reached it.
    explicit section_fixture(bool inside = true) {
        auto header =
            render_section_header("Working Directory", "expand_all_diff_control working",
                                  disclosure_button_style::toggle, nullptr, false, nullptr, nullptr);
        commit_dialog_section_builder builder(std::move(header), std::make_unique<sized_builder>(276),
                                              nullptr);
        // The SP returned by create() is a temporary that lasts until the end of this statement,
        // so section takes its hold while the control is still alive.
        section = static_cast<commit_dialog_section_control*>(builder.create().get());
        if (inside)
            outer->add_child(section.get());
        // The rectangle is left, top, right, bottom: 400 - 100 = 300 high, the 24 of the header
        // plus the 276 of the body.
        section->set_bounds({0, 100, 400, 400});
        section->update_layout();
    }
    // A report only marks the layout dirty and the header moves when layout runs, so this lays out
    // before it reads the position.
    double header_y() {
        section->update_layout();
        return section->header()->bounds().y0;
    }
    double e() { return section->header()->height(); }
};

// The expected positions follow the visible top minus 100, held between 0 and 300 - e. With e =
// 24, a top of 150 gives 50, a top of 390 gives 290 cut to 276, and a top of 0 gives -100 raised
// to 0. All rows share one fixture, so the last one also checks that the header comes back from
// the end.
TEST_F(commit_dialog_section, the_header_pins_to_the_visible_top_until_the_section_ends) {
    section_fixture f;
    const double e = f.e();
    ASSERT_GT(e, 0);
    struct row {
        const char* name;
        rect visible;
        double header_y;
    } rows[] = {
        {"section below the view's top: no pin offset", {0, 0, 400, 200}, 0},
        {"top scrolled 50 past the view's top", {0, 150, 400, 350}, 50},
        {"near the end: stops at h - e", {0, 390, 400, 590}, 300 - e},
        {"scrolled away above", {0, 450, 400, 650}, 300 - e},
        {"view entirely above the section", {0, 0, 400, 50}, 0},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.name);
        f.outer->tell(r.visible);
        EXPECT_DOUBLE_EQ(f.header_y(), r.header_y);
        // The pinned header slides over the body; the body must not be pushed down with it.
        EXPECT_DOUBLE_EQ(f.section->body()->bounds().y0, e) << "the body stays below the unpinned header";
    }
}

// Both visible tops, 0 and 10, lie above the section's 100, so the pin offset is 0 each time. The
// dirty mark therefore comes from a later report arriving, not from the header having to move.
TEST_F(commit_dialog_section, only_reports_after_the_first_mark_the_layout_dirty) {
    section_fixture f;
    ASSERT_EQ(f.outer->subscribers.size(), 1u);
    f.outer->tell({0, 0, 400, 200});
    EXPECT_FALSE(f.section->layout_dirty()) << "the first report";
    f.outer->tell({0, 10, 400, 210});
    EXPECT_TRUE(f.section->layout_dirty());
}

// A request inside the section becomes 100 + max(0, y - e) in the outer content, with x unchanged.
// With e = 24, y = 10 lies behind the header and gives 100, while y = 100 gives 176, which leaves
// room for the header above the target.
TEST_F(commit_dialog_section, descendants_scroll_to_just_below_the_header) {
    section_fixture f;
    f.outer->tell({0, 0, 400, 200});
    f.section->update_layout();
    const double e = f.e();
    f.section->scroll_to({5, 10}, false, true);
    f.section->scroll_to({5, 100}, false, true);
    ASSERT_EQ(f.outer->scrolled_to.size(), 2u);
    EXPECT_EQ(f.outer->scrolled_to[0], (vec2{5, 100})) << "within the header: the section's top";
    EXPECT_EQ(f.outer->scrolled_to[1], (vec2{5, 100 + 100 - e}));

    // The section's subscribers see the visible part inside it, below the header.
    struct recorder : scroll_data_source::subscriber {
        rect seen;
        void visible_rect_changed(const rect& r) override { seen = r; }
    } inner;
    f.section->subscribe(&inner);
    f.outer->tell({0, 150, 400, 350});
    // The outer range 150 to 350 is 50 to 250 inside the section, and the header covers the first
    // e of it, so the top becomes 50 + e.
    EXPECT_EQ(inner.seen, (rect{0, 50 + e, 400, 250}));
    // inner is destroyed before the fixture, so its address has to leave the section's list first.
    f.section->unsubscribe(&inner);

    // The offset is e and not 50 + e because the fake's own offset is still 0; tell() did not
    // change it. The expected height is the fake's 200 plus the section's top of 100 plus e, or
    // 324 with a 24 high header.
    EXPECT_EQ(f.section->scroll_offset(true), (vec2{0, e}));
    EXPECT_EQ(f.section->viewport_size(), (vec2{400, 200 + 100 + e}));
}

// Without a source the answers come from the section's own bounds: its origin {0, 100} as the
// offset and its size 400 by 300 as the viewport. Scroll requests are dropped.
TEST_F(commit_dialog_section, outside_a_scroll_area_nothing_pins_and_queries_answer_its_rectangle) {
    section_fixture f(false);
    EXPECT_EQ(f.section->outer_source(), nullptr);
    EXPECT_DOUBLE_EQ(f.header_y(), 0);
    EXPECT_EQ(f.section->scroll_offset(true), (vec2{0, 100}));
    EXPECT_EQ(f.section->viewport_size(), (vec2{400, 300}));
    f.section->scroll_to({0, 50}, false, true);
    f.section->scroll_top_into_view();
    EXPECT_TRUE(f.outer->scrolled_to.empty());
}

TEST_F(commit_dialog_section, toggling_brings_a_scrolled_away_top_back) {
    int toggled = 0;
    section_fixture f;
    commit_dialog_section_builder builder(render_section_header("Staged", "expand_all_diff_control staged",
                                                                disclosure_button_style::toggle, nullptr,
                                                                false, nullptr, nullptr),
                                          std::make_unique<sized_builder>(276), [&](bool) { ++toggled; });
    control* old_header = f.section->header();
    control* old_body = f.section->body();
    // This builder never creates a control; update() is what ties it to the fixture's section, so
    // the presses below scroll that one.
    builder.update(*f.section);
    EXPECT_EQ(f.section->header(), old_header) << "same kinds: the controls are kept";
    EXPECT_EQ(f.section->body(), old_body);

    auto& header = static_cast<file_diff_header_builder&>(*builder.header->header);
    ASSERT_TRUE(header.on_press);
    // The last report decides whether a toggle scrolls, so it has to come before the press. Here
    // the visible top 0 is above the section's 100 and no request follows; with 150 below, the
    // section's top is out of view and is asked for.
    f.outer->tell({0, 0, 400, 200});
    header.on_press();
    EXPECT_EQ(toggled, 1);
    EXPECT_TRUE(f.outer->scrolled_to.empty()) << "the section's top is in view";

    f.outer->tell({0, 150, 400, 350});
    builder.header->on_toggle(true);
    EXPECT_EQ(toggled, 2);
    ASSERT_EQ(f.outer->scrolled_to.size(), 1u);
    EXPECT_EQ(f.outer->scrolled_to[0], (vec2{0, 100}));
}

TEST_F(commit_dialog_section, header_theme_by_disclosure_style_and_missing_parts) {
    auto open =
        render_section_header("a", "x", disclosure_button_style::toggle, nullptr, false, nullptr, nullptr);
    auto closing =
        render_section_header("a", "x", disclosure_button_style::none, nullptr, false, nullptr, nullptr);
    // These checks read the headers before open is moved into header_only further down.
    EXPECT_STREQ(static_cast<file_diff_header_builder&>(*open->header).theme_class, "file_diff_header");
    EXPECT_STREQ(static_cast<file_diff_header_builder&>(*closing->header).theme_class,
                 "file_diff_header close");

    commit_dialog_section_builder body_only(nullptr, std::make_unique<sized_builder>(10), nullptr);
    // a and b own the controls; sa and sb are plain references and depend on them.
    SP<control> a = body_only.create();
    auto& sa = static_cast<commit_dialog_section_control&>(*a);
    EXPECT_FALSE(sa.header());
    EXPECT_TRUE(sa.body());
    commit_dialog_section_builder header_only(std::move(open), nullptr, nullptr);
    SP<control> b = header_only.create();
    auto& sb = static_cast<commit_dialog_section_control&>(*b);
    EXPECT_TRUE(sb.header());
    EXPECT_FALSE(sb.body());
}

} // namespace
} // namespace section_control_test
