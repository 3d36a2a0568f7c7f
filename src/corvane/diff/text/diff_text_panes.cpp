// The inline and side-by-side diff text controls: their gutters and gutter widths.
#include "corvane/diff/text/diff_text_panes.h"

#include "corvane/diff/text/diff_gutters.h"
#include "corvane/lexed/display/lexed_diff.h"
#include "text/buffer/view/text_buffer_view.h"

// Supplies the two gutters of the diff text controls, while text, selection boxes and context
// variables come from the shared base class. Each control computes its gutter style afresh from
// the view's settings and the fixed digit count, both for the width and for drawing, so the two
// agree while the settings stay the same. For drawing it builds a short-lived renderer around its
// line numbers and hands it to draw_gutter_with, which adds the caret and selection marks. The
// inline control reads its numbers from the shared diff at each drawing; the side-by-side control
// owns its list.
inline_diff_text_control::inline_diff_text_control(TextBufferView* view, text_control_init_data init,
                                                   int64_t largest_line, bool has_more_commands,
                                                   bool is_staged, std::string context_text, std::string path,
                                                   diff_line_number_function line_number_function,
                                                   std::shared_ptr<lexed_diff> diff, size_t hunk_index)
    : diff_text_control(view, init, largest_line, has_more_commands, is_staged, std::move(context_text),
                        std::move(path), std::move(line_number_function)),
      diff_(std::move(diff)), hunk_index_(hunk_index) {}

double inline_diff_text_control::gutter_width() {
    return inline_gutter_width(diff_gutter_style_of(view().settings_record, digits()).column_width);
}

void inline_diff_text_control::draw_gutter(Canvas& canvas, rect dirty, rect, bool focused,
                                           std::vector<rect>& highlights) {
    // Static because the renderer keeps references to its lists: the empty list must live as long
    // as the renderer does.
    static const std::vector<int32_t> no_numbers;
    // A null diff or an index past the last block gives no numbers, but the gutter keeps its width
    // and its marks.
    const inline_diff_block* block =
        diff_ && hunk_index_ < diff_->inline_blocks.size() ? &diff_->inline_blocks[hunk_index_] : nullptr;
    // Both branches name existing const vectors, so the references bind to the lists themselves
    // and not to temporary copies.
    inline_gutter_renderer renderer(diff_gutter_style_of(view().settings_record, digits()),
                                    block ? block->old_line_numbers : no_numbers,
                                    block ? block->new_line_numbers : no_numbers);
    draw_gutter_with(renderer, canvas, dirty, focused, highlights);
}

side_by_side_diff_text_control::side_by_side_diff_text_control(
    TextBufferView* view, text_control_init_data init, int64_t largest_line, bool has_more_commands,
    bool is_staged, std::string context_text, std::string path,
    diff_line_number_function line_number_function, std::vector<int32_t> numbers)
    : diff_text_control(view, init, largest_line, has_more_commands, is_staged, std::move(context_text),
                        std::move(path), std::move(line_number_function)),
      numbers_(std::move(numbers)) {}

double side_by_side_diff_text_control::gutter_width() {
    return side_by_side_gutter_width(diff_gutter_style_of(view().settings_record, digits()).column_width);
}

void side_by_side_diff_text_control::draw_gutter(Canvas& canvas, rect dirty, rect, bool focused,
                                                 std::vector<rect>& highlights) {
    // The renderer takes its list by value, so each drawing copies the numbers and leaves the
    // control's own list intact.
    side_by_side_gutter_renderer renderer(diff_gutter_style_of(view().settings_record, digits()), numbers_);
    draw_gutter_with(renderer, canvas, dirty, focused, highlights);
}
