// An input method's composition on X11 (XIM on-the-spot): its callbacks keep the window's
// composition text and caret and report start, text and end as native messages.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include <X11/Xlib.h>

struct px_window_t;
struct native_message;

// One per window with an input context. The records must stay where they are while the context
// lives: Xlib calls back with their client data.
struct x11_preedit {
    px_window_t* window = nullptr;
    // Hands a message to the window procedure.
    std::function<void(px_window_t*, const native_message&)> deliver;
    // Whether a committed result is already queued for the window.
    std::function<bool()> result_queued;
    std::u32string text;
    int32_t caret = 0;
    XIMCallback start{};
    XIMCallback done{};
    XIMCallback draw{};
    XIMCallback caret_moved{};

    // Fills the callback records with this record as their client data.
    void bind();
};

// The text of an XIM text record (multi-byte UTF-8 or wide characters); empty for none.
std::u32string x11_preedit_text(const XIMText* text);
// Applies a draw record: chg_length characters from chg_first are replaced by the record's text.
void x11_apply_preedit_draw(std::u32string& text, int32_t& caret, const XIMPreeditDrawCallbackStruct& draw);

// The window's record on the X11 backend, or none (tests feed its callbacks).
x11_preedit* x11_window_preedit(px_window_t* window);
