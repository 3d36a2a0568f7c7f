// The buffer's life: per-buffer settings applied key by key, clearing with its notifications,
// reverting from a fake source as one undoable step, and tracking against a loaded reference.
#include "core/json/json_reader.h"
#include "text/buffer/support/buffer_fixture.h"
#include "ui/resources/settings/settings.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace {

// Hands the storage it is given back to the test, which fills it and answers for the reader.
struct fake_source : BufferSource {
    std::string file;
    uint32_t encoding = 0;
    std::unique_ptr<TokenStorage> pending;
    int cancels = 0;
    // An odd value on purpose: seeing 0.25 from load_progress shows that the buffer asks its
    // source during a reload.
    float done = 0.25f;

    explicit fake_source(std::string path) : file(std::move(path)) {}
    std::string path() const override { return file; }
    void set_encoding(uint32_t e) override { encoding = e; }
    // Nothing is read here. The storage waits in pending until the test fills it and passes it to
    // reload_done, or drops it to play a failed read.
    void start_reading(TextBuffer&, std::unique_ptr<TokenStorage> storage) override {
        pending = std::move(storage);
    }
    void cancel() override { ++cancels; }
    float progress() const override { return done; }
};

// Time stands still until a test changes ms, so elapsed times can be compared exactly.
struct fake_clock : tick_clock {
    int64_t ms = 5000;
    int64_t now_ms() override { return ms; }
};

SP<::settings> settings_of(const char* json) {
    auto values = make_sp<::settings>();
    json_parse_result parsed = parse_json(json);
    EXPECT_TRUE(parsed.ok()) << json;
    values->assign(parsed.document);
    return values;
}

// Inserts at 0, so the storage must be empty for it to end up with just this text.
void filled(TokenStorage& storage, const std::u32string& text) {
    lexer_scratch scratch;
    storage.insert(0, u32_range(text), scratch);
}

TEST(buffer_settings, apply_settings_reads_each_key) {
    struct case_ {
        const char* json;
        std::function<void(TextBuffer&)> check;
    };
    const case_ cases[] = {
        {"{}",
         [](TextBuffer& b) {
             EXPECT_TRUE(b.settings.auto_indent);
             EXPECT_EQ(b.settings.tab_size, 4);
             EXPECT_EQ(b.settings.trim_on_save, trim_on_save_mode::none);
             EXPECT_TRUE(b.settings.trim_only_modified_white_space) << "true once settings are applied";
             EXPECT_FALSE(b.settings.ensure_newline_at_eof_on_save);
             // Bit 1 stands for round brackets, the one kind that is on by default. The row that
             // turns them off and adds square and angle expects 2 | 8 = 10.
             EXPECT_EQ(b.bracket_flags, 1);
             EXPECT_EQ(b.storage().line_ending_kind, 2);
             EXPECT_EQ(b.fallback_encoding, 0);
         }},
        {R"j({"tab_size": 0, "auto_indent": false, "smart_indent": false, "indent_to_bracket": true,
            "trim_automatic_white_space": false, "translate_tabs_to_spaces": true, "use_tab_stops": false})j",
         [](TextBuffer& b) {
             // Tab sizes are held between 1 and 1024: 0 becomes 1 here, and 5000 becomes 1024
             // below. A value that isn't a number leaves the default of 4.
             EXPECT_EQ(b.settings.tab_size, 1);
             EXPECT_FALSE(b.settings.auto_indent);
             EXPECT_FALSE(b.settings.smart_indent);
             EXPECT_TRUE(b.settings.indent_to_bracket);
             EXPECT_FALSE(b.settings.trim_automatic_white_space);
             EXPECT_TRUE(b.settings.translate_tabs_to_spaces);
             EXPECT_FALSE(b.settings.use_tab_stops);
         }},
        {R"j({"tab_size": 5000})j", [](TextBuffer& b) { EXPECT_EQ(b.settings.tab_size, 1024); }},
        {R"j({"tab_size": "eight"})j", [](TextBuffer& b) { EXPECT_EQ(b.settings.tab_size, 4); }},
        {R"j({"match_brackets_parens": false, "match_brackets_square": true, "match_brackets_angle": true})j",
         [](TextBuffer& b) { EXPECT_EQ(b.bracket_flags, 2 | 8); }},
        {R"j({"trim_trailing_white_space_on_save": "not_on_caret"})j",
         [](TextBuffer& b) { EXPECT_EQ(b.settings.trim_on_save, trim_on_save_mode::not_on_caret); }},
        {R"j({"trim_trailing_white_space_on_save": "all"})j",
         [](TextBuffer& b) { EXPECT_EQ(b.settings.trim_on_save, trim_on_save_mode::all); }},
        {R"j({"trim_trailing_white_space_on_save": "sometimes"})j",
         [](TextBuffer& b) { EXPECT_EQ(b.settings.trim_on_save, trim_on_save_mode::none); }},
        {R"j({"trim_trailing_white_space_on_save": true, "trim_only_modified_white_space": false,
            "ensure_newline_at_eof_on_save": true})j",
         [](TextBuffer& b) {
             // The boolean true means the same as the string "all".
             EXPECT_EQ(b.settings.trim_on_save, trim_on_save_mode::all);
             EXPECT_FALSE(b.settings.trim_only_modified_white_space);
             EXPECT_TRUE(b.settings.ensure_newline_at_eof_on_save);
         }},
        {R"j({"default_line_ending": "windows", "default_encoding": "UTF-16 LE",
            "fallback_encoding": "Cyrillic (Windows 1251)"})j",
         [](TextBuffer& b) {
             EXPECT_EQ(b.storage().line_ending_kind, 0);
             EXPECT_EQ(b.storage().encoding, 36u);
             EXPECT_EQ(b.fallback_encoding, 24);
         }},
        {R"j({"word_separators": "-\u00e9", "sub_word_separators": "_", "spelling_selector": "comment"})j",
         [](TextBuffer& b) {
             EXPECT_EQ(b.word_separators, U"-\xE9");
             EXPECT_EQ(b.sub_word_separators, U"_");
             EXPECT_EQ(b.storage().spelling_selector_text(), "comment");
         }},
    };
    for (const case_& c : cases) {
        SCOPED_TRACE(c.json);
        // Each row gets a new buffer, so a key set by one row can't affect the next.
        buffer_fixture f;
        f.buffer->apply_settings(settings_of(c.json));
        c.check(*f.buffer);
    }

    // An unknown name gives the native LF.
    buffer_fixture unknown;
    // Starts from 3, neither the default nor the expected value, so the 2 below must come from
    // apply_settings. Writing the field directly does not count as giving the buffer a line
    // ending.
    unknown.buffer->storage().line_ending_kind = 3;
    unknown.buffer->apply_settings(settings_of(R"j({"default_line_ending": "Mac"})j"));
    EXPECT_EQ(unknown.buffer->storage().line_ending_kind, 2);

    // A line ending the buffer was given is no longer replaced by the default.
    buffer_fixture f;
    // Unlike the direct write above, this call marks the line ending as chosen, and the default
    // leaves it alone from then on.
    f.buffer->set_line_ending(3);
    f.buffer->apply_settings(settings_of(R"j({"default_line_ending": "Windows"})j"));
    EXPECT_EQ(f.buffer->storage().line_ending_kind, 3);
}

TEST(buffer_lifecycle, clear_empties_everything_and_notifies_when_text_went) {
    buffer_fixture f(U"some text");
    SP<TextBufferSelection> selection = f.buffer->add_selection();
    region_set_add(selection->regions(), text_region{2, 6, -1.0});
    // The address of f just serves as the key that the regions are stored and looked up under.
    f.buffer->set_regions(&f, region_set_from_region(text_region{1, 3, -1.0}));
    f.buffer->set_source(std::make_unique<fake_source>("/tmp/file.txt"));
    // Makes sure that there is history to lose, or the same check after clear would prove nothing.
    ASSERT_TRUE(f.buffer->can_undo());
    recording_listener listener;
    // Attached after the set-up, so the list holds the events of clear alone.
    listener.listen(*f.buffer);

    f.buffer->clear(true);
    EXPECT_EQ(f.text(), U"");
    EXPECT_EQ(f.buffer->source(), nullptr);
    EXPECT_FALSE(f.buffer->can_undo());
    // The selection survives as one caret at 0, as its old range of 2 to 6 no longer exists, while
    // the keyed regions are removed altogether.
    ASSERT_EQ(selection->regions().size(), 1u);
    EXPECT_EQ(selection->regions()[0].a, 0);
    EXPECT_EQ(selection->regions()[0].b, 0);
    EXPECT_TRUE(f.buffer->get_regions(&f).empty());
    EXPECT_EQ(listener.events, (std::vector<std::string>{"modified", "history", "selection"}));

    listener.events.clear();
    f.buffer->clear(true);
    EXPECT_TRUE(listener.events.empty()) << "an empty buffer has nothing to tell";
    buffer_fixture quiet(U"x");
    recording_listener unheard;
    unheard.listen(*quiet.buffer);
    // The text goes, but with false no listener is told.
    quiet.buffer->clear(false);
    EXPECT_TRUE(unheard.events.empty());
}

TEST(buffer_lifecycle, revert_reads_the_source_again_and_undo_brings_the_edits_back) {
    buffer_fixture f(U"loaded");
    fake_clock clock;
    f.buffer->set_clock(clock);
    auto owned = std::make_unique<fake_source>("/tmp/file.txt");
    // The buffer is about to own the source, so the test keeps a reference to it. It is valid for
    // as long as the buffer keeps that source.
    fake_source& source = *owned;
    f.buffer->set_source(std::move(owned));
    // Both are set away from the defaults, so that finding them in the pending storage shows that
    // reload carried them over.
    f.buffer->set_line_ending(0);
    f.buffer->set_encoding(25);
    f.insert(6, U" and edited");
    std::vector<std::string> events;
    f.buffer->add_load_callback(&events, [&] { events.push_back("load"); });
    f.buffer->add_revert_callback(&events, [&] { events.push_back("revert"); });

    f.buffer->reload(nullptr);
    EXPECT_TRUE(f.buffer->reloading);
    ASSERT_NE(source.pending, nullptr);
    EXPECT_EQ(source.pending->line_ending_kind, 0) << "the new storage keeps the line ending";
    EXPECT_EQ(source.pending->encoding, 25u);
    EXPECT_FLOAT_EQ(f.buffer->load_progress(), 0.25f);
    clock.ms += 1500;
    EXPECT_DOUBLE_EQ(f.buffer->reload_elapsed(), 1.5);
    // A refused insert returns 0 and leaves the text as it was, which the undo further down
    // confirms: it brings back "loaded and edited" without this word.
    EXPECT_EQ(f.insert(0, U"refused"), 0) << "no edits while reloading";

    // Plays the reader: takes the storage from the source, fills it and hands it back, which ends
    // the reload.
    std::unique_ptr<TokenStorage> storage = std::move(source.pending);
    filled(*storage, U"from disk");
    f.buffer->reload_done(std::move(storage));
    EXPECT_FALSE(f.buffer->reloading);
    EXPECT_EQ(f.buffer->reload_elapsed(), 0.0);
    // The source still reports 0.25, so the 1.0 shows that it is not asked once the reload is
    // over.
    EXPECT_FLOAT_EQ(f.buffer->load_progress(), 1.0f);
    EXPECT_EQ(f.text(), U"from disk");
    EXPECT_FALSE(f.buffer->is_dirty()) << "the loaded text is the saved one";
    EXPECT_EQ(f.buffer->top_undo_command().command, "revert");
    // Load callbacks run before revert callbacks, whatever the order they were added in would
    // suggest for a mixed list.
    EXPECT_EQ(events, (std::vector<std::string>{"load", "revert"}));
    EXPECT_TRUE(f.buffer->tracking_active()) << "a buffer with a source tracks its changes";
    // The loaded text becomes the reference for change tracking; "from disk" has 9 characters.
    EXPECT_EQ(f.buffer->tracker().reference_size(), 9);

    // The revert is a single undo step, so one undo restores the edited text. The saved state is
    // now the text from disk, so the buffer is dirty again.
    f.buffer->undo(nullptr);
    EXPECT_EQ(f.text(), U"loaded and edited");
    EXPECT_TRUE(f.buffer->is_dirty());

    // Reopening asks the source for another encoding.
    f.buffer->reopen(36, nullptr);
    EXPECT_EQ(source.encoding, 36u);
    EXPECT_TRUE(f.buffer->reloading);
    f.buffer->cancel_reload();
    EXPECT_EQ(source.cancels, 1);
    EXPECT_FALSE(f.buffer->reloading);
}

TEST(buffer_lifecycle, nothing_to_reload_and_a_failed_read) {
    buffer_fixture f(U"text");
    f.buffer->reload(nullptr);
    EXPECT_FALSE(f.buffer->reloading) << "no source";

    auto owned = std::make_unique<fake_source>("");
    fake_source& source = *owned;
    f.buffer->set_source(std::move(owned));
    f.buffer->begin_edit("typing");
    // An open edit blocks the reload, as does a missing source. The same call goes through once
    // end_edit has closed the edit.
    f.buffer->reload(nullptr);
    EXPECT_FALSE(f.buffer->reloading) << "an edit is open";
    f.buffer->end_edit();

    f.buffer->reload(nullptr);
    ASSERT_TRUE(f.buffer->reloading);
    source.pending.reset();
    // Null storage is how a reader reports failure. The buffer ends up empty, and as this source
    // has no path it is destroyed here, so the source reference must not be used after this line.
    f.buffer->reload_done(nullptr);
    EXPECT_EQ(f.text(), U"");
    EXPECT_EQ(f.buffer->source(), nullptr) << "a source without a path is dropped";
    f.buffer->undo(nullptr);
    EXPECT_EQ(f.text(), U"text") << "undoing the revert brings the text back";
}

// The limit is 1024 × 1024 = 1048576 characters, and it is inclusive: that size is still tracked,
// and one character more is not.
TEST(buffer_lifecycle, tracking_a_loaded_reference_stops_above_a_mebibyte_of_characters) {
    for (const int64_t size : {int64_t{1048576}, int64_t{1048577}}) {
        buffer_fixture f;
        auto owned = std::make_unique<fake_source>("/tmp/big.txt");
        fake_source& source = *owned;
        f.buffer->set_source(std::move(owned));
        f.buffer->reload(nullptr);
        std::unique_ptr<TokenStorage> storage = std::move(source.pending);
        filled(*storage, std::u32string(static_cast<size_t>(size), U'x'));
        f.buffer->reload_done(std::move(storage));
        EXPECT_EQ(f.buffer->tracking_active(), size == 1048576) << size;
    }
}

TEST(buffer_lifecycle, set_storage_replaces_the_text_and_its_reference) {
    buffer_fixture f(U"old");
    // Makes "old", 3 characters long, the reference, so the size of 9 below shows that set_storage
    // put the new text in its place. With text and reference equal, the tracker has nothing to
    // report.
    f.buffer->set_reference();
    auto storage = std::make_unique<TokenStorage>(f.syntax);
    filled(*storage, U"brand new");
    f.buffer->set_storage(std::move(storage));
    EXPECT_EQ(f.text(), U"brand new");
    EXPECT_EQ(f.buffer->tracker().reference_size(), 9);
    EXPECT_FALSE(f.buffer->tracker().has_modifications(f.buffer->size()));
}

} // namespace
