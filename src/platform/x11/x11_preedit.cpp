/*
 * Mirrors an input method's composition in a per-window record and reports each change as a native
 * message. bind() puts the record's own address into the four XIM callback records, so it has to
 * run before those are given to an input context. Each callback then recovers the record from its
 * client data, updates text and caret, and only afterwards calls send(), which copies from the
 * record. The caret counts characters of the UTF-32 text and is kept between 0 and its length.
 */
#include "platform/x11/x11_preedit.h"

#include <algorithm>
#include <cwchar>

#include "core/text/unicode.h"
#include "platform/state/native_message.h"

namespace {

x11_preedit* record_of(XPointer client_data) {
    return reinterpret_cast<x11_preedit*>(client_data);
}

// Text and caret travel only with a draw message, and always in full rather than as the changed
// part. Without a deliver function the message is dropped.
void send(x11_preedit& p, native_message_kind kind) {
    native_message message;
    message.kind = kind;
    if (kind == native_message_kind::preedit_draw) {
        message.text = p.text;
        message.preedit_caret = p.caret;
    }
    // The first test guards the call, since calling an empty std::function throws; with none set,
    // no result is announced.
    if (kind == native_message_kind::preedit_done)
        message.result_follows = p.result_queued && p.result_queued();
    if (p.deliver)
        p.deliver(p.window, message);
}

// No limit on the composition's length.
int on_start(XIC, XPointer client_data, XPointer) {
    x11_preedit& p = *record_of(client_data);
    // Draw records edit the existing text, so leftovers from an earlier composition would mix into
    // the new one.
    p.text.clear();
    p.caret = 0;
    send(p, native_message_kind::preedit_start);
    return -1;
}

void on_done(XIC, XPointer client_data, XPointer) {
    x11_preedit& p = *record_of(client_data);
    p.text.clear();
    p.caret = 0;
    send(p, native_message_kind::preedit_done);
}

void on_draw(XIC, XPointer client_data, XPointer call_data) {
    x11_preedit& p = *record_of(client_data);
    x11_apply_preedit_draw(p.text, p.caret, *reinterpret_cast<XIMPreeditDrawCallbackStruct*>(call_data));
    send(p, native_message_kind::preedit_draw);
}

void on_caret(XIC, XPointer client_data, XPointer call_data) {
    x11_preedit& p = *record_of(client_data);
    auto& move = *reinterpret_cast<XIMPreeditCaretCallbackStruct*>(call_data);
    const int32_t length = int32_t(p.text.size());
    switch (move.direction) {
    case XIMForwardChar:
        p.caret = std::min(p.caret + 1, length);
        break;
    case XIMBackwardChar:
        p.caret = std::max(p.caret - 1, 0);
        break;
    case XIMLineStart:
        p.caret = 0;
        break;
    case XIMLineEnd:
        p.caret = length;
        break;
    case XIMAbsolutePosition:
        // A position of 9 in a text of 4 characters becomes 4.
        p.caret = std::clamp(move.position, 0, length);
        break;
    case XIMForwardWord:
    case XIMBackwardWord:
    case XIMCaretUp:
    case XIMCaretDown:
    case XIMNextLine:
    case XIMPreviousLine:
    case XIMDontChange:
        // Moves by words or lines: the input method redraws with its caret anyway.
        break;
    }
    // XIM reads the resulting caret position back from this field, so it is set even when the
    // caret did not move.
    move.position = p.caret;
    send(p, native_message_kind::preedit_draw);
}

} // namespace

// Xlib keeps every callback as one function type and calls each with its own signature.
template <typename F>
XIMProc as_proc(F* f) {
    return reinterpret_cast<XIMProc>(reinterpret_cast<void (*)()>(f));
}

void x11_preedit::bind() {
    const XPointer self = reinterpret_cast<XPointer>(this);
    start = {self, as_proc(on_start)};
    done = {self, as_proc(on_done)};
    draw = {self, as_proc(on_draw)};
    caret_moved = {self, as_proc(on_caret)};
}

std::u32string x11_preedit_text(const XIMText* text) {
    if (!text || text->length == 0)
        return {};
    // The string is a union, and this flag tells which member is valid.
    if (text->encoding_is_wchar) {
        if (!text->string.wide_char)
            return {};
        std::u32string out;
        for (unsigned short i = 0; i < text->length; ++i)
            out += char32_t(text->string.wide_char[i]);
        return out;
    }
    if (!text->string.multi_byte)
        return {};
    // The input context was opened in a UTF-8 locale.
    return utf8_to_utf32(substring(text->string.multi_byte));
}

// With "abcd", chg_first 1, chg_length 2 and new text "X", the result is "aXd". A null text record
// just deletes the range.
void x11_apply_preedit_draw(std::u32string& text, int32_t& caret, const XIMPreeditDrawCallbackStruct& draw) {
    // Clamping the start to the text size keeps replace() from throwing and the subtraction below
    // from wrapping around.
    const size_t first = std::min<size_t>(size_t(std::max(draw.chg_first, 0)), text.size());
    const size_t length = std::min<size_t>(size_t(std::max(draw.chg_length, 0)), text.size() - first);
    text.replace(first, length, x11_preedit_text(draw.text));
    // Must follow the replacement, as the limit is the new length.
    caret = std::clamp(draw.caret, 0, int32_t(text.size()));
}
