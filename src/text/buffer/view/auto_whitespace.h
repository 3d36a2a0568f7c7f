// Automatic indentation: the indentation a line should have by the syntax's rules, Enter with
// that indentation, and the records of whitespace inserted automatically, which follow the
// line's rules while untouched and go again when the caret leaves an otherwise empty line.
#pragma once

#include <cstdint>
#include <string>

class TextBufferView;

// The key of the view's automatic-whitespace records.
const char* auto_whitespace_key();

// The spaces and tabs the line holding pos should start with; single asks only the typing rules.
std::u32string compute_auto_indent(TextBufferView& view, int64_t pos, bool single);
// The line end of the nearest earlier line with content that is not an unindented line, and its
// text; 0 and an empty text when there is none.
int64_t previous_content_line(TextBufferView& view, int64_t line_start, std::u32string& text);
// One level less: a trailing tab, else up to tab_size trailing spaces.
std::u32string unindent_once(std::u32string indent, int32_t tab_size);
// The spaces and tabs that start the line holding pos.
std::u32string line_indentation(TextBufferView& view, int64_t pos);
// One typed character at pos; a line feed brings the indentation along (character 0: nothing).
void insert_newline(TextBufferView& view, int64_t pos, char32_t character);
// Untouched automatic lines take the indentation their rules now ask for.
void reindent_auto_whitespace(TextBufferView& view);
// Records of lines the carets left are dropped, their whitespace trimmed when the line is empty.
void erase_auto_whitespace(TextBufferView& view);
// Indents the selected lines (every line with !single_line and one caret) by the rules.
void reindent_lines(TextBufferView& view, bool single_line, bool force_indent);
