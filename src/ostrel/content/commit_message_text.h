// A commit's message as text: decoded from the encoding its "encoding" header names, as git
// shows it, and never lost to a byte that is not UTF-8.
#pragma once

#include "core/text/substring.h"
#include "ostrel/objects/commit_parser.h"

#include <string>

namespace ostrel {

// True when the message bytes are shown as they stand: no encoding header (or one naming
// UTF-8) and well-formed UTF-8.
bool commit_message_is_text(const commit& parsed);

// The message in UTF-8. The encoding header is looked up in the encoding table the "encoding"
// attribute uses, then by the system's converter for names the table lacks; bytes that neither
// converts (no header, an unknown name, or bytes invalid in the named encoding) are kept where
// they are UTF-8 and shown as U+FFFD where they are not.
std::string commit_message_text(const commit& parsed);

// The subject (first_line of the message as text): a view of the message itself when it needs
// no decoding, else of `scratch`, which the caller keeps while it uses the view.
substring commit_subject_text(const commit& parsed, std::string& scratch);

} // namespace ostrel
