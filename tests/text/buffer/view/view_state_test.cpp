// A view's state captured as JSON and applied again: settings, scroll, zoom, the selection and the
// saved keyed regions, their two written forms, what a changed text keeps, and a reload.
#include "core/json/json_reader.h"
#include "text/buffer/buffer/text_buffer_selection.h"
#include "text/buffer/selection/region_keys.h"
#include "text/buffer/support/view_fixture.h"
#include "ui/resources/settings/settings.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace {

// Captures a view's state with getSessionOptions and applies it to another view with
// readSessionOptions, comparing the two. The helpers return references into the live view, so a
// test sets up and inspects the same data the capture reads. The round trip uses two fixtures with
// equal text, while the table test feeds hand-written JSON to a fresh view per row. The last test
// goes through TextBuffer::reload instead, where a source holds the storage until the test fills
// it and calls reload_done.
struct state_fixture : view_fixture {
    state_fixture() : view_fixture(std::u32string(100, U'x')) {
        view->scroll_handler = [](vec2, bool) {};
    }

    // Asking for a key that is not there gives an entry without regions, which is how the table
    // test sees that "marks" was not restored.
    region_entry& entry(const char* key) { return view->selection()->keyed_regions()[region_key(key)]; }
    std::vector<text_region>& selection() { return view->selection()->regions().regions; }

    // Uses EXPECT because a gtest ASSERT cannot be used in a function that returns a value; a bad
    // row is reported and the test goes on.
    static value parse(const std::string& json) {
        json_parse_result parsed = parse_json(json);
        EXPECT_TRUE(parsed.ok()) << json;
        return parsed.document;
    }
};

// The sizes are compared first, so b[i] stays in range. xpos is compared exactly, and only on
// request, because just the binary form is expected to carry it.
bool same(const std::vector<text_region>& a, const std::vector<text_region>& b, bool with_xpos) {
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (a[i].a != b[i].a || a[i].b != b[i].b || (with_xpos && a[i].xpos != b[i].xpos))
            return false;
    return true;
}

TEST(view_state, round_trip_of_settings_scroll_zoom_selection_and_saved_regions) {
    state_fixture f;
    f.values->set("word_wrap", value(true));
    f.values->set("command_mode", value(true));
    f.view->target_position = {0, 48};
    f.view->zoom = 1.5f;
    f.selection() = {{5, 9, -1.0}, {20, 20, -1.0}};
    std::vector<text_region> hundred, hundred_one;
    // Runs to 100 inclusive: hundred gets the carets 0 to 99 and hundred_one gets 0 to 100, one on
    // each side of the size where the written form changes. The distinct xpos values, 8.0 * i,
    // make a lost or shifted one show.
    for (int i = 0; i <= 100; ++i) {
        if (i < 100)
            hundred.push_back({i, i, -1.0});
        hundred_one.push_back({i, i, 8.0 * i});
    }
    f.entry("marks").regions.regions = hundred;
    f.entry("marks").flags = region_entry::saved_flag;
    f.entry("marks").scope = region_key("mark.scope");
    f.entry("many").regions.regions = hundred_one;
    // A second bit beside the saved flag shows that the flags come back whole.
    f.entry("many").flags = region_entry::saved_flag | 4;
    f.entry("many").icon = region_key("dot");
    // Without saved_flag this entry must stay out of the captured state.
    f.entry("unsaved").regions.regions = {{1, 2, -1.0}};

    const value state = f.view->getSessionOptions(false);
    const auto& m = state.members();
    // The argument decides whether command_mode is written: false leaves it out, true includes it.
    EXPECT_EQ(m.at("settings").members().count("command_mode"), 0u);
    EXPECT_EQ(f.view->getSessionOptions(true).members().at("settings").members().count("command_mode"), 1u);
    EXPECT_EQ(m.at("buffer_size").integer_value(), 100);
    EXPECT_TRUE(m.at("regions").members().at("marks").members().at("regions").is_array()) << "100: an array";
    EXPECT_TRUE(m.at("regions").members().at("many").members().at("regions").is_string()) << "101: base64";
    EXPECT_EQ(m.at("regions").members().count("unsaved"), 0u);

    // The second view also has 100 characters, so the stored buffer_size matches and the selection
    // is applied without being forced.
    state_fixture g;
    g.view->readSessionOptions(state);
    EXPECT_TRUE(same(g.selection(), {{5, 9, -1.0}, {20, 20, -1.0}}, false));
    EXPECT_EQ(g.view->zoom, 1.5f);
    EXPECT_EQ(g.view->target_position.y, 48);
    // Starts false, so a setting that was not restored fails the check.
    bool wrap = false;
    EXPECT_TRUE(g.values->get_bool("word_wrap", wrap) && wrap);
    EXPECT_TRUE(same(g.entry("marks").regions.regions, hundred, false));
    EXPECT_EQ(g.entry("marks").scope, region_key("mark.scope"));
    EXPECT_TRUE(same(g.entry("many").regions.regions, hundred_one, true)) << "the binary form keeps xpos";
    EXPECT_EQ(g.entry("many").flags, region_entry::saved_flag | 4);
    EXPECT_EQ(g.entry("many").icon, region_key("dot"));
}

TEST(view_state, what_reading_keeps_and_skips) {
    struct row {
        const char* name;
        std::string json;
        std::vector<text_region> selection;
        bool marks_restored;
    };
    // The text has 100 characters, so a size of 7 counts as changed and 900 is clamped to 100.
    // Where the size matches but no usable selection is given, the result is a caret at 0, not the
    // previous one. The last two rows share their flags and differ only in the regions value.
    const std::vector<row> table{
        {"a changed size keeps the selection",
         R"({"buffer_size": 7, "selection": [[1, 2]]})",
         {{3, 3}},
         false},
        {"unless forced",
         R"({"buffer_size": 7, "force_read_selection": true, "selection": [[1, 2]]})",
         {{1, 2}},
         false},
        {"clamped", R"({"buffer_size": 100, "selection": [[5, 900]]})", {{5, 100}}, false},
        {"no selection: the caret at 0", R"({"buffer_size": 100, "selection": 3})", {{0, 0}}, false},
        {"an entry without flags",
         R"({"buffer_size": 100, "regions": {"marks": {"regions": [[1, 1]]}}})",
         {{0, 0}},
         false},
        {"bad base64",
         R"({"buffer_size": 100, "regions": {"marks": {"regions": "@@@", "flags": 16}}})",
         {{0, 0}},
         false},
        {"a good entry",
         R"({"buffer_size": 100, "regions": {"marks": {"regions": [[1, 1]], "flags": 16}}})",
         {{0, 0}},
         true},
    };
    for (const row& r : table) {
        SCOPED_TRACE(r.name);
        state_fixture f;
        // A caret at 3 differs from the default at 0, so a kept selection can be told from a reset
        // one.
        f.selection() = {{3, 3, -1.0}};
        f.view->readSessionOptions(state_fixture::parse(r.json));
        EXPECT_TRUE(same(f.selection(), r.selection, false));
        EXPECT_EQ(!f.entry("marks").regions.regions.empty(), r.marks_restored);
    }
}

// Hands the storage it is given back to the test, which fills it and answers for the reader.
struct held_source : BufferSource {
    // Owns the storage between start_reading and reload_done; null until a read has started.
    std::unique_ptr<TokenStorage> pending;
    std::string path() const override { return "/tmp/held"; }
    void set_encoding(uint32_t) override {}
    void start_reading(TextBuffer&, std::unique_ptr<TokenStorage> storage) override {
        pending = std::move(storage);
    }
    void cancel() override {}
    float progress() const override { return 0; }
};

TEST(view_state, a_reload_keeps_selection_and_saved_regions_of_every_live_view) {
    state_fixture f;
    auto owned = std::make_unique<held_source>();
    // Taken before the move, since the buffer owns the source afterwards; usable only while the
    // buffer keeps that source.
    held_source& source = *owned;
    f.buffer->set_source(std::move(owned));
    f.selection() = {{10, 12, -1.0}};
    f.entry("marks").regions.regions = {{40, 41, -1.0}};
    f.entry("marks").flags = region_entry::saved_flag;
    // A view released before the reload is not asked for its state.
    f.make_view(make_sp<settings>()).reset();
    SP<TextBufferView> other = f.make_view(make_sp<settings>());
    // Two regions here against one in the first view, so state handed to the wrong view would
    // show.
    other->selection()->regions().regions = {{20, 20, -1.0}, {30, 35, -1.0}};

    f.buffer->reload(f.view.get());
    // An ASSERT, because the lines below dereference the storage.
    ASSERT_NE(source.pending, nullptr);
    lexer_scratch scratch;
    // 80 characters instead of 100 changes the size, yet every region ends by 41, so none is
    // clamped.
    const std::u32string text(80, U'y');
    source.pending->insert(0, u32_range(text), scratch);
    f.buffer->reload_done(std::move(source.pending));
    EXPECT_TRUE(same(f.selection(), {{10, 12, -1.0}}, false)) << "forced despite the new size";
    EXPECT_TRUE(same(f.entry("marks").regions.regions, {{40, 41, -1.0}}, false));
    EXPECT_TRUE(same(other->selection()->regions().regions, {{20, 20, -1.0}, {30, 35, -1.0}}, false));
}

} // namespace
