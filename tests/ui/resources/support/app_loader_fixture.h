// A loader subclass that records its hooks, over packages in a temporary data folder (shipped,
// user, installed archives, sibling editor, cache), on the headless platform with a manual clock.
#pragma once

#include "core/concurrency/clock.h"
#include "render/texture/texture_cache.h"
#include "support/temp_dir.h"
#include "ui/resources/app_loader/base_app_loader.h"
#include "ui/resources/support/resource_fixture.h"

#include <gtest/gtest.h>

#include <deque>
#include <memory>
#include <string>
#include <vector>

namespace resources_test {

class test_app_loader final : public base_app_loader {
public:
    test_app_loader(loader_config config, tick_clock& clock) : base_app_loader(std::move(config), clock) {}

    int app_ready_calls = 0;
    // Whether the theme was ready (its textures in) when the application became ready.
    bool theme_ready_at_app_ready = false;
    // How many boxes had been shown when the application became ready.
    size_t boxes_at_app_ready = 0;
    int theme_reloads = 0;
    int key_binding_reloads = 0;
    int settings_applied = 0;
    std::vector<std::string> archives;
    std::vector<std::string> hooks;

protected:
    void load_state() override { hooks.push_back("load_state"); }
    void on_package_archives(const std::vector<std::string>& paths) override { archives = paths; }
    void on_resources_ready() override { hooks.push_back("resources_ready"); }
    void on_settings_loaded() override { hooks.push_back("settings_loaded"); }
    void on_app_ready() override;
    void on_theme_reloaded() override { ++theme_reloads; }
    void on_key_bindings_reloaded() override { ++key_binding_reloads; }
    void on_global_settings_applied() override { ++settings_applied; }
    // Only settings files of the sibling editor.
    file_pattern_filter sibling_package_filter() override;
};

// Texture reads of URLs ending in the held name wait until the test lets them go; the others go
// through to the loader's reader.
class held_textures {
public:
    explicit held_textures(std::string held_suffix);
    ~held_textures();
    void release();
    bool holding() const { return !held_.empty(); }

private:
    struct held_read {
        std::string url;
        std::unique_ptr<texture_read_callback> callback;
        std::size_t limit;
    };
    std::string suffix_;
    std::deque<held_read> held_;
};

class app_loader_fixture : public ::testing::Test {
protected:
    app_loader_fixture();
    ~app_loader_fixture() override;

    loader_config config() const;
    // Writes the packages every test starts from: one of each file the loader reads, in Default.
    void write_default_packages();
    // Constructs and starts the loader; false when start refused.
    bool start(loader_config with);
    bool start() { return start(config()); }
    // Waits until no volume is scanning, then destroys the loader.
    void stop();
    // Until on_app_ready has run (or 30 s have passed).
    bool wait_ready();
    // Lets the watch see the disk's events and the reloads they start finish.
    void settle();
    bool watching();
    // Writes the file whole under a temporary name first, as an editor saves.
    void replace_file(const std::string& path, const std::string& text);
    // The dialog texts shown since the last call.
    std::vector<std::string> take_boxes();
    std::vector<std::string> key_commands();
    std::vector<std::string> pointer_commands(pointer_binding_table& table);
    std::vector<std::string> menu_captions();

    test_support::temp_dir dir;
    manual_tick_clock clock{100000};
    manual_tick_clock guard_clock{100000};
    headless_session session{clock};
    std::unique_ptr<test_app_loader> loader;
};

// A solid RGBA image of the size.
void write_png(const std::string& path, int width, int height, uint32_t rgba);

} // namespace resources_test
