// Reading another program's selection: a conversion to a property of our window and a bounded wait
// for the answer, joined chunk by chunk when it comes incrementally.
#include <algorithm>
#include <poll.h>

#include "core/base/log.h"
#include "platform/x11/clipboard_selections.h"

#include <X11/Xatom.h>

namespace {

// Fetches another program's selection in three stages. convert makes a short-lived window and
// convert_to asks the owner to write its data there. wait_for then pumps matching events until the
// answer or the deadline, and read_property copies the property out and deletes it. An INCR answer
// goes on to read_incremental, where each deletion asks the owner for the next chunk. One absolute
// deadline covers the whole exchange, and reading_ tells the event filter which window is being
// read.
void log_refused() {
    log_stream() << "Clipboard data over " << (foreign_clipboard_limit() >> 20) << " MiB refused";
}

// Borrowed pointers to two predicates on wait_for's stack, so a context must not outlive that
// call.
struct wait_context {
    const std::function<bool(const XEvent&)>* wanted;
    const std::function<bool(const XEvent&)>* ours;
};

// Runs inside Xlib with the display locked: looks at the event only.
Bool matches(Display*, XEvent* event, XPointer arg) {
    const wait_context& context = *reinterpret_cast<const wait_context*>(arg);
    return (*context.wanted)(*event) || (*context.ours)(*event) ? True : False;
}

} // namespace

bool x11_clipboard::wait_for(const std::function<bool(const XEvent&)>& wanted, XEvent& found,
                             time_point deadline) {
    // Requests for what we own and our own transfers go on while we wait, and the conversion's
    // own window reports nothing else of use; everything else stays queued.
    const std::function<bool(const XEvent&)> ours = [this](const XEvent& event) {
        // The reading_ test also takes out the notice for the INCR property itself, which comes
        // before SelectionNotify. Left queued, it would pass for the first chunk, and the already
        // deleted property would read as an empty one, ending the transfer at once.
        return (event.type == SelectionRequest && event.xselectionrequest.owner == window_) ||
               (event.type == PropertyNotify && event.xproperty.window == reading_) ||
               (event.type == SelectionNotify && event.xselection.requestor == reading_) ||
               is_transfer_event(event);
    };
    wait_context context{&wanted, &ours};
    XFlush(display_);
    for (;;) {
        XEvent event;
        // Drained before polling, because events Xlib has already read into its queue no longer
        // make the socket readable.
        while (XCheckIfEvent(display_, &event, matches, reinterpret_cast<XPointer>(&context))) {
            if (wanted(event)) {
                found = event;
                return true;
            }
            handle_event(event);
        }
        // Checked after the queue, so an answer that has already arrived counts even past the
        // deadline.
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0)
            return false;
        pollfd fd{ConnectionNumber(display_), POLLIN, 0};
        // The cast rounds down, so 7.9 ms left gives 7 and polls for up to 8, not waking early.
        // The result is ignored: the loop checks queue and clock again either way.
        poll(&fd, 1, int(left.count()) + 1);
    }
}

x11_clipboard::property_bytes x11_clipboard::read_property(Window window, Atom property) {
    property_bytes result;
    long offset = 0; // in 32-bit units
    for (;;) {
        Atom type = None;
        int format = 0;
        unsigned long count = 0, after = 0;
        unsigned char* value = nullptr;
        // The length is in 32-bit units too: a full 1 MiB piece is 262144 of them.
        const long length = long(std::min<size_t>(foreign_clipboard_limit(), size_t(1) << 20) / 4);
        if (XGetWindowProperty(display_, window, property, offset, length, False, AnyPropertyType, &type,
                               &format, &count, &after, &value) != Success)
            break;
        result.type = type;
        if (value) {
            if (format == 32) {
                // Xlib hands 32-bit items out as longs.
                const long* items = reinterpret_cast<const long*>(value);
                for (unsigned long i = 0; i < count; ++i) {
                    // A long may be 8 bytes, so each item is narrowed to the 4 bytes
                    // convert_targets steps by.
                    const uint32_t item = uint32_t(items[i]);
                    result.bytes.append(reinterpret_cast<const char*>(&item), 4);
                }
            } else {
                result.bytes.append(reinterpret_cast<const char*>(value), count * size_t(format / 8));
            }
            XFree(value);
        }
        // A missing property has type None and counts as complete but empty.
        if (type == None || after == 0) {
            result.complete = true;
            break;
        }
        if (result.bytes.size() + after > foreign_clipboard_limit())
            break;
        // 1048576 items of format 8 advance the offset by 262144 units.
        offset += long(count * size_t(format) / 32);
    }
    // Reached from every exit of the loop, so a refused value is deleted too.
    XDeleteProperty(display_, window, property);
    return result;
}

std::optional<std::string> x11_clipboard::read_incremental(Window window, Atom property,
                                                           time_point deadline) {
    // read_property deleted the INCR property, which asks for the first chunk.
    std::string data;
    const std::function<bool(const XEvent&)> new_value = [&](const XEvent& event) {
        // Our own deletions raise PropertyNotify as well, with state PropertyDelete.
        return event.type == PropertyNotify && event.xproperty.window == window &&
               event.xproperty.atom == property && event.xproperty.state == PropertyNewValue;
    };
    for (;;) {
        XEvent event;
        if (!wait_for(new_value, event, deadline))
            return std::nullopt;
        const property_bytes chunk = read_property(window, property);
        if (!chunk.complete || data.size() + chunk.bytes.size() > foreign_clipboard_limit()) {
            log_refused();
            return std::nullopt;
        }
        // A zero-length chunk is the owner's end mark.
        if (chunk.bytes.empty())
            return data;
        data += chunk.bytes;
    }
}

x11_clipboard::conversion x11_clipboard::convert(Atom selection, Atom target, time_point deadline) {
    // Each conversion has a window of its own, gone when it ends: an owner still answering an
    // abandoned request, or still sending its chunks, then writes nowhere rather than into a later
    // answer.
    const Window requestor = make_property_window();
    reading_ = requestor;
    conversion result = convert_to(requestor, selection, target, deadline);
    reading_ = None;
    XDestroyWindow(display_, requestor);
    XFlush(display_);
    return result;
}

x11_clipboard::conversion x11_clipboard::convert_to(Window requestor, Atom selection, Atom target,
                                                    time_point deadline) {
    XConvertSelection(display_, selection, target, property_, requestor, CurrentTime);
    const std::function<bool(const XEvent&)> answered = [&](const XEvent& event) {
        // The property is not compared, since a refusal carries None there.
        return event.type == SelectionNotify && event.xselection.requestor == requestor &&
               event.xselection.selection == selection && event.xselection.target == target;
    };
    conversion result;
    XEvent event;
    if (!wait_for(answered, event, deadline))
        return result;
    // From here, missing bytes mean refused or too large, not silence.
    result.answered = true;
    if (event.xselection.property == None)
        return result;
    const Atom property = event.xselection.property;
    property_bytes value = read_property(requestor, property);
    // Tested first, because an INCR value is not the data itself.
    if (value.type == atom_incr_) {
        result.bytes = read_incremental(requestor, property, deadline);
    } else if (!value.complete) {
        log_refused();
    } else {
        result.bytes = std::move(value.bytes);
    }
    return result;
}

std::optional<std::vector<Atom>> x11_clipboard::convert_targets(Atom selection, time_point deadline) {
    const conversion list = convert(selection, atom_targets_, deadline);
    if (!list.answered)
        return std::nullopt;
    std::vector<Atom> atoms;
    if (!list.bytes)
        return atoms;
    const std::string& bytes = *list.bytes;
    // Trailing bytes short of an atom are dropped: 10 bytes give two items.
    for (size_t i = 0; i + 4 <= bytes.size(); i += 4) {
        uint32_t item = 0;
        std::copy_n(bytes.data() + i, 4, reinterpret_cast<char*>(&item));
        if (item != None)
            atoms.push_back(Atom(item));
    }
    return atoms;
}
