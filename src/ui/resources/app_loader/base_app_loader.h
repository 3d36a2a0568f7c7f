// Brings up everything the user interface takes from resource packages: mounts the shipped, archived,
// sibling, development and user packages and the cache, reads the ignored packages, loads the key
// bindings, both pointer-binding sets, the main menu, the settings and the theme, applies the global
// settings, and once every one of these asynchronous steps has finished calls on_app_ready. From
// then on it reloads whatever a resource or settings change affects. Main thread only; it lives from
// before the main loop starts until the program ends.
#pragma once

#include "core/fs/file_pattern.h"
#include "core/memory/ref_counted.h"
#include "core/text/substring.h"
#include "platform/menu/menu_set.h"
#include "platform/window/key_binding_table.h"
#include "platform/window/pointer_binding.h"
#include "ui/resources/app_loader/global_settings.h"
#include "ui/resources/app_loader/loader_config.h"
#include "ui/resources/loader/resource_change_listener.h"
#include "ui/resources/settings_loader/notification_target.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class async_file_system;
class compiled_theme;
class resource_loader;
class settings;
class settings_loader;
class tick_clock;
struct load_error;

class base_app_loader : public resource_change_listener {
public:
    // Registers "file://" and "res://" and points texture reads at them; reads nothing yet. The
    // clock times the guard against ignore loops.
    explicit base_app_loader(loader_config config);
    base_app_loader(loader_config config, tick_clock& clock);
    ~base_app_loader() override;
    base_app_loader(const base_app_loader&) = delete;
    base_app_loader& operator=(const base_app_loader&) = delete;

    // Begins loading. False, having done nothing, when io_threads is outside 1..256 or a required
    // folder is empty.
    bool start();
    // Ends one start-up step; the last one makes the loader live and calls on_app_ready.
    void callback_finished();

    resource_loader& resources() { return *resources_; }
    settings_loader* settings_files() { return settings_loader_.get(); }
    const SP<settings>& preferences() const { return preferences_; }
    const SP<settings>& theme_settings() const { return theme_settings_; }
    const SP<compiled_theme>& current_theme() const { return current_theme_; }
    const std::string& theme_name() const { return theme_name_; }
    const std::vector<std::string>& ignored_packages() const { return ignored_packages_; }
    // Filled in place on every reload: windows may point at them for the loader's whole life.
    key_binding_table& key_bindings() { return key_bindings_; }
    pointer_binding_table& pointer_bindings() { return pointer_bindings_; }
    pointer_binding_table& scroll_bar_pointer_bindings() { return scroll_bar_pointer_bindings_; }
    menu_set& main_menu() { return main_menu_; }
    bool ready() const { return ready_; }

    // Change callbacks of the preferences, run once more at the end of start-up.
    void apply_global_settings();
    void refresh_theme();

    // Resource changes, in batches; acted on only once the loader is live.
    void begin_changes() override {}
    void end_changes() override;
    void file_modified(substring path) override;
    void file_added(substring path) override { base_app_loader::file_modified(path); }
    void file_removed(substring path) override { base_app_loader::file_modified(path); }

protected:
    // One more start-up step of the subclass's own, ended by callback_finished.
    void add_pending_step() { ++pending_steps_; }
    virtual void on_key_bindings_reloaded() {}
    virtual void load_state() = 0;
    // The mounted package archives, sorted.
    virtual void on_package_archives(const std::vector<std::string>& archive_paths) = 0;
    virtual void on_resources_ready() = 0;
    virtual void on_settings_loaded() = 0;
    // Exactly once.
    virtual void on_app_ready() = 0;
    virtual void on_theme_reloaded() {}
    virtual void on_global_settings_applied() {}
    // What of the sibling editor's packages is mounted; empty lets everything through.
    virtual file_pattern_filter sibling_package_filter() { return {}; }
    virtual std::string explicit_theme_name() { return {}; }
    virtual std::string override_theme_text() { return {}; }
    // Where settings load errors are shown: the text engine's notification manager, which lives
    // above this library. None: they are logged.
    virtual std::unique_ptr<notification_target> make_notification_target() { return nullptr; }

private:
    class theme_load_token;
    friend class loader_steps;

    void prescan_step_done();
    void ignored_packages_read(std::vector<std::string> names);
    void zip_files_scanned();
    void scan_packages(bool announce_ready);
    void resources_ready();
    void settings_loaded(SP<settings> loaded);
    void key_bindings_loaded(value& bindings, std::vector<load_error>& errors, bool reload);
    void pointer_bindings_loaded(pointer_binding_table& table, value& bindings,
                                 std::vector<load_error>& errors, bool start_step);
    void menu_loaded(value& menu, std::vector<load_error>& errors, bool start_step);
    void start_value_loads(bool keymap, bool mousemap, bool menu, bool start_step);
    std::string resolve_theme_name() const;
    void apply_overlay_scroll_bars();
    void relink_widget_theme_settings();
    void update_ignored_packages();
    void load_theme(bool start_step);
    // Shows the compile's errors, if any, in one box before the theme goes into use.
    void theme_ready(const SP<compiled_theme>& theme, bool start_step);
    // Each text in a box of its own; during the start, once the application is ready: a box runs
    // a loop of its own, and one held open before then would keep the application (and so the
    // answer to every launcher that forwards a command line) from coming.
    void show_error_boxes(std::vector<std::string> texts);

    loader_config config_;
    int32_t pending_steps_ = 0;
    int32_t pending_prescan_ = 0;
    std::unique_ptr<async_file_system> files_;
    std::unique_ptr<resource_loader> resources_;
    std::unique_ptr<resource_loader> archive_scanner_;
    std::vector<std::string> ignored_packages_;
    std::unique_ptr<notification_target> notifications_;
    std::unique_ptr<settings_loader> settings_loader_;
    SP<settings> preferences_;
    SP<settings> theme_settings_;
    std::string theme_name_;
    SP<compiled_theme> current_theme_;
    key_binding_table key_bindings_;
    pointer_binding_table pointer_bindings_;
    pointer_binding_table scroll_bar_pointer_bindings_;
    menu_set main_menu_;
    struct reload_flags {
        bool keymap = false;
        bool mousemap = false;
        bool menu = false;
        bool theme = false;
    } reload_;
    ignore_loop_guard loop_guard_;
    bool ready_ = false;
    // The start's error boxes, shown once the application is ready.
    std::vector<std::string> start_error_boxes_;
    // Theme loads still running; told when the loader goes first.
    std::vector<theme_load_token*> theme_loads_;
    // What the process-wide named listener reaches; emptied when the loader goes, since that
    // listener stays registered.
    std::shared_ptr<base_app_loader*> self_ = std::make_shared<base_app_loader*>(this);
};
