// A second program for the clipboard tests on a real X server.
//   clipboard_peer copy <clipboard> <type> <text size> <block size>
//     copies the pattern text (and private block), prints "ready" and serves until standard input
//     closes;
//   clipboard_peer paste <clipboard> <text size> <block size>
//     reads the clipboard, prints what it got and exits with 0 when both came whole.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <poll.h>
#include <string>
#include <unistd.h>

#include "clipboard_peer/clipboard_pattern.h"
#include "platform/px_clipboard.h"
#include "platform/px_platform.h"

namespace {

const char* const extra_type = "quillon-extra";

px_clipboard_t clipboard_of(const char* text) {
    return static_cast<px_clipboard_t>(std::atoi(text));
}

// Ends the loop once standard input reaches its end.
void quit_at_end_of_input() {
    pollfd fd{STDIN_FILENO, POLLIN, 0};
    if (poll(&fd, 1, 0) <= 0)
        return;
    char buffer[64];
    if (read(STDIN_FILENO, buffer, sizeof buffer) <= 0)
        px_quit();
}

int copy(px_clipboard_t clipboard, const char* type, size_t text_size, size_t block_size) {
    px_copy_to_clipboard(clipboard, test_support::clipboard_pattern_text(text_size), type, extra_type,
                         test_support::clipboard_pattern_block(block_size));
    std::printf("ready\n");
    std::fflush(stdout);
    px_add_loop_source(STDIN_FILENO, quit_at_end_of_input);
    px_run_message_loop();
    return 0;
}

int paste(px_clipboard_t clipboard, size_t text_size, size_t block_size) {
    std::string text, extra;
    const bool read = px_read_clipboard(clipboard, &text, extra_type, &extra);
    const bool text_same = text == test_support::clipboard_pattern_text(text_size);
    const bool extra_same = extra == test_support::clipboard_pattern_block(block_size);
    std::printf("read %d text %zu %s extra %zu %s\n", read ? 1 : 0, text.size(),
                text_same ? "same" : "differs", extra.size(), extra_same ? "same" : "differs");
    return read && text_same && extra_same ? 0 : 1;
}

} // namespace

int main(int argc, char** argv) {
    if (!px_init("ClipboardPeer", "com.corvane.clipboard-peer")) {
        std::fprintf(stderr, "no window system\n");
        return 2;
    }
    int code = 2;
    if (argc == 6 && std::strcmp(argv[1], "copy") == 0)
        code = copy(clipboard_of(argv[2]), argv[3], std::strtoul(argv[4], nullptr, 10),
                    std::strtoul(argv[5], nullptr, 10));
    else if (argc == 5 && std::strcmp(argv[1], "paste") == 0)
        code = paste(clipboard_of(argv[2]), std::strtoul(argv[3], nullptr, 10),
                     std::strtoul(argv[4], nullptr, 10));
    else
        std::fprintf(stderr, "usage: clipboard_peer copy|paste ...\n");
    px_shutdown();
    return code;
}
