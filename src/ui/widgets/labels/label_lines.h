// What a label shows of its text: one entry per line, tabs already turned into blanks.
#pragma once

#include <string>
#include <string_view>
#include <vector>

// Tab stops of label text, in columns of one character each.
inline constexpr int label_tab_width = 4;

// The lines of text as a label lays them out: a line feed starts a new line (one at the very end
// adds none), carriage returns are dropped, and a tab becomes the blanks up to the next tab stop.
// Text without any of them is one line, unchanged. Never empty.
std::vector<std::string> label_display_lines(std::string_view text);
