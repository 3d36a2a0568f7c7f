// Whether the commit dialog's section headers and file rows show their collapse toggle.
#pragma once

#include <cstdint>

enum class disclosure_button_style : int32_t { toggle = 0, none = 1 };
