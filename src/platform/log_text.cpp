// Lines go to the program's log listeners.
#include "platform/log_text.h"

#include <cstdio>

void log_text(std::string_view text) {
    std::fprintf(stderr, "%.*s\n", static_cast<int>(text.size()), text.data());
}
