// The stored subject of a commit as text to show: the stored form is cut at a byte limit that may
// split a character, and a label given half a character draws nothing.
#pragma once

#include <string>
#include <string_view>

// The stored subject without the character its cut left short; empty for null.
inline std::string whole_stored_subject(const char* stored) {
    if (!stored)
        return std::string();
    std::string_view text(stored);
    // Back to the start of a last sequence that the cut left short, then leave it out.
    size_t start = text.size();
    while (start > 0 && (static_cast<unsigned char>(text[start - 1]) & 0xC0) == 0x80)
        --start;
    if (start > 0) {
        const auto lead = static_cast<unsigned char>(text[start - 1]);
        const size_t length = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
        if (lead >= 0xC0 && text.size() - (start - 1) < length)
            text = text.substr(0, start - 1);
    }
    return std::string(text);
}
