// The repository tab's commands that need no class of their own: each posts one page message,
// some only after the merge tool's guard.
#pragma once

#include "corvane/browse/page/browse_page_message.h"
#include "ui/controls/commands/command.h"

#include <memory>
#include <string_view>

class browse_page;

// The command of that name, or none for a name that is not one of them.
std::unique_ptr<command> make_page_command(std::string_view name, const browse_page* page,
                                           const browse_page_post& post);
