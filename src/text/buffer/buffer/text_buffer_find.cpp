// The buffer's search: the owner's when it set one, else the storage's regex search.
#include "text/buffer/buffer/text_buffer.h"
#include "text/storage/model/regex_error.h"

void TextBuffer::find(const std::u32string& pattern, text_region within, region_set& out) {
    if (find_) {
        find_(*this, pattern, within, out);
        return;
    }
    std::vector<text_region> found;
    try {
        storage_->find(pattern, 0, {within}, found);
    } catch (const RegexError&) {
        // A pattern that cannot be searched finds nothing; what came before the failure is kept.
    }
    region_set_add_all(out, found);
}
