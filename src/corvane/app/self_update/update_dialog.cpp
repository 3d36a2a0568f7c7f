// The update window's native window, the program's operations and the automatic check.
#include "corvane/app/self_update/update_dialog.h"

#include "core/fs/path.h"
#include "core/system/process.h"
#include "corvane/app/self_update/installer_handoff.h"
#include "corvane/app/windows/secondary_window_list.h"
#include "corvane/folders/data_folders.h"
#include "corvane/self_update/fetch_update_info.h"
#include "corvane/self_update/update_platform.h"
#include "platform/pixel_snap.h"
#include "platform/px_dialog.h"
#include "platform/px_placement.h"
#include "platform/px_platform.h"
#include "platform/px_shell.h"
#include "platform/px_window.h"
#include "ui/controls/tree/window.h"
#include "ui/window/impl/window_factory.h"

#include <atomic>

namespace {

// Assembles the update window from what the application lends it, opens it, and runs the
// background check that may open it unasked. Both ways in meet in open_update_dialog_impl:
// open_update_dialog passes no update info, so the window does its own check, while
// check_for_update passes the info it has already fetched. Empty fields of update_shell are
// replaced by the program's own services, folders, key and handlers on the way. This flag is the
// one piece of state kept here; it is atomic, so it can be set and read from different threads.
std::atomic<bool> automatic_check{true};

} // namespace

update_window_services program_update_services(update_delivery delivery) {
    update_window_services services;
    services.check = [delivery](const std::string& host, const std::string& path,
                                std::function<void(result<update_info>)> done) {
        // The cancel function below holds a bare pointer to the operation, so it may be called
        // only while the operation exists. update_window drops its cancel function as soon as the
        // completion arrives.
        fetch_update_info_operation* operation =
            fetch_update_info_operation::start(host, path, std::move(done), delivery);
        return std::function<void()>([operation] { operation->cancel(); });
    };
    services.download = [delivery](download_update_request request, std::function<void(double)> progress,
                                   std::function<void(const std::string&)> status,
                                   std::function<void(result<void>)> done) {
        // The same contract as the check: the callbacks are moved into the operation, and the
        // caller gets back a function that cancels it.
        download_update_operation* operation = download_update_operation::start(
            std::move(request), std::move(progress), std::move(status), std::move(done), delivery);
        return std::function<void()>([operation] { operation->cancel(); });
    };
    services.open_url = [](const std::string& url) { px_shell_open(url); };
    return services;
}

update_window* open_update_dialog_impl(const char* product_name, const char* version_text,
                                       const char* build_text, const char* check_host, const char* check_path,
                                       std::optional<update_info> info, const update_shell& shell) {
    update_window_setup setup;
    setup.product_name = product_name;
    setup.version_text = version_text;
    setup.check_host = check_host;
    setup.check_path = update_check_path_with_time(check_path);
    setup.info = std::move(info);
    // From here on an empty string in the shell means the default; setup holds the resolved
    // values, which the install step below copies.
    setup.public_key = shell.public_key.empty() ? update_signing_key() : shell.public_key;
    setup.install_folder = shell.install_folder.empty() ? executable_directory() : shell.install_folder;
    setup.update_folder = shell.update_folder.empty() ? data_directories().local_data_directory + "/Update"
                                                      : shell.update_folder;
    setup.periodic_check = shell.periodic_check;
    setup.on_periodic_check_changed = shell.on_periodic_check_changed;
    const std::int64_t running = build_number(build_text);
    // An equal build is not newer: with 4200 running, 4201 is offered and 4200 is not.
    setup.is_newer = [running](const update_info& i) { return running < i.latest_version; };
    // The presence of check decides for the whole set, so a shell that brings its own check must
    // bring its own download and open_url as well.
    setup.services = shell.services.check ? shell.services : program_update_services({&px_main_queue, 0});

    // The install: the application saves, then the installer takes over and the process ends.
    const std::string product = product_name, build = build_text, install = setup.install_folder,
                      update = setup.update_folder;
    // Only the file name is passed on, since the folder travels separately: "/opt/app/prog"
    // becomes "prog".
    const std::string executable = std::string(path_file_name(executable_path()).view());
    auto show_error = shell.show_error ? shell.show_error
                                       : std::function<void(const std::string&)>([](const std::string& text) {
                                             px_show_error_message(nullptr, text);
                                         });
    auto exit_now = shell.exit_now ? shell.exit_now : std::function<void()>([] { exit_process(0); });
    // Everything is captured by value because the button may be pressed long after this function
    // has returned and the caller's strings are gone.
    setup.on_install = [prepare = shell.prepare_restart, product, build, install, update, executable,
                        show_error, exit_now] {
        // go_on has copies of its own, so prepare may keep it and answer later. An answer of false
        // leaves the program running and starts no installer.
        auto go_on = [=](bool yes) {
            if (yes)
                launch_installer(product.c_str(), install, executable, update, build.c_str(),
                                 installer_copy_path(product.c_str()), show_error, exit_now);
        };
        if (prepare)
            prepare(go_on);
        else
            go_on(true);
    };

    // setup is moved away here, so the values needed by on_install had to be copied out earlier.
    SP<update_window> content(new update_window(std::move(setup)));
    SP<control> bar(make_secondary_window_content(content.get(), shell.current_theme));
    window* parent = shell.get_parent_window ? shell.get_parent_window() : nullptr;
    window* w = shell.factory
                    ? shell.factory->create_window(parent, ui_scaled(500), ui_scaled(190), "Update",
                                                   px_window_dialog | px_window_fixed_size | px_window_modal,
                                                   bar.get())
                    : nullptr;
    // content and bar are released on this return, so no half-made window is left behind.
    if (!w)
        return nullptr;
    if (shell.list)
        shell.list->add(*w);
    if (px_window_t* native = w->native_window()) {
        // The height given at creation is only a first guess. The content is measured at the real
        // client size and the height follows it while the width stays: a 500 by 190 client with a
        // preferred height of 172 becomes 500 by 172. A preferred height below 1 is ignored.
        const vec2 client = px_get_client_size(native);
        const measure_result size = content->measure(vec2{client.x, client.y});
        if (size.preferred.y >= 1)
            px_set_window_size(native, client.x, size.preferred.y);
    }
    w->show();
    // With info already supplied this returns at once; otherwise it begins the check in a window
    // that is already visible.
    content->start();
    // The caller gets no reference of its own, so the pointer is good only while the window keeps
    // its content.
    return content.get();
}

update_window* open_update_dialog(const char* product_name, const char* version_text, const char* build_text,
                                  const char* check_host, const char* check_path, const update_shell& shell) {
    return open_update_dialog_impl(product_name, version_text, build_text, check_host, check_path,
                                   std::nullopt, shell);
}

void set_automatic_update_check(bool enabled) {
    automatic_check.store(enabled);
}

bool automatic_update_check() {
    return automatic_check.load();
}

void check_for_update(const char* product_name, const char* version_text, const char* build_text,
                      const char* check_host, const char* check_path, const update_shell& shell,
                      std::int64_t* next_update_check, bool development_build, std::int64_t now) {
    // The null test has to come before the next statement, which dereferences next_update_check.
    if (!automatic_update_check() || development_build || !next_update_check)
        return;
    if (!schedule_update_check(now, *next_update_check))
        return;
    const update_window_services services =
        shell.services.check ? shell.services : program_update_services({&px_main_queue, 0});
    // The reply comes later, so the texts are copied out of the caller's pointers. The shell is
    // copied too, but its list, factory and theme remain bare pointers that must outlive the
    // request.
    const std::string product = product_name, version = version_text, build = build_text, host = check_host,
                      path = check_path;
    // The time is added only for this request; the callback keeps the plain path because
    // open_update_dialog_impl adds the time itself.
    services.check(host, update_check_path_with_time(path, now),
                   [shell, product, version, build, host, path](result<update_info> outcome) {
                       // A failed check, a reply that asks not to be shown and a build no newer
                       // than the running one all end here without a window. The failure test
                       // comes first because value() is read only on success.
                       if (!outcome.ok() || !outcome.value().show ||
                           build_number(build.c_str()) >= outcome.value().latest_version)
                           return;
                       open_update_dialog_impl(product.c_str(), version.c_str(), build.c_str(), host.c_str(),
                                               path.c_str(), std::move(outcome.value()), shell);
                   });
}
