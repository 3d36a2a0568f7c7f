// A count of the times a texture's pixels may have changed under a name that frames drew with: a
// texture deleted (its name can come back for other pixels) or specified anew. A window's frame
// reuses what it drew before only while the count stays the same.
#pragma once

#include <cstdint>

uint64_t gl_texture_epoch();
void gl_texture_replaced();
