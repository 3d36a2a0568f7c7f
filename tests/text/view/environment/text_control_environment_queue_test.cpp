// What views made from the shared text services hand back to the main thread, in a headless window:
// asking for completions in a text control opens the list once the platform's loop has run, and the
// refresh after new settings runs there too, without keeping its view past the services.
#include "core/fs/default_file_system.h"
#include "text/buffer/buffer/text_buffer.h"
#include "text/buffer/buffer/text_buffer_selection.h"
#include "text/view/completions/auto_complete_handler.h"
#include "text/view/completions/auto_complete_source.h"
#include "text/view/completions/auto_complete_window.h"
#include "text/view/control/skyline_text_control.h"
#include "text/view/environment/text_control_environment.h"
#include "ui/controls/commands/command.h"
#include "ui/resources/loader/resource_loader.h"
#include "ui/resources/settings/settings.h"
#include "ui/resources/settings_loader/settings_loader.h"
#include "ui/resources/support/resource_fixture.h"
#include "ui/widgets/filter/quick_panel_state.h"
#include "ui/window/support/window_test_support.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

// The environment on the running platform's main queue, with no packages mounted.
struct environment_scene {
    default_file_system files{px_main_queue, 1};
    resource_loader loader{files, resources_test::package_order, ".velvane-package"};
    settings_loader settings_files{loader, nullptr};
    text_control_environment environment{&loader, &settings_files, nullptr, nullptr, true};
};

class environment_main_queue : public window_test {
protected:
    void SetUp() override {
        window_test::SetUp();
        scene = std::make_unique<environment_scene>();
        view = make_sp<TextBufferView>(scene->environment.create_buffer(), scene->environment.views);
        text = make_sp<skyline_text_control>(view.get(), scene->environment.init_data(&history));
        root = make_sp<control>();
        view->viewport_size = {600, 200};
        view->set_view_width(600);
        text->set_bounds({0, 0, 600, 200});
        root->add_child(text.get());
        w = open(root.get(), 600, 200);
        ASSERT_NE(w, nullptr);
    }
    void TearDown() override {
        drop_control();
        // The platform goes first: what it still holds of the views goes with its queue.
        window_test::TearDown();
        scene.reset();
    }

    void drop_control() {
        if (text)
            text->completion_handler().hide();
        if (root && text)
            root->remove_child(text.get());
        text = nullptr;
        root = nullptr;
        view = nullptr;
    }

    void append_with_caret_at_end(const std::u32string& added) {
        TextBuffer& buffer = view->buffer();
        buffer.insertCharacters(buffer.size(), u32_range(added), true, true);
        view->selection()->regions().regions = {{buffer.size(), buffer.size(), -1.0}};
    }

    // The completion lists in the window's control tree.
    std::vector<auto_complete_window*> lists_in_window() const {
        std::vector<auto_complete_window*> found;
        for_each_post_order(w->get_root_control(), [&found](control* c) {
            if (auto* list = dynamic_cast<auto_complete_window*>(c))
                found.push_back(list);
        });
        return found;
    }

    recent_entry_list history{64};
    std::unique_ptr<environment_scene> scene;
    SP<TextBufferView> view;
    SP<skyline_text_control> text;
    SP<control> root;
    window_impl* w = nullptr;
};

TEST_F(environment_main_queue, asking_for_completions_opens_the_list_once_the_loop_runs) {
    append_with_caret_at_end(U"Measure the dispatcher queue, then disp");
    command* ask = text->find_command("auto_complete");
    ASSERT_NE(ask, nullptr);
    ask->run(value());
    for (int i = 0; i < 20 && lists_in_window().empty(); ++i)
        pump();

    const std::vector<auto_complete_window*> lists = lists_in_window();
    ASSERT_EQ(lists.size(), 1u) << "no completion list in the window after the loop ran";
    EXPECT_TRUE(text->auto_complete_shown());
    const auto_complete_source* source = text->completion_handler().source();
    ASSERT_NE(source, nullptr);
    ASSERT_FALSE(source->rows().empty());
    EXPECT_EQ(source->entries()[size_t(source->rows()[0].entry)].display_text().to_string(), "dispatcher");
    EXPECT_EQ(&lists[0]->table(), &text->completion_handler().window()->table());
}

// The refresh is posted with a weak hold on its view: once the view's owner lets go, the view and its
// buffer go at once, not when the queue runs after the environment behind them is gone.
TEST_F(environment_main_queue, the_refresh_after_new_settings_runs_on_the_loop_without_holding_its_view) {
    int refreshed = 0;
    SP<TextBufferView> other =
        make_sp<TextBufferView>(scene->environment.create_buffer(), scene->environment.views);
    other->add_refresh_callback(this, [&refreshed] { ++refreshed; });
    other->options(make_sp<settings>(), true);
    EXPECT_EQ(refreshed, 0) << "the refresh waits for the loop";
    pump();
    EXPECT_EQ(refreshed, 1);

    other->options(make_sp<settings>(), true);
    other = nullptr;
    drop_control();
    scene.reset();
    pump();
    EXPECT_EQ(refreshed, 1) << "a view its owner let go is not refreshed";
}

} // namespace
