// Storing decoded code points narrow where they fit, and widening runs of them again.
#include "corvane/lexed/text/lexed_text.h"

#include <algorithm>

namespace {

// Packs a decoded text into byte or four-byte blocks and reads runs of it back as char32_t. The
// constructor fixes the layout once; copy and widened only read it, turning a position into a
// block entry and then an offset in narrow_ or wide_. An empty blocks_ means the whole text sits
// in narrow_, so both readers test for that before they index it.
bool fits_narrow(const char32_t* begin, const char32_t* end) {
    return std::all_of(begin, end, [](char32_t c) { return c < 256; });
}

} // namespace

lexed_text::lexed_text(std::vector<char32_t> code_points) : size_(code_points.size()) {
    const char32_t* const begin = code_points.data();
    if (fits_narrow(begin, begin + size_)) {
        narrow_.assign(begin, begin + size_);
        return;
    }
    const size_t block_count = (size_ + block_size - 1) / block_size;
    blocks_.reserve(block_count);
    // Counting the wide blocks first lets each vector be reserved once. 600 code points with one
    // symbol at 300 make 3 blocks, 1 of them wide, so room for 512 narrow and 256 wide.
    size_t wide_count = 0;
    for (size_t block = 0; block < block_count; ++block) {
        const char32_t* from = begin + block * block_size;
        const char32_t* to = begin + std::min(size_, (block + 1) * block_size);
        wide_count += fits_narrow(from, to) ? 0 : 1;
    }
    narrow_.reserve((block_count - wide_count) * block_size);
    wide_.reserve(wide_count * block_size);
    for (size_t block = 0; block < block_count; ++block) {
        const char32_t* from = begin + block * block_size;
        const char32_t* to = begin + std::min(size_, (block + 1) * block_size);
        // Dividing by block_size gives the next block's number because only the text's last block
        // can be short, and nothing follows it. With just the middle of three blocks wide, the
        // entries are 0, 0 | wide_block and 1.
        if (fits_narrow(from, to)) {
            blocks_.push_back(uint32_t(narrow_.size() / block_size));
            narrow_.insert(narrow_.end(), from, to);
        } else {
            blocks_.push_back(uint32_t(wide_.size() / block_size) | wide_block);
            wide_.insert(wide_.end(), from, to);
        }
    }
}

void lexed_text::copy(size_t from, size_t to, char32_t* out) const {
    if (blocks_.empty()) {
        std::copy(narrow_.begin() + std::ptrdiff_t(from), narrow_.begin() + std::ptrdiff_t(to), out);
        return;
    }
    while (from < to) {
        const uint32_t block = blocks_[from / block_size];
        // Each pass ends at a block edge, since the next block may lie in the other vector: 250 to
        // 520 is copied as 6, 256 and 8 code points.
        const size_t stop = std::min(to, (from / block_size + 1) * block_size);
        const size_t at = size_t(block & block_number) * block_size + from % block_size;
        const size_t count = stop - from;
        if (block & wide_block)
            out = std::copy_n(wide_.begin() + std::ptrdiff_t(at), count, out);
        else
            out = std::copy_n(narrow_.begin() + std::ptrdiff_t(at), count, out);
        from = stop;
    }
}

const char32_t* lexed_text::widened(size_t from, size_t to, std::vector<char32_t>& scratch) const {
    if (from < to && !blocks_.empty()) {
        // Wide blocks are numbered in the order they come, so the run lies in wide blocks kept one
        // after another exactly when its first and last blocks are wide and their numbers differ
        // by their distance.
        const uint32_t first = blocks_[from / block_size];
        // The last code point is looked up, not the exclusive end, which may fall past the last
        // block. For wide, narrow, wide the numbers differ by 1 but the blocks by 2, so that run
        // is copied.
        const uint32_t last = blocks_[(to - 1) / block_size];
        if ((first & wide_block) && (last & wide_block) &&
            (last & block_number) - (first & block_number) == (to - 1) / block_size - from / block_size)
            return wide_.data() + size_t(first & block_number) * block_size + from % block_size;
    }
    // Overwrites what scratch held, so a run returned from it by an earlier call is no longer
    // valid.
    scratch.resize(to - from);
    copy(from, to, scratch.data());
    return scratch.data();
}
