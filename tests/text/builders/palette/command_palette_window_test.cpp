// The command palette's host in a headless window: the palette is built once, when a window first
// holds the host, over the window's focus chain; a requested command is picked from the list, or
// added to it when the list lacks it, and runs once the palette has closed.
#include "text/builders/palette/command_palette_control.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/json/json_reader.h"
#include "platform/window/command_string.h"
#include "platform/window/key_binding_table.h"
#include "render/raster/skia_render_context.h"
#include "render/support/text_font_support.h"
#include "text/builders/palette/multi_step_input_control.h"
#include "text/view/environment/text_control_environment.h"
#include "ui/controls/tree/basic_container_control.h"
#include "ui/resources/settings_loader/settings_loader.h"
#include "ui/resources/support/resource_fixture.h"
#include "ui/widgets/filter/faux_filter_label_control.h"
#include "ui/widgets/table/table_control.h"
#include "ui/window/factory/default_window_factory.h"
#include "ui/window/impl/window_impl.h"
#include "ui/window/impl/window_list.h"

namespace resources_test {
namespace {

// Records its runs with the arguments as a command string.
class logged_palette_command : public command {
public:
    logged_palette_command(std::string name, std::vector<std::string>& log)
        : name_(std::move(name)), log_(log) {}
    const char* name() const override { return name_.c_str(); }
    void run(const value& args) override {
        std::string text;
        format_command_string(substring(name_), args, text);
        log_.push_back("run " + text);
    }

private:
    std::string name_;
    std::vector<std::string>& log_;
};

// The window's content: offers "commit" and "copy" and holds the palette's host.
class palette_window_root : public basic_container_control {
public:
    explicit palette_window_root(std::vector<std::string>& log) : log_(log) {}
    void create_commands(std::vector<std::unique_ptr<command>>& list) override {
        list.push_back(std::make_unique<logged_palette_command>("commit", log_));
        list.push_back(std::make_unique<logged_palette_command>("copy", log_));
    }

private:
    std::vector<std::string>& log_;
};

class command_palette_window_test : public resource_fixture {
protected:
    static void SetUpTestSuite() { test_support::use_test_fonts(); }
    void SetUp() override {
        mount({{"Packages/", dir / "p", {}}});
        install_raster_renderer();
    }
    // The windows go before the factory that made them.
    void TearDown() override {
        for (window* open : list_windows())
            open->close();
        EXPECT_TRUE(test_support::pump_until([] { return list_windows().empty(); }));
    }

    // Opens a window whose content holds a host asking for the command, if any.
    command_palette_control* open(const std::string& command, value::object args = {}) {
        root = SP<palette_window_root>(new palette_window_root(log));
        host = SP<command_palette_control>(new command_palette_control(
            &environment, &entries, command, std::move(args), {}, [this] { log.push_back("closed"); }));
        root->add_child(host.get());
        w = factory.create_window(nullptr, 600, 400, "palette", 0, root.get());
        if (w)
            w->show();
        for (int i = 0; i < 5; ++i)
            px_pump_message_loop(0, nullptr);
        return host.get();
    }

    settings_loader settings_files{loader, nullptr};
    text_control_environment environment{&loader, &settings_files, nullptr, nullptr, false};
    key_binding_table bindings;
    default_window_factory factory{&bindings, nullptr, nullptr};
    std::vector<command_palette_entry> entries = {{"Commit", "commit"}, {"Copy", "copy"}};
    std::vector<std::string> log;
    SP<palette_window_root> root;
    SP<command_palette_control> host;
    window* w = nullptr;
};

TEST_F(command_palette_window_test, the_palette_is_built_once_when_a_window_first_holds_it) {
    command_palette_control* palette_host = open("");
    ASSERT_NE(w, nullptr);
    multi_step_input_control* palette = palette_host->palette();
    ASSERT_NE(palette, nullptr) << "attaching to the window builds it";
    ASSERT_NE(palette->list(), nullptr);
    EXPECT_EQ(palette->list()->data_source().row_count(), 3) << "the two offered commands and About";
    palette_host->on_window_changed();
    EXPECT_EQ(palette_host->palette(), palette) << "a later notice keeps the palette";
    EXPECT_EQ(palette_host->first_child(), palette);
    EXPECT_EQ(palette_host->first_child()->next_sibling(), nullptr);
    EXPECT_TRUE(log.empty());
    // The open palette goes with its host while the text services are still there.
    root->remove_child(host.get());
    host = nullptr;
}

TEST_F(command_palette_window_test, a_requested_command_in_the_list_is_picked_and_runs_after_closing) {
    open("commit");
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(log, (std::vector<std::string>{"closed", "run commit"}));
    EXPECT_EQ(host->palette(), nullptr) << "closed by its run";
}

TEST_F(command_palette_window_test, a_requested_command_the_list_lacks_is_added_picked_and_run) {
    open("copy", parse_json(R"({"mode": "all"})").document.members());
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(log, (std::vector<std::string>{"closed", R"(run copy {"mode": "all"})"}));
    EXPECT_EQ(host->palette(), nullptr);
}

// The rows span the list, so the key bindings line up in one column at its right edge instead of
// trailing each caption, and the rows' bands (their table rows) are as wide as the list.
TEST_F(command_palette_window_test,
       key_bindings_stand_in_one_column_at_the_right_of_rows_as_wide_as_the_list) {
    parse_key_bindings(bindings, parse_json(R"([
        {"keys": ["ctrl+k"], "command": "commit"},
        {"keys": ["ctrl+shift+c"], "command": "copy"}
    ])")
                                     .document);
    entries = {{"Commit", "commit"}, {"Copy the whole selection as text", "copy"}};
    command_palette_control* palette_host = open("");
    ASSERT_NE(w, nullptr);
    multi_step_input_control* palette = palette_host->palette();
    ASSERT_NE(palette, nullptr);
    ASSERT_NE(palette->list(), nullptr);
    for (int i = 0; i < 5; ++i)
        px_pump_message_loop(0, nullptr);
    table_control& list = *palette->list();
    list.update_layout();

    std::vector<rect> keys;
    std::vector<rect> rows;
    const std::function<void(control&)> walk = [&](control& c) {
        const std::string classes = c.class_text() ? c.class_text() : "";
        if (dynamic_cast<faux_filter_label_control*>(&c) &&
            classes.find("key_binding") != std::string::npos &&
            !static_cast<faux_filter_label_control&>(c).text().empty())
            keys.push_back(c.bounds_in_window());
        if (classes == "mini_quick_panel_row")
            rows.push_back(c.bounds_in_window());
        for (control* child = c.first_child(); child; child = child->next_sibling())
            walk(*child);
    };
    walk(list);
    ASSERT_EQ(keys.size(), 2u) << "both rows show their key";
    EXPECT_NEAR(keys[0].x1, keys[1].x1, 0.5) << "the keys end in one column";
    const rect table = list.bounds_in_window();
    ASSERT_FALSE(rows.empty());
    for (const rect& row : rows)
        EXPECT_NEAR(row.x1 - row.x0, table.x1 - table.x0, 1.0) << "a row as wide as the list";
    EXPECT_GT(keys[0].x0, rows[0].x0 + (rows[0].x1 - rows[0].x0) / 2) << "the keys sit at the right";
    root->remove_child(host.get());
    host = nullptr;
}

} // namespace
} // namespace resources_test
