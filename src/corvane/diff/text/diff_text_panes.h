// The two kinds of diff text control: an inline hunk with the old and new line numbers in its
// gutter, and one pane of a side-by-side hunk with its side's numbers.
#pragma once

#include "corvane/diff/text/diff_text_control.h"

#include <memory>
#include <vector>

struct lexed_diff;

class inline_diff_text_control : public diff_text_control {
public:
    // The gutter reads the line-number lists of the diff's inline hunk of that index.
    inline_diff_text_control(TextBufferView* view, text_control_init_data init, int64_t largest_line,
                             bool has_more_commands, bool is_staged, std::string context_text,
                             std::string path, diff_line_number_function line_number_function,
                             std::shared_ptr<lexed_diff> diff, size_t hunk_index);

    const std::shared_ptr<lexed_diff>& diff() const { return diff_; }
    size_t hunk_index() const { return hunk_index_; }

    double gutter_width() override;
    void draw_gutter(Canvas& canvas, rect dirty, rect column, bool focused,
                     std::vector<rect>& highlights) override;

private:
    std::shared_ptr<lexed_diff> diff_;
    size_t hunk_index_;
};

class side_by_side_diff_text_control : public diff_text_control {
public:
    // numbers: the pane's line-number list, one per display line, -1 for padding lines (copied).
    side_by_side_diff_text_control(TextBufferView* view, text_control_init_data init, int64_t largest_line,
                                   bool has_more_commands, bool is_staged, std::string context_text,
                                   std::string path, diff_line_number_function line_number_function,
                                   std::vector<int32_t> numbers);

    const std::vector<int32_t>& numbers() const { return numbers_; }

    double gutter_width() override;
    void draw_gutter(Canvas& canvas, rect dirty, rect column, bool focused,
                     std::vector<rect>& highlights) override;

private:
    std::vector<int32_t> numbers_;
};
