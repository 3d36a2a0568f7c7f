// Our own picker for when the desktop has none: a prompt for one path, checked before it answers.
#pragma once

#include "platform/dialog/picker_rules.h"

// Asks until the path typed fits the request or the prompt is cancelled. Relative paths are taken
// from the request's folder. Open answers an existing file, a folder picker an existing folder (or,
// for a folder to be made, a path where nothing is yet);
// save answers a path in an existing folder (with the default extension added when the name has
// none) and asks before replacing a file. One path, also when several are allowed.
px_paths_answer run_path_prompt(px_window_t* owner, const picker_request& request);

// True when path names no file yet, or the user agreed to replace the one it names.
bool save_target_confirmed(px_window_t* owner, const std::string& path);
