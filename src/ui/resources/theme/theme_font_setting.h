// The option word of the "theme_font_options" setting.
#pragma once

#include "core/text/substring.h"
#include "platform/fx_font.h"

class settings;

// The bit of one word of the setting (exact case); 0 for unknown words and for "bold", "italic",
// "no_round" and "glow", which the setting does not take.
theme_font_options theme_font_option_word(substring word);
// The words of "theme_font_options" ORed together; 0 when the key is absent or not a list. Only the
// strings before a non-string element count.
theme_font_options get_theme_font_options(const settings& s);
