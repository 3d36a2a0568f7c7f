// The automatic diff style: its threshold from the layered diff settings in the diff text's font,
// and one report, after the layout pass, each time the width crosses it.
#include "corvane/page_render/frame/automatic_diff_style.h"

#include "core/concurrency/work_queue.h"
#include "platform/px_platform.h"
#include "render/support/text_font_support.h"
#include "support/temp_dir.h"
#include "text/view/environment/text_control_environment.h"
#include "ui/builders/support/sized_builder.h"
#include "ui/resources/settings/settings.h"
#include "ui/resources/settings_loader/settings_loader.h"
#include "ui/resources/support/resource_fixture.h"

#include <gtest/gtest.h>

#include <vector>

namespace resources_test {
namespace {

using test_support::write_file;

class automatic_diff_style_test : public resource_fixture {
protected:
    static void SetUpTestSuite() { test_support::use_test_fonts(); }
    void SetUp() override {
        write_file(dir / "p/Default/Base File.velvane-settings",
                   R"({"font_face": "DejaVu Sans Mono", "font_size": 10})");
        mount({{"Packages/", dir / "p", {}}});
    }
    void set_min_chars(const char* file, int64_t chars) {
        const SP<settings> layer = settings_files.load(file);
        layer->set("auto_diff_style_min_chars", value(chars));
        layer->notify_changed();
    }
    // Runs what was posted to the main queue, as the loop would after the layout pass.
    static void run_main_queue() {
        std::vector<queue_entry> due;
        int64_t next = 0;
        px_main_queue.take_due(due, next);
        for (queue_entry& entry : due)
            entry.item->run();
    }

    settings_loader settings_files{loader, nullptr};
    text_control_environment environment{&loader, &settings_files, nullptr, nullptr, false};
};

TEST_F(automatic_diff_style_test, the_threshold_follows_the_layered_minimum_in_the_diff_font) {
    const double unset = automatic_diff_style_threshold(environment);
    // Two columns of 84 characters; DejaVu Sans Mono's advance is about 0.6 em, and size 10 is
    // 13⅓ pixels.
    EXPECT_GT(unset, 2 * 84 * 7.3);
    EXPECT_LT(unset, 2 * 84 * 8.3);
    const double char_width = unset / (2 * 84);

    const struct {
        const char* file;
        int64_t chars;
        int64_t in_effect;
    } rows[] = {
        {"Preferences.velvane-settings", 60, 60},
        // Diff beats Preferences, and Diff - Theme beats Diff.
        {"Diff.velvane-settings", 70, 70},
        {"Preferences.velvane-settings", 50, 70},
        {"Diff - Theme.velvane-settings", 20, 20},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(testing::Message() << r.file << " " << r.chars);
        set_min_chars(r.file, r.chars);
        EXPECT_NEAR(automatic_diff_style_threshold(environment), 2 * (r.in_effect + 4) * char_width, 1e-3);
    }
}

TEST_F(automatic_diff_style_test, the_style_is_reported_once_per_crossing_after_the_layout) {
    std::vector<int32_t> reports;
    automatic_diff_style_builder b(
        std::make_unique<sized_builder>(vec2{10, 10}), file_diff_style::inline_hunks,
        [&](file_diff_style style) { reports.push_back(int32_t(style)); }, environment);
    const SP<control> made = b.create();
    auto& handler = static_cast<automatic_diff_style_handler&>(*made);
    const double threshold = handler.threshold;
    ASSERT_GT(threshold, 0);
    ASSERT_NE(handler.first_child(), nullptr);

    const struct {
        double width;
        std::vector<int32_t> reports;
    } steps[] = {
        {threshold - 1, {}},     {threshold, {1}},         {threshold + 200, {1}},
        {threshold - 1, {1, 0}}, {threshold - 50, {1, 0}},
    };
    for (const auto& s : steps) {
        SCOPED_TRACE(s.width);
        const size_t before = reports.size();
        handler.set_bounds({0, 0, s.width, 300});
        handler.update_layout();
        EXPECT_EQ(handler.first_child()->bounds(), (rect{0, 0, s.width, 300}));
        EXPECT_EQ(reports.size(), before) << "reported during the layout pass";
        run_main_queue();
        EXPECT_EQ(reports, s.reports);
    }

    // A render keeps the handler and its child and hands it the model's style.
    automatic_diff_style_builder again(
        std::make_unique<sized_builder>(vec2{10, 10}), file_diff_style::side_by_side,
        [&](file_diff_style style) { reports.push_back(int32_t(style) + 10); }, environment);
    control* child = handler.first_child();
    EXPECT_EQ(create_or_update_child(&again, made.get()).get(), made.get());
    EXPECT_EQ(handler.first_child(), child);
    EXPECT_EQ(handler.current_style, file_diff_style::side_by_side);
    handler.set_bounds({0, 0, threshold - 1, 300});
    handler.update_layout();
    run_main_queue();
    EXPECT_EQ(reports, (std::vector<int32_t>{1, 0, 10}));
}

} // namespace
} // namespace resources_test
