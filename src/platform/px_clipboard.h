// The clipboard: text copied as UTF-8, optionally also as HTML and with one private block under a
// type the caller names, and read back. On X11 value 0 is the CLIPBOARD selection and value 1 the
// PRIMARY selection, both served from our own copy; headless, an in-process store. Main thread.
#pragma once

#include <cstdint>
#include <string>

#include "core/text/substring.h"

enum class px_clipboard_t : int32_t {
    system = 0,
    selection = 1,
};

// Replaces the clipboard's contents: the text (when not empty) in its text forms, as HTML too when
// type is exactly "text/html", and a private block (32-bit little-endian byte count, then the bytes)
// under extra_type when both extra_type and extra_data are not empty. False when the clipboard
// could not be taken (another owner kept it), so that a cut knows not to delete.
bool px_copy_to_clipboard(px_clipboard_t clipboard, substring text, substring type, substring extra_type,
                          substring extra_data);

// Reads the text into text (when given) and the private block of extra_type into extra (when given
// and extra_type is not empty). True when text was read; a read that finds no text still collects
// the private block.
bool px_read_clipboard(px_clipboard_t clipboard, std::string* text, substring extra_type, std::string* extra);

// A plain function and user pointer, as the other C-shaped platform calls take.
using px_paste_callback = void (*)(void* user_data, const std::string& text, const std::string& extra);

// Reads as px_read_clipboard; on success calls the callback once, before returning, and answers
// true. On failure answers false without calling it: the caller keeps its user data.
bool px_paste_from_clipboard(px_paste_callback callback, void* user_data, px_clipboard_t clipboard,
                             substring extra_type);
