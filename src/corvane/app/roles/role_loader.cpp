// The dialog roles' loader, application, dialog keys and start-up.
#include "corvane/app/roles/role_loader.h"

#include "core/base/log.h"
#include "core/concurrency/timer.h"
#include "core/concurrency/work_queue.h"
#include "core/fs/path.h"
#include "corvane/app/menus/app_menu_delegate.h"
#include "corvane/app/startup/diff_theme_settings.h"
#include "corvane/app/startup/display_check.h"
#include "corvane/app/startup/loader_config.h"
#include "corvane/app/startup/sibling_package_filter.h"
#include "corvane/folders/data_folders.h"
#include "platform/menu/px_menu.h"
#include "platform/px_event.h"
#include "platform/px_platform.h"
#include "platform/px_window.h"
#include "render/raster/skia_render_context.h"
#include "text/view/environment/text_control_environment.h"
#include "text/view/notify/error_box.h"
#include "ui/controls/containers/grid_container_control.h"
#include "ui/controls/tree/focus_navigation.h"
#include "ui/resources/appearance/appearance_choice.h"
#include "ui/resources/cache/startup_cache.h"
#include "ui/resources/settings/settings.h"
#include "ui/resources/theme/compiled_theme.h"
#include "ui/widgets/buttons/button_control.h"
#include "ui/widgets/title_bar/title_bar_control.h"
#include "ui/window/factory/default_window_factory.h"
#include "ui/window/impl/window_list.h"

#include <cstdio>
#include <cstdlib>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The caller (the SSH client through ssh-askpass-velvane, or git) reads the answer from standard
// output. Once nobody holds the other end of that pipe the caller has gone, nobody can take an
// answer, and the dialog ends as cancelled rather than staying on the screen without an owner.
void end_when_the_caller_goes() {
    struct stat status {};
    if (fstat(STDOUT_FILENO, &status) != 0 || !S_ISFIFO(status.st_mode))
        return;
    // The loop polls the descriptor for input: the write end of a pipe then wakes it only with
    // POLLERR, when the last reader closed its end.
    px_add_loop_source(STDOUT_FILENO, [] {
        pollfd out{STDOUT_FILENO, 0, 0};
        if (poll(&out, 1, 0) == 1 && (out.revents & (POLLERR | POLLHUP))) {
            log_stream() << "The caller has gone: the dialog ends unanswered";
            px_quit();
        }
    });
}

} // namespace

void role_application::quit_request(std::function<void(bool)> reply) {
    reply(true);
    px_quit();
}

role_dialog::role_dialog() {
    set_class("dialog");
    ok = make_sp<button_control>();
    ok->set_label("OK");
    cancel = make_sp<button_control>();
    cancel->set_label("Cancel");
}

bool role_dialog::preview_event(const px_event_t& event) {
    control* moved = nullptr;
    if (handle_tab_navigation(*this, event, &moved))
        return true;
    if (event.kind != px_event_key || !event.key.down)
        return false;
    switch (event.key.key_code) {
    case px_key_enter:
    case px_key_keypad_enter:
        ok->click();
        return true;
    case px_key_escape:
        cancel->click();
        return true;
    default:
        return false;
    }
}

SP<control> make_role_buttons(role_dialog& dialog) {
    SP<fixed_grid_container_control> buttons(new fixed_grid_container_control(1, 2));
    buttons->set_outside_spacing(0);
    buttons->add_child(dialog.cancel.get(), 0, 0, grid_alignment::left | grid_alignment::top);
    buttons->add_child(dialog.ok.get(), 0, 1, grid_alignment::left | grid_alignment::top);
    return buttons;
}

bool breaks_line_protocol(const std::string& text) {
    return text.find_first_of(std::string("\r\n\0", 3)) != std::string::npos;
}

role_app_loader::role_app_loader(loader_config config) : base_app_loader(std::move(config)) {}

role_app_loader::~role_app_loader() {
    px_set_application_event_handler(nullptr);
    if (menu_delegate_ && px_default_menu_delegate() == menu_delegate_.get())
        px_set_default_menu_delegate(nullptr);
    menu_delegate_.reset();
    application_ = nullptr;
    // A start-up load still running may reach the environment: it is left to the process's end.
    if (ready())
        text_environment_.reset();
    else
        (void)text_environment_.release();
}

void role_app_loader::set_window_factory(std::unique_ptr<default_window_factory> factory) {
    window_factory_ = std::move(factory);
}

void role_app_loader::set_timers(std::unique_ptr<timer_scheduler> timers) {
    timers_ = std::move(timers);
}

file_pattern_filter role_app_loader::sibling_package_filter() {
    return make_sibling_package_filter();
}

std::unique_ptr<notification_target> role_app_loader::make_notification_target() {
    return new_notification_manager(false);
}

void role_app_loader::on_resources_ready() {
    text_environment_ = std::make_unique<text_control_environment>(&resources(), settings_files(),
                                                                   &main_menu(), window_factory_.get(), true);
}

void role_app_loader::on_global_settings_applied() {
    std::string theme_name;
    resolve_theme_setting(preferences(), theme_name, default_theme_name);
    layer_theme_settings(settings_files(), "Diff - Theme.velvane-settings", theme_name);
    apply_diff_settings(current_theme().get(), settings_files(), text_environment_.get(), preferences(),
                        true);
}

void role_app_loader::on_app_ready() {
    if (text_environment_)
        text_environment_->load_settings();
    application_ = make_sp<role_application>();
    px_set_application_event_handler(application_.get());
    menu_delegate_ =
        std::make_unique<app_menu_delegate>([](substring) -> command* { return nullptr; }, &key_bindings());
    px_set_default_menu_delegate(menu_delegate_.get());
    // The dialog is built once.
    if (!list_windows().empty())
        return;
    open_window();
}

void role_app_loader::open_window() {
    if (!text_environment_ || !window_factory_) {
        px_quit();
        return;
    }
    const SP<role_dialog> dialog = build_dialog(*text_environment_);
    const SP<control> bar(new title_bar_control(dialog.get()));
    bar->set_theme(current_theme().get());
    // The bar adds nothing to the content's size.
    const measure_result size = dialog->measure({0, 0});
    window* w = window_factory_->create_window(nullptr, size.preferred.x, size.preferred.y, window_title(),
                                               px_window_dialog | px_window_topmost, bar.get());
    if (!w) {
        // No window means no close button to end the loop with: end it now, unanswered.
        log_stream() << "The dialog window could not be created";
        px_quit();
        return;
    }
    w->set_handler(application_.get());
    w->set_key_bindings(&key_bindings());
    w->set_pointer_bindings(&pointer_bindings());
    w->show();
}

bool run_role(const std::function<std::unique_ptr<role_app_loader>(loader_config)>& make_loader) {
    bool safe_mode = false;
    if (result<void> settled = resolve_data_directories("Corvane", false, &safe_mode); !settled) {
        std::fprintf(stderr, "%s\n", settled.error().message.c_str());
        return false;
    }
    // Without a display the platform falls back to its headless backend, where nobody could answer
    // and the caller (ssh, git) would wait forever: that counts as a failed start unless asked for.
    if (!px_init("Corvane", "com.corvane") || started_without_display()) {
        std::fputs("Unable to init px\n", stderr);
        return false;
    }
    install_raster_renderer();
    const data_folders& folders = data_directories();
    // Read only: the dialog roles never add entries to the cache.
    startup_cache_open(path_join(folders.cache_directory, "Default/Startup.cache"), startup_cache_exclusions,
                       sizeof startup_cache_exclusions / sizeof startup_cache_exclusions[0], true);
    std::unique_ptr<role_app_loader> loader =
        make_loader(make_loader_config(folders, data_folder_environment_from_process(), false));
    loader->set_window_factory(std::make_unique<default_window_factory>(
        &loader->key_bindings(), &loader->pointer_bindings(), &loader->scroll_bar_pointer_bindings()));
    loader->set_timers(std::make_unique<work_queue_timer_scheduler>(px_main_queue));
    if (!loader->start())
        return false;
    end_when_the_caller_goes();
    px_run();
    loader.reset();
    px_main_queue.clear();
    return true;
}
