// Storing decoded code points narrow when they fit, and widening runs of them again.
#include "corvane/lexed/text/lexed_text.h"

#include <algorithm>
#include <utility>

lexed_text::lexed_text(std::vector<char32_t> code_points) {
    const bool narrow =
        std::all_of(code_points.begin(), code_points.end(), [](char32_t c) { return c < 256; });
    if (narrow || code_points.empty())
        narrow_.assign(code_points.begin(), code_points.end());
    else
        wide_ = std::move(code_points);
}

void lexed_text::copy(size_t from, size_t to, char32_t* out) const {
    if (wide_.empty())
        std::copy(narrow_.begin() + std::ptrdiff_t(from), narrow_.begin() + std::ptrdiff_t(to), out);
    else
        std::copy(wide_.begin() + std::ptrdiff_t(from), wide_.begin() + std::ptrdiff_t(to), out);
}

const char32_t* lexed_text::widened(size_t from, size_t to, std::vector<char32_t>& scratch) const {
    if (!wide_.empty())
        return wide_.data() + from;
    scratch.resize(to - from);
    copy(from, to, scratch.data());
    return scratch.data();
}
