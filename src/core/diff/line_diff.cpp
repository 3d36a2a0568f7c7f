// The line-diff engine's entry: prepare, compare, compact, list the changes and emit them.
#include "core/diff/line_diff.h"
#include "core/diff/line_diff_internal.h"

#include <new>
#include <stdexcept>

int compute_line_diff(text_span old_text, text_span new_text, uint32_t flags,
                      const line_diff_emit_config& config, const line_diff_sink& sink) {
    using namespace line_diff_detail;
    // The engine reports failures as -1; allocation failure is the only one its stages can raise.
    try {
        prepared_diff diff;
        prepare_sides(old_text, new_text, flags, diff);
        diff_prepared_sides(diff);
        compact_change_groups(diff.old_side, diff.new_side, flags);
        compact_change_groups(diff.new_side, diff.old_side, flags);
        std::vector<line_change> changes = build_change_list(diff);
        if (changes.empty())
            return 0;
        if (flags & line_diff_flags::ignore_blank_lines)
            mark_ignorable_changes(diff, changes);
        return emit_hunks(diff, changes, config, sink);
    } catch (const std::bad_alloc&) {
        return -1;
    } catch (const std::length_error&) {
        return -1;
    }
}
