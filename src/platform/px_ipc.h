// The single-instance pipe as the main loop serves it: a later start of the program connects,
// sends its command line, and waits for the exit code the running instance replies.
#pragma once

#include "core/memory/ref_counted.h"
#include "core/text/substring.h"

// Receives the messages of one connection; set by the application when the connection arrives.
// A listener interface: one connection sends many messages, and the handler lives as long as it.
class px_ipc_handler : public ref_counted {
public:
    // One whole message (valid during the call).
    virtual void on_message(substring bytes) = 0;
};

// One connection to the instance pipe. Main thread only.
class px_ipc_connection {
public:
    virtual ~px_ipc_connection() = default;
    // Keeps a reference to the handler and releases the previous one.
    virtual void set_handler(px_ipc_handler* handler) = 0;
    // Sends one message; a failed send closes the connection.
    virtual void reply(substring bytes) = 0;
    // Lets the forwarding process's request to raise a window be honoured (nothing to ask for on
    // this platform: activation goes through the window manager).
    virtual void allow_foreground() = 0;
    // Drops the connection: the forwarding process sees its end closed.
    virtual void close() = 0;
};

// Creates the listening end of the instance pipe; false (logged) when another instance holds it.
bool px_create_single_instance_pipe(const char* name);
// Accepts a pending connection and reads the connections' messages; the loop calls it every turn.
void px_accept_single_instance_connections();
