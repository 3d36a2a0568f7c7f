// What the two dialog roles (the SSH passphrase prompt and git's credential helper) share: a loader
// that brings up the packages, settings and theme like the program's but keeps no session, the
// application object that only lets windows close, the dialog's key handling and the one window.
#pragma once

#include "core/memory/ref_counted.h"
#include "platform/px_platform.h"
#include "ui/controls/containers/themed_container_control.h"
#include "ui/controls/tree/window.h"
#include "ui/resources/app_loader/base_app_loader.h"

#include <memory>
#include <string>

class app_menu_delegate;
class button_control;
class compiled_theme;
class default_window_factory;
class text_control_environment;
class timer_scheduler;

// Allows every close request and the quit request; ignores the rest. Main thread.
class role_application final : public ref_counted,
                               public window_handler,
                               public px_application_event_handler {
public:
    void window_destroyed(window&) override {}
    bool may_end_session() override { return true; }
    // The session ends (SIGTERM, SIGHUP, SIGINT): the dialog goes unanswered, as a cancel.
    void quit_request(std::function<void(bool)> reply) override;
    void new_connection(px_ipc_connection*) override {}

protected:
    ~role_application() override = default;
};

// A dialog with OK and Cancel: Tab and Shift+Tab move the focus, Enter and keypad Enter press OK,
// Escape presses Cancel.
class role_dialog : public themed_container_control {
public:
    role_dialog();
    bool preview_event(const px_event_t& event) override;

    SP<button_control> ok;
    SP<button_control> cancel;

protected:
    ~role_dialog() override = default;
};

// "Cancel" and "OK" in a one-row grid, Cancel first.
SP<control> make_role_buttons(role_dialog& dialog);

// Whether the text would split git's or ssh's line protocol: a carriage return, a line feed or a
// NUL character.
bool breaks_line_protocol(const std::string& text);
// The error shown when an answer would.
inline constexpr const char* line_break_answer_error = "Line breaks are not allowed in this answer";

class role_app_loader : public base_app_loader {
public:
    explicit role_app_loader(loader_config config);
    ~role_app_loader() override;

    void set_window_factory(std::unique_ptr<default_window_factory> factory);
    void set_timers(std::unique_ptr<timer_scheduler> timers);
    default_window_factory* window_factory() const { return window_factory_.get(); }
    text_control_environment* text_environment() const { return text_environment_.get(); }

protected:
    void load_state() override {}
    void on_package_archives(const std::vector<std::string>&) override {}
    void on_resources_ready() override;
    void on_settings_loaded() override {}
    void on_app_ready() override;
    void on_global_settings_applied() override;
    file_pattern_filter sibling_package_filter() override;
    // Settings and colour-scheme errors are shown in a box, as binding and menu errors are.
    std::unique_ptr<notification_target> make_notification_target() override;

    // Makes the role's dialog; the window is made around it.
    virtual SP<role_dialog> build_dialog(text_control_environment& environment) = 0;
    virtual const char* window_title() const = 0;

private:
    void open_window();

    std::unique_ptr<default_window_factory> window_factory_;
    std::unique_ptr<app_menu_delegate> menu_delegate_;
    std::unique_ptr<text_control_environment> text_environment_;
    std::unique_ptr<timer_scheduler> timers_;
    SP<role_application> application_;
};

// The start-up both roles share, from the data folders to the end of the main loop: false when the
// platform or the loader cannot start ("Unable to init px" on standard error for the former).
bool run_role(const std::function<std::unique_ptr<role_app_loader>(loader_config)>& make_loader);
