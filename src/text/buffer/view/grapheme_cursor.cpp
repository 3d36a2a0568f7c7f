// Grapheme steps over the buffer's code points, and over folds as if they were one character.
#include "text/buffer/view/grapheme_cursor.h"

#include "core/text/grapheme.h"
#include "text/buffer/buffer/text_buffer.h"
#include "text/buffer/regions/region_ops.h"
#include "text/buffer/view/text_buffer_view.h"

#include <algorithm>

namespace {

// Steps a position through text so that it lands neither between the code points of a grapheme nor
// strictly inside a fold. A step first finds the grapheme's edge from neighbouring code points,
// then, if that edge falls within a fold, carries on to the fold's far end in the direction of
// travel. step_character and next_caret_position build a cursor for a single step, while
// previous_caret_position looks at the folds alone.
constexpr char32_t zero_width_joiner = 0x200D;

bool regional_indicator(char32_t c) {
    return c >= 0x1F1E6 && c <= 0x1F1FF;
}

} // namespace

// The length is read once here and the folds are held by reference, so an edit between steps
// leaves size_ out of date.
grapheme_cursor::grapheme_cursor(TextBuffer& buffer, const region_set& folds, int64_t pos, bool forward)
    : buffer_(buffer), folds_(folds), size_(buffer.size()),
      pos_(forward ? std::min(pos, buffer.size()) : std::max<int64_t>(pos, 0)), forward_(forward) {}

char32_t grapheme_cursor::at(int64_t pos) const {
    return pos < 0 || pos >= size_ ? 0 : buffer_.char_at(pos);
}

int64_t grapheme_cursor::step() {
    pos_ = forward_ ? step_forward() : step_backward();
    return pos_;
}

int64_t grapheme_cursor::step_forward() {
    int64_t pos = pos_;
    if (pos >= size_)
        return size_;
    ++pos;
    if (regional_indicator(at(pos - 1)) && regional_indicator(at(pos)))
        ++pos;
    while (pos < size_) {
        const char32_t c = at(pos);
        if (is_grapheme_extend(c)) {
            ++pos;
        } else if (c == zero_width_joiner && pos + 1 < size_) {
            // Takes the joiner together with the code point it joins: in a text of 3 with the
            // joiner at 1, pos goes from 1 to 3.
            pos += 2;
        } else {
            break;
        }
    }
    pos = std::min(pos, size_);
    const size_t next = region_set_first_ending_after(folds_, pos_);
    for (size_t i = next; i < folds_.size(); ++i) {
        const text_region& fold = folds_[i];
        if (region_begin(fold) >= pos)
            break;
        // With a fold from 5 to 20, a step from 5 reaches 6 and is carried to 20. An edge exactly
        // on either end of a fold stays put.
        if (region_begin(fold) < pos && pos < region_end(fold)) {
            pos = region_end(fold);
            break;
        }
    }
    return pos;
}

int64_t grapheme_cursor::step_backward() {
    int64_t pos = std::min(pos_, size_);
    if (pos <= 0)
        return 0;
    --pos;
    if (pos > 0 && regional_indicator(at(pos)) && regional_indicator(at(pos - 1)))
        --pos;
    // Walks from the grapheme's last code point to its first: with a joiner at 1, a step from 3
    // looks at 2, sees the joiner before it and lands on 0.
    while (pos > 0) {
        if (is_grapheme_extend(at(pos)))
            --pos;
        else if (pos > 1 && at(pos - 1) == zero_width_joiner)
            pos -= 2;
        else
            break;
    }
    const size_t i = region_set_first_ending_after(folds_, pos);
    if (i < folds_.size() && region_begin(folds_[i]) < pos && pos < region_end(folds_[i]))
        pos = region_begin(folds_[i]);
    return pos;
}

int64_t step_character(TextBufferView& view, int64_t pos, bool forward) {
    grapheme_cursor cursor(view.buffer(), view.folds(), pos, forward);
    // A forward start below 0 is not clamped by the cursor: from -5 the step gives -4, which
    // becomes 0 here.
    return std::clamp(cursor.step(), int64_t(0), view.buffer().size());
}

int64_t next_caret_position(TextBufferView& view, int64_t pos) {
    grapheme_cursor cursor(view.buffer(), view.folds(), pos, true);
    return cursor.step();
}

int64_t previous_caret_position(TextBufferView& view, int64_t pos) {
    const int64_t back = std::max<int64_t>(pos, 0) - 1;
    for (const text_region& fold : view.folds().regions)
        if (region_begin(fold) < back && region_end(fold) >= pos)
            return region_begin(fold);
    return back;
}
