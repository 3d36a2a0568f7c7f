// The questions about a window that go up to whoever owns it. The native layer puts them to the
// window's event handler, and the window layer passes them on to the window's owner, so both
// answer through this one interface.
#pragma once

#include <functional>

// A listener interface, as its implementers answer other notices of the same window too; the close
// reply is a std::function because it may come later, once.
class px_window_owner_queries {
public:
    virtual ~px_window_owner_queries() = default;
    // Every owner answers true.
    virtual bool query_owner() { return true; }
    // The user asked to close the window; reply(true) lets it close. The reply may come later, from
    // the main thread.
    virtual void close_request(std::function<void(bool)> reply) { reply(true); }
};
