// What the completion list asks of the text control it completes in, beyond what every popup
// asks: the pointer moving over the list, and the services a request reads. Its commands are
// reached through the control the popups are placed against.
#pragma once

#include "text/view/popup/popup_owner.h"

class SnippetManager;
class completion_loader;
class recent_entry_list;
struct px_event_t;

class completion_owner : public popup_owner {
public:
    // A pointer move over the list, as one over the control itself.
    virtual void popup_pointer_moved(const px_event_t& event) = 0;
    // Each may be null: no snippets, no completion files, no remembered picks.
    virtual SnippetManager* completion_snippets() const = 0;
    virtual completion_loader* completion_files() const = 0;
    virtual recent_entry_list* recent_completions() const = 0;

protected:
    // Never owned through this interface.
    ~completion_owner() = default;
};
