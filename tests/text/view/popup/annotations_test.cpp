// Annotations of the text control: one note per row with the crowded-row padding, right-aligned
// when it fits and clipped after the line when it does not, removed when scrolled out, a one-letter
// colour ignored; hovering or clicking a note opens the popup listing its row.
#include "render/support/text_font_support.h"
#include "text/buffer/selection/region_keys.h"
#include "text/buffer/selection/text_buffer_selection.h"
#include "text/buffer/support/view_fixture.h"
#include "text/view/control/skyline_text_control.h"
#include "text/view/popup/annotation_popup_window.h"
#include "ui/window/support/window_test_support.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

std::u32string annotated_text() {
    std::u32string text = U"short\n";
    text += std::u32string(60, U'w') + U"\n";
    for (int i = 0; i < 60; ++i)
        text += U"line\n";
    return text;
}

struct hover_log : skyline_text_control::handler {
    std::vector<std::pair<int64_t, int32_t>>* seen;
    explicit hover_log(std::vector<std::pair<int64_t, int32_t>>* s) : seen(s) {}
    void hover(int64_t position, int32_t zone) override { seen->emplace_back(position, zone); }
};

class annotations : public window_test {
protected:
    void SetUp() override {
        window_test::SetUp();
        test_support::use_test_fonts();
        root = make_sp<control>();
        views.view->viewport_size = {400, 300};
        views.view->set_view_width(400);
        text = make_sp<skyline_text_control>(views.view.get(), text_control_init_data{});
        text->set_bounds({0, 0, 400, 300});
        root->add_child(text.get());
        ASSERT_NE(open(root.get(), 400, 300), nullptr);
    }
    void TearDown() override {
        text->hide_popup();
        root->remove_child(text.get());
        text = nullptr;
        root = nullptr;
        window_test::TearDown();
    }
    // Notes under a key, each at the start of its region.
    void annotate(const char* key, std::vector<std::pair<int64_t, std::string>> notes,
                  std::string colour = "") {
        region_entry& entry = views.view->selection()->keyed_regions()[region_key(key)];
        auto source = std::make_shared<region_annotations>();
        entry.regions.regions.clear();
        for (auto& [position, html] : notes) {
            entry.regions.regions.push_back({position, position});
            source->html.push_back(html);
        }
        source->color = std::move(colour);
        entry.annotations = source;
    }
    void lay_out() {
        text->mark_annotations_dirty();
        text->update_layout();
    }
    std::vector<annotation_html_control*> notes() {
        std::vector<annotation_html_control*> out;
        for (auto& [html, note] : text->annotation_controls())
            out.push_back(note.get());
        return out;
    }

    view_fixture views{annotated_text()};
    SP<control> root;
    SP<skyline_text_control> text;
};

TEST_F(annotations, one_note_per_row_and_a_popup_listing_the_row) {
    annotate("a", {{1, "<p>first</p>"}});
    annotate("b", {{3, "<p>second</p>"}});
    lay_out();
    ASSERT_EQ(notes().size(), 1u) << "one per row";
    annotation_html_control* note = notes()[0];
    EXPECT_EQ(note->left_padding, 27) << "a crowded row";
    EXPECT_FALSE(note->document_is_own()) << "outside text: no command links";
    EXPECT_EQ(note->parent(), text.get());

    text->add_annotation_popup(note);
    auto* listing = dynamic_cast<annotation_popup_window*>(text->popup.get());
    ASSERT_NE(listing, nullptr);
    ASSERT_EQ(listing->notes().size(), 2u);
    EXPECT_TRUE(listing->notes()[0]->expanded);
    EXPECT_TRUE(text->annotation_popup_open());
    EXPECT_TRUE(note->popup_open);
    EXPECT_NE(listing->window(), nullptr) << "shown";
    EXPECT_GE(listing->shadow()->bounds_in_window().y0, note->bounds_in_window().y0);

    text->hide_popup();
    EXPECT_FALSE(text->annotation_popup_open());
    EXPECT_FALSE(note->popup_open);
}

TEST_F(annotations, right_aligned_when_it_fits_else_clipped_after_the_line) {
    annotate("fits", {{0, "<p>ok</p>"}});
    annotate("long", {{6, "<p>on a long line</p>"}});
    lay_out();
    ASSERT_EQ(notes().size(), 2u);
    const double r0 = views.view->visible_rect().x1 + text->gutter_width();
    for (annotation_html_control* note : notes()) {
        if (note->position == 5) {
            EXPECT_FALSE(note->clipped);
            EXPECT_EQ(note->bounds().x1, r0) << "right-aligned";
            EXPECT_EQ(note->left_padding, 6);
        } else {
            EXPECT_TRUE(note->clipped);
            EXPECT_EQ(note->overflow_width, note->bounds().x1 - r0);
            EXPECT_GT(note->bounds().x1, r0);
        }
    }
}

TEST_F(annotations, scrolled_out_notes_go_at_the_next_update) {
    annotate("a", {{0, "<p>top</p>"}});
    lay_out();
    ASSERT_EQ(notes().size(), 1u);
    SP<annotation_html_control> shown = text->annotation_controls().begin()->second;
    views.view->displayed_position = {0, views.view->text_to_layout(6 + 61 + 5 * 50).y};
    lay_out();
    EXPECT_TRUE(notes().empty());
    EXPECT_EQ(shown->parent(), nullptr);
}

TEST_F(annotations, colours_of_one_character_are_ignored) {
    struct row {
        const char* colour;
        uint32_t expected;
    };
    for (const row& c : {row{"r", 0}, row{"#ff0000", 0xFF0000FFu}, row{"", 0}}) {
        annotate("c", {{0, "<p>x</p>"}}, c.colour);
        lay_out();
        ASSERT_EQ(notes().size(), 1u);
        EXPECT_EQ(notes()[0]->color_override(), c.expected) << c.colour;
        views.view->selection()->keyed_regions().erase(region_key("c"));
        lay_out();
    }
}

TEST_F(annotations, hovering_a_note_opens_the_popup_and_tells_the_handler) {
    std::vector<std::pair<int64_t, int32_t>> seen;
    text->assign_handler(new hover_log(&seen));
    annotate("a", {{0, "<p>note</p>"}});
    lay_out();
    text->mouse_hover({30, 5});
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].second, 1) << "over the text";
    EXPECT_EQ(text->popup, nullptr);

    notes()[0]->mouse_enter();
    text->mouse_hover({30, 5});
    EXPECT_NE(dynamic_cast<annotation_popup_window*>(text->popup.get()), nullptr);
    EXPECT_EQ(seen.size(), 1u) << "a popup with content is showing";
    notes()[0]->mouse_exit();
    text->hide_popup();
    text->mouse_hover({300, 5});
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen.back().second, 3) << "beyond the line's end";
}

} // namespace
