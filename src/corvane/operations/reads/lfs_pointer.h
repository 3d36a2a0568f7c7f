// Large-file pointer texts: the small file a large-file store leaves in the repository in place
// of the content.
#pragma once

#include "core/text/substring.h"

// The 64-digit object name the pointer names, or an empty view (both ends null) when the text is
// not a pointer: longer than 1024 bytes, no known version line first, no "oid sha256:" followed
// by 64 lower-case hexadecimal digits. The name is used to build a path in the store, so nothing
// but such digits is accepted.
substring lfs_pointer_oid(substring text);
