// The sections the page render calls with the tab's text services: the console below the columns
// with the program's log, the command history overlay over the page's ring, the search message in
// the details panel, and the tool bar's search input following the page's history input.
#include "../support/frame_fixture.h"
#include "core/concurrency/log_message_router.h"
#include "core/concurrency/work_queue.h"
#include "corvane/lexed/text/lexed_file.h"
#include "corvane/operations/commands/git_command.h"
#include "corvane/views/console/git_command_history.h"
#include "render/support/text_font_support.h"
#include "render/text/font_factory.h"
#include "text/buffer/buffer/text_buffer.h"
#include "text/buffer/view/text_buffer_view.h"
#include "text/builders/fields/console_control.h"
#include "text/builders/fields/history_input_builders.h"
#include "text/builders/fields/text_builder.h"
#include "text/view/environment/text_control_environment.h"
#include "text/view/render/token_renderer.h"
#include "text/view/render/token_renderer_factory.h"
#include "ui/builders/menus/dropdown_list_button.h"
#include "ui/resources/settings_loader/settings_loader.h"
#include "ui/resources/support/resource_fixture.h"
#include "ui/widgets/table/table_control.h"

#include <gtest/gtest.h>

#include <ctime>
#include <regex>
#include <string>
#include <vector>

namespace resources_test {
namespace {

using page_test::find_control;

// Fixture holding everything the text sections of a page need outside the page itself. Members are
// destroyed in reverse order of declaration, so f, whose client points at environment and in one
// test at router, goes first. Keep f last, and keep queue before router, which is built on it.
class joined_sections : public resource_fixture {
protected:
    static void SetUpTestSuite() { test_support::use_test_fonts(); }
    void SetUp() override {
        mount({{"Packages/", dir / "p", {}}});
        // The environment is wired here because layouts is a separate member declared after it.
        // These pointers have to be in place before a test's first render, which reaches them
        // through f.client.text_environment.
        environment.views.fonts = environment.font_factory.get();
        environment.views.layouts = &layouts;
        f.client.text_environment = &environment;
        f.page.working_dir = "/work/repo";
    }

    // Logs a line and runs what the router posted, as the main loop would.
    void log(const char* text) {
        router.on_log({}, text);
        // An entry may post further entries while it runs, so batches are taken until one comes
        // back empty. Running a single batch could leave a later line unshown when the test reads
        // the console. The value of next is not used here.
        for (;;) {
            std::vector<queue_entry> due;
            int64_t next = 0;
            queue.take_due(due, next);
            if (due.empty())
                return;
            for (queue_entry& entry : due)
                entry.item->run();
        }
    }

    // Reduces the posted messages to their variant kinds, in posting order, so that one comparison
    // checks which messages were sent, how many and in what order. Payloads are checked separately
    // with std::get.
    std::vector<size_t> posted_kinds() const {
        std::vector<size_t> kinds;
        for (const browse_page_message& m : f.posted)
            kinds.push_back(m.kind());
        return kinds;
    }

    settings_loader settings_files{loader, nullptr};
    text_control_environment environment{&loader, &settings_files, nullptr, nullptr, false};
    token_renderer_factory layouts;
    work_queue queue;
    log_message_router router{queue};
    page_test::frame_fixture f;
};

// Reads the buffer behind the console's view, so the result is the full log text, whatever part of
// it is scrolled into sight.
std::string console_text(console_control& console) {
    return console.text().view().buffer().text();
}

TEST_F(joined_sections, the_console_shows_the_log_of_the_router_and_nothing_without_one) {
    // Logged before any console exists: the router has to keep the line and hand it to the console
    // that the later render creates.
    log("before the page");
    f.client.log_router = &router;
    f.page.console_visible = true;
    main_container_control& root = f.render();
    auto* split = find_control<split_container>(root);
    ASSERT_NE(split, nullptr);
    auto* console = dynamic_cast<console_control*>(split->second_pane());
    ASSERT_NE(console, nullptr) << page_test::dump_text(root);
    // No render happens between this line and the check, so the text must reach the open console
    // through the router. log() empties the queue before it returns, which makes the check that
    // follows independent of timing.
    log("while it is shown");
    EXPECT_EQ(console_text(*console), "before the page\nwhile it is shown\n");

    // A render that hides the console keeps the same control, hidden.
    f.page.console_visible = false;
    // split and console are still used below, so this has to update the existing tree. The pointer
    // comparison then fails if the pane was rebuilt.
    f.rerender();
    EXPECT_EQ(split->second_pane(), console);
    EXPECT_FALSE(console->visible());

    // A tab without a log still has its console, empty.
    page_test::frame_fixture bare;
    // Only the text environment is set on this second client; log_router stays at its default,
    // which is the case being tested.
    bare.client.text_environment = &environment;
    bare.page.console_visible = true;
    auto* empty = dynamic_cast<console_control*>(find_control<split_container>(bare.render())->second_pane());
    ASSERT_NE(empty, nullptr);
    EXPECT_EQ(console_text(*empty), "");
}

// A file whose text could not be read is blamed as the diff shows one: the reason in place of
// its lines (the diff's words for a size limit, the read's own message otherwise), never an
// empty file.
TEST_F(joined_sections, a_blamed_file_that_could_not_be_read_says_why) {
    f.make_history(2);
    f.page.mode = ui_mode::blame;
    f.page.filtered_history.rows = f.page.history.rows;
    f.page.blame = {f.row_id(1), "big.bin", 0, 0};
    f.select_rows(0, 1);
    f.load_commit(0);
    // With over_size_limit set, the message does not appear in the shown text at all. Without it,
    // the message follows a fixed prefix word for word.
    struct failure_case {
        const char* message;
        bool over_size_limit;
        const char* shown;
    };
    const failure_case cases[] = {
        {"Object size limit exceeded", true, "<blame disabled - file size limit exceeded>"},
        {"Unable to map file: Cannot allocate memory", false,
         "<blame disabled - the file could not be read: Unable to map file: Cannot allocate memory>"},
    };
    for (const failure_case& c : cases) {
        SCOPED_TRACE(c.shown);
        // A new file object for each case, so no flag or message carries over from the case
        // before.
        auto file = std::make_shared<lexed_file>();
        file->read_failure = c.message;
        file->over_size_limit = c.over_size_limit;
        // The assignment replaces the whole blob map, leaving this one file. It is keyed by the id
        // of row 0, the commit loaded above, while the blame record itself names row 1.
        f.page.blobs = {{blob_key{"big.bin", f.row_id(0)}, file}};
        main_container_control& root = f.render();
        control* details = f.details_content();
        ASSERT_NE(details, nullptr) << page_test::dump_text(root);
        auto* text = find_control<skyline_text_control>(*details);
        ASSERT_NE(text, nullptr) << page_test::dump_text(root);
        EXPECT_EQ(text->text(), c.shown);
    }
}

TEST_F(joined_sections, the_command_history_overlay_shows_the_ring_with_the_pages_row) {
    f.page.overlay = page_overlay::command_history;
    // The overlay is asked for while the ring is still empty, which gives a control of its own
    // type instead of the split with a table.
    ASSERT_NE(dynamic_cast<empty_git_command_history_control*>(f.render().overlay()), nullptr);

    command_record older;
    older.command = git_command::fetch(fetch_mode::fetch, "origin");
    older.status = command_status::failed;
    older.output = "older output";
    older.started = ostrel::pack_time(std::time(nullptr), 0);
    // The copy differs from older in its output alone, so the output text is enough to tell which
    // record is shown.
    command_record newer = older;
    newer.output = "newer output";
    f.page.command_history.push_back(older);
    f.page.command_history.push_back(newer);
    // Rows count from the newest record. With two pushed, row 0 is the one pushed last and row 1
    // the first, hence "older output" below.
    f.page.command_history_row = 1;
    main_container_control& root = f.render();
    auto* split = dynamic_cast<git_command_history_split_container*>(root.overlay());
    ASSERT_NE(split, nullptr) << page_test::dump_text(root);
    EXPECT_EQ(root.overlay_max_width(), 2560);
    auto* output = find_control<skyline_text_control>(*split->second_pane());
    ASSERT_NE(output, nullptr);
    EXPECT_EQ(output->text(), "older output");

    // The table's selection and the divider talk back to the page.
    f.posted.clear();
    auto* table = find_control<table_control>(*split->first_pane());
    ASSERT_NE(table, nullptr);
    // One step up from row 1 gives row 0, the number the posted message must carry.
    table->data_source().move_selection(-1, false, false);
    // Calls the divider's callback directly instead of dragging it. The check compares the kind of
    // the resulting message, not the 480.
    split->state_callback(value(480.0));
    EXPECT_EQ(posted_kinds(),
              (std::vector<size_t>{browse_page_kind<browse_messages::set_command_history_row>,
                                   browse_page_kind<browse_messages::set_command_history_state>}));
    EXPECT_EQ(std::get<browse_messages::set_command_history_row>(f.posted[0].payload).row, 0);

    // The rows write their times by the page's "time_format".
    const struct {
        clock_format time_format;
        // regex_match needs the whole text to fit, so a date or seconds next to the time would
        // fail. "9:05" followed by a thin space and "AM" fits the first pattern, while the second
        // wants two hour digits, as in "09:05". The thin space stands outside brackets, so its
        // bytes are matched one after another.
        const char* pattern;
    } clocks[] = {
        {clock_format::twelve_hour, "[0-9]{1,2}:[0-5][0-9]\u2009(AM|PM)"},
        {clock_format::twenty_four_hour, "[0-2][0-9]:[0-5][0-9]"},
    };
    for (const auto& c : clocks) {
        f.page.time_format = c.time_format;
        // The table is looked up again after each render, since the pointer found earlier may
        // belong to a replaced tree.
        auto* table_now = find_control<table_control>(*f.render().overlay());
        ASSERT_NE(table_now, nullptr);
        const SP<control> row = table_now->data_source().create_cell(0, true);
        ASSERT_NE(row, nullptr);
        std::string time;
        // Each non-empty text overwrites the one before, so the row's last text is what gets
        // tested. A new text placed after the time in the row would break this check.
        for (const page_test::dumped_control& line : page_test::dump(*row))
            if (!line.text.empty())
                time = line.text;
        EXPECT_TRUE(std::regex_match(time, std::regex(c.pattern))) << int(c.time_format) << ": " << time;
    }
}

TEST_F(joined_sections, the_search_message_follows_the_running_query) {
    f.page.mode = ui_mode::search;
    const struct {
        std::string query;
        std::string label; // empty: none
        bool help;
    } cases[] = {
        {"", "", true},
        {"author:\"ann\"", "", false},
        {"(fix", "Error: Expected close bracket at position 4", false},
    };
    // Each query is shown over the tree of the one before, back to the help at the end.
    f.render();
    // The order matters: the error must appear over a tree that had none, and the last round must
    // remove it and bring the help back. A rerender that only adds controls would pass the first
    // three rounds and fail the fourth.
    for (const auto& c : {cases[0], cases[1], cases[2], cases[0]}) {
        SCOPED_TRACE(c.query);
        f.page.filter_query = c.query;
        f.rerender();
        control* details = f.details_content();
        ASSERT_NE(details, nullptr);
        ASSERT_NE(page_test::key_of<details_key>(details), nullptr);
        // The panel keeps the same kind for an empty, a valid and a broken query; what changes is
        // its content.
        EXPECT_EQ(page_test::key_of<details_key>(details)->kind, details_content::search_banner);
        std::vector<std::string> labels;
        for (const page_test::dumped_control& line : page_test::dump(*details))
            if (!line.text.empty())
                labels.push_back(line.text);
        // Comparing the complete list also catches a label left over from the previous query. The
        // help round expects no text at all and is recognised by its theme class instead.
        EXPECT_EQ(labels, c.label.empty() ? std::vector<std::string>{} : std::vector<std::string>{c.label})
            << page_test::dump_text(*details);
        EXPECT_EQ(page_test::with_theme_class(*details, "search_help").size(), c.help ? 1u : 0u);
    }
}

TEST_F(joined_sections, the_search_input_is_the_pages_history_input) {
    f.page.mode = ui_mode::search;
    // The stored entry and the text being edited differ on purpose, so the check below shows that
    // the field takes the current text and not the history.
    f.page.search_input.entries().add("author:ann");
    f.page.search_input.set_text("path:*.cc");
    main_container_control& root = f.render();
    auto* container = find_control<history_container>(*root.header());
    ASSERT_NE(container, nullptr) << page_test::dump_text(root);
    ASSERT_NE(container->text_control(), nullptr);
    EXPECT_EQ(container->text_control()->text(), "path:*.cc");
    EXPECT_EQ(
        page_test::with_theme_class(*root.header(), "button_control icon_button search_history_dropdown")
            .size(),
        1u);

    // The page's text replaces the field's on the next render; the line keys step through the
    // history as search-input messages.
    f.page.search_input.set_text("author:bob");
    f.rerender();
    EXPECT_EQ(container->text_control()->text(), "author:bob");
    f.posted.clear();
    container->previous_entry();
    // An assertion and not an expectation, because the next line reads the first posted message.
    ASSERT_EQ(posted_kinds(), std::vector<size_t>{browse_page_kind<browse_messages::search_input>});
    EXPECT_EQ(std::get<browse_messages::search_input>(f.posted[0].payload).input.kind,
              history_input_message::older);
}

} // namespace
} // namespace resources_test
