// Setting one git configuration value, globally or for this repository.
#pragma once

#include "corvane/commands/set/repository_command.h"

#include <string>

struct browse_location_state;

// "git_config": sets "key" to "value" at the level "is_global" names, asking when it names none;
// checked while the configuration holds that value.
class git_config_command : public repository_command {
public:
    using repository_command::repository_command;

    const char* name() const override { return "git_config"; }
    void run(const value& args) override;
    bool is_checked(const value& args) const override;

    // Posts the records that set the value. A global value takes effect only where the repository
    // holds none of its own, so the repository's own value goes first; only when it has one, since
    // unsetting a key that is not set fails. Static: a late answer calls it after the command may
    // be gone.
    static void post_set(const browse_page_post& post, const browse_location_state& page,
                         const std::string& key, const std::string& text, bool global);
};
