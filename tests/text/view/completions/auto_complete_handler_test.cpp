// The completion list of a text control driven by scripts: requests and their done codes, dropped
// queries, narrowing, committing, history of picks, the inline preview and the list commands.
#include "text/view/completions/auto_complete_handler.h"

#include "render/text/font_options.h"
#include "text/buffer/selection/region_keys.h"
#include "text/storage/phantoms/phantom_record.h"
#include "text/view/commands/text_command.h"
#include "text/view/completions/auto_complete_phantom.h"
#include "text/view/completions/auto_complete_source.h"
#include "text/view/completions/auto_complete_window.h"
#include "text/view/environment/standard_text_control_parts.h"
#include "text/view/support/editing_script.h"
#include "ui/controls/commands/command.h"
#include "ui/widgets/filter/filter_label_control.h"
#include "ui/widgets/filter/filter_line_control.h"
#include "ui/widgets/filter/quick_panel_state.h"
#include "ui/widgets/html/html_line_control.h"
#include "ui/widgets/table/table_control.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using test_support::editing_fixture;

// Replaces the fixture's control by one that knows the pick history and has its window placement
// answered by the test. Results arrive through the main queue, so a test sets the text, starts a
// request and pumps before it looks at the list.
class completion_script : public ::testing::Test {
protected:
    completion_script() {
        text_control_init_data init;
        init.parts = &standard_text_control_parts();
        init.recent_completions = &history;
        f.control = make_sp<skyline_text_control>(f.view.get(), init);
        // Stands in for real placement: it counts the calls and returns what the test chose. The
        // popup therefore gets no frame, and a delivered list stays in state 2 unless a test adds
        // the frame itself.
        handler().place_window = [this](auto_complete_window&) {
            ++placements;
            return placeable;
        };
    }

    auto_complete_handler& handler() { return f.control->completion_handler(); }

    // Runs the main queue's due items until none is left (bounded).
    void pump() {
        // An item may post further items, so the queue is asked again until a round finds nothing
        // due. The limit of 100 rounds keeps items that post themselves again from hanging the
        // test.
        for (int round = 0; round < 100; ++round) {
            std::vector<queue_entry> due;
            int64_t next = 0;
            f.queue.take_due(due, next);
            if (due.empty())
                return;
            // The due entries were moved into a local list first, so an item that posts while it
            // runs does not disturb this loop.
            for (queue_entry& e : due)
                e.item->run();
        }
    }

    // Starts a request on the marked text and delivers it; the done codes it produced.
    std::vector<int> request(const char* marked, uint32_t flags = completion_request::snippets) {
        f.load(marked);
        return request_here(flags);
    }
    // Asks at the present caret without loading, for tests that prepared the text, the settings or
    // the colours beforehand. An empty result means that the done function was not called.
    std::vector<int> request_here(uint32_t flags = completion_request::snippets) {
        std::vector<int> codes;
        // The change count of the moment goes along with the request, so the query is tied to the
        // text as it stands now.
        handler().init(flags, f.buffer->change_count, [&codes](int code) { codes.push_back(code); });
        pump();
        return codes;
    }

    // The display texts in the order of the list. A row holds an index into the entries, so
    // narrowing and sorting can change the rows while the entries stay put; without a source the
    // result is empty.
    std::vector<std::string> rows() {
        std::vector<std::string> out;
        if (auto_complete_source* source = handler().source())
            for (const auto& row : source->rows())
                out.push_back(source->entries()[size_t(row.entry)].display_text().to_string());
        return out;
    }

    // The empty string stands both for no list and for a list without a selected row, which is
    // marked by a negative index.
    std::string selected() {
        auto_complete_source* source = handler().source();
        if (!source || source->selected_row() < 0)
            return {};
        return rows()[size_t(source->selected_row())];
    }

    // Types one character as the keyboard would and lets the list follow.
    void type(const char* text) {
        // The text passes through a value object, so quotes and control characters get escaped in
        // the command string. The queue is not pumped: the tests read the narrowed list directly
        // after typing.
        value::object object;
        object["characters"] = value(text);
        f.run(text_command_string("insert", value(std::move(object))));
    }

    editing_fixture f;
    // Handed to the control by address in the constructor, so a test sees what a commit learns.
    recent_entry_list history{64};
    // How often placement was asked for; zero proves that a list stayed without a window.
    int placements = 0;
    // Set to false, this plays a popup that finds no room.
    bool placeable = true;
};

// The codes seen here: 0 for a delivered list, 2 for no list, 1 when a single row went in at once
// or the window could not be placed. The states seen in this suite: 0 closed, 1 waiting for the
// result, 2 list present, 3 list inside a frame and so shown.
TEST_F(completion_script, done_codes_of_requests) {
    struct row {
        const char* name;
        const char* marked;
        uint32_t flags;
        std::vector<int> codes;
        int state_after;
    };
    // Each text carries its own word source: "pri" finds "print" on the line above, "zzq" finds
    // nothing, and a fully typed "print" has nothing left to add. Two carets must stand after the
    // same word, which "foo" and "bar" are not.
    const std::vector<row> table{
        {"a list", "print\npri|", completion_request::snippets, {0}, 2},
        {"carets at two words", "foo bar\nfoo| bar|", completion_request::snippets, {2}, 0},
        {"nothing matches", "print\nzzq|", completion_request::snippets, {2}, 0},
        {"the only row is the word", "print\nprint|", completion_request::snippets, {2}, 0},
    };
    for (const row& r : table) {
        SCOPED_TRACE(r.name);
        const std::vector<int> codes = request(r.marked, r.flags);
        EXPECT_EQ(codes, r.codes);
        // For codes other than 0 the list is hidden before the state is read, so the 0 in those
        // rows is the state after hiding. The delivered list is read untouched.
        if (!codes.empty() && codes.back() != 0)
            f.control->hide_auto_complete();
        EXPECT_EQ(handler().state(), r.state_after);
        // Hides again, so the next row starts without a list.
        f.control->hide_auto_complete();
    }

    f.set("tab_completion", value(true));
    EXPECT_EQ(request("print\npri|", completion_request::commit_single), std::vector<int>{1})
        << "a single row with tab_completion and commit_single goes in at once";
    EXPECT_EQ(f.marked(), "print\nprint|");

    // The failed placement gives the same code as the direct commit above. The setting is turned
    // off first, so that 1 can only come from the placement here.
    placeable = false;
    f.set("tab_completion", value(false));
    EXPECT_EQ(request("print\npri|"), std::vector<int>{1}) << "a window that cannot be placed";
}

// Both requests are made before the queue runs, so two results are due at once. Just the newer one
// may report; the older done function is never called, not even with a failure code.
TEST_F(completion_script, a_newer_request_drops_the_older_result) {
    f.load("print\npri|");
    std::vector<int> first, second;
    handler().init(completion_request::snippets, f.buffer->change_count, [&](int c) { first.push_back(c); });
    EXPECT_EQ(handler().state(), 1) << "a list arrives later, never inside init";
    handler().init(completion_request::snippets, f.buffer->change_count, [&](int c) { second.push_back(c); });
    pump();
    EXPECT_TRUE(first.empty());
    EXPECT_EQ(second, std::vector<int>{0});

    std::vector<int> hidden;
    // Closes the list of the second request first, so the hide below acts on a query that is still
    // waiting.
    handler().hide();
    handler().init(completion_request::snippets, f.buffer->change_count, [&](int c) { hidden.push_back(c); });
    handler().hide();
    pump();
    EXPECT_TRUE(hidden.empty()) << "a hide drops the pending query";
}

// The matches shrink with the typed word: "pr" has three, "pri" loses "prune", and "prin" leaves
// "print", whose missing letter is the preview "t".
TEST_F(completion_script, typing_narrows_and_delimiters_or_moves_close) {
    ASSERT_EQ(request("prune print private\npr|"), std::vector<int>{0});
    EXPECT_EQ(rows().size(), 3u);
    type("i");
    EXPECT_EQ(handler().state(), 2) << "the list follows the typing";
    EXPECT_EQ(rows().size(), 2u);
    type("n");
    EXPECT_EQ(rows(), std::vector<std::string>{"print"});
    EXPECT_EQ(handler().preview_text(), "t");

    type("(");
    EXPECT_EQ(handler().state(), 0) << "a delimiter typed after the word";

    ASSERT_EQ(request("prune print\nx pr|"), std::vector<int>{0});
    // The first line and its line feed take 12 characters, so offset 13 lies right after the "x"
    // and one before the word, which starts at 14.
    f.view->selection()->regions().regions = {{1 + 12, 1 + 12, -1.0}};
    // The regions were written directly, so the counter that marks a change is raised by hand, and
    // the control is then asked to check the caret.
    ++f.view->selection()->regions().counter;
    f.control->maybe_cancel_auto_complete();
    EXPECT_EQ(handler().state(), 0) << "the caret moved before the word";

    // 1100 letters exceed the limit although the text holds another word beginning with the same
    // letter.
    std::string long_word(1100, 'a');
    EXPECT_EQ(request(("aab " + long_word + "|").c_str()), std::vector<int>{2})
        << "a run longer than 1024 characters never lists";
}

// The preview is the part of the selected row that the typed word lacks: "print" less "pri". The
// selection itself runs in a ring, so one step back and one step forward return to the first row.
TEST_F(completion_script, preview_and_wrapping_selection) {
    ASSERT_EQ(request("print\npri|"), std::vector<int>{0});
    EXPECT_EQ(handler().preview_text(), "nt");

    ASSERT_EQ(request("alpha alto also\nal|"), std::vector<int>{0});
    ASSERT_EQ(rows().size(), 3u);
    const std::string first = selected();
    handler().select_previous();
    EXPECT_TRUE(handler().last_row_selected()) << "before the first comes the last";
    handler().select_next();
    EXPECT_EQ(selected(), first) << "after the last comes the first";
    EXPECT_TRUE(handler().user_navigated());
}

// The pick history learns from a commit after the user moved in the list, not from accepting the
// row that was offered.
TEST_F(completion_script, commit_inserts_and_history_learns_only_navigated_picks) {
    ASSERT_EQ(request("fob foo foz\nfo|"), std::vector<int>{0});
    f.control->commit_completion();
    EXPECT_EQ(history.size(), 0u) << "a row the user did not pick by moving is not learnt";
    const std::string group = f.last_group();
    // Searching backwards from position 0 can match there alone, which makes this a test for the
    // beginning of the string.
    EXPECT_EQ(group.rfind("insert_completion {", 0), 0u) << group;
    EXPECT_NE(group.find("\"must_insert\": false"), std::string::npos) << group;
    EXPECT_EQ(group.find("query_change_id"), std::string::npos) << "only with keep_prefix";
    EXPECT_EQ(handler().state(), 0) << "committing closes the list";

    ASSERT_EQ(request("fob foo foz\nfo|"), std::vector<int>{0});
    // Two steps from the first row reach the last of the three. The name is read from the list, so
    // the test does not depend on how equal matches are sorted.
    handler().select_next();
    handler().select_next();
    const std::string picked = selected();
    f.control->commit_completion();
    ASSERT_EQ(history.size(), 1u);
    // The entry pairs the word as typed with the text chosen for it, "fo" with the picked row.
    EXPECT_EQ(history.at(0).first, "fo");
    EXPECT_EQ(history.at(0).second, picked);
    EXPECT_EQ(f.marked(), "fob foo foz\n" + picked + "|");

    // The pick was learnt for "fo", yet it is also selected first when just "f" has been typed.
    ASSERT_EQ(request("fob foo foz\nf|"), std::vector<int>{0});
    EXPECT_EQ(selected(), picked) << "history prefers the pick for a shorter word";
}

TEST_F(completion_script, the_command_with_a_default_text_and_the_status) {
    f.load("zzq|");
    // The double backslash leaves \t for the JSON parser, which turns it into a tab character. No
    // other word matches "zzq", so the default goes in, recorded as if it had been typed.
    EXPECT_TRUE(f.run("auto_complete {\"default\": \"\\t\"}"));
    pump();
    EXPECT_EQ(f.marked(), "zzq\t|");
    EXPECT_EQ(f.last_group(), "insert {\"characters\": \"\\t\"}") << "one undo step named after insert";

    f.set("auto_complete_disabled", value(true));
    f.load("print\npri|");
    f.run("auto_complete");
    pump();
    EXPECT_EQ(handler().state(), 0) << "auto_complete_disabled";
    f.set("auto_complete_disabled", value(false));

    f.run("auto_complete");
    // The command only starts the request, so the state is 1 until the queue runs. The flags are
    // readable from that moment on.
    EXPECT_EQ(handler().state(), 1);
    EXPECT_EQ(handler().request_flags(), 64u + 256u);
    pump();
    f.run("hide_auto_complete");
    EXPECT_EQ(handler().state(), 2) << "hiding is posted";
    pump();
    EXPECT_EQ(handler().state(), 0);

    f.run("auto_complete {\"mini\": true, \"commit_single\": true}");
    // The two arguments together add 8 and 512 to the 64 + 256 of the plain command.
    EXPECT_EQ(handler().request_flags(), 64u + 8u + 512u + 256u);
    pump();
}

// Three requests are made while the first is still waiting, with typing in between. The flags stay
// those of the first, 0, so neither 8 nor 64 has replaced it.
TEST_F(completion_script, a_request_waits_behind_one_being_computed) {
    f.load("print\nzzq|");
    f.control->show_auto_complete_window(1, 0, {});
    ASSERT_EQ(handler().state(), 1);
    type("a");
    f.control->show_auto_complete_window(1, 8, {});
    type("b");
    f.control->show_auto_complete_window(1, 64, {});
    EXPECT_EQ(handler().request_flags(), 0u) << "deferred while the first computes";
    pump();
    EXPECT_EQ(handler().state(), 0) << "the first had nothing; the deferred one runs only in a window";
}

} // namespace

namespace {

TEST_F(completion_script, up_and_down_move_in_a_shown_list) {
    ASSERT_EQ(request("alpha alto also\nal|"), std::vector<int>{0});
    // As placing would, the popup gets a frame around it: the list counts as shown.
    SP<control> frame = make_sp<control>();
    // The parent is what turns state 2 into 3. The line moves below go to the list because of it;
    // with the list merely present the handler would not count as shown.
    frame->add_child(handler().window());
    ASSERT_EQ(handler().state(), 3);
    const std::string before = f.marked();
    const std::vector<std::string> order = rows();

    EXPECT_TRUE(f.run("move {\"by\": \"lines\", \"forward\": true}"));
    EXPECT_EQ(selected(), order[1]);
    EXPECT_TRUE(f.run("move {\"by\": \"lines\", \"forward\": true}"));
    // From the first of three rows the three steps lead to the second, the third and again the
    // third. The command still reports that it ran, and the caret does not take over the surplus
    // step.
    EXPECT_TRUE(f.run("move {\"by\": \"lines\", \"forward\": true}"));
    EXPECT_EQ(selected(), order[2]) << "at the last row without cycling the list stays";
    EXPECT_EQ(f.marked(), before) << "and the caret stays, as the user moved in the list";

    f.set("auto_complete_cycle", value(true));
    EXPECT_TRUE(f.run("move {\"by\": \"lines\", \"forward\": true}"));
    EXPECT_EQ(selected(), order[0]) << "cycling wraps";
    // The caret goes up a line and keeps its column, from the end of "al" to between "al" and
    // "pha".
    EXPECT_TRUE(f.run("move {\"by\": \"lines\", \"forward\": false, \"ignore_auto_complete\": true}"));
    EXPECT_EQ(f.marked(), "al|pha alto also\nal") << "ignore_auto_complete moves the caret";
    EXPECT_EQ(handler().state(), 0) << "the caret left the word: the list closed";
}

} // namespace

namespace {

// Records the arguments of the program's own definition link.
struct goto_definition_owner : skyline_text_control::handler {
    std::vector<std::string>* symbols;
    explicit goto_definition_owner(std::vector<std::string>* out) : symbols(out) {}
    void add_commands(std::vector<std::unique_ptr<command>>& list) override {
        struct recorder : command {
            std::vector<std::string>* symbols;
            explicit recorder(std::vector<std::string>* out) : symbols(out) {}
            const char* name() const override { return "auto_complete_goto_definition"; }
            using command::run;
            // An override hides the base's other overloads of the same name; the using line above
            // keeps them callable on this type.
            void run(const value& args) override {
                // Arguments without a symbol record an empty string and are not skipped, so a run
                // with wrong arguments shows up as well.
                std::string symbol;
                if (args.is_object() && args.members().count("symbol"))
                    symbol = args.members().at("symbol").string_value();
                symbols->push_back(symbol);
            }
        };
        list.push_back(std::make_unique<recorder>(symbols));
    }
};

// A link is a prefix followed by a command string. It runs if its one command is the definition
// command; anything else is ignored as a whole.
TEST_F(completion_script, details_links_run_only_the_definition_command) {
    std::vector<std::string> symbols;
    f.control->assign_handler(new goto_definition_owner(&symbols));
    // Reports definitions for every name, which gives the selected row a details line with a link
    // even though the entry has no details of its own.
    handler().definition_lookup = [](substring, uint8_t) { return 3; };
    ASSERT_EQ(request("alpha\nal|"), std::vector<int>{0});
    auto_complete_window& window = *handler().window();
    ASSERT_TRUE(window.details_shown()) << "a definition counts as details";
    const std::string link = window.details_line().first_link_target().to_string();
    EXPECT_EQ(link, "velv:auto_complete_goto_definition {\"symbol\": \"alpha\"}");

    window.open_link(substring(link));
    EXPECT_EQ(symbols, std::vector<std::string>{"alpha"});
    window.open_link("velv:select_all");
    // The permitted command comes first here and still does not run, since another command follows
    // it. The symbol list below stays at one entry, without "x".
    window.open_link("velv:auto_complete_goto_definition {\"symbol\": \"x\"}; select_all");
    EXPECT_EQ(f.marked(), "alpha\nal|") << "no other command runs from a link";
    EXPECT_EQ(symbols.size(), 1u);
}

} // namespace

namespace {

// It takes both the preview flag of the request and the mini_auto_complete setting to replace the
// window by inline text. The end of the test repeats the request without the setting, and the
// window is placed.
TEST_F(completion_script, preview_mode_shows_the_rest_inline_without_a_window) {
    f.set("mini_auto_complete", value(true));
    ASSERT_EQ(request("print\npri|", completion_request::snippets | completion_request::preview),
              std::vector<int>{0});
    EXPECT_EQ(handler().state(), 2) << "the window stays unplaced";
    EXPECT_EQ(placements, 0);
    // The preview is kept as a phantom under this key, so the key finds it in the buffer without
    // going through the handler.
    const void* key = region_key("auto_complete");
    const text_region at = f.buffer->phantom_region(key);
    // "print" and its line feed take 6 characters and "pri" takes 3. The region is empty at 9, the
    // caret, since a preview adds no text to the buffer.
    EXPECT_EQ(at.a, 9);
    EXPECT_EQ(at.b, 9);
    EXPECT_EQ(handler().preview_text(), "nt");
    handler().hide();
    EXPECT_EQ(f.buffer->phantom_region(key).a, -1) << "hiding erases it";

    f.set("mini_auto_complete", value(false));
    ASSERT_EQ(request("print\npri|", completion_request::snippets | completion_request::preview),
              std::vector<int>{0});
    EXPECT_EQ(placements, 1) << "without mini_auto_complete the window shows";
}

} // namespace

namespace {

// Finds the preview object itself, for its text and font. The result is null when no phantom has
// the key or when its object is of another type. It still belongs to the buffer's storage and is
// good only while that phantom exists.
const auto_complete_phantom* completion_preview(TextBuffer& buffer) {
    const void* key = region_key("auto_complete");
    for (const phantom_record& record : buffer.storage().phantoms())
        if (record.key == key)
            return dynamic_cast<const auto_complete_phantom*>(record.owned->object.get());
    return nullptr;
}

// The size setting is in points and the style's in pixels, 4/3 as many, rounded: 12 gives 16. The
// limits apply to the points first, so 1 becomes 2 and then 3 pixels, and 400 becomes 128 and then
// 171.
TEST_F(completion_script, the_list_and_preview_take_the_views_font_and_text_colour) {
    struct row {
        const char* name;
        value face;
        value size;
        const char* option;
        std::string expected_face;
        float expected_pixels;
    };
    const std::vector<row> table{
        {"defaults", value(), value(), nullptr, "Consolas", 13},
        {"points to pixels", value("DejaVu Sans Mono"), value(12), nullptr, "DejaVu Sans Mono", 16},
        {"a tiny size is clamped to 2 points", value(), value(1), "gray_antialias", "Consolas", 3},
        {"a huge one to 128", value(), value(400), nullptr, "Consolas", 171},
    };
    // Settings changes re-read the scheme, so the foreground is set after them.
    const color scheme_foreground{0.2f, 0.4f, 0.6f, 1};
    const rgba8 foreground = scheme_foreground.to_rgba8();
    for (const row& r : table) {
        SCOPED_TRACE(r.name);
        // Clears what the previous row set, so that a null face or size in the table really means
        // an absent setting and not the last value.
        for (const char* key : {"font_face", "font_size", "font_options"})
            f.values->erase(key);
        if (!r.face.is_null())
            f.set("font_face", r.face);
        if (!r.size.is_null())
            f.set("font_size", r.size);
        if (r.option)
            f.set("font_options", value(value::array{value(r.option)}));
        f.view->settings_record.globals.foreground = scheme_foreground;
        const auto_complete_style style = handler().completion_style();
        EXPECT_EQ(style.font_face, r.expected_face);
        EXPECT_EQ(style.font_size, r.expected_pixels);
        EXPECT_EQ(style.font_options, r.option ? font_option_flag(substring(r.option)) : 0u);
        EXPECT_EQ(style.colour.value, foreground.value);
    }

    // Every label of a row is drawn like the text: face, size and colour.
    for (const char* key : {"font_face", "font_size", "font_options"})
        f.values->erase(key);
    f.set("font_face", value("DejaVu Sans Mono"));
    f.set("font_size", value(12));
    f.load("print\npri|");
    f.view->settings_record.globals.foreground = scheme_foreground;
    // Asks without loading again, so the cell is built with the text and the foreground prepared
    // just above.
    ASSERT_EQ(request_here(), std::vector<int>{0});
    // The cell is made directly from the source for the first row, so its label can be checked
    // without laying out a window.
    SP<control> cell = handler().source()->create_cell(0, true);
    auto* line = dynamic_cast<filter_line_control*>(cell.get());
    ASSERT_NE(line, nullptr);
    EXPECT_EQ(line->label()->font().face(), "DejaVu Sans Mono");
    EXPECT_EQ(line->label()->font().size().size, 16);
    EXPECT_EQ(line->label()->fg().value, foreground.value);
    handler().hide();

    // The preview: the same font, and the scope's dimmed colour for text and matches alike.
    f.set("mini_auto_complete", value(true));
    ASSERT_EQ(request("print\npri|", completion_request::snippets | completion_request::preview),
              std::vector<int>{0});
    const auto_complete_phantom* preview = completion_preview(*f.buffer);
    ASSERT_NE(preview, nullptr);
    EXPECT_EQ(preview->text, "nt");
    EXPECT_EQ(preview->font_face, "DejaVu Sans Mono");
    EXPECT_EQ(preview->font_size, 16);
    EXPECT_EQ(preview->match_color.value, preview->color.value);
}

// Hiding to a preview closes the list but leaves the rest of the selected row as inline text. It
// also returns the flags of the request, which are needed to open the same list again.
TEST_F(completion_script, hiding_to_a_preview_leaves_the_selected_rows_rest_after_the_caret) {
    // Starts at -1 to show that the call writes 0 even when it returns false.
    int32_t flags = -1;
    EXPECT_FALSE(handler().hide_to_preview(flags)) << "no list";
    EXPECT_EQ(flags, 0);

    ASSERT_EQ(request("prune print\npri|"), std::vector<int>{0});
    ASSERT_EQ(selected(), "print");
    EXPECT_TRUE(handler().hide_to_preview(flags));
    EXPECT_EQ(flags, int32_t(completion_request::snippets)) << "to re-open the list the same way";
    EXPECT_EQ(handler().state(), 0);
    const text_region at = f.buffer->phantom_region(region_key("auto_complete"));
    // The first line takes 12 characters with its line feed, and "pri" ends 3 further on.
    EXPECT_EQ(at.a, 15);
    EXPECT_EQ(at.b, 15);
    const auto_complete_phantom* preview = completion_preview(*f.buffer);
    ASSERT_NE(preview, nullptr);
    EXPECT_EQ(preview->text, "nt");

    // A new request clears the kept preview before it lists again.
    ASSERT_EQ(request_here(), std::vector<int>{0});
    // This request has no preview flag, so with the old preview cleared no phantom remains beside
    // the new list.
    EXPECT_EQ(completion_preview(*f.buffer), nullptr);
}

// Without a window the rectangle is inverted, left beyond right and top beyond bottom, so a test
// for a point inside fails without a special case for the missing window.
TEST_F(completion_script, the_windows_rectangle_and_its_colours_follow_the_text) {
    const rect none = handler().window_screen_rect();
    EXPECT_GT(none.x0, none.x1) << "without a window: contains nothing";
    EXPECT_GT(none.y0, none.y1);

    ASSERT_EQ(request("alpha alto also\nal|"), std::vector<int>{0});
    SP<control> frame = make_sp<control>();
    frame->add_child(handler().window());
    handler().window()->set_bounds({10, 20, 210, 120});
    EXPECT_EQ(handler().window_screen_rect(), (rect{10, 20, 210, 120})) << "no native window: origin 0";

    // The table's theme rules follow the colour behind the text, also when the scheme changes.
    const rgba8 first = f.view->settings_record.globals.background.to_rgba8();
    // Asked for by hand the first time. After the background changes, apply_color_scheme alone has
    // to carry the new colour to the table.
    handler().update_appearance();
    EXPECT_EQ(handler().window()->table().tint_color().value, first.value);
    f.view->settings_record.globals.background = color{0.1f, 0.1f, 0.15f, 1};
    f.control->apply_color_scheme();
    EXPECT_EQ(handler().window()->table().tint_color().value,
              f.view->settings_record.globals.background.to_rgba8().value);
    // Takes the window out before the local frame ends, as the handler still holds it.
    frame->remove_child(handler().window());
}

// The same callback runs twice, once without and once with command_mode, so the setting and not
// the refresh itself is shown to close the list.
TEST_F(completion_script, command_mode_closes_the_list_when_the_view_changes) {
    ASSERT_EQ(request("print\npri|"), std::vector<int>{0});
    // The view tells the control after it re-read its options.
    f.view->run_refresh_callbacks();
    EXPECT_EQ(handler().state(), 2) << "an ordinary view change keeps it";
    f.set("command_mode", value(true));
    f.view->run_refresh_callbacks();
    EXPECT_EQ(handler().state(), 0);
}

TEST_F(completion_script, a_pointer_move_over_the_list_may_close_the_hover_popup) {
    ASSERT_EQ(request("print\npri|"), std::vector<int>{0});
    // The test keeps its own reference, so the popup outlives the control's and the pointer can
    // still be compared after the control has let go.
    SP<text_control_popup_window> hover = make_sp<text_control_popup_window>(*f.control, 0, vec2{0, 0}, 0);
    f.control->popup = hover;
    f.control->popup_flags = 4;
    px_event_t move{};
    // First a pointer event that is no movement, sent with the same popup and flags, so that the
    // event kind alone decides.
    move.kind = px_event_mouse_button;
    handler().window()->handle_event(move);
    EXPECT_EQ(f.control->popup, hover) << "a button event is not a move";
    move.kind = px_event_mouse_move;
    handler().window()->handle_event(move);
    EXPECT_EQ(f.control->popup, nullptr) << "flag 4: any move closes it";
}

// Two links share the details line and just the second may run, so opening the first one found
// would record nothing. The points come from the laid-out segments and not from guessed
// coordinates.
TEST_F(completion_script, the_link_under_the_pointer_opens_not_the_first) {
    std::vector<std::string> symbols;
    f.control->assign_handler(new goto_definition_owner(&symbols));
    handler().definition_lookup = [](substring, uint8_t) { return 1; };
    ASSERT_EQ(request("alpha\nal|"), std::vector<int>{0});
    auto_complete_window& window = *handler().window();
    window.set_details("", "<a href='velv:select_all'>first</a> | "
                           "<a href='velv:auto_complete_goto_definition {\"symbol\": \"alpha\"}'>second</a>");
    // Positions exist only after a layout, so the window gets a size and is laid out before the
    // line is measured.
    window.set_bounds({0, 0, 300, 200});
    window.update_layout();
    // Measuring lays the line out, which places its segments.
    auto& details = const_cast<html_line_control&>(window.details_line());
    details.measure({0, 0});
    // Segments and positions are two lists joined by index. The loop below relies on equal
    // lengths.
    ASSERT_EQ(details.segments().segments.size(), details.positions().size());
    std::vector<vec2> links;
    const rect origin = details.bounds_in_window();
    for (size_t i = 0; i < details.positions().size(); ++i)
        if (details.segments().segments[i].flags & zarirevu::line_link) {
            const auto& at = details.positions()[i];
            // The middle of each link segment, moved by the line's origin, because the handler
            // expects window coordinates and the positions are relative to the line.
            links.push_back({origin.x0 + (at.x0 + at.x1) / 2, origin.y0 + (at.y + at.bottom) / 2});
        }
    ASSERT_EQ(links.size(), 2u);
    // The list is present but has no frame, so the same point that works further down must do
    // nothing yet.
    ASSERT_EQ(handler().state(), 2);
    handler().open_link_at(links[1]);
    EXPECT_TRUE(symbols.empty()) << "only a shown list opens links";

    // As placing would, the popup gets a frame around it: the list counts as shown.
    SP<control> shown_frame = make_sp<control>();
    shown_frame->add_child(&window);
    ASSERT_EQ(handler().state(), 3);
    handler().open_link_at({-50, -50});
    EXPECT_TRUE(symbols.empty()) << "no link under the pointer";
    handler().open_link_at(links[1]);
    EXPECT_EQ(symbols, std::vector<std::string>{"alpha"});
    // This point lies on the select_all link. Had it run, the marked text would show a selection
    // in place of the caret.
    handler().open_link_at(links[0]);
    EXPECT_EQ(f.marked(), "alpha\nal|") << "the first link is not the program's own: nothing runs";
    shown_frame->remove_child(&window);
}

} // namespace
