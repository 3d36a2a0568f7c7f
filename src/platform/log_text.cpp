// Lines go to the program's log, without a source location (as the log stream writes them).
#include "platform/log_text.h"

#include "core/base/log.h"

#include <string>

void log_text(std::string_view text) {
    const std::string line(text);
    log_with_location("", "", 0, line.c_str());
}
