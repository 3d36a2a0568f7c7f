// The repository tab's command set: every git action of the tab as a named command, created in
// one fixed order for the tab's main container control, whose command map then owns them.
#pragma once

#include "corvane/commands/set/repository_command.h"

#include "corvane/browse/model/browse_page_message.h"
#include "corvane/operations/commands/git_command_payloads.h"
#include "ui/controls/commands/command.h"

#include <memory>
#include <vector>

class control;
class text_control_environment;

// Appends the 131 commands to list, each made and appended before the next, without reading or
// clearing what list already holds. The commands keep the page pointer and their own copies of
// post: the page must outlive them.
void create_repository_commands(command_reads page, const browse_page_post& post, control* owner,
                                std::vector<std::unique_ptr<command>>& list,
                                text_control_environment* environment);
