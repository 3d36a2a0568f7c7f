// The release-notes snippet the pixel tests draw: headings, a list, bold text, an underlined link,
// inline code whose background crosses a line break, a data: PNG and a missing image.
#pragma once

#include "ui/widgets/html/html_control_support.h"

#include <string>

// Document units; the code span breaks across two lines at this width.
constexpr double release_notes_width = 300;

std::string release_notes_document();
