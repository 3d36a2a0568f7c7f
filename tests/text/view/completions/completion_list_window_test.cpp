// The completion list of a text control in a headless window: the row it selects when it first
// shows (the one completion history prefers, below the rows that fit) is scrolled into view, and
// hiding it forgets a request that waited behind the one being computed.
#include "text/buffer/buffer/text_buffer_selection.h"
#include "text/buffer/support/view_fixture.h"
#include "text/view/completions/auto_complete_handler.h"
#include "text/view/completions/auto_complete_source.h"
#include "text/view/completions/auto_complete_window.h"
#include "text/view/control/skyline_text_control.h"
#include "text/view/environment/standard_text_control_parts.h"
#include "ui/widgets/filter/quick_panel_state.h"
#include "ui/widgets/table/table_control.h"
#include "ui/window/support/window_test_support.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace {

// The word being typed, then forty words that start like it, one a line.
std::u32string typing_then_words() {
    std::string text = "w\n";
    for (int i = 1; i <= 40; ++i)
        text += (i < 10 ? "w0" : "w") + std::to_string(i) + ";\n";
    return utf8_to_utf32(substring(text));
}

class completion_list_window : public window_test {
protected:
    void SetUp() override {
        window_test::SetUp();
        text_control_init_data init;
        init.parts = &standard_text_control_parts();
        init.recent_completions = &history;
        root = make_sp<control>();
        text = make_sp<skyline_text_control>(views.view.get(), init);
        // Room for a few rows of the list only, under the first line.
        views.view->viewport_size = {600, 100};
        views.view->set_view_width(600);
        text->set_bounds({0, 0, 600, 100});
        root->add_child(text.get());
        w = open(root.get(), 600, 100);
        ASSERT_NE(w, nullptr);
    }
    void TearDown() override {
        text->completion_handler().hide();
        root->remove_child(text.get());
        text = nullptr;
        root = nullptr;
        window_test::TearDown();
    }

    // Runs the view's queue and the window's messages until the condition holds (bounded).
    void drain(const std::function<bool()>& done = [] { return false; }) {
        for (int i = 0; i < 50 && !done(); ++i) {
            std::vector<queue_entry> due;
            int64_t next = 0;
            views.queue.take_due(due, next);
            for (queue_entry& e : due)
                e.item->run();
            pump();
        }
    }

    recent_entry_list history{64};
    view_fixture views{typing_then_words()};
    SP<control> root;
    SP<skyline_text_control> text;
    window_impl* w = nullptr;
};

TEST_F(completion_list_window, the_row_history_prefers_is_in_view_when_the_list_first_shows) {
    history.add("w", "w07");
    views.view->selection()->regions().regions = {{1, 1, -1.0}};
    auto_complete_handler& handler = text->completion_handler();
    std::vector<int> done;
    handler.init(completion_request::explicit_request, views.view->buffer().change_count,
                 [&done](int code) { done.push_back(code); });
    drain([&] { return handler.state() == 3; });
    ASSERT_EQ(done, std::vector<int>{0});
    ASSERT_EQ(handler.state(), 3) << "the list did not show";
    pump();
    auto_complete_source& source = *handler.source();
    std::string seen = "filter '" + source.filter_text() + "' rows";
    for (const auto& row : source.rows())
        seen += " " + source.entries()[size_t(row.entry)].display_text().to_string();
    ASSERT_EQ(source.selected_row(), 6) << seen;
    EXPECT_EQ(source.entries()[size_t(source.rows()[size_t(source.selected_row())].entry)]
                  .display_text()
                  .to_string(),
              "w07");
    table_control& table = handler.window()->table();
    ASSERT_GT(table.row_height(), 0);
    const rect shown = table.viewport();
    const double top = source.selected_row() * table.row_height();
    EXPECT_GE(top, shown.y0) << "the selected row is above the list's view";
    EXPECT_LE(top + table.row_height(), shown.y1) << "the selected row is below the list's view";
}

// A request made while another is computed waits for it; hiding the list forgets it, so the next
// request that finds nothing does not bring it back.
TEST_F(completion_list_window, hiding_forgets_a_request_deferred_behind_the_one_being_computed) {
    views.insert(0, U"zq\n");
    views.view->selection()->regions().regions = {{2, 2, -1.0}};
    auto_complete_handler& handler = text->completion_handler();
    text->show_auto_complete_window(1, 0, {});
    ASSERT_EQ(handler.state(), 1);
    views.insert(2, U"a");
    text->show_auto_complete_window(1, 8, {});
    text->hide_auto_complete();
    EXPECT_EQ(handler.state(), 0);
    drain();
    text->show_auto_complete_window(0, 64, {});
    drain();
    EXPECT_EQ(handler.request_flags(), 64u + completion_request::explicit_request)
        << "the forgotten request ran after all";
    EXPECT_EQ(handler.state(), 0);
}

} // namespace
