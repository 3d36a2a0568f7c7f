// What a page update asks the world to do, as data: the tab's app_service carries each effect out
// after the update batch. Effects copy deeply and move cheaply; continuations usually post a page
// message back into the tab.
#pragma once

#include "corvane/browse/clone/clone_service.h"
#include "corvane/browse/effects/control_effect.h"
#include "corvane/browse/effects/dialog_effect.h"
#include "corvane/browse/effects/gitflow_config.h"
#include "corvane/browse/effects/repository_effect.h"
#include "corvane/browse/records/page_parts.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <variant>

class clone_page;

struct prompt_open_repository_effect {};

struct quick_open_repository_effect {
    bool flag = false;
};

struct clone_completed_effect {
    clone_page* page = nullptr;
    std::string path;
};

// The repository that holds path, in a tab that is selected.
struct open_repository_at_effect {
    std::string path;
};

struct prompt_new_repository_effect {};

// Effects carry std::functions: each answer is one call, and its lambda posts a message.
struct timeout_effect {
    std::function<void()> callback;
    int32_t delay_ms = 0;
};

struct git_user_dialog_effect {
    // name, email, apply to the global configuration
    std::function<void(std::string, std::string, bool)> on_done;
    std::string name;
    std::string email;
    bool global = false;        // the preselected target
    bool before_commit = false; // say that both must be set before committing
};

// The parts of the page the Git Flow dialog reads.
using gitflow_dialog_reads = page_parts<const browse_repository_state, const browse_refs_state>;

struct gitflow_dialog_effect {
    std::function<void(gitflow::config)> on_done;
    // What an entered master branch is checked against: HEAD and the branches; none in a test
    // without a page.
    std::optional<gitflow_dialog_reads> page;
    gitflow::config config;
    bool initialise = false;
};

// Closes the tab's window as its title-bar close button does.
struct close_window_effect {};

using app_effect_payload =
    std::variant<dialog_effect, repository_effect, clone_effect, prompt_open_repository_effect,
                 quick_open_repository_effect, clone_completed_effect, open_repository_at_effect,
                 prompt_new_repository_effect, timeout_effect, control_effect, git_user_dialog_effect,
                 gitflow_dialog_effect, close_window_effect>;

// What an effect asks for is the alternative it holds: the service visits the payload, so an
// effect without its handling does not compile.
struct app_effect {
    app_effect_payload payload;
};
