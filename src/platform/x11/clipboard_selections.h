// The clipboard on X11: CLIPBOARD and PRIMARY served from our own copy, other owners' selections read
// with a bounded wait. Only the X11 backend includes this.
#pragma once

#include <chrono>
#include <cstddef>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <X11/Xlib.h>

#include "platform/clipboard/clipboard_backend.h"

class x11_clipboard final : public clipboard_backend {
public:
    // Installs itself as the window system's clipboard until destroyed.
    explicit x11_clipboard(Display* display);
    ~x11_clipboard() override;
    x11_clipboard(const x11_clipboard&) = delete;
    x11_clipboard& operator=(const x11_clipboard&) = delete;

    bool copy(px_clipboard_t clipboard, clipboard_contents contents) override;
    std::unique_ptr<clipboard_source> open(px_clipboard_t clipboard) override;
    bool claim_primary() override;
    void release_primary() override;

    // Takes the events of selections we own and of our transfers; true when the event was one.
    bool handle_event(const XEvent& event);

    using time_point = std::chrono::steady_clock::time_point;
    // One conversion of another owner's selection.
    struct conversion {
        bool answered = false; // the owner answered before the deadline, perhaps with a refusal
        // The bytes, incremental transfers joined; nothing when refused, late or too large.
        std::optional<std::string> bytes;
    };
    // Another owner's selection converted to the target, waiting until the deadline at most.
    conversion convert(Atom selection, Atom target, time_point deadline);
    // The atoms of a TARGETS answer; nothing when the owner did not answer in time.
    std::optional<std::vector<Atom>> convert_targets(Atom selection, time_point deadline);
    Atom atom(const std::string& name);
    std::vector<std::string> atom_names(const std::vector<Atom>& atoms);
    Display* display() const { return display_; }

private:
    struct owned_selection {
        Atom selection = None;
        bool owned = false;
        // The contents come from the announced owner, read again for every request.
        bool from_owner = false;
        clipboard_contents contents;
        std::vector<Atom> targets; // one per block
    };
    // An incremental transfer to a requestor: the next chunk goes when it deletes the property.
    struct outgoing_transfer {
        Window requestor = None;
        Atom property = None;
        Atom type = None;
        std::shared_ptr<const std::string> data;
        size_t offset = 0;
        std::chrono::steady_clock::time_point last_step;
    };
    struct property_bytes {
        Atom type = None;
        std::string bytes;
        bool complete = false;
    };

    owned_selection& slot(px_clipboard_t clipboard);
    // Fills the owner's contents and targets in, for a selection that follows its owner.
    void refresh_from_owner(owned_selection& owned);
    owned_selection* find_owned(Atom selection);
    void serve(const XSelectionRequestEvent& request);
    bool answer(const owned_selection& owned, Window requestor, Atom target, Atom property);
    void send_next_chunk(outgoing_transfer& transfer);
    bool is_transfer_event(const XEvent& event) const;
    void drop_stale_transfers();
    void finish_transfer(size_t index);
    // A window that reports changes to its properties.
    Window make_property_window();
    conversion convert_to(Window requestor, Atom selection, Atom target, time_point deadline);
    // Waits until the deadline for an event that `wanted` accepts, serving our own requests and
    // transfers meanwhile; other events stay queued.
    // A std::function: one question per event, from a lambda of the caller.
    bool wait_for(const std::function<bool(const XEvent&)>& wanted, XEvent& found, time_point deadline);
    property_bytes read_property(Window window, Atom property);
    std::optional<std::string> read_incremental(Window window, Atom property, time_point deadline);

    Display* display_;
    Window window_ = None;
    Window reading_ = None; // the requestor window of the conversion under way
    Atom property_ = None;
    Atom atom_targets_ = None;
    Atom atom_multiple_ = None;
    Atom atom_incr_ = None;
    size_t chunk_ = 0;
    owned_selection clipboard_;
    owned_selection primary_;
    std::vector<outgoing_transfer> transfers_;
    std::map<std::string, Atom> atoms_;
};
