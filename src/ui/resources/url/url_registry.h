// The process-wide list of URL protocols, tried in registration order: the first whose prefix
// begins a URL (byte comparison) handles it.
#pragma once

#include "core/text/substring.h"

#include <cstdint>
#include <memory>

class inline_buffer;
class read_file_callback;
class url_protocol;

// Appends the protocol under the prefix its scheme() returns; the registry owns it.
void register_url_protocol(std::unique_ptr<url_protocol> protocol);
// Deletes every protocol.
void clear_url_protocols();

// Asynchronous reads report to a read_file_callback, the file system's listener interface.
// With no matching protocol these fail: false, and the asynchronous read runs both phases of the
// callback at once with no bytes before freeing it.
bool url_read_file(substring url, inline_buffer& out, uint64_t limit);
void url_read_file_async(substring url, std::unique_ptr<read_file_callback> callback, uint64_t limit);
bool url_real_path(substring url, inline_buffer& out);
