/*
 * Serves the CLIPBOARD and PRIMARY selections of an X display to other programs and opens
 * whichever selection the caller wants to read. A copy or a claim makes one hidden window the
 * owner; requests then arrive through handle_event, which answers them from the stored blocks or,
 * for a claimed PRIMARY, from contents fetched anew. Data too large for one property write becomes
 * an outgoing transfer, and later property deletions by the requestor drive it forward. The event
 * loop must therefore keep passing events in, or requests go unanswered and transfers stand still.
 */
#include "platform/x11/clipboard_selections.h"

#include "platform/x11/x11_resources.h"

#include <algorithm>
#include <utility>

#include <X11/Xatom.h>

namespace {

// Data above one chunk goes incrementally, a chunk at a time.
constexpr size_t largest_chunk = size_t(256) << 10;
// An incremental transfer whose requestor stopped taking chunks is dropped after this.
constexpr auto transfer_timeout = std::chrono::seconds(10);

// How long one read of another program's selection waits for it in all.
constexpr auto read_timeout = std::chrono::seconds(2);

// Another program's selection, converted target by target.
class foreign_source final : public clipboard_source {
public:
    // The deadline is set once, at opening, and shared by the target list and all fetches. If
    // listing takes 1.5 seconds, about half a second is left for reading data.
    foreign_source(x11_clipboard& clipboard, Atom selection, bool has_owner)
        : clipboard_(clipboard), selection_(selection), has_owner_(has_owner),
          deadline_(std::chrono::steady_clock::now() + read_timeout) {}

    // With no owner, list() leaves answered_ at its initial true, so an empty selection opens
    // successfully with no targets. Only an owner that gave no target list makes this false.
    bool opened() override {
        list();
        return answered_;
    }
    const std::vector<std::string>& targets() override {
        list();
        return targets_;
    }
    std::optional<std::string> fetch(const std::string& target) override {
        if (!has_owner_)
            return std::nullopt;
        return clipboard_.convert(selection_, clipboard_.atom(target), deadline_).bytes;
    }

private:
    void list() {
        if (listed_)
            return;
        // Set before the conversion, so an owner that failed to answer is not asked and waited for
        // again.
        listed_ = true;
        if (!has_owner_)
            return;
        const std::optional<std::vector<Atom>> atoms = clipboard_.convert_targets(selection_, deadline_);
        answered_ = atoms.has_value();
        if (atoms)
            targets_ = clipboard_.atom_names(*atoms);
    }

    x11_clipboard& clipboard_;
    Atom selection_;
    bool has_owner_;
    x11_clipboard::time_point deadline_;
    bool listed_ = false;
    bool answered_ = true;
    std::vector<std::string> targets_;
};

} // namespace

x11_clipboard::x11_clipboard(Display* display) : display_(display) {
    window_ = make_property_window();
    clipboard_.selection = atom("CLIPBOARD");
    primary_.selection = XA_PRIMARY;
    property_ = atom("CORVANE_SELECTION");
    atom_targets_ = atom(clipboard_targets_target);
    atom_multiple_ = atom("MULTIPLE");
    atom_incr_ = atom("INCR");
    // The limit counts units of four bytes, and zero means the server lacks the big-requests
    // extension. With a plain limit of 65535 units the chunk is 65535 * 4 - 1024 = 261116 bytes,
    // just under largest_chunk; a larger limit is capped at 262144.
    long request_units = XExtendedMaxRequestSize(display_);
    if (request_units == 0)
        request_units = XMaxRequestSize(display_);
    // Room for the request's own fields besides the data.
    chunk_ = std::min(largest_chunk, size_t(request_units) * 4 - 1024);
    // Comes last, so the window, atoms and chunk size are ready before anyone can reach this
    // object as the clipboard.
    set_window_system_clipboard(this);
}

x11_clipboard::~x11_clipboard() {
    set_window_system_clipboard(nullptr);
    // The announced owner learns that its claim ends with this object.
    if (primary_.from_owner)
        primary_owner_lost();
    for (const outgoing_transfer& transfer : transfers_)
        XSelectInput(display_, transfer.requestor, NoEventMask);
    XDestroyWindow(display_, window_);
}

Window x11_clipboard::make_property_window() {
    XSetWindowAttributes attributes{};
    attributes.event_mask = PropertyChangeMask;
    // An InputOnly window draws nothing but can still own selections and hold properties. X
    // requires its border width and depth to be 0.
    return XCreateWindow(display_, DefaultRootWindow(display_), -10, -10, 1, 1, 0, 0, InputOnly,
                         CopyFromParent, CWEventMask, &attributes);
}

Atom x11_clipboard::atom(const std::string& name) {
    auto found = atoms_.find(name);
    if (found != atoms_.end())
        return found->second;
    // False creates a missing atom. Atoms keep their value as long as the server runs, so cached
    // entries need no invalidation.
    const Atom value = XInternAtom(display_, name.c_str(), False);
    atoms_[name] = value;
    return value;
}

std::vector<std::string> x11_clipboard::atom_names(const std::vector<Atom>& atoms) {
    std::vector<std::string> names;
    if (atoms.empty())
        return names;
    std::vector<Atom> list = atoms;
    std::vector<char*> raw(list.size(), nullptr);
    // An atom the server does not know leaves its name null; the others are still named.
    XGetAtomNames(display_, list.data(), int(list.size()), raw.data());
    // Skipped nulls make the result shorter than the input, so positions in the two lists need not
    // correspond.
    for (char* name : raw) {
        if (!name)
            continue;
        names.emplace_back(name);
        XFree(name);
    }
    return names;
}

x11_clipboard::owned_selection& x11_clipboard::slot(px_clipboard_t clipboard) {
    return clipboard == px_clipboard_t::selection ? primary_ : clipboard_;
}

x11_clipboard::owned_selection* x11_clipboard::find_owned(Atom selection) {
    if (selection == clipboard_.selection)
        return &clipboard_;
    if (selection == primary_.selection)
        return &primary_;
    return nullptr;
}

bool x11_clipboard::copy(px_clipboard_t clipboard, clipboard_contents contents) {
    owned_selection& owned = slot(clipboard);
    // Ends a claim on PRIMARY, so that a later release_primary does not give up this copy.
    owned.from_owner = false;
    owned.contents = std::move(contents);
    owned.targets.clear();
    for (const clipboard_block& block : owned.contents)
        owned.targets.push_back(atom(block.target));
    XSetSelectionOwner(display_, owned.selection, window_, CurrentTime);
    // XSetSelectionOwner reports no refusal itself, so the server is asked who owns the selection
    // now.
    owned.owned = XGetSelectionOwner(display_, owned.selection) == window_;
    if (!owned.owned) {
        owned.contents.clear();
        owned.targets.clear();
    }
    return owned.owned;
}

// Takes PRIMARY without storing data: from_owner makes refresh_from_owner fetch the contents when
// someone asks for them.
bool x11_clipboard::claim_primary() {
    primary_.contents.clear();
    primary_.targets.clear();
    XSetSelectionOwner(display_, primary_.selection, window_, CurrentTime);
    primary_.owned = XGetSelectionOwner(display_, primary_.selection) == window_;
    primary_.from_owner = primary_.owned;
    return primary_.owned;
}

void x11_clipboard::release_primary() {
    if (!primary_.from_owner)
        return;
    // Cleared before ownership is given up, so the SelectionClear that follows does not report the
    // loss to an owner that released by itself.
    primary_.from_owner = false;
    if (primary_.owned)
        XSetSelectionOwner(display_, primary_.selection, None, CurrentTime);
    primary_.owned = false;
    XFlush(display_);
}

void x11_clipboard::refresh_from_owner(owned_selection& owned) {
    if (!owned.from_owner)
        return;
    owned.contents = primary_owner_contents();
    owned.targets.clear();
    for (const clipboard_block& block : owned.contents)
        owned.targets.push_back(atom(block.target));
}

std::unique_ptr<clipboard_source> x11_clipboard::open(px_clipboard_t clipboard) {
    owned_selection& owned = slot(clipboard);
    // The server decides who owns the selection: our owned flag stays true until the
    // SelectionClear is handled, even if another program has already taken over.
    const Window owner = XGetSelectionOwner(display_, owned.selection);
    // Our own copy is read without a round trip through the server.
    if (owner == window_ && owned.owned) {
        refresh_from_owner(owned);
        return std::make_unique<contents_source>(owned.contents);
    }
    return std::make_unique<foreign_source>(*this, owned.selection, owner != None);
}

bool x11_clipboard::handle_event(const XEvent& event) {
    // No timer watches the transfers, so a stalled one goes with the first event handled after its
    // timeout.
    drop_stale_transfers();
    switch (event.type) {
    case SelectionRequest:
        if (event.xselectionrequest.owner != window_)
            return false;
        serve(event.xselectionrequest);
        return true;
    case SelectionClear:
        if (event.xselectionclear.window != window_)
            return false;
        if (owned_selection* owned = find_owned(event.xselectionclear.selection)) {
            owned->owned = false;
            owned->contents.clear();
            owned->targets.clear();
            // Another program selected something: our owner's selection is no longer the one.
            if (std::exchange(owned->from_owner, false))
                primary_owner_lost();
        }
        return true;
    case PropertyNotify:
        if (event.xproperty.window == window_)
            return true;
        if (!is_transfer_event(event))
            return false;
        // Our own chunk writes raise PropertyNotify too, with the state PropertyNewValue; only a
        // deletion says that the requestor has taken the chunk.
        if (event.xproperty.state == PropertyDelete) {
            for (size_t i = 0; i < transfers_.size(); ++i) {
                outgoing_transfer& transfer = transfers_[i];
                if (transfer.requestor != event.xproperty.window || transfer.property != event.xproperty.atom)
                    continue;
                send_next_chunk(transfer);
                // send_next_chunk sets this mark after the empty chunk. Finishing erases the
                // entry, so the transfer reference is dead afterwards and the loop must stop.
                if (transfer.offset == std::string::npos)
                    finish_transfer(i);
                break;
            }
        }
        return true;
    default:
        return false;
    }
}

void x11_clipboard::serve(const XSelectionRequestEvent& request) {
    // Clients older than the conventions name no property: the target stands in for it.
    const Atom property = request.property != None ? request.property : request.target;
    // A new request on the property of an unfinished transfer ends that transfer: its chunks would
    // otherwise follow the new answer into the property.
    for (size_t i = transfers_.size(); i-- > 0;) {
        if (transfers_[i].requestor == request.requestor && transfers_[i].property == property)
            finish_transfer(i);
    }
    // The reply starts as a refusal and gets its property only once answer() has written the data.
    // It is sent after that write, since the requestor reads the property as soon as it is
    // notified.
    XEvent reply = selection_refusal(request);
    owned_selection* owned = find_owned(request.selection);
    if (owned && owned->owned)
        refresh_from_owner(*owned);
    if (owned && owned->owned && answer(*owned, request.requestor, request.target, property))
        reply.xselection.property = property;
    XSendEvent(display_, request.requestor, False, NoEventMask, &reply);
    XFlush(display_);
}

bool x11_clipboard::answer(const owned_selection& owned, Window requestor, Atom target, Atom property) {
    if (target == atom_targets_) {
        // Xlib takes 32-bit property data as an array of long, even where long has 64 bits. Two
        // blocks give three entries: TARGETS itself, then theirs.
        std::vector<long> list{long(atom_targets_)};
        for (Atom a : owned.targets)
            list.push_back(long(a));
        XChangeProperty(display_, requestor, property, XA_ATOM, 32, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(list.data()), int(list.size()));
        return true;
    }
    // MULTIPLE is refused with everything else we do not offer.
    const auto found = std::find(owned.targets.begin(), owned.targets.end(), target);
    if (target == atom_multiple_ || found == owned.targets.end())
        return false;
    // Targets and contents run in parallel, so the position of the target picks the block. If a
    // target appears twice, the first block wins.
    const std::shared_ptr<const std::string>& data =
        owned.contents[size_t(found - owned.targets.begin())].data;
    if (data->size() <= chunk_) {
        XChangeProperty(display_, requestor, property, target, 8, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(data->data()), int(data->size()));
        return true;
    }
    // Incremental: the size as a lower bound, then a chunk each time the requestor deletes the
    // property, and an empty chunk at the end.
    XSelectInput(display_, requestor, PropertyChangeMask);
    const long size = long(data->size());
    XChangeProperty(display_, requestor, property, atom_incr_, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(&size), 1);
    // The transfer shares the data, so its bytes outlive a new copy or a lost selection.
    transfers_.push_back({requestor, property, target, data, 0, std::chrono::steady_clock::now()});
    return true;
}

void x11_clipboard::send_next_chunk(outgoing_transfer& transfer) {
    // With a chunk of 262144, data of 600000 bytes goes as 262144, 262144, 75712 and then 0 bytes.
    // The offset must not be npos here, or the subtraction would wrap.
    const size_t count = std::min(chunk_, transfer.data->size() - transfer.offset);
    XChangeProperty(display_, transfer.requestor, transfer.property, transfer.type, 8, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(transfer.data->data() + transfer.offset),
                    int(count));
    XFlush(display_);
    transfer.last_step = std::chrono::steady_clock::now();
    // The empty chunk ends the transfer.
    transfer.offset = count == 0 ? std::string::npos : transfer.offset + count;
}

bool x11_clipboard::is_transfer_event(const XEvent& event) const {
    if (event.type != PropertyNotify)
        return false;
    // Matches the window alone; handle_event compares the property too, as one requestor may have
    // several transfers under way.
    return std::any_of(transfers_.begin(), transfers_.end(), [&](const outgoing_transfer& transfer) {
        return transfer.requestor == event.xproperty.window;
    });
}

void x11_clipboard::finish_transfer(size_t index) {
    const Window requestor = transfers_[index].requestor;
    transfers_.erase(transfers_.begin() + std::ptrdiff_t(index));
    const bool still_used = std::any_of(transfers_.begin(), transfers_.end(),
                                        [&](const outgoing_transfer& t) { return t.requestor == requestor; });
    // The event mask belongs to the window, not to a transfer, so it is dropped only with the
    // requestor's last one.
    if (!still_used)
        XSelectInput(display_, requestor, NoEventMask);
}

void x11_clipboard::drop_stale_transfers() {
    const auto now = std::chrono::steady_clock::now();
    // Runs backwards because finish_transfer erases the entry and shifts those after it, which
    // have already been checked.
    for (size_t i = transfers_.size(); i-- > 0;) {
        if (now - transfers_[i].last_step > transfer_timeout)
            finish_transfer(i);
    }
}
