// The diff container keeps its hunk boxes while nothing they show changed and rebuilds them all
// otherwise; added and deleted files show inline; the reader's place survives switching to the
// entire file and back.
#include <gtest/gtest.h>

#include "corvane/diff/container/create_diff_builder.h"
#include "corvane/diff/container/diff_container.h"
#include "corvane/diff/file/file_diff_header.h"
#include "corvane/diff/hunk/hunk_container.h"
#include "corvane/diff/support/diff_samples.h"
#include "corvane/diff/support/diff_view_fixture.h"
#include "corvane/diff/text/diff_text_control.h"
#include "text/buffer/view/text_buffer_view.h"
#include "ui/builders/containers/linear_container_builder.h"
#include "ui/builders/containers/scroll_lookup.h"
#include "ui/builders/containers/sizing_containers.h"
#include "ui/builders/controls/button_builders.h"
#include "ui/builders/controls/icon_builders.h"
#include "ui/controls/containers/linear_container_control.h"

#include <string>
#include <vector>

namespace resources_test {
namespace {

using diff_test::id_of;
using diff_test::key_of;
using diff_test::numbered;

// Sets only entire_file and leaves the other sample options at their defaults.
std::shared_ptr<lexed_diff> lexed(const std::string& old_text, const std::string& new_text,
                                  bool entire_file = false) {
    return diff_test::lexed(old_text, new_text, {.entire_file = entire_file});
}

// Hunk boxes stand-ins that remember which call made them.
struct counting_factory {
    int made = 0;
    // The returned function keeps a pointer to this object, so the object must outlive each
    // builder that holds it. All builders given it add to the same count.
    diff_hunk_factory factory() {
        return [this](const std::shared_ptr<lexed_diff>&, size_t, file_diff_style) -> SP<control> {
            ++made;
            return make_sp<linear_container_control>(linear_container_control::column);
        };
    }
};

// The boxes themselves, held: a box compared with a later one must not be freed meanwhile, or the
// later one may take its address.
std::vector<SP<control>> children_of(const control& c) {
    // The cast is unchecked: callers must pass a linear container. The list is a copy, so it still
    // shows the old boxes after an update has replaced them.
    return static_cast<const linear_container_control&>(c).ordered_children();
}

TEST(diff_container_builder, keeps_its_boxes_until_the_diff_its_revision_or_the_style_changes) {
    const file_diff_key key = key_of(id_of(1), working_directory_id());
    // The changes at 3 and 30 are too far apart to share a hunk, which gives the two blocks that
    // the counts of 2 below stand for.
    const auto diff = lexed(numbered(40), numbered(40, {3, 30}));
    ASSERT_EQ(diff->inline_blocks.size(), 2u);
    counting_factory hunks;
    // Kept for the whole test, because its update puts the container back into the first state
    // after each change.
    diff_container_builder first(diff, hunks.factory(), key, file_diff_style::inline_hunks);
    const SP<control> made = first.create();
    const std::vector<SP<control>> boxes = children_of(*made);
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_EQ(made->focused_child(), boxes[0].get());

    diff_container_builder same(diff, hunks.factory(), key, file_diff_style::inline_hunks);
    ASSERT_TRUE(same.can_update(made.get()));
    same.update(*made);
    // Compares pointers, so equal means the very same boxes; the unchanged count shows that the
    // factory was not even asked.
    EXPECT_EQ(children_of(*made), boxes);
    EXPECT_EQ(hunks.made, 2);

    // Each entry alters one field of a builder that otherwise equals the first. The diff entry is
    // a copy with the same content, so it is the object's identity that forces the rebuild, not a
    // difference in its lines.
    struct change {
        const char* name;
        std::function<void(diff_container_builder&)> apply;
    } changes[] = {
        {"revision", [](diff_container_builder& b) { ++b.revision; }},
        {"diff object", [&](diff_container_builder& b) { b.diff = std::make_shared<lexed_diff>(*diff); }},
        {"style", [](diff_container_builder& b) { b.style = file_diff_style::side_by_side; }},
    };
    for (const change& c : changes) {
        diff_container_builder changed(diff, hunks.factory(), key, file_diff_style::inline_hunks);
        c.apply(changed);
        // Taken anew in each round, since the update that restores the first state calls the
        // factory too. The expected 2 is one call for each hunk.
        const int before = hunks.made;
        changed.update(*made);
        EXPECT_EQ(hunks.made - before, 2) << c.name;
        EXPECT_NE(children_of(*made)[0], boxes[0]) << c.name;
        // Back to the first state, which rebuilds again.
        first.update(*made);
    }

    // Same diff and style but another new side, so the key alone makes the container unfit for
    // reuse.
    diff_container_builder other_file(diff, hunks.factory(), key_of(id_of(1), id_of(2)),
                                      file_diff_style::inline_hunks);
    EXPECT_FALSE(other_file.can_update(made.get()));

    // Without a diff the boxes stay; a new container stays empty.
    const std::vector<SP<control>> kept = children_of(*made);
    // A null diff means there is nothing to show yet. Updating with it leaves the current boxes on
    // screen instead of emptying the view.
    diff_container_builder waiting(nullptr, hunks.factory(), key, file_diff_style::inline_hunks);
    waiting.update(*made);
    EXPECT_EQ(children_of(*made), kept);
    EXPECT_TRUE(children_of(*waiting.create()).empty());
}

class diff_container_view : public diff_view_fixture {
protected:
    // Hides the fixture's body(), which is why container() names that one in full. All callbacks
    // but the one for the entire file are null, so only that request can be wired up through here.
    std::unique_ptr<control_builder> body(const file_diff_key& key, const std::shared_ptr<lexed_diff>& diff,
                                          file_diff_style style,
                                          diff_entire_file_callback entire_file = nullptr) {
        // This local hides the fixture's member of the same name, the control on screen.
        file_diff shown;
        shown.diff = diff;
        return create_diff_builder("", key, shown, style, {}, environment, timers.timers, nullptr, nullptr,
                                   nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                                   std::move(entire_file));
    }

    // Looks only at the direct children of the fixture's body. It throws when there is none, so a
    // test fails at once rather than using a null reference. Call it again after show rather than
    // keeping the result.
    diff_container_control& container() {
        for (const SP<control>& c : children_of(*diff_view_fixture::body()))
            if (auto* found = dynamic_cast<diff_container_control*>(c.get()))
                return *found;
        throw std::runtime_error("no diff container");
    }

    // The box's top below the view's top.
    double top_in_view(control& c) {
        // A box that starts at 900 in an area scrolled by 860 gives 40; one that starts above the
        // view gives a negative number. The cast requires that the shown control is the scroll
        // area.
        scroll_area_control& area = static_cast<scroll_area_control&>(*shown);
        return visible_rect_in_scroll_areas(&area, &c).y0 - area.scroll_offset(true).y;
    }
};

// Side by side is requested for all three rows, and the class text tells which style was used:
// "ldiff" for the files with one side missing, "diff" for the modified one.
TEST_F(diff_container_view, added_and_deleted_files_show_inline_in_any_style) {
    struct row {
        const char* name;
        file_diff_key key;
        std::string old_text, new_text;
        const char* body_class;
    } rows[] = {
        {"added", key_of({}, id_of(2)), "", numbered(3), "ldiff scroll_area_control"},
        {"deleted", key_of(id_of(1), {}), numbered(3), "", "ldiff scroll_area_control"},
        {"modified", key_of(id_of(1), id_of(2)), numbered(3), numbered(3, {2}), "diff scroll_area_control"},
    };
    for (const row& r : rows) {
        // Drops the previous row's controls, so each row is built from nothing instead of updating
        // the last one.
        shown = nullptr;
        show(body(r.key, lexed(r.old_text, r.new_text), file_diff_style::side_by_side));
        const std::vector<SP<control>> boxes = children_of(container());
        ASSERT_EQ(boxes.size(), 1u) << r.name;
        auto* box = dynamic_cast<hunk_container*>(boxes[0].get());
        // The first test guards the second: a box of another type gives a null pointer here.
        ASSERT_TRUE(box && box->body()) << r.name;
        EXPECT_STREQ(box->body()->class_text(), r.body_class) << r.name;
    }
}

TEST_F(diff_container_view, switching_to_the_entire_file_and_back_keeps_the_readers_place) {
    const file_diff_key key = key_of(id_of(1), working_directory_id());
    const std::string old_text = numbered(300);
    const std::string new_text = numbered(300, {20, 120, 220});
    // Three changes 100 lines apart make three hunks, and a view only 300 high cannot show them
    // together, so the scroll position matters.
    show(body(key, lexed(old_text, new_text), file_diff_style::inline_hunks), 800, 300);
    ASSERT_EQ(children_of(container()).size(), 3u);

    // The reader scrolled to the third hunk and asks for the entire file there.
    auto* third = dynamic_cast<hunk_container*>(children_of(container())[2].get());
    ASSERT_TRUE(third);
    scroll_area_control& area = static_cast<scroll_area_control&>(*shown);
    // Puts the third hunk's top 40 below the top of the view.
    area.scroll_to(vec2{0, visible_rect_in_scroll_areas(&area, third).y0 - 40}, false, true);
    shown->update_layout();
    diff_text_control* text = first_diff_text_control(*third->body());
    ASSERT_TRUE(text);
    // Taken before the switch: where the hunk's text starts in the view, and which line of the
    // file that is. After the switch the same line must be found at the same height.
    const double row_before = top_in_view(*text);
    const int64_t first_row = third->line_offset();
    // Names the third hunk by its index, counted from 0, as the one to hold in place. It must be
    // set before show, which swaps the hunks for the whole file.
    container().anchor_hunk = 2;
    show(body(key, lexed(old_text, new_text, true), file_diff_style::inline_hunks), 800, 300);
    ASSERT_EQ(children_of(container()).size(), 1u);
    EXPECT_TRUE(container().entire_file());
    diff_text_control* whole = first_diff_text_control(*children_of(container())[0]);
    ASSERT_TRUE(whole);
    const double line_height = whole->view().line_height();
    // The text now starts at the file's first line, so the position of row first_row inside it is
    // added to its top. The sum may differ from the old height by one pixel.
    EXPECT_NEAR(top_in_view(*whole) + row_position(*whole, first_row).y, row_before, 1.0);

    // Back to the modified hunks with the middle of the view near the second one.
    area.scroll_to(vec2{0, visible_rect_in_scroll_areas(&area, whole).y0 + line_height * 121 - 150}, false,
                   true);
    // The scroll above brings the point 121 line heights into the text to 150, the middle of the
    // 300 high view. That is beside the change at 120, so the second hunk is the one to return to.
    shown->update_layout();
    show(body(key, lexed(old_text, new_text), file_diff_style::inline_hunks), 800, 300);
    // Fetched again because the single box of the entire file has been replaced by new ones.
    const std::vector<SP<control>> boxes = children_of(container());
    ASSERT_EQ(boxes.size(), 3u);
    EXPECT_FALSE(container().entire_file());
    EXPECT_EQ(container().focused_child(), boxes[1].get());
    // The place was settled within show; nothing is left to be applied by a later layout.
    EXPECT_FALSE(container().anchor_pending);
    // The second hunk is in view.
    const double top = top_in_view(*boxes[1]);
    // The bottom lies below the view's top and the top above its bottom, so a hunk that is partly
    // visible passes.
    EXPECT_GT(top + boxes[1]->height(), 0);
    EXPECT_LT(top, 300);
}

} // namespace
} // namespace resources_test

namespace resources_test {
namespace {

// A builder known to make a row or a column.
linear_container_builder& column_of(control_builder& b) {
    // The reference cast throws std::bad_cast for another kind of builder, so the chains below
    // need no null checks and a changed structure fails the test.
    return dynamic_cast<linear_container_builder&>(b);
}

// No window is made: the test walks the tree of builders and calls on_click itself, so it depends
// on the exact nesting of the boxes.
TEST_F(diff_container_view, the_boxes_above_the_hunks_call_their_callbacks) {
    std::vector<std::string> calls;
    const diff_file_mode_callback file_mode = [&](const ostrel::object_id& id, file_mode_kind mode,
                                                  const std::string& path, resize_delay_action delay) {
        // Writes the id's last byte, the mode's number, the path and the delay's number. "1 2
        // f.txt 1" is therefore id 1, mode 2, path f.txt and delay 1.
        calls.push_back(std::to_string(id.bytes[19]) + " " + std::to_string(uint32_t(mode)) + " " + path +
                        " " + std::to_string(int(delay)));
    };
    const diff_load_callback load = [&] { calls.push_back("load"); };
    struct row {
        const char* name;
        file_diff_key key;
        const char* caption;
        const char* call;
    } rows[] = {
        {"stage", key_of(id_of(1), working_directory_id(), file_mode_kind::regular, file_mode_kind::symlink),
         "Stage hunk", "1 2 f.txt 1"},
        {"unstage", key_of(id_of(1), id_of(2), file_mode_kind::executable, file_mode_kind::regular),
         "Unstage hunk", "2 4 f.txt 0"},
    };
    for (const row& r : rows) {
        file_diff shown;
        // Both sides hold the same text, so the mode change is the only difference between them.
        shown.diff = diff_test::lexed(numbered(3), numbered(3));
        const std::unique_ptr<control_builder> built = create_diff_builder(
            "", r.key, shown, file_diff_style::inline_hunks, {}, environment, timers.timers, nullptr, nullptr,
            nullptr, nullptr, file_mode, nullptr, nullptr, load, nullptr, nullptr);
        linear_container_builder& mode_box = column_of(*column_of(*built).children[0]);
        auto& header = dynamic_cast<file_diff_header_builder&>(*mode_box.children[0]);
        auto& button = dynamic_cast<button_builder&>(*header.right_action);
        EXPECT_EQ(button.text, r.caption);
        // Emptied before the click, so the comparison proves that the button made exactly one call
        // and nothing was left from the row before.
        calls.clear();
        button.on_click(0, click_source::mouse);
        EXPECT_EQ(calls, std::vector<std::string>{r.call}) << r.name;
    }

    // Lines not loaded for the automatic limit: "Load Diff" asks again; once asked, an icon waits.
    for (const bool asked : {false, true}) {
        // Both rounds show the same limited diff; only the limit in the key tells whether the
        // reader has already asked for the full one.
        file_diff_key key = key_of(id_of(1), working_directory_id());
        if (asked)
            key.limit = ostrel::size_limit::diff;
        file_diff shown;
        shown.diff = diff_test::lexed("", "", {.limit_state = diff_limit_automatic});
        const std::unique_ptr<control_builder> built = create_diff_builder(
            "", key, shown, file_diff_style::inline_hunks, {}, environment, timers.timers, nullptr, nullptr,
            nullptr, nullptr, file_mode, nullptr, nullptr, load, nullptr, nullptr);
        // The box for the unloaded lines is the body's first child, and its description is the
        // second child of that box.
        linear_container_builder& description =
            column_of(*column_of(*column_of(*built).children[0]).children[1]);
        EXPECT_STREQ(description.theme_class, "hunk_description_container");
        if (!asked) {
            auto& button = dynamic_cast<button_builder&>(*description.children[0]);
            EXPECT_EQ(button.text, "Load Diff");
            calls.clear();
            button.on_click(0, click_source::mouse);
            EXPECT_EQ(calls, std::vector<std::string>{"load"});
            continue;
        }
        // This container wraps a single child, a column, and the icon is the first entry in that
        // column.
        auto& holder = dynamic_cast<min_size_themed_container_builder&>(*description.children[0]);
        EXPECT_STREQ(holder.theme_class, "load_diff_icon_container");
        auto& icon = dynamic_cast<icon_builder&>(*column_of(*holder.child).children[0]);
        EXPECT_STREQ(icon.theme_class, "loading");
        EXPECT_EQ(icon.tool_tip, "Loading...");
    }
}

} // namespace
} // namespace resources_test
