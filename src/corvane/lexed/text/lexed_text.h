// A lexed file's decoded code points, kept at one byte each where they fit: a text of tens of
// megabytes would otherwise hold four bytes per character for as long as it is shown. The text is
// cut into blocks of block_size code points, and only a block holding a code point of 256 or above
// keeps four bytes each, so a stray symbol in a comment costs one block, not the whole text.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

class lexed_text {
public:
    static constexpr size_t block_size = 256;

    lexed_text() = default;
    // Taken by value so that the wide copy is gone once the text is stored.
    explicit lexed_text(std::vector<char32_t> code_points);

    size_t size() const { return size_; }
    bool empty() const { return size_ == 0; }
    // Some block keeps four bytes per code point: the text holds one of 256 or above.
    bool wide() const { return !wide_.empty(); }
    char32_t at(size_t i) const {
        if (blocks_.empty())
            return narrow_[i];
        const uint32_t block = blocks_[i / block_size];
        const size_t at = size_t(block & block_number) * block_size + i % block_size;
        return block & wide_block ? wide_[at] : char32_t(narrow_[at]);
    }
    // The heap bytes the code points take.
    size_t bytes_held() const {
        return narrow_.capacity() + wide_.capacity() * sizeof(char32_t) +
               blocks_.capacity() * sizeof(uint32_t);
    }
    // Code points [from, to) into out, which has room for them.
    void copy(size_t from, size_t to, char32_t* out) const;
    // Code points [from, to) as one run: in the text itself when they lie in wide blocks kept one
    // after another, else widened into scratch, which must outlive the pointer.
    const char32_t* widened(size_t from, size_t to, std::vector<char32_t>& scratch) const;

private:
    // A block's entry: its number among the blocks of its width, and whether it is wide. Empty
    // while every block is narrow, so that a narrow text reads straight from narrow_.
    static constexpr uint32_t wide_block = 0x80000000u;
    static constexpr uint32_t block_number = ~wide_block;

    size_t size_ = 0;
    std::vector<uint8_t> narrow_;
    std::vector<char32_t> wide_;
    std::vector<uint32_t> blocks_;
};
