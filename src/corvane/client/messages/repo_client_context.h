// The read-only environment every page update and render gets: application-wide objects.
#pragma once

#include "corvane/browse/model/browse_page_message.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

class browse_page;
struct browse_page_changes;
class control_builder;
class log_message_router;
class resource_loader;
class tab_page;
class value;
class text_control_environment;
class theme;
class timer_scheduler;
class window_factory;
struct command_palette_entry;

struct repo_client_context {
    timer_scheduler* timers = nullptr;
    text_control_environment* text_environment = nullptr;
    theme* theme_object = nullptr;
    window_factory* windows = nullptr;
    // The shipped packages folder, given to commands as the "packages" variable.
    std::string packages_path;
    // The resource packages, where context menus are read by name when they open; may be null.
    resource_loader* resources = nullptr;
    // Read for the tab title's safe-mode flag; may be null.
    const bool* safe_mode = nullptr;
    // The application's saved state, where the recent repositories are kept; given to welcome pages.
    value* saved_state = nullptr;
    // The folder the last clone went into; a welcome page's clone form starts from it.
    const std::string* last_clone_folder = nullptr;
    // Commit messages used before, oldest first; every new browse page starts with a copy.
    const std::vector<std::string>* previous_commit_messages = nullptr;
    // The program's log, which the console of every page shows; may be null, then the console
    // stays empty.
    log_message_router* log_router = nullptr;
    // The command palette's rows (caption and command text) as the command files give them now;
    // unset or null, the palette lists only the rows it adds itself.
    std::function<const std::vector<command_palette_entry>*()> palette_commands;
    // Makes the browse page for a repository path (any folder inside the repository) in place of
    // the page model; for tabs that drive a page of their own.
    // A std::function: one job, given by the application.
    std::function<std::unique_ptr<tab_page>(const std::string& path)> make_browse_page;
    // Renders a browse page's model into its control tree. The views sit above the tab loop, so
    // the application hands their render in; without it a browse tab renders nothing.
    std::function<std::unique_ptr<control_builder>(const browse_page&, const repo_client_context&,
                                                   const browse_page_changes&, const browse_page_post&)>
        render_browse_page;
};
