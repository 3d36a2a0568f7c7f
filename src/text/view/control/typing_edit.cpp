// Typing's edit at every region of a view's selection.
#include "text/view/control/typing_edit.h"

#include "text/buffer/buffer/text_buffer.h"
#include "text/buffer/selection/text_buffer_selection.h"
#include "text/buffer/view/text_buffer_view.h"

#include <algorithm>

void type_into_view(TextBufferView& view, const std::u32string& text, bool overwrite) {
    TextBuffer& buffer = view.buffer();
    region_set& regions = view.selection()->regions();
    // From the last region backwards: each edit moves only the regions after it, which are done.
    for (size_t i = regions.size(); i-- > 0;) {
        text_region r = regions.regions[i];
        if (r.a == r.b && overwrite) {
            const int64_t line_end = buffer.line_end(r.b);
            r.b = std::min<int64_t>(r.b + int64_t(text.size()), line_end);
        }
        if (r.a != r.b)
            buffer.replaceCharacters(r, text, true);
        else
            buffer.insertCharacters(r.b, text, true, true);
        if (i < regions.size()) {
            const int64_t caret = std::min(r.a, r.b) + int64_t(text.size());
            regions.regions[i] = {caret, caret, -1.0};
        }
    }
}
