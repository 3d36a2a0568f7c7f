// The error box of the notification manager.
#include "text/view/notify/error_box.h"

#include <cstdio>

void show_error_box(const std::string& text) {
    std::fprintf(stderr, "%s\n", text.c_str());
}
