// Highlighting the lines a paint did not lex: a paint lexes only what it draws, so a keystroke that
// changes the lexer state of every later line (an opening bracket) never waits for the rest of a
// long file. The rest is lexed here in short slices on the main queue, which input events pass.
#include "platform/px_timeouts.h"
#include "text/buffer/buffer/text_buffer.h"
#include "text/buffer/regions/region_ops.h"
#include "text/buffer/view/text_buffer_view.h"
#include "text/storage/model/token_storage.h"
#include "text/view/control/skyline_text_control.h"

namespace {

// Code points lexed in one slice: about a millisecond of lexing, so a key press waits at most that.
constexpr int64_t background_lexing_slice = 4 * 1024;

} // namespace

void skyline_text_control::schedule_background_lexing() {
    if (lexing_timer_ || !view_->buffer().storage().lexing_pending())
        return;
    lexing_timer_ = px_set_cancellable_timeout([this] { lex_in_background(); }, 0);
}

void skyline_text_control::lex_in_background() {
    lexing_timer_ = nullptr;
    const text_region relexed = view_->buffer().storage().lex_slice(background_lexing_slice);
    if (relexed.a >= 0) {
        const text_region shown = view_->visible_text_region();
        if (relexed.a <= region_end(shown) && region_begin(shown) <= relexed.b)
            invalidate();
    }
    schedule_background_lexing();
}
