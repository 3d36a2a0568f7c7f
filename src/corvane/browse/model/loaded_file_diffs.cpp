// The page's delivered file diffs and their rebuilds.
#include "corvane/browse/model/loaded_file_diffs.h"

#include "corvane/lexed/display/diff_lines.h"
#include "corvane/lexed/display/lexed_diff.h"

#include <utility>

loaded_file_diff make_loaded_file_diff(file_diff_delivery&& delivery) {
    loaded_file_diff out;
    out.key = std::move(delivery.first);
    out.diff = std::move(delivery.second);
    out.state = out.diff ? loaded_file_diff::load_state::loaded : loaded_file_diff::load_state::failed;
    if (const lexed_diff* lexed = loaded_lexed_diff(out))
        out.ignore_whitespace = lexed->ignore_whitespace;
    return out;
}

lexed_diff* loaded_lexed_diff(const loaded_file_diff& diff) {
    if (diff.state != loaded_file_diff::load_state::loaded || !diff.diff ||
        diff.diff->kind != file_diff::lexed)
        return nullptr;
    return diff.diff->diff.get();
}

void rebuild_diff_lines(loaded_file_diff& diff, lexed_diff& lexed, symbol_index_settings* settings) {
    build_diff_lines(lexed);
    if (settings)
        assign_line_symbols(lexed, *settings);
    ++diff.revision;
    ++lexed.revision;
}
