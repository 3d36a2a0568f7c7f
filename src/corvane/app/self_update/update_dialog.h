// Opening the update window, and the automatic check that opens it when a newer build is out.
#pragma once

#include "corvane/app/self_update/update_window.h"
#include "corvane/self_update/update_delivery.h"

#include <cstdint>
#include <functional>
#include <optional>

class secondary_window_list;
class theme;
class window;
class window_factory;

// What the application lends the update window.
struct update_shell {
    secondary_window_list* list = nullptr;
    window_factory* factory = nullptr;
    theme* current_theme = nullptr;
    // Asked only when a window is about to open.
    std::function<window*()> get_parent_window;
    bool periodic_check = true;
    std::function<void(bool)> on_periodic_check_changed;
    // Saves what must survive the restart, then answers whether to go on.
    std::function<void(std::function<void(bool)>)> prepare_restart;
    // Empty: the program's own (the library's operations on the main queue, the desktop's browser).
    update_window_services services;
    // Empty: the folder of the running program.
    std::string install_folder;
    // Empty: "Update" in the local data folder.
    std::string update_folder;
    // Empty: the build-time key.
    std::string public_key;
    // Empty: ends the process at once with code 0.
    std::function<void()> exit_now;
    // Empty: an error box without a window.
    std::function<void(const std::string&)> show_error;
};

// The library's operations reporting to the main thread, and the desktop's browser.
update_window_services program_update_services(update_delivery delivery);

// The window made, or null when no window could be made.
update_window* open_update_dialog_impl(const char* product_name, const char* version_text,
                                       const char* build_text, const char* check_host, const char* check_path,
                                       std::optional<update_info> info, const update_shell& shell);
update_window* open_update_dialog(const char* product_name, const char* version_text, const char* build_text,
                                  const char* check_host, const char* check_path, const update_shell& shell);

// The process-wide switch of the automatic check: on at start, set from "update_check" once the
// application is ready.
void set_automatic_update_check(bool enabled);
bool automatic_update_check();

// Checks in the background when one is due (never in a development build or with the switch off)
// and opens the window when a newer build is announced; failures are dropped silently.
// next_update_check moves before the request is made.
void check_for_update(const char* product_name, const char* version_text, const char* build_text,
                      const char* check_host, const char* check_path, const update_shell& shell,
                      std::int64_t* next_update_check, bool development_build, std::int64_t now);
