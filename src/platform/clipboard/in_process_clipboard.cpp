// The in-process clipboard: both clipboards as contents held in memory, used whenever no window
// system's clipboard is installed.
#include "platform/clipboard/clipboard_backend.h"
#include "platform/px_headless_clipboard.h"

namespace {

// Keeps one slot for each clipboard. While an owner is registered for the selection clipboard, its
// text is asked for at each read and hides whatever the selection slot holds.
class in_process_clipboard final : public clipboard_backend {
public:
    bool copy(px_clipboard_t clipboard, clipboard_contents contents) override {
        // Checked before the slot is touched, so a refused copy leaves the old contents in place.
        if (refuse_copies)
            return false;
        slot(clipboard) = std::move(contents);
        return true;
    }
    std::unique_ptr<clipboard_source> open(px_clipboard_t clipboard) override {
        // The source gets its own list of blocks, so a later copy does not change a read in
        // progress. The bytes themselves are shared, not duplicated.
        return std::make_unique<contents_source>(contents(clipboard));
    }
    bool claim_primary() override {
        // Drops the earlier copy, which would otherwise show again once the owner withdraws.
        selection_.clear();
        return true;
    }
    // Nothing to undo here: contents asks for the owner each time, and claim_primary has already
    // emptied the slot.
    void release_primary() override {}
    // The owner's text while one owns the selection clipboard.
    clipboard_contents contents(px_clipboard_t clipboard) {
        if (clipboard == px_clipboard_t::selection && primary_owner())
            return primary_owner_contents();
        return slot(clipboard);
    }
    // Gives the stored contents themselves, without regard to an owner; reads go through contents
    // instead.
    clipboard_contents& slot(px_clipboard_t clipboard) {
        return clipboard == px_clipboard_t::selection ? selection_ : system_;
    }

    // Affects copy only. px_headless_clipboard_set writes to the slot directly and so works while
    // copies are refused.
    bool refuse_copies = false;

private:
    clipboard_contents system_;
    clipboard_contents selection_;
};

in_process_clipboard& store() {
    static in_process_clipboard clipboard;
    return clipboard;
}

// Not owned: whoever installs a clipboard must remove it with null before destroying it. Null
// selects the in-process store.
clipboard_backend* window_system_clipboard = nullptr;

} // namespace

void set_window_system_clipboard(clipboard_backend* clipboard) {
    window_system_clipboard = clipboard;
}

clipboard_backend& current_clipboard() {
    return window_system_clipboard ? *window_system_clipboard : store();
}

// Plays the part of another program's copy. It works on the in-process store even while a window
// system's clipboard is installed, as do the other headless functions here.
void px_headless_clipboard_set(px_clipboard_t clipboard,
                               const std::vector<std::pair<std::string, std::string>>& targets) {
    clipboard_contents contents;
    for (const auto& [target, bytes] : targets)
        contents.push_back({target, std::make_shared<const std::string>(bytes)});
    // Another program's copy takes the selection clipboard from its owner here.
    if (clipboard == px_clipboard_t::selection)
        primary_owner_lost();
    // Stored after the owner has been told, so the new contents stand whatever that call did to
    // the slot.
    store().slot(clipboard) = std::move(contents);
}

std::vector<std::string> px_headless_clipboard_targets(px_clipboard_t clipboard) {
    // The source is a temporary and targets returns a reference into it; returning by value copies
    // the list before the source is destroyed.
    return contents_source(store().contents(clipboard)).targets();
}

std::optional<std::string> px_headless_clipboard_data(px_clipboard_t clipboard, const std::string& target) {
    return contents_source(store().contents(clipboard)).fetch(target);
}

void px_headless_clipboard_refuse_copies(bool refuse) {
    store().refuse_copies = refuse;
}

void px_headless_clipboard_clear() {
    // The owner goes first; with one still registered, the selection clipboard would keep offering
    // its text after the slots are emptied. Refusal of copies stays as it was set.
    primary_owner_lost();
    store().slot(px_clipboard_t::system).clear();
    store().slot(px_clipboard_t::selection).clear();
}
