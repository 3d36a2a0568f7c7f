// The tree painter on the recording render context: the damage-clip table, the sequential and
// batched orders on a small tree with layers, a hidden child, deferred controls and an unbatched
// container, damage clipping of children, and the cases that force the sequential path.
#include "ui/controls/paint/paint_tree.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "render/support/recording_render_context.h"
#include "ui/controls/tree/control.h"

namespace {

using test_support::recorded_call;
using test_support::recording_render_context;

// Names the controls of one test by the colour their drawing uses.
std::map<uint32_t, std::string>& painted_names() {
    // One map shared by all tests in the file. Probe ids come from its size, so a test clears it
    // before building its controls and reads its log before clearing it again; otherwise colours
    // and names no longer agree.
    static std::map<uint32_t, std::string> names;
    return names;
}

// Draws its clip rectangle in a colour that names it and the step (draw, over, animation).
class paint_probe : public control {
public:
    // The defaults describe a control that needs its own paint scope and does not object to
    // batching. Tests pass false for own_scope to get a control that may share a batch.
    paint_probe(std::string name, rect bounds, bool own_scope = true, bool unbatched = false)
        : own_scope_(own_scope), unbatched_(unbatched) {
        // Each probe enters three names, so the size divided by three counts the probes made so
        // far: the first after a clear gets id 1, the next, finding 3 names, gets 2.
        id_ = uint32_t(painted_names().size() / 3 + 1);
        for (uint32_t step = 1; step <= 3; ++step)
            painted_names()[colour(step)] = name + (step == 1 ? " draw" : step == 2 ? " over" : " animation");
        set_bounds(bounds);
    }

    // Opaque alpha on top, the id from bit 8 up and the step in the low byte: step 3 of probe 2 is
    // ff000203. Probes and steps therefore give distinct colours as long as the id fits in 16
    // bits.
    uint32_t colour(uint32_t step) const { return 0xff000000u | (id_ << 8) | step; }
    // Drawing the clip itself, not the bounds, is what lets a log show how far damage and parents
    // cut a control down.
    void mark(px_render_context& context, rect clip, uint32_t step) {
        rect_style style;
        style.color = rgba8{colour(step)};
        context.draw_rect(&clip, style);
    }

    void draw(px_render_context& context, rect clip) override { mark(context, clip, 1); }
    void draw_over(px_render_context& context, rect clip) override { mark(context, clip, 2); }
    // Decides in the batched logs whether a probe's draw step lands between the batch brackets
    // (false, as for a and a1) or gets a clip and scope to itself (true, as for d and a2).
    bool needs_own_paint_scope() override { return own_scope_; }
    bool prefers_unbatched_paint() override { return unbatched_; }

private:
    uint32_t id_;
    bool own_scope_;
    bool unbatched_;
};

class overlay_animation : public control_animation {
public:
    explicit overlay_animation(paint_probe* owner) : owner_(owner) {}
    substring animated_property_name() const override { return "overlay"; }
    bool advance(double) override { return true; }
    // Draws through its owner in step 3, so the log names it after the control it belongs to.
    void draw_over(px_render_context& context, rect clip) override { owner_->mark(context, clip, 3); }

private:
    paint_probe* owner_;
};

SP<paint_probe> add(control& parent, const std::string& name, rect bounds, bool own_scope = true,
                    bool unbatched = false, int32_t layer = 0) {
    SP<paint_probe> c(new paint_probe(name, bounds, own_scope, unbatched));
    c->set_layer(layer);
    parent.add_child(c.get());
    return c;
}

// The recorded calls with the probes' drawing named and each run of three batch brackets folded
// into one line (a run in another order stays unfolded and shows).
std::string readable_log(const recording_render_context& context) {
    // Two passes: the first turns each call into one line, the second folds the batch brackets,
    // which needs to look two lines ahead.
    std::vector<std::string> lines;
    for (const recorded_call& call : context.calls()) {
        if (call.operation == "draw_rect") {
            // The colour is eight hex digits after the six characters of "color=". What stands
            // before it, less the separating space, is the rectangle that stays in the line.
            const size_t colour_at = call.arguments.find("color=");
            const uint32_t colour =
                uint32_t(std::stoul(call.arguments.substr(colour_at + 6, 8), nullptr, 16));
            lines.push_back(painted_names()[colour] + " " + call.arguments.substr(0, colour_at - 1));
            continue;
        }
        lines.push_back(call.operation + (call.arguments.empty() ? "" : " " + call.arguments));
    }
    std::string text;
    for (size_t i = 0; i < lines.size(); ++i) {
        // Tests the lines at i, i + 1 and i + 2 for glyph, rect and line in that order; rfind with
        // position 0 asks whether the line starts with the text. The bound comes first so that a
        // log ending in a lone bracket is not read past its end.
        const auto bracket_run = [&](const char* verb) {
            const std::string v = verb;
            return i + 2 < lines.size() && lines[i].rfind(v + "_glyph_batch", 0) == 0 &&
                   lines[i + 1].rfind(v + "_rect_batch", 0) == 0 &&
                   lines[i + 2].rfind(v + "_line_batch", 0) == 0;
        };
        if (bracket_run("begin") || bracket_run("end")) {
            // The part before the first underscore is the verb, so begin_glyph_batch yields
            // begin_batches.
            text += lines[i].substr(0, lines[i].find('_')) + "_batches\n";
            i += 2;
            continue;
        }
        text += lines[i] + "\n";
    }
    return text;
}

// root (0,0,200,100), a container
//   a   (10,10,90,90) layer -1, a container: a1 batchable leaf, a2 leaf with its own scope
//   d   (100,10,140,30) leaf with its own scope
//   h   (100,40,140,50) hidden
//   c   (100,60,190,95) layer 1, a container that prefers unbatched painting: c1, c2
struct sample_tree {
    SP<paint_probe> root, a, a1, a2, d, h, c, c1, c2;

    // Built top down, since each add needs its parent. Child bounds are relative to the parent: c2
    // at (45,0,90,20) in c at (100,60) is drawn at (145,60,190,80).
    sample_tree() {
        painted_names().clear();
        root = SP<paint_probe>(new paint_probe("root", {0, 0, 200, 100}, false));
        a = add(*root, "a", {10, 10, 90, 90}, false, false, -1);
        a1 = add(*a, "a1", {10, 10, 50, 30}, false);
        a2 = add(*a, "a2", {10, 40, 50, 60});
        d = add(*root, "d", {100, 10, 140, 30});
        h = add(*root, "h", {100, 40, 140, 50});
        // h keeps its place among the children; the sequential log still opens a scope for it but
        // draws nothing, and the batched log leaves it out.
        h->set_visible(false);
        c = add(*root, "c", {100, 60, 190, 95}, false, true, 1);
        c1 = add(*c, "c1", {0, 0, 40, 20});
        c2 = add(*c, "c2", {45, 0, 90, 20});
    }

    // Paints the tree onto a new context that covers the root exactly and returns the log. The
    // batching flag goes to the context, not to the painter, which takes its path from there.
    std::string paint(bool batching, const std::vector<rect>& damage) {
        recording_render_context context(1.0, {0, 0, 200, 100}, batching);
        paint_control_tree(context, root.get(), root->local_rect(), {0, 0}, damage);
        // Each save must have met its restore, and each batch its end; a missing one is easy to
        // overlook in a long log.
        EXPECT_EQ(context.save_depth(), 0u);
        for (int family = 0; family < 3; ++family)
            EXPECT_EQ(context.open_batches(family), 0);
        return readable_log(context);
    }
};

} // namespace

// The result depends on how many damage rectangles r overlaps inside b: none gives no clip, one
// gives that rectangle, more give b. Edges that only touch do not count as overlap.
TEST(damage_clip, finds_the_one_damage_rectangle_or_the_bounding_one) {
    struct clip_case {
        const char* name;
        rect r;
        rect b;
        std::vector<rect> damage;
        std::optional<rect> expected;
    };
    const rect bounds{0, 0, 100, 100};
    // With one overlap the answer is the damage rectangle (15,15,40,40) as it stands, not its part
    // inside r, which ends at 20. The r outside b starts at x 100, where b ends, so it has no area
    // in b although the damage covers it.
    const clip_case cases[] = {
        {"no damage", {10, 10, 20, 20}, bounds, {}, std::nullopt},
        {"no overlap", {10, 10, 20, 20}, bounds, {{50, 50, 60, 60}}, std::nullopt},
        {"touching right edge", {10, 10, 20, 20}, bounds, {{20, 10, 30, 20}}, std::nullopt},
        {"touching bottom edge", {10, 10, 20, 20}, bounds, {{10, 20, 20, 30}}, std::nullopt},
        {"touching left and top edges",
         {10, 10, 20, 20},
         bounds,
         {{0, 0, 10, 10}, {0, 0, 30, 10}},
         std::nullopt},
        {"r outside b", {100, 10, 120, 20}, bounds, {{0, 0, 200, 200}}, std::nullopt},
        {"one overlap", {10, 10, 20, 20}, bounds, {{50, 50, 60, 60}, {15, 15, 40, 40}}, rect{15, 15, 40, 40}},
        {"two overlaps",
         {10, 10, 20, 20},
         bounds,
         {{0, 0, 12, 12}, {50, 50, 60, 60}, {18, 18, 30, 30}},
         bounds},
    };
    for (const clip_case& c : cases) {
        const std::optional<rect> found = damage_clip(c.r, c.b, c.damage);
        // Presence is compared first; the values are read only when both sides have one, so a
        // wrong case reports a failure instead of reading an empty optional.
        EXPECT_EQ(found.has_value(), c.expected.has_value()) << c.name;
        if (found && c.expected)
            EXPECT_EQ(*found, *c.expected) << c.name;
    }
}

// Drawing nests here: a control draws, then its children, each in a save, clip and translate of
// its own, then draws over them and restores.
TEST(paint_control_tree, sequential_path_paints_children_last_to_first_inside_their_clips) {
    sample_tree tree;
    // The children are ordered by layer, a (-1), d, h, c (1), and painted from the end, so c comes
    // first and a last, on top of the rest. Clips read as the local rectangle, then the same in
    // root coordinates: a2 is (10,40,50,60) in a at (10,10), hence (20,50,60,70).
    EXPECT_EQ(tree.paint(false, {{0, 0, 200, 100}}), "root draw (0,0,200,100)\n"
                                                     "save\n"
                                                     "clip_rect (100,60,190,95) -> (100,60,190,95)\n"
                                                     "translate 100,60\n"
                                                     "c draw (100,60,190,95)\n"
                                                     "save\n"
                                                     "clip_rect (45,0,90,20) -> (145,60,190,80)\n"
                                                     "translate 45,0\n"
                                                     "c2 draw (145,60,190,80)\n"
                                                     "c2 over (145,60,190,80)\n"
                                                     "restore\n"
                                                     "save\n"
                                                     "clip_rect (0,0,40,20) -> (100,60,140,80)\n"
                                                     "translate 0,0\n"
                                                     "c1 draw (100,60,140,80)\n"
                                                     "c1 over (100,60,140,80)\n"
                                                     "restore\n"
                                                     "c over (100,60,190,95)\n"
                                                     "restore\n"
                                                     "save\n"
                                                     "clip_rect (100,40,140,50) -> (100,40,140,50)\n"
                                                     "translate 100,40\n"
                                                     "restore\n"
                                                     "save\n"
                                                     "clip_rect (100,10,140,30) -> (100,10,140,30)\n"
                                                     "translate 100,10\n"
                                                     "d draw (100,10,140,30)\n"
                                                     "d over (100,10,140,30)\n"
                                                     "restore\n"
                                                     "save\n"
                                                     "clip_rect (10,10,90,90) -> (10,10,90,90)\n"
                                                     "translate 10,10\n"
                                                     "a draw (10,10,90,90)\n"
                                                     "save\n"
                                                     "clip_rect (10,40,50,60) -> (20,50,60,70)\n"
                                                     "translate 10,40\n"
                                                     "a2 draw (20,50,60,70)\n"
                                                     "a2 over (20,50,60,70)\n"
                                                     "restore\n"
                                                     "save\n"
                                                     "clip_rect (10,10,50,30) -> (20,20,60,40)\n"
                                                     "translate 10,10\n"
                                                     "a1 draw (20,20,60,40)\n"
                                                     "a1 over (20,20,60,40)\n"
                                                     "restore\n"
                                                     "a over (10,10,90,90)\n"
                                                     "restore\n"
                                                     "root over (0,0,200,100)\n");
}

// Here the tree is painted level by level. Root's children draw first, then a's children; the
// draw-over steps are held back and run from the deepest level up, a2 and a1 before c, d and a,
// and root last.
TEST(paint_control_tree, batched_path_draws_siblings_last_to_first_and_draw_over_last) {
    // Siblings go back to front as on the sequential path, so a layer -1 overlay comes out in front.
    sample_tree tree;
    // Batchable a goes into the level's batch, while d gets its own clip and scope after it. c
    // refuses batching, so its children nest as on the sequential path, over steps included, and
    // only its own over waits for the shared pass. Between the brackets "save keep" belongs to
    // probes without their own scope, plain "save" to a2 and d, and no clip_rect is set.
    EXPECT_EQ(tree.paint(true, {{0, 0, 200, 100}}), "root draw (0,0,200,100)\n"
                                                    "save\n"
                                                    "begin_batches\n"
                                                    "save keep\n"
                                                    "translate 10,10\n"
                                                    "a draw (10,10,90,90)\n"
                                                    "restore\n"
                                                    "end_batches\n"
                                                    "restore\n"
                                                    "save\n"
                                                    "clip_rect (100,60,190,95) -> (100,60,190,95)\n"
                                                    "translate 100,60\n"
                                                    "c draw (100,60,190,95)\n"
                                                    "save\n"
                                                    "clip_rect (45,0,90,20) -> (145,60,190,80)\n"
                                                    "translate 45,0\n"
                                                    "c2 draw (145,60,190,80)\n"
                                                    "c2 over (145,60,190,80)\n"
                                                    "restore\n"
                                                    "save\n"
                                                    "clip_rect (0,0,40,20) -> (100,60,140,80)\n"
                                                    "translate 0,0\n"
                                                    "c1 draw (100,60,140,80)\n"
                                                    "c1 over (100,60,140,80)\n"
                                                    "restore\n"
                                                    "restore\n"
                                                    "save\n"
                                                    "clip_rect (100,10,140,30) -> (100,10,140,30)\n"
                                                    "translate 100,10\n"
                                                    "d draw (100,10,140,30)\n"
                                                    "restore\n"
                                                    "save\n"
                                                    "begin_batches\n"
                                                    "save keep\n"
                                                    "translate 20,20\n"
                                                    "a1 draw (20,20,60,40)\n"
                                                    "restore\n"
                                                    "end_batches\n"
                                                    "restore\n"
                                                    "save\n"
                                                    "clip_rect (20,50,60,70) -> (20,50,60,70)\n"
                                                    "translate 20,50\n"
                                                    "a2 draw (20,50,60,70)\n"
                                                    "restore\n"
                                                    "save\n"
                                                    "begin_batches\n"
                                                    "save\n"
                                                    "translate 20,50\n"
                                                    "a2 over (20,50,60,70)\n"
                                                    "restore\n"
                                                    "save keep\n"
                                                    "translate 20,20\n"
                                                    "a1 over (20,20,60,40)\n"
                                                    "restore\n"
                                                    "end_batches\n"
                                                    "restore\n"
                                                    "save\n"
                                                    "begin_batches\n"
                                                    "save keep\n"
                                                    "translate 100,60\n"
                                                    "c over (100,60,190,95)\n"
                                                    "restore\n"
                                                    "save\n"
                                                    "translate 100,10\n"
                                                    "d over (100,10,140,30)\n"
                                                    "restore\n"
                                                    "save keep\n"
                                                    "translate 10,10\n"
                                                    "a over (10,10,90,90)\n"
                                                    "restore\n"
                                                    "end_batches\n"
                                                    "restore\n"
                                                    "root over (0,0,200,100)\n");
}

namespace {

// The rectangles each probe drew (its draw step), in drawing order.
std::vector<std::string> drawn(const std::string& log) {
    std::vector<std::string> lines;
    std::istringstream in(log);
    for (std::string line; std::getline(in, line);) {
        // The space before draw and the bracket after it leave out the over and animation lines;
        // root is skipped so that the expected lists name only its descendants.
        if (line.find(" draw (") != std::string::npos && line.rfind("root", 0) != 0)
            lines.push_back(line);
    }
    return lines;
}

bool opens_batches(const std::string& log) {
    return log.find("begin_batches") != std::string::npos;
}

} // namespace

TEST(paint_control_tree, a_child_is_clipped_to_the_damage_it_meets_or_to_the_bounding_clip) {
    for (const bool batching : {false, true}) {
        painted_names().clear();
        SP<paint_probe> root(new paint_probe("root", {0, 0, 200, 100}, false));
        add(*root, "two", {0, 0, 50, 50}, false);
        add(*root, "one", {100, 0, 150, 50}, false);
        add(*root, "none", {0, 60, 50, 100}, false);
        recording_render_context context(1.0, {0, 0, 200, 100}, batching);
        // "two" meets the first two rectangles and so draws its whole (0,0,50,50); "one" meets
        // only the third and draws (120,10,130,20); "none" starts at y 60, below all three, and
        // must not draw.
        const std::vector<rect> damage{{10, 10, 20, 20}, {30, 30, 40, 40}, {120, 10, 130, 20}};
        paint_control_tree(context, root.get(), root->local_rect(), {0, 0}, damage);
        // The last child is painted first, so "one" comes before "two" although it was added after
        // it.
        const std::vector<std::string> expected{"one draw (120,10,130,20)", "two draw (0,0,50,50)"};
        EXPECT_EQ(drawn(readable_log(context)), expected) << (batching ? "batched" : "sequential");
        EXPECT_EQ(opens_batches(readable_log(context)), batching);
    }
}

TEST(paint_control_tree, animations_and_single_children_keep_the_sequential_path) {
    painted_names().clear();
    SP<paint_probe> root(new paint_probe("root", {0, 0, 100, 100}, false));
    SP<paint_probe> animated = add(*root, "animated", {0, 0, 100, 50}, false);
    // x and y do not overlap and could share a batch, so it is the animation that keeps this
    // control on the sequential path.
    add(*animated, "x", {0, 0, 10, 10}, false);
    add(*animated, "y", {20, 0, 30, 10}, false);
    animated->animations().push_back(std::make_unique<overlay_animation>(animated.get()));
    SP<paint_probe> single = add(*root, "single", {0, 50, 100, 100}, false);
    add(*single, "only", {0, 0, 10, 10}, false);
    const std::vector<rect> damage{{0, 0, 100, 100}};

    recording_render_context context(1.0, {0, 0, 100, 100}, true);
    // Painting the control directly, not through its parent, makes it the top of the paint, where
    // its own children and animations decide the path.
    paint_control(context, *animated, animated->local_rect());
    std::string log = readable_log(context);
    EXPECT_FALSE(opens_batches(log)) << log;
    // The two lines must be neighbours: the overlay goes on right after draw_over, above the whole
    // control.
    EXPECT_NE(log.find("animated over (0,0,100,50)\nanimated animation (0,0,100,50)\n"), std::string::npos)
        << log;

    // The log gathers calls until it is cleared, and any batch found next must come from single
    // alone.
    context.clear();
    paint_control(context, *single, single->local_rect());
    log = readable_log(context);
    EXPECT_FALSE(opens_batches(log)) << log;
    EXPECT_NE(log.find("only draw"), std::string::npos) << log;

    // Inside a batch level the animation overlay is not drawn: only paint_control_tree draws it.
    context.clear();
    paint_control_tree(context, root.get(), root->local_rect(), {0, 0}, damage);
    log = readable_log(context);
    // animated and single touch at y 50 without overlapping, so root's level batches them.
    EXPECT_TRUE(opens_batches(log)) << log;
    EXPECT_EQ(log.find("animated animation"), std::string::npos) << log;
}

TEST(paint_control_tree, overlapping_siblings_are_painted_back_to_front_as_the_sequential_path_does) {
    // An overlay on layer -1 over a backdrop with rows: the level overlaps, so the root paints its
    // children one by one; the rows and the overlay's fields still batch among themselves.
    const auto paint_overlay_page = [](bool batching) {
        // Cleared on each run, so that ids and names start over and the logs of both paths can be
        // compared line by line.
        painted_names().clear();
        SP<paint_probe> root(new paint_probe("root", {0, 0, 200, 100}, false));
        // Covers part of the backdrop, and with layer -1 it is painted last, in front.
        SP<paint_probe> overlay = add(*root, "overlay", {20, 20, 120, 80}, false, false, -1);
        add(*overlay, "button", {10, 10, 50, 30}, false);
        add(*overlay, "field", {10, 40, 90, 50}, false);
        SP<paint_probe> backdrop = add(*root, "backdrop", {0, 0, 200, 100}, false);
        // The two rows meet at y 40 and share no area, so they can form a batch even though root's
        // level cannot.
        add(*backdrop, "row1", {0, 0, 200, 40}, false);
        add(*backdrop, "row2", {0, 40, 200, 80}, false);
        recording_render_context context(1.0, {0, 0, 200, 100}, batching);
        const std::vector<rect> damage{{0, 0, 200, 100}};
        paint_control_tree(context, root.get(), root->local_rect(), {0, 0}, damage);
        return readable_log(context);
    };
    const std::string batched = paint_overlay_page(true);
    // Shows that the batched run did leave the sequential path somewhere; without it, the equal
    // orders below could come from two sequential runs.
    EXPECT_TRUE(opens_batches(batched)) << batched;
    EXPECT_EQ(drawn(batched), drawn(paint_overlay_page(false))) << batched;
    // button was added before field, so within the overlay it is painted last: (10,10,50,30) moved
    // by (20,20) gives (30,30,70,50).
    EXPECT_EQ(drawn(batched).back(), "button draw (30,30,70,50)") << batched;

    // Inside a batch level, a container whose children overlap paints them one by one, last first.
    const auto paint_stacked = [](bool batching) {
        painted_names().clear();
        SP<paint_probe> root(new paint_probe("root", {0, 0, 200, 100}, false));
        // stack and list meet at x 100 without overlapping, so root opens a batch level and the
        // overlap is found only inside stack.
        SP<paint_probe> stack = add(*root, "stack", {0, 0, 100, 100}, false);
        // front and back share (30,30,60,60). front is the earlier child, so it must be painted
        // later to stay in front.
        add(*stack, "front", {10, 10, 60, 60}, false);
        add(*stack, "back", {30, 30, 90, 90}, false);
        SP<paint_probe> list = add(*root, "list", {100, 0, 200, 100}, false);
        add(*list, "item1", {0, 0, 100, 50}, false);
        add(*list, "item2", {0, 50, 100, 100}, false);
        recording_render_context context(1.0, {0, 0, 200, 100}, batching);
        const std::vector<rect> damage{{0, 0, 200, 100}};
        paint_control_tree(context, root.get(), root->local_rect(), {0, 0}, damage);
        return readable_log(context);
    };
    for (const bool batching : {false, true}) {
        const std::string log = paint_stacked(batching);
        const std::vector<std::string> order = drawn(log);
        const auto at = [&](const std::string& line) { return std::find(order.begin(), order.end(), line); };
        // Without this check a missing front would be end(), and any back would count as painted
        // before it. A missing back fails by itself, as end() is not less than the place of front.
        ASSERT_NE(at("front draw (10,10,60,60)"), order.end()) << log;
        EXPECT_LT(at("back draw (30,30,90,90)"), at("front draw (10,10,60,60)")) << log;
        EXPECT_EQ(opens_batches(log), batching) << log;
    }
}
