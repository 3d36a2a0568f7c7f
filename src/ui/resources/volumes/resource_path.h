// Resource paths that may reach the file system: writes, new folders and real paths.
#pragma once

#include "core/text/substring.h"

// Relative and plain: not empty, no "..", no empty component, no leading '/' or '\\', no NUL.
// A name built from package content can then never point outside its volume.
bool is_plain_resource_path(substring path);
