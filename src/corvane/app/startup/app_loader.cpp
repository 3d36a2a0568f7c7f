// The program's loader: session reads, text services, OpenGL, theme-specific settings, the
// application and the restore.
#include "corvane/app/startup/app_loader.h"

#include "core/base/log.h"
#include "core/concurrency/clock.h"
#include "core/concurrency/timer.h"
#include "core/fs/async_file_system.h"
#include "core/fs/file.h"
#include "core/fs/path.h"
#include "core/json/json_reader.h"
#include "corvane/app/menus/app_menu_delegate.h"
#include "corvane/app/self_update/update_dialog.h"
#include "corvane/app/shell/main_application.h"
#include "corvane/app/startup/diff_theme_settings.h"
#include "corvane/app/startup/sibling_package_filter.h"
#include "corvane/app/windows/secondary_window_list.h"
#include "corvane/app_core/command_line/command_line.h"
#include "corvane/lexed/environment/package_lexing_environment.h"
#include "corvane/operations/settings/preference_defaults.h"
#include "corvane/palette/commands/command_loader.h"
#include "platform/menu/px_menu.h"
#include "platform/px_dialog.h"
#include "platform/px_platform.h"
#include "platform/px_timeouts.h"
#include "platform/px_window.h"
#include "text/syntax/schemes/selector_styler.h"
#include "text/syntax/schemes/styler_manager.h"
#include "text/view/environment/text_control_environment.h"
#include "text/view/notify/error_box.h"
#include "ui/controls/tree/control.h"
#include "ui/controls/tree/window.h"
#include "ui/resources/appearance/appearance_choice.h"
#include "ui/resources/cache/startup_cache.h"
#include "ui/resources/loader/resource_loader.h"
#include "ui/resources/settings/settings.h"
#include "ui/resources/settings_loader/settings_loader.h"
#include "ui/resources/theme/compiled_theme.h"
#include "ui/resources/theme/theme_font_setting.h"
#include "ui/window/factory/default_window_factory.h"
#include "ui/window/impl/window_impl.h"
#include "ui/window/impl/window_list.h"

#include <sstream>

namespace {

// Carries start-up from the first session reads to a restored session, then keeps open windows in
// step with the theme and settings. Each session read is counted as a pending step and parsed off
// the UI thread, and its result is held until the application exists. The stages build on each
// other: commands and text services first, the OpenGL flag next, then the application, which
// borrows raw pointers to what the loader owns. Timers and read callbacks reach the loader through
// the shared self_ cell, which the destructor nulls.
constexpr uint64_t session_size_limit = uint64_t{1} << 30;

} // namespace

// Parses on the reading thread; counts the step down on the UI thread, read or not. A file that is
// there but cannot be read or parsed is moved aside to path + ".bad" before a save can replace it,
// and the user is told once the application is up.
class app_loader::read_session_callback final : public read_file_callback {
public:
    read_session_callback(std::shared_ptr<app_loader*> loader, value& target)
        : loader_(std::move(loader)), target_(target) {}

    // Null data leaves both the target and problem_ untouched; main_file_read then decides whether
    // the file is missing or unreadable.
    void file_read(substring, const char* data, uint64_t size) override {
        if (!data)
            return;
        json_parse_result parsed = parse_json(substring(data, data + size));
        if (!parsed) {
            std::ostringstream text;
            text << "error parsing session: " << parsed.error->message << " at: " << parsed.error->line + 1
                 << ":" << parsed.error->column + 1;
            problem_ = text.str();
            log_stream() << problem_;
            return;
        }
        target_ = std::move(parsed.document);
    }
    void main_file_read(substring path, const char* data, uint64_t) override {
        app_loader* loader = *loader_;
        // The loader is gone, so there is no step left to count down and nobody to tell.
        if (!loader)
            return;
        file_info info;
        // A missing file also arrives as null data but is no problem: the session just stays
        // empty. Only a file that stat can find is reported as unreadable.
        if (!data && stat_path(path.to_string().c_str(), info))
            problem_ = "it cannot be read";
        if (!problem_.empty())
            loader->set_session_aside(path.to_string(), problem_);
        // Comes last because on_app_ready empties session_problems_; a problem recorded after the
        // final step was counted down could miss that.
        loader->callback_finished();
    }

private:
    std::shared_ptr<app_loader*> loader_;
    value& target_;
    // Why a file that is there gives no session; empty when it read or is missing.
    std::string problem_;
};

void app_loader::set_session_aside(const std::string& path, const std::string& problem) {
    const std::string kept = path + ".bad";
    std::string text = "The session file " + path + " could not be used (" + problem + ").";
    // A failed rename does not stop the start-up; it only changes what the user is told, and the
    // message is queued either way.
    if (rename_file(path.c_str(), kept.c_str())) {
        text += " It was kept as " + kept + ".";
    } else {
        text += " It could not be kept aside and will be replaced when the session is saved.";
    }
    log_stream() << text;
    session_problems_.push_back(std::move(text));
}

// The base is initialised before setup_, so it reads setup.config while setup is still whole; the
// move happens afterwards.
app_loader::app_loader(app_loader_setup setup) : base_app_loader(setup.config), setup_(std::move(setup)) {}

app_loader::app_loader(app_loader_setup setup, tick_clock& clock)
    : base_app_loader(setup.config, clock), setup_(std::move(setup)) {}

// Tears down in dependency order. Nulling self_ first turns pending timers and the UI-thread half
// of outstanding reads into no-ops.
app_loader::~app_loader() {
    *self_ = nullptr;
    // The handler is the application itself, so it is uninstalled before application_ is released.
    px_set_application_event_handler(nullptr);
    // Clears the process-wide delegate only if it is still this loader's, so one installed by
    // someone else stays.
    if (menu_delegate_ && px_default_menu_delegate() == menu_delegate_.get())
        px_set_default_menu_delegate(nullptr);
    // The delegate's lookup holds a raw pointer to the application, so it goes before the
    // application does.
    menu_delegate_.reset();
    commands_.reset();
    application_ = nullptr;
    // Built on the finder, loader and meta info manager of the text environment, so it is
    // destroyed first.
    lexing_.reset();
    // Before the loader is ready the environment is let go without being destroyed, and its
    // destructor does not run.
    if (ready())
        text_environment_.reset();
    else
        (void)text_environment_.release();
}

void app_loader::set_window_factory(std::unique_ptr<default_window_factory> factory) {
    window_factory_ = std::move(factory);
}

void app_loader::set_secondary_windows(std::unique_ptr<secondary_window_list> list) {
    secondary_windows_ = std::move(list);
}

void app_loader::set_timers(std::unique_ptr<timer_scheduler> timers) {
    timers_ = std::move(timers);
}

bool app_loader::opengl() const {
    return window_factory_ && (window_factory_->base_flags & px_window_opengl) != 0;
}

file_pattern_filter app_loader::sibling_package_filter() {
    return make_sibling_package_filter();
}

std::unique_ptr<notification_target> app_loader::make_notification_target() {
    return new_notification_manager(false);
}

// --- Start-up ---

void app_loader::read_session(const char* file_name, value& target) {
    // Counted before the read is issued, so a quick answer cannot count down a step that was not
    // yet added.
    add_pending_step();
    resources().file_system().read_file(path_join(setup_.state_directory, file_name),
                                        std::make_unique<read_session_callback>(self_, target),
                                        session_size_limit, 0);
}

void app_loader::load_state() {
    read_session("Session.velvane_session", session_);
    read_session("Auto Save Session.velvane_session", auto_save_session_);
}

void app_loader::on_resources_ready() {
    commands_ = std::make_unique<command_loader>(resources());
    // Without text services both text_environment_ and lexing_ stay null, which is why later uses
    // of the environment test it first.
    if (!setup_.text_services)
        return;
    text_environment_ = std::make_unique<text_control_environment>(&resources(), settings_files(),
                                                                   &main_menu(), window_factory_.get(), true);
    lexing_ = std::make_unique<package_lexing_environment>(*text_environment_->syntax_finder,
                                                           *text_environment_->syntax_loader,
                                                           *text_environment_->meta_info_manager);
}

void app_loader::on_settings_loaded() {
    substring acceleration;
    // The comparison ignores case, so "OpenGL" works too. The flag is only ever added: a missing
    // or different value leaves the factory's flags as they were given.
    if (preferences() && preferences()->get_substring(prefs::hardware_acceleration.key, acceleration) &&
        acceleration.equals_nocase("opengl") && window_factory_)
        window_factory_->base_flags |= px_window_opengl;
}

void app_loader::on_app_ready() {
    if (text_environment_)
        text_environment_->load_settings();
    startup_cache_write();

    // Most of these are borrowed pointers into the loader's own members, so the loader must
    // outlive the application's use of them.
    application_services services;
    services.factory = window_factory_.get();
    services.file_system = &resources().file_system();
    services.text_environment = text_environment_.get();
    services.lexing = lexing_.get();
    services.log_router = setup_.log_router;
    services.resources = &resources();
    services.timers = timers_.get();
    services.key_bindings = &key_bindings();
    services.pointer_bindings = &pointer_bindings();
    services.theme = current_theme();
    services.settings = preferences();
    services.secondary_windows = secondary_windows_.get();
    services.commands = commands_.get();
    // With no command line, safe mode is off.
    services.safe_mode = setup_.line && setup_.line->safe_mode;
    services.packages_path = setup_.config.shipped_packages_path;
    services.state_directory = setup_.state_directory;
    services.program_directory = executable_directory();
    application_ = make_sp<main_application>(std::move(services));
    px_set_application_event_handler(application_.get());
    menu_delegate_ = std::make_unique<app_menu_delegate>(
        [app = application_.get()](substring name) { return app->find_command(name); }, &key_bindings());
    px_set_default_menu_delegate(menu_delegate_.get());
    // on_global_settings_applied skips the application while there is none, so the current
    // settings are pushed once here, before any session window is restored.
    application_->apply_global_settings();
    // The automatic update check reads the choice once, now.
    if (bool update_check = true; preferences() && preferences()->get_bool("update_check", update_check))
        set_automatic_update_check(update_check);

    std::ostringstream uptime;
    uptime << process_uptime_seconds();
    log_stream() << "pre session restore time: " << uptime.str();

    // Said once the start-up is over: a box now would hold it up in its own loop.
    for (std::string& text : session_problems_)
        px_main_queue.post([text = std::move(text)] { px_show_error_message(nullptr, text); });
    // The texts were moved into the posted tasks, leaving only emptied strings behind.
    session_problems_.clear();

    // Groups the windows opened by an immediate restore. If wait_restore sets a timer instead, the
    // batch ends below and the restore runs later, outside it.
    px_begin_window_batch();
    application_->load_session_state(auto_save_session_, session_);
    if (setup_.line && setup_.line->wait)
        wait_restore(0);
    else
        restore();
    px_end_window_batch();
}

void app_loader::restore() {
    // Stands in when the setup has no command line, so restore_session gets a valid reference.
    static const command_line no_line;
    application_->restore_session(auto_save_session_, session_, setup_.line ? *setup_.line : no_line);
    // The application has taken what it needs, so both documents are dropped; session() and
    // auto_save_session() return empty values from here on.
    session_ = value();
    auto_save_session_ = value();
}

// Polls by rescheduling itself until a window exists or the attempts run out. Attempts 0 to 39 can
// each set a 25 ms timer, so the wait is about one second at most; attempt 40 logs the timeout.
// Both outcomes end in restore().
void app_loader::wait_restore(int attempt) {
    if (attempt < wait_attempts && application_->windows().empty()) {
        // Captures the shared cell rather than this, so a timer firing after the loader is
        // destroyed finds null and does nothing.
        px_set_timeout(
            [self = self_, attempt] {
                if (app_loader* loader = *self)
                    loader->wait_restore(attempt + 1);
            },
            wait_step_ms);
        return;
    }
    if (attempt >= wait_attempts)
        log_stream() << "Error: Timeout waiting for IPC connection";
    restore();
}

// --- Changes ---

void app_loader::on_theme_reloaded() {
    // Puts the diff palette and fonts on the new theme before windows and the application receive
    // it.
    apply_diff_settings();
    for (window_impl* w : list_windows()) {
        // A window may have no root control, and then there is nothing to give the theme to.
        if (w->get_root_control())
            w->get_root_control()->set_theme(current_theme().get());
    }
    if (application_)
        application_->set_theme(current_theme());
    if (secondary_windows_)
        secondary_windows_->set_theme(current_theme().get());
}

void app_loader::on_global_settings_applied() {
    if (application_)
        application_->apply_global_settings();
    std::string theme_name;
    // The companion files depend on the theme name, so it is resolved before the layering.
    resolve_theme_setting(preferences(), theme_name, default_theme_name);
    for (const char* file : {"Commit Message - Theme.velvane-settings", "File Mode - Theme.velvane-settings",
                             "Diff - Theme.velvane-settings"})
        ::layer_theme_settings(settings_files(), file, theme_name);
    // Must follow the loop: the diff settings read "Diff - Theme.velvane-settings", whose parent
    // may just have changed.
    apply_diff_settings();
    if (application_)
        application_->refresh_tabs();
}

std::string theme_settings_companion(const std::string& file_name, const std::string& theme_name) {
    // Cuts at the first separator: in "File Mode - Theme.velvane-settings" it is found at 9,
    // giving the head "File Mode". A name without one is kept whole, extension included.
    const size_t dash = file_name.find(" - ");
    const std::string head = dash == std::string::npos ? file_name : file_name.substr(0, dash);
    return head + " - " + path_stem(substring(theme_name)).to_string() + ".velvane-settings";
}

// Passes false for the font face, so a "font_face" in the diff settings is ignored here.
void app_loader::apply_diff_settings() {
    ::apply_diff_settings(current_theme().get(), settings_files(), text_environment_.get(), preferences(),
                          false);
}

void app_loader::file_modified(substring path) {
    base_app_loader::file_modified(path);
    SP<settings> d = ::diff_settings(settings_files());
    // Stays in force when the diff settings name no scheme.
    std::string scheme = default_diff_color_scheme;
    d->get_string("color_scheme", scheme);
    const std::string stem = path_stem(substring(scheme)).to_string();
    // The leading slash demands a whole file name: for the stem "Diff", "/a/Diff.tmTheme" matches
    // but "/a/MyDiff.tmTheme" does not. The directory is not compared, so a file of that name
    // anywhere counts.
    if (path.ends_with_nocase("/" + stem + ".velvane-color-scheme") ||
        path.ends_with_nocase("/" + stem + ".tmTheme")) {
        // The styler is reloaded first, because apply_diff_settings takes its colours from this
        // manager; the theme is refreshed last, once it has them.
        if (text_environment_ && text_environment_->styler_manager)
            text_environment_->styler_manager->reload(path);
        apply_diff_settings();
        refresh_theme();
    }
}
