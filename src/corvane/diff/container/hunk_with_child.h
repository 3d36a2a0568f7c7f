// The boxes above a file's hunks that hold something other than lines: a header row over one child,
// and the read-only text that describes a mode change or why no lines show.
#pragma once

#include <memory>
#include <string>

class control_builder;
class text_control_environment;

// A column of the header (the label, the button at the right edge, or a hidden placeholder that
// keeps its place when there is none) above the child.
std::unique_ptr<control_builder> create_hunk_with_child(std::unique_ptr<control_builder> button,
                                                        std::string label,
                                                        std::unique_ptr<control_builder> child);

// Read-only text in a scroll area; a changed text is applied to the shown one in place.
std::unique_ptr<control_builder> hunk_description_builder(text_control_environment& environment,
                                                          std::string text);
