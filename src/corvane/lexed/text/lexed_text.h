// A lexed file's decoded code points, kept at one byte each when every one of them is below 256:
// most texts are, and a text of tens of megabytes would otherwise hold four bytes per character
// for as long as it is shown.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

class lexed_text {
public:
    lexed_text() = default;
    explicit lexed_text(std::vector<char32_t> code_points);

    size_t size() const { return wide_.empty() ? narrow_.size() : wide_.size(); }
    bool empty() const { return size() == 0; }
    // Four bytes per code point: the text holds one of 256 or above.
    bool wide() const { return !wide_.empty(); }
    char32_t at(size_t i) const { return wide_.empty() ? char32_t(narrow_[i]) : wide_[i]; }
    // The heap bytes the code points take.
    size_t bytes_held() const { return narrow_.capacity() + wide_.capacity() * sizeof(char32_t); }
    // Code points [from, to) into out, which has room for them.
    void copy(size_t from, size_t to, char32_t* out) const;
    // Code points [from, to) as one run: in the text itself when it is wide, else widened into
    // scratch, which must outlive the pointer.
    const char32_t* widened(size_t from, size_t to, std::vector<char32_t>& scratch) const;

private:
    std::vector<uint8_t> narrow_;
    std::vector<char32_t> wide_;
};
