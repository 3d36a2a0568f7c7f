// The two dialog windows pages open through their tab: the Git user dialog and the Git Flow
// settings dialog. Their windows live with the repository commands; the tab reaches them through
// these hooks, and an unset hook opens nothing.
#pragma once

#include "corvane/browse/effects/app_effect.h"
#include "corvane/browse/effects/gitflow_config.h"

#include <functional>
#include <optional>
#include <string>

class text_control_environment;
class theme;
class window;
class window_factory;

// What every dialog window of a tab is made with.
struct dialog_window_owner {
    text_control_environment* environment = nullptr;
    window* parent = nullptr;
    window_factory* factory = nullptr;
    theme* theme_object = nullptr;
};

struct git_user_dialog_request : dialog_window_owner {
    std::string name;
    std::string email;
    bool global = false;
    bool before_commit = false;
    // std::functions: each dialog answers once, and shows through one job of the application.
    std::function<void(std::string, std::string, bool)> on_done;
};

struct gitflow_dialog_request : dialog_window_owner {
    std::optional<gitflow_dialog_reads> page;
    gitflow::config config;
    bool initialise = false;
    std::function<void(gitflow::config)> on_done;
};

struct dialog_windows {
    std::function<void(git_user_dialog_request)> show_git_user_window;
    std::function<void(gitflow_dialog_request)> show_gitflow_config_window;
};
