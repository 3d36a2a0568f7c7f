// What a view gathers before a paint: keyed region sets by their flags and scopes, the other
// occurrences of a selected word, bracket pairs, gutter icon paths, caret lines and modification
// marks with the hunks around the visible lines.
#include "text/buffer/buffer/text_buffer_selection.h"
#include "text/buffer/highlights/view_highlights.h"
#include "text/buffer/selection/region_keys.h"
#include "text/buffer/support/view_fixture.h"
#include "text/scopes/selectors/scope_atoms.h"

#include <gtest/gtest.h>

namespace {

// Builds a keyed set without an icon; callers that need one set it afterwards. The scope is stored
// as an interned atom, and an empty name is allowed because some flags give a colour without a
// scope.
region_entry entry_of(const char* scope, int32_t flags, std::vector<text_region> regions) {
    region_entry e;
    e.scope = global_scope_atoms().intern(substring(scope));
    e.flags = flags;
    e.regions.regions = std::move(regions);
    return e;
}

// Replaces the whole selection. A region keeps its direction, so {20, 15} has its caret at 15.
void select(view_fixture& f, std::vector<text_region> regions) {
    f.view->selection()->regions().regions = std::move(regions);
}

text_region all(view_fixture& f) {
    return {0, f.buffer->size(), -1.0};
}

TEST(view_highlights, keyed_sets_follow_their_flags_and_scopes) {
    view_fixture f(U"one two three four five");
    // A lone caret selects no word, so no word occurrences mix with the keyed sets counted below.
    select(f, {{0, 0, -1.0}});
    keyed_region_map& keyed = f.view->selection()->keyed_regions();
    keyed[region_key(substring("a"))] = entry_of("markup.hidden", highlight_flag::hidden, {{0, 3, -1.0}});
    keyed[region_key(substring("b"))] =
        entry_of("markup.mini", highlight_flag::hide_on_minimap, {{4, 7, -1.0}});
    keyed[region_key(substring("c"))] = entry_of("markup.area", highlight_flag::find_area, {{8, 13, -1.0}});
    // This set and f both have an empty scope, but the flag here supplies a colour of its own, so
    // it is drawn while f is dropped.
    keyed[region_key(substring("d"))] = entry_of("", highlight_flag::highlight_colour, {{14, 18, -1.0}});
    keyed[region_key(substring("e"))] = entry_of("region.redish", highlight_flag::no_fill, {{19, 23, -1.0}});
    keyed[region_key(substring("f"))] = entry_of("", 0, {{0, 1, -1.0}});
    keyed[region_key(substring("g"))] = entry_of("markup.none", 0, {});

    scheme_globals& g = f.view->settings_record.globals;
    // The three styles use pure red, blue and green, so each resulting colour shows which style it
    // was taken from.
    g.find_area_style.foreground = color{1, 0, 0, 1};
    g.highlight_style.background = color{0, 0, 1, 1};
    g.foreground = color{0, 1, 0, 1};

    view_highlights found = build_view_highlights(*f.view, all(f));
    // Four of the seven sets remain, in key order: b, c, d and e. The indexes below rely on that
    // order.
    ASSERT_EQ(found.regions.size(), 4u) << "hidden, empty-scoped and empty sets are not drawn";
    EXPECT_EQ(found.regions[0].regions[0].a, 4) << "b while the view is not zoomed";
    EXPECT_EQ(found.regions[1].fill_colour, (color{1, 0, 0, 1}.to_rgba8()));
    EXPECT_EQ(found.regions[1].outline_colour, (color{1, 0, 0, 1}.to_rgba8()));
    EXPECT_EQ(found.regions[1].filled, 1);
    EXPECT_EQ(found.regions[2].fill_colour, (color{0, 0, 1, 1}.to_rgba8()));
    EXPECT_EQ(found.regions[2].filled, 1);
    const region_highlight& region_scope = found.regions[3];
    EXPECT_EQ(region_scope.fill_colour, (color{0, 1, 0, 1}.to_rgba8()))
        << "region. scopes take the foreground";
    EXPECT_EQ(region_scope.filled, 0);
    EXPECT_EQ(region_scope.fill_allowed, 0) << "0x20 keeps an unzoomed view from filling";

    // Zooming drops b, so the remaining sets move up by one: index 0 is now c, starting at 8, and
    // index 2 is e, which may be filled from here on.
    f.view->zoom = 2;
    found = build_view_highlights(*f.view, all(f));
    ASSERT_EQ(found.regions.size(), 3u) << "0x2 is not drawn while zoomed";
    EXPECT_EQ(found.regions[0].regions[0].a, 8);
    EXPECT_EQ(found.regions[2].fill_allowed, 1);
}

TEST(view_highlights, a_selected_whole_word_marks_its_other_occurrences) {
    view_fixture f(U"alpha alphabet alpha beta.alpha");
    // Builds the highlights afresh on each call, so it follows the latest selection. This view has
    // no keyed sets with regions, so whatever it finds comes from the word match.
    auto matches = [&] {
        const view_highlights found = build_view_highlights(*f.view, all(f));
        std::vector<std::pair<int64_t, int64_t>> out;
        for (const region_highlight& h : found.regions)
            for (const text_region& r : h.regions.regions)
                out.emplace_back(r.a, r.b);
        return out;
    };
    select(f, {{0, 5, -1.0}});
    // The words sit at 0 to 5, 15 to 20 and 26 to 31. The selected one is left out of its own
    // matches, and the dot after beta counts as a word boundary.
    EXPECT_EQ(matches(), (std::vector<std::pair<int64_t, int64_t>>{{15, 20}, {26, 31}})) << "not alphabet";
    select(f, {{20, 15, -1.0}});
    EXPECT_EQ(matches(), (std::vector<std::pair<int64_t, int64_t>>{{0, 5}, {26, 31}})) << "either direction";
    select(f, {{0, 3, -1.0}});
    EXPECT_TRUE(matches().empty()) << "part of a word";
    select(f, {{0, 5, -1.0}, {15, 20, -1.0}});
    EXPECT_TRUE(matches().empty()) << "several regions";

    select(f, {{0, 5, -1.0}});
    // The selection is the one that matched twice above, so only the presence of this key can
    // empty the result.
    f.view->selection()->keyed_regions()[region_key(substring("find"))] = region_entry{};
    EXPECT_TRUE(matches().empty()) << "an entry of find results, even empty, suppresses it";

    view_fixture big(std::u32string(4001, U'a') + U" " + std::u32string(4001, U'a'));
    // The first run is a whole word and has a twin starting at 4002, yet nothing is marked: at
    // 4001 characters it is too long to be searched for.
    big.view->selection()->regions().regions = {{0, 4001, -1.0}};
    EXPECT_TRUE(build_view_highlights(*big.view, {0, big.buffer->size(), -1.0}).regions.empty());
    // One character short of the run, so the selection ends inside a word. The pattern itself is
    // checked here, which tells a refused selection from one that merely has no other occurrence.
    big.view->selection()->regions().regions = {{0, 4000, -1.0}};
    EXPECT_TRUE(match_selection_pattern(*big.view).empty()) << "not a whole word";
}

TEST(view_highlights, brackets_without_their_content_only_next_to_a_bracket) {
    view_fixture f(U"f(abc)");
    struct bracket_case {
        int64_t caret;
        bool content;
        int64_t open, close;
    };
    // The opening bracket is at 1 and the closing one at 5, so the pair spans 1 to 6, and {0, 0}
    // means no pair. Carets 1 and 2 touch the opening bracket and 5 and 6 the closing one; these
    // four match without the content setting. Caret 3 touches neither and needs it.
    const std::vector<bracket_case> cases = {
        {3, true, 1, 6},  {3, false, 0, 0}, {2, false, 1, 6},
        {1, false, 1, 6}, {6, false, 1, 6}, {5, false, 1, 6},
    };
    for (const bracket_case& c : cases) {
        SCOPED_TRACE(testing::Message() << "caret " << c.caret << " content " << c.content);
        select(f, {{c.caret, c.caret, -1.0}});
        f.view->settings_record.match_brackets_content = c.content;
        const view_highlights found = build_view_highlights(*f.view, all(f));
        EXPECT_EQ(found.brackets.a, c.open);
        EXPECT_EQ(found.brackets.b, c.close);
    }
}

TEST(view_highlights, gutter_icon_paths_stay_inside_packages) {
    // A bare name becomes a png in the shared icon folder, and a path below Packages/ is kept as
    // it is. Parent steps, absolute paths, empty path parts and embedded zero characters give an
    // empty path, which means no icon.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"bookmark", "res://Packages/Duduz - Uvozuzu/common/bookmark.png"},
        {"Packages/X/y.png", "res://Packages/X/y.png"},
        {"../secret", ""},
        {"Packages/../../etc/passwd", ""},
        {"/etc/passwd", ""},
        {"Packages//y.png", ""},
        {std::string("dot\0/x", 6), ""},
    };
    for (const auto& [icon, path] : cases) {
        SCOPED_TRACE(icon);
        EXPECT_EQ(gutter_icon_path(substring(icon)), path);
    }

    view_fixture f(U"a\nb\nc\n");
    keyed_region_map& keyed = f.view->selection()->keyed_regions();
    // The second mark sits at 5, on the newline that ends the line "c". Its request must carry
    // that line's start, 4, not the position of the mark.
    region_entry marks = entry_of("markup.mark", 0, {{2, 2, -1.0}, {5, 5, -1.0}});
    marks.icon = global_scope_atoms().intern(substring("bookmark"));
    keyed[region_key(substring("marks"))] = std::move(marks);
    region_entry outside = entry_of("markup.mark", 0, {{0, 0, -1.0}});
    outside.icon = global_scope_atoms().intern(substring("../x"));
    keyed[region_key(substring("outside"))] = std::move(outside);
    const std::vector<gutter_icon_request> icons = gutter_icon_requests(*f.view, {2, 6, -1.0});
    ASSERT_EQ(icons.size(), 2u) << "only inside the visible text, and no icon that names a way out";
    EXPECT_EQ(icons[0].line_start, 2);
    EXPECT_EQ(icons[1].line_start, 4);
    EXPECT_EQ(icons[0].path, "res://Packages/Duduz - Uvozuzu/common/bookmark.png");
}

TEST(view_highlights, caret_lines_follow_word_wrap_and_the_caret_side) {
    view_fixture f(U"ab\ncd\nef");
    // The first region is a caret in line one. The second runs forward from 3 to 6, so its caret
    // lies exactly at the start of the third line, where the side it belongs to matters.
    select(f, {{1, 1, -1.0}, {3, 6, -1.0}});
    f.view->settings_record.layout.word_wrap = true;
    EXPECT_EQ(caret_lines(*f.view, false), (line_list{{0, 3}, {6, 8}}));
    // Moved one back, the second caret is at 5, on the newline of "cd", so the line becomes {3, 6}
    // instead of {6, 8}. The empty region at 1 stays in the first line.
    EXPECT_EQ(caret_lines(*f.view, true), (line_list{{0, 3}, {3, 6}}))
        << "a blinking forward caret is one back";
    f.view->settings_record.layout.word_wrap = false;
    EXPECT_EQ(caret_lines(*f.view, false), (line_list{{0, 0}, {6, 8}}));
}

TEST(view_highlights, marks_of_visible_lines_know_the_hunk_above_them) {
    view_fixture f(U"a\nb\nc\nd\ne\n");
    f.buffer->set_reference();
    // The second insert touches only the first line, so there is a changed line directly above the
    // two inserted ones.
    f.insert(2, U"x\ny\n");
    f.insert(0, U"z");
    ASSERT_EQ(f.text(), U"za\nx\ny\nb\nc\nd\ne\n");
    int64_t first_row = -1;
    const std::vector<uint32_t> whole = modification_marks(*f.view, {0, f.buffer->size(), -1.0}, first_row);
    EXPECT_EQ(first_row, 0);
    // One mark for each of the seven lines and one for the empty line after the last newline.
    ASSERT_GE(whole.size(), 8u);
    // From the third line on, with the inserted lines' start above the view.
    const std::vector<uint32_t> part = modification_marks(*f.view, {5, 9, -1.0}, first_row);
    // Position 5 is the start of "y", the third line, so the row is 2.
    EXPECT_EQ(first_row, 2);
    ASSERT_GE(part.size(), 2u);
    // "y" is the second inserted line and has to be marked as such although "x", where the hunk
    // begins, is not in the range. Seen alone it would look like the start of a hunk.
    EXPECT_EQ(part[0], whole[2]);
    EXPECT_EQ(part[1], whole[3]);

    f.view->settings_record.mini_diff = 1;
    EXPECT_TRUE(modification_marks(*f.view, {0, 4, -1.0}, first_row).empty()) << "off";
}

} // namespace
