// The completion list of a text control driven by scripts: requests and their done codes, dropped
// queries, narrowing, committing, history of picks, the inline preview and the list commands.
#include "text/view/completions/auto_complete_handler.h"

#include "text/view/commands/text_command.h"
#include "text/view/completions/auto_complete_source.h"
#include "text/view/completions/auto_complete_window.h"
#include "text/view/support/editing_script.h"
#include "ui/controls/commands/command.h"
#include "ui/widgets/filter/quick_panel_state.h"
#include "ui/widgets/html/html_line_control.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using test_support::editing_fixture;

class completion_script : public ::testing::Test {
protected:
    completion_script() {
        text_control_init_data init;
        init.recent_completions = &history;
        f.control = make_sp<skyline_text_control>(f.view.get(), init);
        handler().place_window = [this](auto_complete_window&) {
            ++placements;
            return placeable;
        };
    }

    auto_complete_handler& handler() { return f.control->completion_handler(); }

    // Runs the main queue's due items until none is left (bounded).
    void pump() {
        for (int round = 0; round < 100; ++round) {
            std::vector<queue_entry> due;
            int64_t next = 0;
            f.queue.take_due(due, next);
            if (due.empty())
                return;
            for (queue_entry& e : due)
                e.item->run();
        }
    }

    // Starts a request on the marked text and delivers it; the done codes it produced.
    std::vector<int> request(const char* marked, uint32_t flags = completion_request::snippets) {
        f.load(marked);
        return request_here(flags);
    }
    std::vector<int> request_here(uint32_t flags = completion_request::snippets) {
        std::vector<int> codes;
        handler().init(flags, f.buffer->change_count, [&codes](int code) { codes.push_back(code); });
        pump();
        return codes;
    }

    std::vector<std::string> rows() {
        std::vector<std::string> out;
        if (auto_complete_source* source = handler().source())
            for (const auto& row : source->rows())
                out.push_back(source->entries()[size_t(row.entry)].display_text().to_string());
        return out;
    }

    std::string selected() {
        auto_complete_source* source = handler().source();
        if (!source || source->selected_row() < 0)
            return {};
        return rows()[size_t(source->selected_row())];
    }

    // Types one character as the keyboard would and lets the list follow.
    void type(const char* text) {
        value::object object;
        object["characters"] = value(text);
        f.run(text_command_string("insert", value(std::move(object))));
    }

    editing_fixture f;
    recent_entry_list history{64};
    int placements = 0;
    bool placeable = true;
};

TEST_F(completion_script, done_codes_of_requests) {
    struct row {
        const char* name;
        const char* marked;
        uint32_t flags;
        std::vector<int> codes;
        int state_after;
    };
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
        if (!codes.empty() && codes.back() != 0)
            f.control->hide_auto_complete();
        EXPECT_EQ(handler().state(), r.state_after);
        f.control->hide_auto_complete();
    }

    f.set("tab_completion", value(true));
    EXPECT_EQ(request("print\npri|", completion_request::commit_single), std::vector<int>{1})
        << "a single row with tab_completion and commit_single goes in at once";
    EXPECT_EQ(f.marked(), "print\nprint|");

    placeable = false;
    f.set("tab_completion", value(false));
    EXPECT_EQ(request("print\npri|"), std::vector<int>{1}) << "a window that cannot be placed";
}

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
    handler().hide();
    handler().init(completion_request::snippets, f.buffer->change_count, [&](int c) { hidden.push_back(c); });
    handler().hide();
    pump();
    EXPECT_TRUE(hidden.empty()) << "a hide drops the pending query";
}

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
    f.view->selection()->regions().regions = {{1 + 12, 1 + 12, -1.0}};
    ++f.view->selection()->regions().counter;
    f.control->maybe_cancel_auto_complete();
    EXPECT_EQ(handler().state(), 0) << "the caret moved before the word";

    std::string long_word(1100, 'a');
    EXPECT_EQ(request(("aab " + long_word + "|").c_str()), std::vector<int>{2})
        << "a run longer than 1024 characters never lists";
}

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

TEST_F(completion_script, commit_inserts_and_history_learns_only_navigated_picks) {
    ASSERT_EQ(request("fob foo foz\nfo|"), std::vector<int>{0});
    f.control->commit_completion();
    EXPECT_EQ(history.size(), 0u) << "a row the user did not pick by moving is not learnt";
    const std::string group = f.last_group();
    EXPECT_EQ(group.rfind("insert_completion {", 0), 0u) << group;
    EXPECT_NE(group.find("\"must_insert\": false"), std::string::npos) << group;
    EXPECT_EQ(group.find("query_change_id"), std::string::npos) << "only with keep_prefix";
    EXPECT_EQ(handler().state(), 0) << "committing closes the list";

    ASSERT_EQ(request("fob foo foz\nfo|"), std::vector<int>{0});
    handler().select_next();
    handler().select_next();
    const std::string picked = selected();
    f.control->commit_completion();
    ASSERT_EQ(history.size(), 1u);
    EXPECT_EQ(history.at(0).first, "fo");
    EXPECT_EQ(history.at(0).second, picked);
    EXPECT_EQ(f.marked(), "fob foo foz\n" + picked + "|");

    ASSERT_EQ(request("fob foo foz\nf|"), std::vector<int>{0});
    EXPECT_EQ(selected(), picked) << "history prefers the pick for a shorter word";
}

TEST_F(completion_script, the_command_with_a_default_text_and_the_status) {
    f.load("zzq|");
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
    EXPECT_EQ(handler().state(), 1);
    EXPECT_EQ(handler().request_flags(), 64u + 256u);
    pump();
    f.run("hide_auto_complete");
    EXPECT_EQ(handler().state(), 2) << "hiding is posted";
    pump();
    EXPECT_EQ(handler().state(), 0);

    f.run("auto_complete {\"mini\": true, \"commit_single\": true}");
    EXPECT_EQ(handler().request_flags(), 64u + 8u + 512u + 256u);
    pump();
}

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
    frame->add_child(handler().window());
    ASSERT_EQ(handler().state(), 3);
    const std::string before = f.marked();
    const std::vector<std::string> order = rows();

    EXPECT_TRUE(f.run("move {\"by\": \"lines\", \"forward\": true}"));
    EXPECT_EQ(selected(), order[1]);
    EXPECT_TRUE(f.run("move {\"by\": \"lines\", \"forward\": true}"));
    EXPECT_TRUE(f.run("move {\"by\": \"lines\", \"forward\": true}"));
    EXPECT_EQ(selected(), order[2]) << "at the last row without cycling the list stays";
    EXPECT_EQ(f.marked(), before) << "and the caret stays, as the user moved in the list";

    f.set("auto_complete_cycle", value(true));
    EXPECT_TRUE(f.run("move {\"by\": \"lines\", \"forward\": true}"));
    EXPECT_EQ(selected(), order[0]) << "cycling wraps";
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
            void run(const value& args) override {
                std::string symbol;
                if (args.is_object() && args.members().count("symbol"))
                    symbol = args.members().at("symbol").string_value();
                symbols->push_back(symbol);
            }
        };
        list.push_back(std::make_unique<recorder>(symbols));
    }
};

TEST_F(completion_script, details_links_run_only_the_definition_command) {
    std::vector<std::string> symbols;
    f.control->assign_handler(new goto_definition_owner(&symbols));
    handler().definition_lookup = [](substring, uint8_t) { return 3; };
    ASSERT_EQ(request("alpha\nal|"), std::vector<int>{0});
    auto_complete_window& window = *handler().window();
    ASSERT_TRUE(window.details_shown()) << "a definition counts as details";
    const std::string link = window.details_line().first_link_target().to_string();
    EXPECT_EQ(link, "velv:auto_complete_goto_definition {\"symbol\": \"alpha\"}");

    window.open_link(substring(link));
    EXPECT_EQ(symbols, std::vector<std::string>{"alpha"});
    window.open_link("velv:select_all");
    window.open_link("velv:auto_complete_goto_definition {\"symbol\": \"x\"}; select_all");
    EXPECT_EQ(f.marked(), "alpha\nal|") << "no other command runs from a link";
    EXPECT_EQ(symbols.size(), 1u);
}

} // namespace

namespace {

TEST_F(completion_script, preview_mode_shows_the_rest_inline_without_a_window) {
    f.set("mini_auto_complete", value(true));
    ASSERT_EQ(request("print\npri|", completion_request::snippets | completion_request::preview),
              std::vector<int>{0});
    EXPECT_EQ(handler().state(), 2) << "the window stays unplaced";
    EXPECT_EQ(placements, 0);
    const void* key = region_key("auto_complete");
    const text_region at = f.buffer->phantom_region(key);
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
