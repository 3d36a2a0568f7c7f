// Bytes in an encoding known only by name (as git records it in a commit's "encoding" header),
// converted by the system's converter: the encodings the program's own tables do not hold.
#pragma once

#include "core/text/substring.h"

#include <string>

// Appends the UTF-8 form of bytes in the named encoding. False, with out as it was, when the
// system knows no such encoding or the bytes are not valid in it.
bool decode_named_to_utf8(substring bytes, substring encoding_name, std::string& out);
