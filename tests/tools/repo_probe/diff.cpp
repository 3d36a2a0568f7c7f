// repo_probe diff FILE_A FILE_B: the engine's unified hunks between two files, as the program's patch
// text computes them (3 context lines, 3 lines of inter-hunk context, white space significant).
#include "core/diff/line_diff.h"
#include "probe_command.h"
#include "probe_files.h"

#include <cstdio>
#include <string>

namespace {

int write_to_stdout(void*, const text_span* buffers, int count) {
    for (int i = 0; i < count; ++i)
        if (buffers[i].size > 0 &&
            std::fwrite(buffers[i].data, 1, size_t(buffers[i].size), stdout) != size_t(buffers[i].size))
            return -1;
    return 0;
}

} // namespace

REPO_PROBE_COMMAND("diff", diff_files) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: repo_probe diff FILE_A FILE_B\n");
        return 1;
    }
    std::string old_text, new_text;
    if (!repo_probe::read_whole_file(argv[1], old_text) || !repo_probe::read_whole_file(argv[2], new_text))
        return 1;
    line_diff_emit_config config;
    config.context_lines = 3;
    config.inter_hunk_context = 3;
    const line_diff_sink sink{nullptr, write_to_stdout};
    if (compute_line_diff({old_text.data(), int64_t(old_text.size())},
                          {new_text.data(), int64_t(new_text.size())}, 0, config, sink) < 0) {
        std::fprintf(stderr, "repo_probe diff: the line diff failed\n");
        return 1;
    }
    return std::fflush(stdout) == 0 ? 0 : 1;
}
