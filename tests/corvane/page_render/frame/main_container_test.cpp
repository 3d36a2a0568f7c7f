// The page's root container: where the header, body and overlay go, the overlay's key-binding
// answer and focus, its window-level commands, and a dropped folder.
#include "corvane/page_render/frame/main_container.h"

#include "core/text/inline_buffer.h"
#include "platform/menu/menu_item.h"
#include "platform/menu/px_menu.h"
#include "platform/px_headless.h"
#include "platform/window/key_binding.h"
#include "render/support/recording_render_context.h"
#include "ui/builders/containers/overlay_container_control.h"
#include "ui/controls/paint/paint_tree.h"
#include "ui/controls/support/sized_control.h"
#include "ui/window/support/window_test_support.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// A control of a fixed preferred size, focusable, that records what reaches it.
class main_sized_control final : public test_control {
public:
    main_sized_control(std::string name, std::vector<std::string>* log, vec2 size)
        : test_control(std::move(name), log), size_(size) {
        // Needed by the focus tests, which expect header and body to be able to receive the focus.
        focusable = true;
    }
    // The offered size is ignored and the minimum is zero, so the bounds seen in these tests come
    // from the container's rules and not from a control adapting to its space.
    measure_result measure(vec2) override { return {{0, 0}, {1e9, 1e9}, size_}; }

private:
    vec2 size_;
};

class main_container_test : public window_test {
protected:
    // Builds a container with a header, a body and, when overlay_size.x is above zero, an overlay.
    // Without one, overlay_width is not used and the overlay member is left as it was. Each call
    // replaces the header and body members, so they refer to the latest container.
    SP<main_container_control> make(vec2 header_size, vec2 overlay_size, double overlay_width) {
        SP<main_container_control> made(new main_container_control);
        header = SP<main_sized_control>(new main_sized_control("header", &notes, header_size));
        body = SP<main_sized_control>(new main_sized_control("body", &notes, {10, 10}));
        made->set_header(header.get());
        made->set_body(body.get());
        if (overlay_size.x > 0) {
            overlay = SP<main_sized_control>(new main_sized_control("overlay", &notes, overlay_size));
            made->set_overlay(overlay.get(), overlay_width);
        }
        // Comes last so that the focus is chosen with all the children in place; with an overlay
        // present it goes to the overlay's holder.
        made->apply_focus_target();
        return made;
    }
    // Builds the key-binding condition "overlay_visible op operand" that the container is asked to
    // answer.
    static context_rule overlay_rule(context_operator op, bool operand) {
        context_rule rule;
        rule.key = "overlay_visible";
        rule.op = op;
        rule.operand = value(operand);
        return rule;
    }

    // The fixture keeps its own references, so a child taken out of the container stays alive and
    // can be inspected or put back.
    SP<main_sized_control> header;
    SP<main_sized_control> body;
    SP<main_sized_control> overlay;
};

TEST_F(main_container_test, the_overlay_takes_its_asked_width_up_to_four_fifths_unless_it_needs_more) {
    struct overlay_case {
        double asked;
        vec2 preferred;
        rect expected;
    };
    // A 1000 by 640 container under a 40 high header: the overlay's area is 1000 by 600.
    const overlay_case cases[] = {
        {700, {100, 300}, {150, 0, 850, 300}},
        {900, {100, 300}, {100, 0, 900, 300}},
        {900, {850, 300}, {75, 0, 925, 300}},
        {700, {100, 590}, {150, 0, 850, 480}},
    };
    for (const overlay_case& c : cases) {
        SP<main_container_control> container = make({10, 40}, c.preferred, c.asked);
        container->set_bounds({0, 0, 1000, 640});
        container->update_layout();
        EXPECT_EQ(header->bounds().y1, 40);
        EXPECT_EQ(body->bounds().y0, 40);
        // The overlay is not a direct child of the container: set_overlay puts it in a holder that
        // fills everything below the header. The overlay's own bounds are relative to that holder,
        // which is why the expected y0 is 0 and not 40.
        overlay_container_control* holder = static_cast<overlay_container_control*>(overlay->parent());
        EXPECT_EQ(holder->bounds().y0, 40);
        EXPECT_EQ(holder->bounds().y1, 640);
        const rect& b = overlay->bounds();
        EXPECT_EQ(b.x0, c.expected.x0) << c.asked << " " << c.preferred.x;
        EXPECT_EQ(b.x1, c.expected.x1) << c.asked << " " << c.preferred.x;
        EXPECT_EQ(b.y0, c.expected.y0) << c.asked << " " << c.preferred.x;
        EXPECT_EQ(b.y1, c.expected.y1) << c.asked << " " << c.preferred.y;
    }
}

// The overlay covers the body: it is painted after it, whichever of header and body came last.
TEST_F(main_container_test, the_overlay_is_painted_over_the_body_and_the_header) {
    const SP<main_container_control> container = make({100, 40}, {300, 100}, 500);
    container->set_bounds({0, 0, 1000, 640});
    container->update_layout();
    const SP<main_sized_control> later_body(new main_sized_control("later body", &notes, {10, 10}));
    // The null round tests the body from make(). The second round adds a body after the overlay,
    // so painting children simply in the order they were added would put that body on top.
    for (main_sized_control* replaced : {static_cast<main_sized_control*>(nullptr), later_body.get()}) {
        if (replaced) {
            container->set_body(replaced);
            container->update_layout();
        }
        std::vector<std::string> painted;
        // The hooks are set again in each round because they refer to that round's painted list.
        // The replaced body keeps its old hook, but it has left the tree and is not painted.
        for (main_sized_control* c : {header.get(), replaced ? replaced : body.get(), overlay.get()})
            c->on_draw = [&painted, c] { painted.push_back(c->name); };
        test_support::recording_render_context context;
        paint_control(context, *container, {0, 0, 1000, 640});
        ASSERT_FALSE(painted.empty());
        // The overlay's place is fixed as last; header and body may be painted in either order.
        // The count shows that each was painted once.
        EXPECT_EQ(painted.back(), "overlay") << (replaced ? "after the body was replaced" : "");
        EXPECT_EQ(painted.size(), 3u);
    }
}

// The page's root measures as its layout places: the tool bar always gets its preferred height, so
// the smallest height that fits is that plus the body's minimum, the body offered what is left.
TEST_F(main_container_test, its_minimum_height_holds_the_header_at_its_preferred_height) {
    SP<main_container_control> container(new main_container_control);
    SP<sized_control> tool_bar = sized({10, 0}, {200, 40});
    SP<sized_control> page = sized({50, 100}, {300, 500});
    container->set_header(tool_bar.get());
    container->set_body(page.get());
    const measure_result m = container->measure({1000, 640});
    // Widths take the larger of the two children, 50 and 300. Heights add up: 40 + 100 = 140 and
    // 40 + 500 = 540. The tool bar's minimum height of 0 plays no part, and the page is offered
    // 640 - 40 = 600.
    EXPECT_EQ(m.minimum, (vec2{50, 140}));
    EXPECT_EQ(m.preferred, (vec2{300, 540}));
    EXPECT_EQ(page->offers.back(), (vec2{1000, 600}));
}

TEST_F(main_container_test, the_header_height_is_rounded_to_whole_device_pixels) {
    px_headless_config config;
    config.system_scale = 1.5;
    // The platform is started with the new scale before the container is made; the expected
    // numbers depend on the 1.5 asserted below.
    start(config);
    SP<main_container_control> container = make({10, 33.3}, {0, 0}, 0);
    ASSERT_DOUBLE_EQ(container->dpi_scale(), 1.5);
    container->set_bounds({0, 0, 300, 200});
    container->update_layout();
    // 33.3 units are 49.95 device pixels at a scale of 1.5. That rounds to 50, and 50 / 1.5 is
    // about 33.33 units. The body starts at the same value, so no gap or overlap appears between
    // the two.
    EXPECT_DOUBLE_EQ(header->height(), 50 / 1.5);
    EXPECT_DOUBLE_EQ(body->bounds().y0, 50 / 1.5);
    // A new body takes the old one's place at once.
    SP<main_sized_control> next(new main_sized_control("next", &notes, {10, 10}));
    container->set_body(next.get());
    // There is no update_layout call before this check, so set_body itself has to place the new
    // control.
    EXPECT_DOUBLE_EQ(next->bounds().y0, 50 / 1.5);
    EXPECT_DOUBLE_EQ(next->bounds().y1, 200);
    EXPECT_EQ(body->parent(), nullptr);
}

TEST_F(main_container_test, the_overlay_answers_overlay_visible_and_gives_the_focus_back_when_it_goes) {
    SP<main_container_control> container = make({10, 40}, {200, 100}, 500);
    window_impl* w = open(container.get(), 600, 400);
    ASSERT_NE(w, nullptr);
    // The container sees its direct child as focused, which is the holder around the overlay.
    EXPECT_EQ(container->focused_child(), overlay->parent());
    EXPECT_TRUE(container->query_context(overlay_rule(context_operator::equal, true)));
    EXPECT_FALSE(container->query_context(overlay_rule(context_operator::not_equal, true)));
    // A regex match on this yes-or-no key answers false even though the overlay is visible and the
    // operand is true.
    EXPECT_FALSE(container->query_context(overlay_rule(context_operator::regex_match, true)));

    // While it is shown only the overlay's controls are under the pointer.
    control_list under;
    // The asked width of 500 is cut to four fifths of 600, so the overlay spans x 60 to 540. The
    // point at x 5 lies beside it, yet the body under that point must still not be reported.
    container->controls_at_point({5, 200}, under);
    for (const SP<control>& c : under)
        EXPECT_NE(c.get(), body.get());

    container->set_overlay(nullptr, 0);
    EXPECT_FALSE(container->query_context(overlay_rule(context_operator::equal, true)));
    EXPECT_TRUE(container->query_context(overlay_rule(context_operator::equal, false)));
    // focus_header has not been set yet, so the focus falls to the body.
    EXPECT_EQ(container->focused_child(), body.get());
    under.clear();
    container->controls_at_point({5, 200}, under);
    EXPECT_EQ(under.back().get(), body.get());

    // With the header designated, the focus goes back to it, and the body's chain stays reachable.
    container->flags.focus_header = true;
    // Showing and removing the overlay once more makes the container choose its focus again, this
    // time with the flag set.
    container->set_overlay(overlay.get(), 500);
    container->set_overlay(nullptr, 0);
    EXPECT_EQ(container->focused_child(), header.get());
    control_list chain;
    container->append_self_and_focus_chain(chain);
    EXPECT_EQ(chain.size(), 2u) << "a body without children adds nothing";
    SP<test_control> inside(new test_control("inside", &notes));
    // A child gives the body something to contribute. The chain then grows from container and
    // header to body, container and header, with the body in front.
    body->add_child(inside.get());
    chain.clear();
    container->append_self_and_focus_chain(chain);
    ASSERT_EQ(chain.size(), 3u);
    EXPECT_EQ(chain[0].get(), body.get());
    EXPECT_EQ(chain[1].get(), container.get());
    EXPECT_EQ(chain[2].get(), header.get());
    w->close();
    pump();
}

// Records the command texts it is asked to run.
class main_recording_delegate final : public px_menu_delegate {
public:
    void run(const char* text, px_window_t*, void*, bool, bool) override { runs.push_back(text); }
    // Left empty, so the item state and keystrokes passed in stay as they are.
    void query(const char*, px_window_t*, void*, menu_item_state&, std::vector<keystroke>&) override {}
    std::vector<std::string> runs;
};

TEST_F(main_container_test, full_screen_flips_its_caption_chain_is_offered_and_a_dropped_folder_opens) {
    SP<main_container_control> container = make({10, 40}, {0, 0}, 0);
    window_impl* w = open(container.get(), 600, 400);
    ASSERT_NE(w, nullptr);
    command* full_screen = container->find_command("toggle_full_screen");
    ASSERT_NE(full_screen, nullptr);
    inline_buffer before;
    EXPECT_STREQ(full_screen->caption(value(), &before), "Enter Full Screen");
    full_screen->run(value(), {});
    // Lets the window process the change before the caption is read again, since the caption
    // follows the window's state.
    pump();
    inline_buffer after;
    EXPECT_STREQ(full_screen->caption(value(), &after), "Exit Full Screen");
    full_screen->run(value(), {});
    pump();
    inline_buffer back;
    EXPECT_STREQ(full_screen->caption(value(), &back), "Enter Full Screen");
    EXPECT_NE(container->find_command("chain"), nullptr);

    main_recording_delegate delegate;
    // The default delegate is global, so the previous one is saved and put back before the final
    // check. Otherwise later tests would call into an object that has left the stack.
    px_menu_delegate* saved = px_default_menu_delegate();
    px_set_default_menu_delegate(&delegate);
    px_headless_drop_files(w->native_window(), {100, 100}, {"/home/u/repo"});
    // Has to run while the recording delegate is installed, so that a drop handled during the pump
    // reaches it.
    pump();
    px_set_default_menu_delegate(saved);
    // The dropped path arrives as one command text: the command's name, a space and a JSON object
    // holding the path.
    EXPECT_EQ(delegate.runs, (std::vector<std::string>{"open_repository {\"path\": \"/home/u/repo\"}"}));
    w->close();
    pump();
}

} // namespace
