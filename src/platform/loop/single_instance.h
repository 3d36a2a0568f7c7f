// Inside the platform layer: what the main loop needs of the instance pipe.
#pragma once

#include <cstddef>
#include <vector>

class px_application_event_handler;

// The listener's and the connections' descriptors, for the loop's wait.
void single_instance_poll_fds(std::vector<int>& fds);
// Hands every connection accepted so far to a newly installed application.
void single_instance_hand_over(px_application_event_handler* handler);
// Closes the listener and drops every connection.
void single_instance_close();
size_t single_instance_connection_count();
