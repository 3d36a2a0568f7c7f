// The clipboard operations over whichever clipboard runs.
#include "platform/px_clipboard.h"

#include "platform/clipboard/clipboard_backend.h"

namespace {

// A value outside the two enumerators, for example one cast from an integer, fails here, so no
// backend is asked about it.
bool known(px_clipboard_t clipboard) {
    return clipboard == px_clipboard_t::system || clipboard == px_clipboard_t::selection;
}

} // namespace

bool px_copy_to_clipboard(px_clipboard_t clipboard, substring text, substring type, substring extra_type,
                          substring extra_data) {
    if (!known(clipboard))
        return false;
    // A copy to the selection clipboard replaces the owner whose selection it followed.
    if (clipboard == px_clipboard_t::selection)
        primary_owner_lost();
    // By now the former owner is already forgotten and told, so its loss cannot come after the new
    // contents are in place.
    return current_clipboard().copy(clipboard, make_clipboard_contents(text, type, extra_type, extra_data));
}

bool px_read_clipboard(px_clipboard_t clipboard, std::string* text, substring extra_type,
                       std::string* extra) {
    if (!known(clipboard))
        return false;
    const std::unique_ptr<clipboard_source> source = current_clipboard().open(clipboard);
    return read_clipboard_source(*source, text, extra_type, extra);
}

bool px_paste_from_clipboard(px_paste_callback callback, void* user_data, px_clipboard_t clipboard,
                             substring extra_type) {
    std::string text;
    std::string extra;
    // The extra text is requested even when the caller named no extra type. A failed read returns
    // before the callback, which so runs at most once.
    if (!px_read_clipboard(clipboard, &text, extra_type, &extra))
        return false;
    // Both strings are locals and end with this call, so a callback that keeps views into them
    // must copy first.
    callback(user_data, text, extra);
    return true;
}
