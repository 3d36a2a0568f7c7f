// TextBuffer::apply_settings: the per-buffer settings a view applies, read key by key.
#include "core/text/character_encoding.h"
#include "core/text/line_endings.h"
#include "core/text/unicode.h"
#include "text/buffer/buffer/text_buffer.h"
#include "text/buffer/spelling/dictionary_manager.h"
#include "ui/resources/settings/settings.h"

#include <algorithm>

namespace {

bool bool_or(const ::settings& values, substring key, bool fallback) {
    bool b = fallback;
    values.get_bool(key, b);
    return b;
}

} // namespace

// Absent keys behave in two ways. Values read straight into a member or behind an if keep what an
// earlier call set, while those read through bool_or, the spelling set-up and trim_on_save go back
// to their defaults.
void TextBuffer::apply_settings(const SP<::settings>& values) {
    if (values == nullptr) {
        return;
    }
    const ::settings& s = *values;
    std::string text;
    if (s.get_string("fallback_encoding", text)) {
        fallback_encoding = encoding_from_name(text);
    }
    if (s.get_string("word_separators", text)) {
        word_separators = utf8_to_utf32(text);
    }
    if (s.get_string("sub_word_separators", text)) {
        sub_word_separators = utf8_to_utf32(text);
    }
    std::string selector;
    s.get_string("spelling_selector", selector);
    spelling_dictionaries checkers;
    if (bool_or(s, "spell_check", false) && dictionaries_) {
        // The default list stands when "dictionary" is absent or is neither a string nor an array.
        std::vector<std::string> names{"Packages/Language - English/en_US.dic"};
        if (const value* given = s.get("dictionary")) {
            if (given->is_string())
                names = {given->string_value()};
            else if (given->is_array())
                s.get_string_array("dictionary", names);
        }
        // Names for which no checker is found are left out, and the remaining ones still apply.
        for (const std::string& name : names)
            if (SP<SpellChecker> checker = dictionaries_->get_dictionary(name))
                checkers.push_back(checker);
    }
    // Runs even with checking off: the empty list then replaces the checkers of an earlier call.
    storage_->set_spell_checking(checkers, selector);

    // One bit for each bracket kind: parentheses and braces together give 1 | 4 = 5, and with no
    // keys set the result is 1.
    bracket_flags = (bool_or(s, "match_brackets_parens", true) ? 1 : 0) |
                    (bool_or(s, "match_brackets_square", false) ? 2 : 0) |
                    (bool_or(s, "match_brackets_braces", false) ? 4 : 0) |
                    (bool_or(s, "match_brackets_angle", false) ? 8 : 0);

    s.get_bool("auto_indent", settings.auto_indent);
    s.get_bool("smart_indent", settings.smart_indent);
    s.get_bool("indent_to_bracket", settings.indent_to_bracket);
    s.get_bool("trim_automatic_white_space", settings.trim_automatic_white_space);
    s.get_bool("translate_tabs_to_spaces", settings.translate_tabs_to_spaces);
    s.get_bool("use_tab_stops", settings.use_tab_stops);
    double tab_size = 0;
    if (s.get_double("tab_size", tab_size)) {
        // Clamped while still a double, so the cast can't overflow and the size is at least 1: 0
        // becomes 1, 2.7 becomes 2 and 5000 becomes 1024.
        settings.tab_size = static_cast<int32_t>(std::clamp(tab_size, 1.0, 1024.0));
    }

    // The default applies only while the ending is undecided. The flag stays set, so a later call
    // with another default can still change the kind.
    if (s.get_string("default_line_ending", text) && storage_->line_ending_unknown != 0) {
        // An unknown name keeps the native LF.
        int32_t kind = 2;
        parse_line_ending_name(text, kind);
        storage_->line_ending_kind = static_cast<uint8_t>(kind);
    }
    if (s.get_string("default_encoding", text)) {
        storage_->encoding = static_cast<uint32_t>(encoding_from_name(text));
    }

    // The key may hold a string or a boolean, where true means the same as "all". An unrecognised
    // string leaves none, and the boolean form is then not tried.
    settings.trim_on_save = trim_on_save_mode::none;
    bool trim_all = false;
    if (s.get_string("trim_trailing_white_space_on_save", text)) {
        if (text == "all") {
            settings.trim_on_save = trim_on_save_mode::all;
        } else if (text == "not_on_caret") {
            settings.trim_on_save = trim_on_save_mode::not_on_caret;
        }
    } else if (s.get_bool("trim_trailing_white_space_on_save", trim_all)) {
        settings.trim_on_save = trim_all ? trim_on_save_mode::all : trim_on_save_mode::none;
    }
    settings.trim_only_modified_white_space = bool_or(s, "trim_only_modified_white_space", true);
    settings.ensure_newline_at_eof_on_save = bool_or(s, "ensure_newline_at_eof_on_save", false);
}
