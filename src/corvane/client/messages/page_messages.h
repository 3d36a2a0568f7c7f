// The messages and change records of the tab's pages other than the browse page. Each page's
// message is a variant of one record per kind, named as the kind, which the page visits: a kind
// without its handler does not compile.
#pragma once

#include "corvane/browse/model/browse_page_state_records.h"
#include "corvane/client/messages/clone_page_message.h"
#include "corvane/client/messages/preferences_page_section.h"

#include <cstdint>
#include <functional>
#include <string>
#include <variant>

namespace welcome_messages {
// The buttons: a folder prompt that opens, or creates, a repository.
struct open_repository {};
struct new_repository {};
// "View More…": the chooser over every recent repository, whose pick replaces this tab.
struct more_recent_repositories {};
// A recent-repository row.
struct open_recent_repository {
    std::string path; // as stored
};
// A message of the clone form, passed on to it.
struct clone_form {
    clone_page_message message;
};
} // namespace welcome_messages

using welcome_page_message =
    std::variant<welcome_messages::open_repository, welcome_messages::new_repository,
                 welcome_messages::more_recent_repositories, welcome_messages::open_recent_repository,
                 welcome_messages::clone_form>;

namespace preferences_messages {
// The Close button.
struct close_window {};
// A section picked in the list; sections outside the list are ignored.
struct show_section {
    preferences_page_section section = preferences_page_section::general;
};
} // namespace preferences_messages

using preferences_page_message =
    std::variant<preferences_messages::close_window, preferences_messages::show_section>;

namespace merge_messages {
// Told once how the merge ended. A std::function: one notice, given by whoever waits for the merge.
struct wait {
    std::function<void(bool)> on_finished;
};
// What the tool reports after a change.
struct status {
    merge_status value;
};
// The merge was saved (true) or cancelled (false).
struct finished {
    bool ok = false;
};
} // namespace merge_messages

using merge_page_message =
    std::variant<merge_messages::wait, merge_messages::status, merge_messages::finished>;

struct welcome_page_changes {
    bool changed = false;
};

struct preferences_page_changes {};

struct merge_page_changes {};
