// The words of a buffer offered for completion.
#include "text/buffer/buffer/text_buffer.h"

void TextBuffer::collect_words(uint32_t minimum_length, int64_t caret, std::vector<std::u32string_view>& out,
                               memory_arena& arena) {
    // A hyphenated name stays one word.
    std::u32string separators = word_separators;
    if (const size_t hyphen = separators.find(U'-'); hyphen != std::u32string::npos)
        separators.erase(hyphen, 1);
    storage_->collect_words(separators, minimum_length, caret, out, arena);
}
