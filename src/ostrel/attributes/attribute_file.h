// Gitattributes files: the rules and macros that set how a path is shown and compared (text,
// eol, encoding, working-tree-encoding and filter).
#pragma once

#include "core/text/character_encoding.h"
#include "core/text/substring.h"
#include "ostrel/patterns/path_pattern.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

class memory_arena;

namespace ostrel {

class file_system;

// Values of attribute_settings::text. 1 to 3 are the newline normalisations they select.
enum : uint8_t {
    attribute_text_not_given = 0,
    attribute_text_unset = 1,   // "-text"
    attribute_text_set = 2,     // "text"
    attribute_text_auto = 3,    // "text=auto"
    attribute_text_default = 6, // "!text": back to the repository default
};

// Values of attribute_settings::eol. 1 to 3 are the end-of-line styles they select.
enum : uint8_t {
    attribute_eol_not_given = 0,
    attribute_eol_native = 1,
    attribute_eol_lf = 2,
    attribute_eol_crlf = 3,
    attribute_eol_default = 4, // "!eol"
};

// What one rule or macro sets; a field left at its not-given value leaves the path's value alone.
struct attribute_settings {
    uint8_t text = attribute_text_not_given;
    uint8_t eol = attribute_eol_not_given;
    character_encoding encoding = encoding_undefined;
    character_encoding working_tree_encoding = encoding_undefined;
    substring filter; // a driver name in the store's arena; empty = not given
};

struct attribute_rule {
    path_pattern pattern;
    attribute_settings settings;
};

struct attribute_macro {
    std::string name;
    attribute_settings settings;
};

// The macros defined so far, in definition order. A macro's settings are expanded when it is
// defined, so using one is a single look-up of its name's latest definition, whatever the length of
// the chain of macros it was defined through.
class attribute_macros {
public:
    // Appends the definition; it replaces an earlier one of the same name for later look-ups.
    void define(std::string name, const attribute_settings& settings);
    // The latest definition of the name; null when there is none.
    const attribute_settings* find(substring name) const;
    size_t size() const { return list_.size(); }
    const attribute_macro& operator[](size_t index) const { return list_[index]; }
    void clear();

private:
    struct name_hash {
        using is_transparent = void;
        size_t operator()(std::string_view name) const { return std::hash<std::string_view>{}(name); }
    };
    std::vector<attribute_macro> list_;
    // Name to the index of its latest definition in list_.
    std::unordered_map<std::string, size_t, name_hash, std::equal_to<>> latest_;
};

// The encoding an "encoding" or "working-tree-encoding" value (or gui.encoding) names, by git's
// and iconv's common spellings, ASCII case ignored; 0 for a name it does not know.
character_encoding encoding_from_alias(substring name);
// The first spelling of the encoding in the alias table; empty when it has none.
substring encoding_alias_name(character_encoding encoding);

// Reads a file and parses it; a file that cannot be read adds nothing. `base` is the file's
// directory relative to the work tree without a trailing '/' (empty but for subdirectories).
// Filter names are copied into `arena`, so the rules outlive the file's bytes.
void load_attributes_file(file_system& fs, memory_arena& arena, substring path, substring base,
                          bool ignore_case, attribute_macros& macros, bool macros_allowed,
                          std::vector<attribute_rule>& rules);
void parse_attributes_text(memory_arena& arena, substring text, substring base, bool ignore_case,
                           attribute_macros& macros, bool macros_allowed, std::vector<attribute_rule>& rules);
// One line already split into its pattern and its attribute text.
void parse_attributes_line(memory_arena& arena, substring pattern, substring attributes, substring base,
                           bool ignore_case, attribute_macros& macros, bool macros_allowed,
                           std::vector<attribute_rule>& rules);
// Nothing when a token is malformed. The filter name views the text.
std::optional<attribute_settings> parse_attribute_list(substring text, const attribute_macros& macros);

} // namespace ostrel
