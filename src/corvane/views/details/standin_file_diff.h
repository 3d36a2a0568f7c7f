// Temporary: the file diff frame, its header and the renamed-file title, and the body of a
// delivered diff, until the diff views that own them are merged.
#pragma once

#include "ui/builders/protocol/control_builder.h"

#include <functional>
#include <memory>
#include <string>

// A column of the header and, unless collapsed, the body (or loading_body without one).
std::unique_ptr<control_builder> standin_file_diff(std::unique_ptr<control_builder> header,
                                                   std::unique_ptr<control_builder> body, bool collapsed,
                                                   std::unique_ptr<control_builder> loading_body,
                                                   const char* theme_class);

// A row: a disclosure button calling on_toggle(false) when there is one, the title, the two counts
// (each may be null) and the button.
std::unique_ptr<control_builder> standin_file_diff_header(std::unique_ptr<control_builder> title,
                                                          std::function<void(bool)> on_toggle,
                                                          const char* theme_class,
                                                          std::unique_ptr<control_builder> deleted_count,
                                                          std::unique_ptr<control_builder> inserted_count,
                                                          std::unique_ptr<control_builder> button);

// "old → new" in one eliding label.
std::unique_ptr<control_builder> standin_renamed_title(const std::string& old_path,
                                                       const std::string& new_path);
