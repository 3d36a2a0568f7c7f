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

// The owner of the selection clipboard while its text lives in a control: the text is asked for only
// when a reader wants it, so the selection clipboard follows the owner's selection as it changes.
class px_selection_callback {
public:
    // The text the selection clipboard holds now (UTF-8).
    virtual void primary_text(std::string& out) = 0;
    // The platform keeps the owner alive while it owns the selection clipboard.
    virtual void retain() = 0;
    // Another owner, a copy to the selection clipboard or another program took it over. The owner
    // releases the reference retain took (it may be destroyed by that).
    virtual void lose_primary() = 0;

protected:
    ~px_selection_callback() = default;
};

// Makes owner the selection clipboard's owner: retained, and announced to the window system; the
// owner it replaces loses it. Announcing the owner again changes nothing.
void px_announce_primary_selection(px_selection_callback* owner);
// The owner gives the selection clipboard up itself (it no longer shows its text): answers whether
// it was the owner. It is not told, and then releases the reference retain took itself.
bool px_withdraw_primary_selection(px_selection_callback* owner);
