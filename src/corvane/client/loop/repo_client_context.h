// The read-only environment every page update and render gets: application-wide objects.
#pragma once

#include <functional>
#include <memory>
#include <string>

class tab_page;
class text_control_environment;
class theme;
class timer_scheduler;
class window_factory;

struct repo_client_context {
    timer_scheduler* timers = nullptr;
    text_control_environment* text_environment = nullptr;
    theme* theme_object = nullptr;
    window_factory* windows = nullptr;
    // The shipped packages folder, given to commands as the "packages" variable.
    std::string packages_path;
    // Read for the tab title's safe-mode flag; may be null.
    const bool* safe_mode = nullptr;
    // Makes the browse page for a repository path (any folder inside the repository).
    std::function<std::unique_ptr<tab_page>(const std::string& path)> make_browse_page;
};
