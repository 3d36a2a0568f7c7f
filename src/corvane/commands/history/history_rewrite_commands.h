// Rewriting commits on HEAD's history: move one up or down, drop, squash, fix up, and reopen a
// commit to edit its contents. Each posts one interactive commit edit; the operation checks it.
#pragma once

#include "corvane/commands/browse_page/page_commands.h"

// "move_commit": "commit", and "down" (false moves it towards HEAD). "drop_commits",
// "squash_commits" and "fixup_commits": the commits of "commits" (an array of texts), else those of
// the selected history rows; squash and fixup fold every commit but the last into the last.
// "edit_commit_contents": "commit" is undone so that its changes can be committed again.
std::span<const page_command_row> history_rewrite_command_rows();
