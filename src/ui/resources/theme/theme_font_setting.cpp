// "theme_font_options": the option words of the font code, taken in exact case.
#include "ui/resources/theme/theme_font_setting.h"

#include <vector>

#include "render/text/font_options.h"
#include "ui/resources/settings/settings.h"

theme_font_options theme_font_option_word(substring word) {
    // The option words are lower case; the setting takes them only as written.
    for (const char* c = word.begin; c != word.end; ++c) {
        if (*c >= 'A' && *c <= 'Z')
            return 0;
    }
    const theme_font_options bit = font_option_flag(word);
    if (bit & (font_option::no_round | font_option::glow))
        return 0;
    return bit;
}

theme_font_options get_theme_font_options(const settings& s) {
    std::vector<substring> words;
    s.get_string_list(substring("theme_font_options"), words);
    theme_font_options options = 0;
    for (substring word : words)
        options |= theme_font_option_word(word);
    return options;
}
