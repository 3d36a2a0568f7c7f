// Rewriting a settings file's text with new values while keeping everything the user wrote around
// them: comments, blank lines, member order, key spelling and the layout of containers. Members the
// new values lack stay as comments; new members go at the end of their object in the file's own
// indentation and line breaks.
#pragma once

#include "core/text/substring.h"

class inline_buffer;
class value;

// The complete new text, appended to out; the answer views out. Pure: reads and writes no file.
substring update_json_text(const value& new_value, substring old_text, inline_buffer& out);
