// The page's small builders: the check box row, the loading indicator, the header over the body
// and the bits each kind of added child takes in a row's masks.
#include "../support/control_dump.h"
#include "corvane/page_render/frame/header_body_container.h"
#include "corvane/page_render/frame/page_builders.h"
#include "ui/builders/containers/linear_container_builder.h"
#include "ui/builders/controls/label_builders.h"
#include "ui/controls/containers/linear_container_control.h"
#include "ui/widgets/buttons/link_label_control.h"
#include "ui/widgets/toggles/checkbox_control.h"
#include "ui/window/support/test_control.h"
#include "ui/window/support/window_test_support.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

// A control whose preferred height the test chooses.
class sized_control : public test_control {
public:
    // The height is fixed at construction and has no setter, so a control that survives a rebuild
    // keeps the height it was first made with.
    explicit sized_control(double height) : height_(height) {}
    measure_result measure(vec2 available) override {
        // All three sizes carry the same height and differ only in width: 0, whatever is
        // available, and 10. A row can therefore widen the control past 10 while its height stays
        // the test's number.
        return {{0, height_}, {available.x, height_}, {10, height_}};
    }

private:
    double height_;
};

// Pairs with sized_control so that a test can follow one child through creation and reconciling:
// make() passes the height on, and accepts() decides whether an existing control is kept.
class sized_builder : public control_builder {
public:
    explicit sized_builder(double height) : height(height) {}
    double height;
    // Does nothing on purpose for the tests below: a builder of height 12 that updates a control
    // made with 10 leaves it at 10, and only the control's identity matters there.
    void update(control&) override {}

protected:
    SP<control> make() override { return SP<control>(new sized_control(height)); }
    // Takes a sized_control of any height and refuses other kinds, which is what makes the
    // reconcile step replace a control of a different type.
    bool accepts(control* existing) override { return dynamic_cast<sized_control*>(existing) != nullptr; }
};

TEST(page_builders, centred_children_share_the_last_bit_and_expanding_ones_wrap_round) {
    struct mask_case {
        bool expanding;
        size_t children;
        uint32_t mask;
    };
    // The child at index i sets bit i, so one child gives 0x1 and 32 children fill the mask to
    // 0xFFFFFFFF. Both kinds agree up to here; they part only at the 33rd child.
    for (const mask_case& c : std::vector<mask_case>{
             {false, 1, 0x1u},
             {false, 32, 0xFFFFFFFFu},
             {true, 32, 0xFFFFFFFFu},
         }) {
        linear_container_builder row(linear_container_control::row);
        for (size_t i = 0; i < c.children; ++i)
            c.expanding ? row.add_expanding(std::make_unique<noop_builder>())
                        : row.add_centred(std::make_unique<noop_builder>());
        // The cast makes the comparison unsigned, so a mask with bit 31 set compares equal to the
        // expected constant whatever the field's own signedness.
        EXPECT_EQ(static_cast<uint32_t>(c.expanding ? row.expand_mask : row.centre_mask), c.mask);
    }
    // The 33rd child: a centred one shares bit 31 with the 32nd, an expanding one bit 0 with the
    // first. A row whose only expanding child is the 33rd marks bit 0, as the layout reads it.
    linear_container_builder centred(linear_container_control::row);
    linear_container_builder expanding(linear_container_control::row);
    // Plain add() takes up indexes 0 to 31 without marking a bit, so whatever the masks hold
    // afterwards comes from the 33rd child alone.
    for (int i = 0; i < 32; ++i) {
        centred.add(std::make_unique<noop_builder>());
        expanding.add(std::make_unique<noop_builder>());
    }
    centred.add_centred(std::make_unique<noop_builder>());
    expanding.add_expanding(std::make_unique<noop_builder>());
    // Index 32 is held down to 31 for a centred child, and 1 shifted by 31 is 0x80000000.
    EXPECT_EQ(static_cast<uint32_t>(centred.centre_mask), 0x80000000u);
    // Index 32 wraps to 32 % 32 = 0 for an expanding child, which gives 0x1.
    EXPECT_EQ(static_cast<uint32_t>(expanding.expand_mask), 0x1u);
    EXPECT_EQ(expanding.children.size(), 33u);
}

// Follows the wrapped bit through to real widths. The 33 children prefer 10 each in a row of 1000;
// if the 31 in the middle stay at 10 they use 310, and the first and last share the remaining 690,
// which is 345 each.
TEST(page_builders, an_expanding_child_past_the_32nd_gets_the_spare_length) {
    linear_container_builder row(linear_container_control::row);
    for (int i = 0; i < 32; ++i)
        row.add(std::make_unique<sized_builder>(10));
    row.add_expanding(std::make_unique<sized_builder>(10));
    SP<control> made = row.create();
    // The bounds have to be set before update_layout(), because the spare length is worked out
    // from them, and the widths below mean nothing until the layout has run.
    made->set_bounds({0, 0, 1000, 10});
    made->update_layout();
    auto& container = static_cast<linear_container_control&>(*made);
    // Bit 0 marks the first child as sharing too; between them the two take what the others leave.
    const control& first = *container.ordered_children().front();
    const control& last = *container.ordered_children().back();
    EXPECT_GT(first.width(), 10);
    EXPECT_GT(last.width(), 10);
    EXPECT_DOUBLE_EQ(first.width(), last.width());
}

// Runs the same checks on an enabled and a disabled row, since the structure, the texts and the
// focused child must be the same in both and only the callback may differ.
TEST(page_builders, checkbox_row_labels_report_the_built_state_unless_disabled) {
    for (bool disabled : {false, true}) {
        // Declared ahead of the row because the callback holds a reference to it and must not
        // outlive it.
        std::vector<bool> calls;
        auto row = render_checkbox(
            true,
            [&](bool v) {
                calls.push_back(v);
                return true;
            },
            "--no-ff  ", "Always make a merge commit", disabled);
        SP<control> made = row->create();
        const auto& children = static_cast<linear_container_control&>(*made).ordered_children();
        // Stops the test before the three indexed reads below, which would run past the end of a
        // shorter row.
        ASSERT_EQ(children.size(), 3u) << page_test::dump_text(*made);
        auto* box = dynamic_cast<checkbox_control*>(children[0].get());
        auto* label = dynamic_cast<link_label_control*>(children[1].get());
        auto* help = dynamic_cast<link_label_control*>(children[2].get());
        // A child of another type leaves its pointer null, so this has to pass before any of them
        // is dereferenced.
        ASSERT_TRUE(box && label && help);
        EXPECT_EQ(box->disabled(), disabled);
        EXPECT_EQ(label->text(), "--no-ff  ");
        EXPECT_EQ(help->text(), "Always make a merge commit");
        EXPECT_STREQ(help->class_text(), "label_control merge_helper_help_text_label");
        EXPECT_EQ(made->focused_child(), box);
        // The handlers are called directly rather than through mouse events, so the disabled run
        // shows that the handlers themselves stay silent, not merely that input fails to reach
        // them.
        label->on_click();
        help->on_click();
        // Two clicks report true twice, not true and then false: each label passes on the state
        // the row was built with. A disabled row reports nothing.
        const std::vector<bool> expected = disabled ? std::vector<bool>{} : std::vector<bool>{true, true};
        EXPECT_EQ(calls, expected) << disabled;
    }
}

TEST(page_builders, loading_indicator_is_a_centred_loading_icon) {
    SP<control> made = render_loading_indicator()->create();
    const auto lines = page_test::dump(*made);
    // One line is the container and one is the icon inside it. The size is asserted first because
    // both lines are then read by index.
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0].theme_class, "terminator_container");
    EXPECT_EQ(lines[1].theme_class, "loading");
    EXPECT_EQ(lines[1].text, "Loading...");
    EXPECT_EQ(static_cast<linear_container_control&>(*made).centred_children(), 1u);
}

TEST(page_builders, noop_builder_keeps_its_invisible_control_and_refuses_others) {
    noop_builder noop;
    SP<control> made = noop.create();
    EXPECT_FALSE(made->visible());
    // can_update() is the question the reconcile step depends on, so it is checked by itself
    // before create_or_update_child() is tried on the same two controls.
    EXPECT_TRUE(noop.can_update(made.get()));
    SP<control> other = render_loading_indicator()->create();
    EXPECT_FALSE(noop.can_update(other.get()));
    // The reconcile rule then makes a new control in its place.
    SP<control> replaced = create_or_update_child(&noop, other.get());
    // The old control is still held by `other`, so a new one cannot turn up at the same address
    // and the pointers are a fair test of replacement.
    EXPECT_NE(replaced.get(), other.get());
    EXPECT_EQ(create_or_update_child(&noop, made.get()).get(), made.get());
}

class header_body_test : public window_test {};

// The preferred height of 20.4 at a scale of 1.5 is 30.6 device pixels, which rounds to 31, so the
// header ends up 31 / 1.5, about 20.67 units high.
TEST_F(header_body_test, header_height_is_rounded_to_whole_device_pixels) {
    px_headless_config config;
    config.system_scale = 1.5;
    start(config);
    header_body_container_builder builder("details", std::make_unique<sized_builder>(20.4),
                                          std::make_unique<sized_builder>(5));
    SP<control> made = builder.create();
    auto& container = static_cast<header_body_container&>(*made);
    // Every number below is worked out from a scale of 1.5, so a different scale ends the test
    // here instead of failing later with puzzling sizes.
    ASSERT_DOUBLE_EQ(container.dpi_scale(), 1.5);
    container.set_bounds({0, 0, 300, 200});
    container.update_layout();
    EXPECT_DOUBLE_EQ(container.header()->height() * 1.5, 31);
    // The body starts exactly where the rounded header ends and runs to the container's bottom
    // edge at 200, although it prefers a height of only 5.
    EXPECT_DOUBLE_EQ(container.body()->bounds().y0, 31 / 1.5);
    EXPECT_DOUBLE_EQ(container.body()->bounds().y1, 200);
    EXPECT_EQ(std::string(container.get_class_record().name()), "tree_details");
    EXPECT_EQ(container.focused_child(), container.body());
}

// Three builders act on one container. The second keeps the header, as both are sized controls,
// but must replace the body, as a noop builder refuses a sized control. The third has no header
// builder, so the header goes and the body moves up to 0.
TEST_F(header_body_test, update_keeps_children_it_can_update_and_replaces_the_others) {
    header_body_container_builder first("details", std::make_unique<sized_builder>(10),
                                        std::make_unique<sized_builder>(5));
    SP<control> made = first.create();
    auto& container = static_cast<header_body_container&>(*made);
    control* header = container.header();
    control* body = container.body();
    header_body_container_builder second("details", std::make_unique<sized_builder>(12),
                                         std::make_unique<noop_builder>());
    second.update(container);
    EXPECT_EQ(container.header(), header);
    EXPECT_NE(container.body(), body);
    EXPECT_FALSE(container.body()->visible());
    header_body_container_builder without_header("details", nullptr, std::make_unique<noop_builder>());
    without_header.update(container);
    // The new bounds and layout pass come after the last update, so the body's position reflects
    // the container without its header.
    container.set_bounds({0, 0, 100, 80});
    container.update_layout();
    EXPECT_EQ(container.header(), nullptr);
    EXPECT_DOUBLE_EQ(container.body()->bounds().y0, 0);
}

} // namespace
