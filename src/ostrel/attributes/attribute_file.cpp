// Parsing gitattributes files: lines, quoted patterns, attribute tokens and macros.
#include "ostrel/attributes/attribute_file.h"

#include "core/memory/memory_arena.h"
#include "core/text/inline_buffer.h"
#include "ostrel/io/file_system.h"

#include <algorithm>

namespace ostrel {

namespace {

// Turns attribute text into path rules and macros. load_attributes_file reads the bytes,
// parse_attributes_text cuts them into lines and separates pattern from attributes,
// parse_attributes_line tells a macro definition from a rule, and parse_attribute_list folds the
// tokens into one attribute_settings. Results are appended in file order, and that order matters:
// a later token overwrites an earlier one, and a macro has to be defined before the line that uses
// it. A malformed line is dropped alone; the lines around it still count.
bool is_trimmed(char c) {
    return c == '\0' || c == '\n' || c == '\r' || c == ' ';
}

bool is_name_byte(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
           c == '.' || c == '_';
}

// A name may start with '!' or '-' (not followed by '-'), then letters, digits, '-', '.', '_'.
bool is_valid_name(substring name) {
    // The prefix stays part of the name, so "-text" and "!text" reach apply_token whole, while
    // "--text" is refused.
    const char* p = name.begin;
    if (p < name.end && (*p == '!' || *p == '-')) {
        ++p;
        if (p < name.end && *p == '-')
            return false;
    }
    // An empty name is refused here, which covers "=lf" as well as a lone "-" or "!".
    if (p == name.end)
        return false;
    for (; p < name.end; ++p)
        if (!is_name_byte(*p))
            return false;
    return true;
}

bool is_octal(char c) {
    return c >= '0' && c <= '7';
}

// Unescapes a double-quoted pattern that starts at text.begin (the opening quote). Returns the
// position after the closing quote, or null when the pattern is malformed.
const char* unquote_pattern(substring text, inline_buffer& out) {
    // Bytes are appended to out as they are decoded, so out holds a partial pattern when null is
    // returned. The caller must drop it and empty the buffer before the next use.
    const char* p = text.begin + 1;
    while (p < text.end) {
        const char c = *p;
        if (c == '"')
            return p + 1;
        if (c != '\\') {
            out.push_back(c);
            ++p;
            continue;
        }
        // A backslash as the last byte has nothing to escape, so the pattern is malformed.
        if (++p == text.end)
            return nullptr;
        const char e = *p++;
        // Each known letter continues the while loop. Only the default case leaves the switch, so
        // the code below it sees nothing but octal candidates.
        switch (e) {
        case '"':
        case '\\':
            out.push_back(e);
            continue;
        case 'a':
            out.push_back('\a');
            continue;
        case 'b':
            out.push_back('\b');
            continue;
        case 'f':
            out.push_back('\f');
            continue;
        case 'n':
            out.push_back('\n');
            continue;
        case 'r':
            out.push_back('\r');
            continue;
        case 't':
            out.push_back('\t');
            continue;
        case 'v':
            out.push_back('\v');
            continue;
        default:
            break;
        }
        // Three octal digits, the first 0-3. Anything else after a backslash is not an escape
        // git writes; such a pattern is refused like an incomplete octal escape.
        if (e < '0' || e > '3' || text.end - p < 2 || !is_octal(p[0]) || !is_octal(p[1]))
            return nullptr;
        // For \303 this gives 3 * 64 + 0 * 8 + 3 = 195, the byte 0xC3. The limit of 3 on the first
        // digit keeps the value within 255.
        out.push_back(static_cast<char>(((e - '0') << 6) | ((p[0] - '0') << 3) | (p[1] - '0')));
        p += 2;
    }
    // The text ended before a closing quote.
    return nullptr;
}

// Overlays the macro's given fields on what the line has collected so far. Zero means not given,
// so a macro that sets just text leaves an earlier eol alone. An unknown name changes nothing,
// which lets attributes such as "-diff" pass without failing the line.
void apply_macro(attribute_settings& settings, substring name, const attribute_macros& macros) {
    const attribute_settings* found = macros.find(name);
    if (!found)
        return;
    const attribute_settings& m = *found;
    if (m.text)
        settings.text = m.text;
    if (m.eol)
        settings.eol = m.eol;
    if (m.encoding)
        settings.encoding = m.encoding;
    if (m.working_tree_encoding)
        settings.working_tree_encoding = m.working_tree_encoding;
}

void apply_token(attribute_settings& settings, substring name, bool has_value, substring value,
                 const attribute_macros& macros) {
    if (name == substring("text")) {
        // Any value other than "auto" puts the field back to not given, so "text text=other" ends
        // with no text setting at all.
        if (!has_value)
            settings.text = attribute_text_set;
        else
            settings.text = value == substring("auto") ? attribute_text_auto : attribute_text_not_given;
        return;
    }
    if (name == substring("filter")) {
        // The value still views the parsed text here; parse_attributes_line copies it before
        // storing it. A bare "filter" clears one given earlier in the list.
        settings.filter = has_value ? value : substring();
        return;
    }
    if (name == substring("encoding")) {
        settings.encoding = has_value ? encoding_from_alias(value) : encoding_undefined;
        return;
    }
    if (name == substring("working-tree-encoding")) {
        settings.working_tree_encoding = has_value ? encoding_from_alias(value) : encoding_undefined;
        return;
    }
    if (name == substring("eol")) {
        // A missing or unknown value fits none of the branches and keeps an earlier eol of the
        // same list.
        if (value == substring("native"))
            settings.eol = attribute_eol_native;
        else if (value == substring("lf"))
            settings.eol = attribute_eol_lf;
        else if (value == substring("crlf"))
            settings.eol = attribute_eol_crlf;
        return;
    }
    // The remaining forms take no value. "-text=x" or "binary=1" is ignored, but the other tokens
    // of the line still apply.
    if (has_value)
        return;
    if (name == substring("-text")) {
        settings.text = attribute_text_unset;
        return;
    }
    if (name == substring("!text")) {
        settings.text = attribute_text_default;
        return;
    }
    if (name == substring("!eol")) {
        settings.eol = attribute_eol_default;
        return;
    }
    apply_macro(settings, name, macros);
}

substring copy_filter(memory_arena& arena, substring filter) {
    return filter.empty() ? substring() : arena.copy(filter);
}

} // namespace

// The index is read before the push, so with two macros stored the new one gets index 2. The name
// is moved only after the map has made its own copy.
void attribute_macros::define(std::string name, const attribute_settings& settings) {
    latest_.insert_or_assign(name, list_.size());
    list_.push_back({std::move(name), settings});
}

// The pointer leads into list_, so it holds only until the next define or clear.
const attribute_settings* attribute_macros::find(substring name) const {
    const auto found = latest_.find(name.view());
    return found == latest_.end() ? nullptr : &list_[found->second].settings;
}

void attribute_macros::clear() {
    list_.clear();
    latest_.clear();
}

std::optional<attribute_settings> parse_attribute_list(substring text, const attribute_macros& macros) {
    attribute_settings settings;
    const char* p = text.begin;
    for (;;) {
        while (p < text.end && (*p == ' ' || *p == '\0'))
            ++p;
        if (p == text.end)
            return settings;
        // The '=' is searched for inside the token only. In "text eol=lf" the first token
        // therefore has no value instead of borrowing the one after it.
        const char* token_end = std::find(p, text.end, ' ');
        const char* equals = std::find(p, token_end, '=');
        const substring name(p, equals);
        // One bad name discards the settings gathered from the tokens before it too.
        if (!is_valid_name(name))
            return std::nullopt;
        const bool has_value = equals != token_end;
        const substring value = has_value ? substring(equals + 1, token_end) : substring();
        apply_token(settings, name, has_value, value, macros);
        p = token_end;
    }
}

void parse_attributes_line(memory_arena& arena, substring pattern, substring attributes, substring base,
                           bool ignore_case, attribute_macros& macros, bool macros_allowed,
                           std::vector<attribute_rule>& rules) {
    // The prefix is six bytes long, so "[attr]binary" defines "binary". Where macros are not
    // allowed the line is dropped, not tried as a path pattern.
    if (pattern.length() >= 6 && pattern.starts_with("[attr]")) {
        if (!macros_allowed)
            return;
        // Macros used in the definition are expanded now, so redefining one of them later does not
        // change this macro.
        auto settings = parse_attribute_list(attributes, macros);
        if (!settings)
            return;
        settings->filter = copy_filter(arena, settings->filter);
        macros.define(std::string(pattern.begin + 6, pattern.end), *settings);
        return;
    }
    auto compiled = path_pattern::parse(pattern, base, ignore_case, false);
    if (!compiled)
        return;
    auto settings = parse_attribute_list(attributes, macros);
    if (!settings)
        return;
    settings->filter = copy_filter(arena, settings->filter);
    rules.push_back({std::move(*compiled), *settings});
}

void parse_attributes_text(memory_arena& arena, substring text, substring base, bool ignore_case,
                           attribute_macros& macros, bool macros_allowed,
                           std::vector<attribute_rule>& rules) {
    inline_buffer unquoted;
    const char* line_start = text.begin;
    while (line_start < text.end) {
        const char* line_end = std::find(line_start, text.end, '\n');
        substring line(line_start, line_end);
        // The cursor moves on before any of the checks below, so each continue goes to the next
        // line.
        line_start = line_end == text.end ? text.end : line_end + 1;
        if (!line.empty() && line[0] == '#')
            continue;
        while (!line.empty() && is_trimmed(line[0]))
            ++line.begin;
        // This also removes the '\r' that a CRLF file leaves at the end of each line.
        while (!line.empty() && is_trimmed(line.end[-1]))
            --line.end;
        if (line.empty())
            continue;
        // Quotes let a pattern contain spaces: "a b" followed by text gives the pattern a b, where
        // the plain split below would stop after a.
        if (line[0] == '"') {
            unquoted.resize(0);
            const char* after = unquote_pattern(line, unquoted);
            if (!after)
                continue;
            parse_attributes_line(arena, unquoted.view(), substring(after, line.end), base, ignore_case,
                                  macros, macros_allowed, rules);
            continue;
        }
        const char* space = line.find_char(' ');
        // A pattern with no attributes after it would set nothing, so the line is skipped.
        if (!space)
            continue;
        parse_attributes_line(arena, substring(line.begin, space), substring(space, line.end), base,
                              ignore_case, macros, macros_allowed, rules);
    }
}

void load_attributes_file(file_system& fs, memory_arena& arena, substring path, substring base,
                          bool ignore_case, attribute_macros& macros, bool macros_allowed,
                          std::vector<attribute_rule>& rules) {
    // The result must stay alive until parsing ends, because the lines and tokens are views of its
    // bytes.
    auto file = fs.read_file(path, true, read_mode::sequential, size_limit::none);
    if (!file.ok() || !file.value())
        return;
    parse_attributes_text(arena, file.value()->bytes(), base, ignore_case, macros, macros_allowed, rules);
}

} // namespace ostrel
