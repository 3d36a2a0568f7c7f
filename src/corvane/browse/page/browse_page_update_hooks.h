// Where the browse page's update hands each group of message kinds. Each group is a hook that does
// nothing yet: its handling comes with the step that builds that part of the page.
#pragma once

#include "corvane/browse/page/browse_page_message.h"
#include "corvane/browse/page/browse_page_update_call.h"

#include <cstdint>

class browse_page;

// Whether the after-step runs once the handler is done; only a diff that is not loaded yet skips it.
enum class after_step : int32_t { run = 0, skip = 1 };

// Kinds 0 and 1: restoring the saved page state and reading the settings.
void handle_saved_state_messages(browse_page& page, const browse_page_update_call& call,
                                 browse_page_message& message);
// Kind 5: a new repository snapshot.
void handle_snapshot_message(browse_page& page, const browse_page_update_call& call,
                             browse_page_message& message);
// Kind 9: the current branch's upstream status.
void handle_upstream_status_message(browse_page& page, const browse_page_update_call& call,
                                    browse_page_message& message);
// Kinds 19 to 22, 43, 44 and 54 to 57: git commands and the command history.
void handle_git_command_messages(browse_page& page, const browse_page_update_call& call,
                                 browse_page_message& message);
// Kinds 6, 23 to 25, 27 to 31, 84 and 85: commits, commit messages and the git user.
void handle_commit_messages(browse_page& page, const browse_page_update_call& call,
                            browse_page_message& message);
// Kinds 3, 4, 18, 32 to 42, 45 to 51, 62, 63, 70 to 75, 88 and 101: navigation, selection, page
// modes and search.
void handle_navigation_messages(browse_page& page, const browse_page_update_call& call,
                                browse_page_message& message);
// Kinds 64 to 66 and 90 to 95: ref visibility, the refs filter and the location tree.
void handle_ref_visibility_messages(browse_page& page, const browse_page_update_call& call,
                                    browse_page_message& message);
// Kinds 7, 8, 52, 53 and 89: history rows, merge collapsing and graph arrival.
void handle_history_row_messages(browse_page& page, const browse_page_update_call& call,
                                 browse_page_message& message);
// Kinds 10 to 17, 26, 58 to 61, 67 to 69 and 76 to 82: loaded repository data and file views.
after_step handle_file_view_messages(browse_page& page, const browse_page_update_call& call,
                                     browse_page_message& message);
// Kinds 86, 87 and 96 to 100: Git Flow, submodules, the merge helper and the merge tool.
void handle_merge_and_submodule_messages(browse_page& page, const browse_page_update_call& call,
                                         browse_page_message& message);
