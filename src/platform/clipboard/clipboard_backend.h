// Where the clipboard operations go: the window system's clipboard while one runs, else the
// in-process store the headless backend keeps.
#pragma once

#include <memory>

#include "platform/clipboard/clipboard_contents.h"
#include "platform/clipboard/clipboard_source.h"
#include "platform/px_clipboard.h"

class clipboard_backend {
public:
    virtual ~clipboard_backend() = default;
    // Replaces the clipboard's contents with our own copy; false when it could not be owned.
    virtual bool copy(px_clipboard_t clipboard, clipboard_contents contents) = 0;
    // The clipboard as it stands, for one read.
    virtual std::unique_ptr<clipboard_source> open(px_clipboard_t clipboard) = 0;
    // The selection clipboard now comes from the announced owner (primary_owner); false when the
    // window system refused it.
    virtual bool claim_primary() = 0;
    // The owner withdrew: the selection clipboard is given up.
    virtual void release_primary() = 0;
};

// The owner whose text the selection clipboard holds, or none.
px_selection_callback* primary_owner();
// The owner's text in the forms a copy offers; empty without an owner.
clipboard_contents primary_owner_contents();
// The selection clipboard was taken over (a copy to it, another program): the owner is told.
void primary_owner_lost();

// The window system installs its clipboard when it connects and removes it (null) when it goes.
void set_window_system_clipboard(clipboard_backend* clipboard);

// The clipboard the operations use now.
clipboard_backend& current_clipboard();
