// The small status marks of working-directory files: unmerged, modified, staged and untracked, the
// modified and staged ones split with a "deleted" icon when the change removes the file.
#pragma once

#include <memory>

class control_builder;

std::unique_ptr<control_builder> render_unmerged_badge();
std::unique_ptr<control_builder> render_modified_badge(bool deleted);
std::unique_ptr<control_builder> render_staged_badge(bool deleted);
std::unique_ptr<control_builder> render_untracked_badge();
