// The messages of the clone form inside the welcome page, one record per kind, and its (empty)
// change record.
#pragma once

#include "corvane/operations/operations/operation_result.h"

#include <string>
#include <variant>

namespace clone_messages {
// The Clone button, or the "clone" command while no clone runs.
struct start {};
// All of git's output so far.
struct output {
    std::string text;
};
// The clone ended; directory is the target folder.
struct result {
    operation_result outcome;
    std::string directory;
};
// The clipboard's text, offered to the source field once.
struct clipboard_text {
    std::string text;
};
struct url_edited {
    std::string text;
};
struct destination_edited {
    std::string text; // native form
};
struct name_edited {
    std::string text;
};
// The "..." button beside the destination.
struct browse_destination {};
// The Cancel button, or the "clone" command while a clone runs.
struct cancel {};
} // namespace clone_messages

using clone_page_message = std::variant<clone_messages::start, clone_messages::output, clone_messages::result,
                                        clone_messages::clipboard_text, clone_messages::url_edited,
                                        clone_messages::destination_edited, clone_messages::name_edited,
                                        clone_messages::browse_destination, clone_messages::cancel>;

// The page's changes are what its model holds; render reads nothing here.
struct clone_page_changes {};
