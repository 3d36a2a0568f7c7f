// The parts of a theme rule that select controls or decide at compile time whether the rule is kept:
// its selector, its parent selectors, and its "settings" and "platforms" conditions.
#pragma once

#include "ui/controls/tree/theme_selector.h"
#include "ui/resources/errors/load_error.h"

#include <map>
#include <string>
#include <vector>

class settings;
class value;

// Where a rule's errors go: the file's path and the compile's error list.
struct theme_error_sink {
    const std::string& path;
    std::vector<load_error>& errors;

    void add(const value& at, std::string message) const;
};

// The member of an object value; null when absent.
const value* theme_member(const value& object, const char* key);

// Leading and trailing blanks removed, inner runs of blanks made one blank.
std::string normalise_theme_class(std::string_view text);

// "class" (normalised; not a string counts as empty) and "attributes" of a rule or parent object.
// Bad attribute entries are reported and skipped.
theme_selector parse_theme_rule_selector(const value& object, const theme_error_sink& sink);

// "parents": each object element appended as a selector; anything else reported and skipped.
void parse_theme_parents(const value& parents, const theme_error_sink& sink,
                         std::vector<theme_selector>& out);

// The values rule conditions read, by setting name (booleans and strings).
using theme_settings_used = std::map<std::string, value>;

// "settings": false when the rule is to be dropped. Every setting read is recorded in used.
bool theme_settings_condition(const value& condition, const settings& current, theme_settings_used& used,
                              const theme_error_sink& sink);

// "platforms": false unless the array names this platform ("linux"). A value that is not an array
// is reported and keeps the rule.
bool theme_platforms_condition(const value& condition, const theme_error_sink& sink);
