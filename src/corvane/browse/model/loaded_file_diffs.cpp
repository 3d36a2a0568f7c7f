// The page's delivered file diffs.
#include "corvane/browse/model/loaded_file_diffs.h"

#include "corvane/browse/model/diff_display_editor.h"

#include <utility>

loaded_file_diff make_loaded_file_diff(file_diff_delivery&& delivery, const diff_display_editor* editor) {
    loaded_file_diff out;
    out.key = std::move(delivery.first);
    out.diff = std::move(delivery.second);
    // The state follows out.diff, because delivery.second has already been moved from here.
    out.state = out.diff ? loaded_file_diff::load_state::loaded : loaded_file_diff::load_state::failed;
    // Without an editor, or when it gives no answer for these lines, the flag counts as false.
    if (out.diff && editor)
        out.ignore_whitespace = editor->lines_ignore_whitespace(*out.diff).value_or(false);
    return out;
}
