// The multi-step input drawn with real text fields: typing filters the list, Enter answers with a
// chip in the field, Backspace steps back, and the run at the end may delete the control.
#include "text/builders/palette/multi_step_input_control.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/px_event.h"
#include "render/support/text_font_support.h"
#include "text/buffer/buffer/text_buffer.h"
#include "text/buffer/view/text_buffer_view.h"
#include "text/view/environment/skyline_widget_control.h"
#include "text/view/environment/text_control_environment.h"
#include "ui/resources/settings_loader/settings_loader.h"
#include "ui/resources/support/resource_fixture.h"
#include "ui/widgets/html/html_control.h"
#include "ui/widgets/table/table_control.h"

namespace resources_test {
namespace {

// A command list, then a text argument; the run is recorded and destroys the control.
class two_step_source : public multi_step_input_data_source {
public:
    two_step_source(std::vector<std::string>& log, SP<multi_step_input_control>& holder)
        : log_(log), holder_(holder) {}
    input_step_kind load_step(const value::array& path, input_step& step, memory_arena& arena) override {
        if (path.empty()) {
            for (const char* item : {"Commit", "Create <branch> & switch"})
                step.items.push_back(make_filter_item(item, arena, "", true));
            return input_step_kind::list;
        }
        if (path.size() == 1) {
            step.placeholder = "Name";
            return input_step_kind::text;
        }
        return input_step_kind::complete;
    }
    std::string display_text(const value&, substring item_text) override { return item_text.to_string(); }
    value value_for_item(const value::array&, int64_t index, substring) override { return value(index); }
    input_preview preview(const value::array& path) override {
        return {path.size() == 2 ? "<a href='velv:danger'>" + path.back().string_value() + "</a>" : "",
                false};
    }
    bool validate(const value::array&, const value&) override { return true; }
    void leave_step(const value::array&) override {}
    void step_entered(const value::array&, const value&) override {}
    void run(std::vector<std::string> texts, value::array path) override {
        std::vector<std::string>& log = log_;
        log.push_back("run " + texts[1] + " " + std::to_string(path[0].integer_value()));
        holder_->parent()->remove_child(holder_.get());
        holder_ = nullptr;
        log.push_back("closed");
    }
    SP<control> create_row_control(const value::array&, substring, bool, int64_t, const filter_item&,
                                   const filter_item_details*, int64_t, bool) override {
        return nullptr;
    }
    value initial_value(const value::array&) override { return value(); }

private:
    std::vector<std::string>& log_;
    SP<multi_step_input_control>& holder_;
};

px_event_t key(int32_t code, bool down = true) {
    px_event_t e(px_event_key, nullptr);
    e.key.down = down;
    e.key.key_code = code;
    return e;
}

class multi_step_input_control_test : public resource_fixture {
protected:
    // Rows and chips measure text: with the fonts the tests ship, whatever the machine has.
    static void SetUpTestSuite() { test_support::use_test_fonts(); }
    void SetUp() override {
        mount({{"Packages/", dir / "p", {}}});
        root = make_sp<control>();
        palette = SP<multi_step_input_control>(new multi_step_input_control(
            std::make_unique<two_step_source>(log, palette),
            [this] {
                return SP<skyline_text_control>(
                    make_sp<skyline_widget_control>(environment, 0, nullptr, true));
            },
            value()));
        root->add_child(palette.get());
        palette->start();
    }
    void type(const std::string& text) {
        palette->text_input()->set_text(text, false);
        palette->update_state();
    }

    settings_loader settings_files{loader, nullptr};
    text_control_environment environment{&loader, &settings_files, nullptr, nullptr, false};
    std::vector<std::string> log;
    SP<control> root;
    SP<multi_step_input_control> palette;
};

TEST_F(multi_step_input_control_test, typing_enter_chips_backspace_and_the_run_that_deletes_it) {
    ASSERT_TRUE(palette->list());
    EXPECT_EQ(palette->list()->data_source().row_count(), 2);
    type("create");
    EXPECT_EQ(palette->list()->data_source().row_count(), 1);

    EXPECT_TRUE(palette->preview_event(key(px_key_enter)));
    ASSERT_TRUE(palette);
    EXPECT_EQ(palette->list(), nullptr);
    ASSERT_TRUE(palette->text_input());
    EXPECT_EQ(palette->text_input()->placeholder(), U"Name");
    EXPECT_EQ(palette->steps().chips(),
              std::vector<std::string>{
                  "<body id=command-palette-command>Create &lt;branch&gt; &amp; switch</body>"});
    EXPECT_NE(palette->text_input()->view().buffer().phantom_region(palette.get()).a, -1);

    // The preview embeds typed text; its links must not run program commands.
    type("topic");
    ASSERT_TRUE(palette->preview_area());
    EXPECT_TRUE(palette->preview_area()->visible());
    EXPECT_FALSE(palette->preview_area()->document_is_own());
    // No background of its own (the panel's shows through, dark in a dark theme) and the text in the
    // quick panel's face and colour rather than the document defaults.
    const std::string& css = palette->preview_area()->style().css;
    EXPECT_NE(css.find("html {background-color: #00000000; font-family: \""), std::string::npos) << css;
    EXPECT_NE(css.find("--background:"), std::string::npos) << css;

    // Backspace deletes characters first; only an empty field steps back.
    EXPECT_FALSE(palette->preview_event(key(px_key_backspace)));
    type("");
    EXPECT_TRUE(palette->preview_event(key(px_key_backspace)));
    ASSERT_TRUE(palette->list());
    EXPECT_TRUE(palette->steps().chips().empty());

    palette->preview_event(key(px_key_enter));
    type("main");
    EXPECT_TRUE(palette->preview_event(key(px_key_keypad_enter)));
    EXPECT_FALSE(palette);
    EXPECT_EQ(log, (std::vector<std::string>{"run main 0", "closed"}));
    EXPECT_EQ(root->first_child(), nullptr);
}

} // namespace
} // namespace resources_test
