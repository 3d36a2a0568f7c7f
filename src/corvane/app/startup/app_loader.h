// The program's resource loader: on top of the base it reads the two session files, makes the text
// services, switches OpenGL windows on when asked, layers the theme-specific settings files, and
// once every start-up load has finished builds the application and restores the session (after
// waiting for a forwarded command line when asked to). It keeps re-applying the diff styles when
// settings, colour schemes or the theme change.
#pragma once

#include "core/json/json_value.h"
#include "core/memory/ref_counted.h"
#include "ui/resources/app_loader/base_app_loader.h"

#include <memory>
#include <string>
#include <vector>

class app_menu_delegate;
class command_loader;
class default_window_factory;
class lexing_environment;
class log_message_router;
class main_application;
class secondary_window_list;
class text_control_environment;
class timer_scheduler;
struct command_line;

struct app_loader_setup {
    loader_config config;
    // Where the session files are.
    std::string state_directory;
    // Both outlive the loader.
    command_line* line = nullptr;
    log_message_router* log_router = nullptr;
    // Tests: no text services (their packages hold no syntaxes).
    bool text_services = true;
};

class app_loader final : public base_app_loader {
public:
    // A restore waits for a forwarded command line at most this many times this long.
    static constexpr int wait_attempts = 40;
    static constexpr int wait_step_ms = 25;

    explicit app_loader(app_loader_setup setup);
    app_loader(app_loader_setup setup, tick_clock& clock);
    ~app_loader() override;

    // Given by the start-up sequence before start.
    void set_window_factory(std::unique_ptr<default_window_factory> factory);
    void set_secondary_windows(std::unique_ptr<secondary_window_list> list);
    void set_timers(std::unique_ptr<timer_scheduler> timers);

    default_window_factory* window_factory() const { return window_factory_.get(); }
    main_application* application() const { return application_.get(); }
    text_control_environment* text_environment() const { return text_environment_.get(); }
    // The palette's command files, read once the resources are ready.
    command_loader* commands() const { return commands_.get(); }
    // The process-wide menu delegate, installed when the application is ready.
    app_menu_delegate* menu_delegate() const { return menu_delegate_.get(); }
    const value& session() const { return session_; }
    const value& auto_save_session() const { return auto_save_session_; }
    // Whether the window factory makes OpenGL windows.
    bool opengl() const;

    // Re-applies the diff colours and the theme when a colour scheme the diff settings name changed.
    void file_modified(substring path) override;

protected:
    void load_state() override;
    void on_package_archives(const std::vector<std::string>&) override {}
    void on_resources_ready() override;
    void on_settings_loaded() override;
    void on_app_ready() override;
    void on_theme_reloaded() override;
    void on_global_settings_applied() override;
    file_pattern_filter sibling_package_filter() override;
    // Settings and colour-scheme errors are shown in a box, as binding and menu errors are.
    std::unique_ptr<notification_target> make_notification_target() override;

private:
    class read_session_callback;

    void read_session(const char* file_name, value& target);
    // Moves a session file that is there but gives no session to path + ".bad" and keeps what to
    // tell the user.
    void set_session_aside(const std::string& path, const std::string& problem);
    void wait_restore(int attempt);
    void restore();
    void apply_diff_settings();

    app_loader_setup setup_;
    std::unique_ptr<default_window_factory> window_factory_;
    std::unique_ptr<text_control_environment> text_environment_;
    std::unique_ptr<lexing_environment> lexing_;
    std::unique_ptr<timer_scheduler> timers_;
    SP<main_application> application_;
    std::unique_ptr<secondary_window_list> secondary_windows_;
    std::unique_ptr<command_loader> commands_;
    std::unique_ptr<app_menu_delegate> menu_delegate_;
    value session_;
    value auto_save_session_;
    // Shown once the application is ready.
    std::vector<std::string> session_problems_;
    // Every session read answers through this; cleared when the loader goes.
    std::shared_ptr<app_loader*> self_ = std::make_shared<app_loader*>(this);
};

// The companion of a theme-specific settings file for a theme: "Diff - Theme.velvane-settings"
// with "Corvane.velvane-theme" is "Diff - Corvane.velvane-settings".
std::string theme_settings_companion(const std::string& file_name, const std::string& theme_name);
