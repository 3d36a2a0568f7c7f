/*
 * Splits a native menu text at its first tab and strips the access-key markers in one pass.
 * "&Save", a tab and "Ctrl+S" give the caption "Save", an underline at offset 0, the letter "s"
 * and the shortcut "Ctrl+S".
 */
#include "ui/window/menu/menu_text.h"

namespace {

bool continuation_byte(char c) {
    return (static_cast<unsigned char>(c) & 0xC0) == 0x80;
}

} // namespace

menu_text parse_menu_text(std::string_view text) {
    menu_text out;
    const size_t tab = text.find('\t');
    if (tab != std::string_view::npos) {
        out.shortcut = std::string(text.substr(tab + 1));
        text = text.substr(0, tab);
    }
    for (size_t i = 0; i < text.size(); ++i) {
        // An "&" at the very end marks nothing and stays in the caption.
        if (text[i] != '&' || i + 1 == text.size()) {
            out.caption += text[i];
            continue;
        }
        ++i;
        // Later markers are dropped but their characters kept: "A&b&c" becomes "Abc" with only "b"
        // underlined.
        if (text[i] == '&' || out.mnemonic_at != std::string::npos) {
            out.caption += text[i];
            continue;
        }
        // The whole character, however many bytes it takes.
        size_t end = i + 1;
        while (end < text.size() && continuation_byte(text[end]))
            ++end;
        // Taken before the character is appended, so the offset refers to the caption without
        // markers.
        out.mnemonic_at = out.caption.size();
        out.mnemonic_length = end - i;
        const char c = text[i];
        if ((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9'))
            out.letter = c;
        else if (c >= 'A' && c <= 'Z')
            out.letter = static_cast<char>(c - 'A' + 'a');
        out.caption.append(text.substr(i, end - i));
        i = end - 1;
    }
    return out;
}
