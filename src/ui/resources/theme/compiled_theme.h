// The theme object: the compiled rules, colour variables and textures of one theme with the inputs
// from outside its files (palette, base font size, face, font options), how it becomes ready, and
// how it tells that it has gone stale.
#pragma once

#include <cstdint>
#include <deque>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "core/json/json_value.h"
#include "core/memory/memory_arena.h"
#include "ui/controls/theme/theme.h"
#include "ui/html/color/color_palette.h"
#include "ui/html/css/css_variable_table.h"
#include "ui/resources/errors/load_error.h"
#include "ui/resources/theme/theme_palette.h"
#include "ui/resources/theme/theme_rule.h"

class compiled_theme;
class resource_loader;
class settings;

// Runs once, when the compile and every texture it asked for have finished.
// A plain function and user pointer, so the compile keeps no heap state for its one call.
using theme_ready_function = void (*)(SP<compiled_theme> ready, void* user_data);

// Main thread only (the texture completions arrive there too). A stale theme is replaced by a new
// load, never compiled again: the dirty flag is never cleared.
class compiled_theme : public theme {
public:
    compiled_theme();
    ~compiled_theme() override;

    // Single-class controls meet the rules of exactly their class through the class index;
    // others are tested against every rule. A property a control's class lacks is logged once per
    // class and property name, however often rules are matched.
    void match(const control& target, theme_match_result& result) const override;
    void apply(control& target, const theme_match_result& result, bool animate) const override;

    void set_ready_callback(theme_ready_function function, void* user_data);
    // One more unfinished step (the compile adds its own share before it starts).
    void add_pending() { ++pending_; }
    // One step finished; the last one runs the ready callback.
    void finish_pending();
    std::int32_t pending() const { return pending_; }

    // Loads "res://Packages/" + path as one more pending step and keeps a reference to the id until
    // the theme goes; 0 for the empty path. A texture already loaded finishes its step at once.
    std::uint32_t load_texture(const std::string& path);
    const std::vector<std::uint32_t>& textures() const { return textures_; }

    // Entry 1 to 11; reading records the colour read, so that a later change makes the theme stale.
    // Any other entry gives 0 and records nothing.
    rgba8 palette_color(std::int32_t entry) const;
    const theme_palette& palette() const { return palette_; }
    // Entries 1 to 11 as the colours HTML documents read as CSS variables (reading each, as
    // palette_color does).
    color_palette css_palette() const;
    // The colour each entry had when first read; 0 for entries never read.
    const theme_palette& palette_used() const { return palette_used_; }
    // Stale when an entry already read changes; defines the palette variables not yet defined.
    void set_palette(const theme_palette& palette);

    // Stale when the size changes after it was read; clears the read mark.
    void set_font_size(float size);
    // An empty face is ignored; a different one makes the theme stale.
    void set_font_face(const std::string& face);
    // Stale when a word was stored before and this one differs.
    void set_font_options(std::int32_t options);

    bool dirty() const { return dirty_; }
    // Dirty, or some setting a rule condition read has another value now.
    bool needs_reload(const settings& current) const;

    // Parses the text (copied into the theme's arena) as one CSS value; null when it is not exactly
    // one. The declaration lives as long as the theme.
    const css_declaration* parse_color_expression(substring text);
    // Enters the parsed text under the name (copied too), replacing an earlier definition; false
    // when the text is not one CSS value.
    bool define_color_variable(substring name, substring expression);
    const css_variable_table& color_variables() const { return color_variables_; }
    bool has_color_variable(substring name) const;
    memory_arena& arena() { return arena_; }

    // Sorts the rules whose class text is one word into the class index (stable, by bytes).
    void build_class_index();

    // Filled by the compile. The class index points into the rules, so they grow no more once it is
    // built.
    resource_loader* loader = nullptr;
    std::vector<theme_rule> rules;
    std::vector<const theme_rule*> class_index;
    // In compile order; the built-in levels under their "{memory}/" names.
    std::vector<std::string> source_paths;
    // What each setting was (a boolean or a string) when a rule condition read it.
    std::map<std::string, value> settings_used;
    // What went wrong while the theme was read and compiled (also logged).
    std::vector<load_error> load_errors;

private:
    // Adds the rule's values when its selector and parent selectors match.
    void match_rule(const theme_rule& rule, const control& target, theme_match_result& result) const;
    // The property of that name the control takes from themes; null when it has none or refuses
    // it. An unknown name is logged, the first time for its class, when report_unknown is set.
    const property* theme_target(const control& target, const theme_rule& rule, const std::string& name,
                                 bool report_unknown) const;
    static void texture_loaded(std::uint32_t id, void* user_data);
    void define_palette_variables();

    std::vector<std::uint32_t> textures_;
    std::int32_t pending_ = 0;
    theme_ready_function ready_function_ = nullptr;
    void* ready_user_data_ = nullptr;
    theme_palette palette_{};
    mutable theme_palette palette_used_{};
    bool dirty_ = false;
    memory_arena arena_;
    std::deque<css_declaration> expressions_;
    css_variable_table color_variables_;
    // (class record name, property name) pairs already reported as unknown. Rules are matched on
    // every attribute change (hover, selection), so reporting each match would flood the log.
    mutable std::set<std::pair<std::string, std::string>> unknown_reported_;
};
