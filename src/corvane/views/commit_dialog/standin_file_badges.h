// Temporary status marks of working-directory files, until the details tab bars' own badges land.
#pragma once

#include <memory>

class control_builder;

std::unique_ptr<control_builder> render_unmerged_badge();
std::unique_ptr<control_builder> render_modified_badge(bool deleted);
std::unique_ptr<control_builder> render_staged_badge(bool deleted);
