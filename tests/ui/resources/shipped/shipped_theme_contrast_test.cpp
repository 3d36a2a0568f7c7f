// The shipped themes keep the text of the search lists (the command palette, the quick panels and
// the multi-step pickers) and of a text's completion list readable: the letters a filter matched
// and the plain letters reach the WCAG contrast of 4.5:1 against the background of an unmarked, a
// hovered and the marked row. The colours are those the themed controls end up with after the theme
// file is compiled and applied.
#include "core/base/color.h"
#include "render/color_math.h"
#include "render/texture/texture_cache.h"
#include "ui/controls/kinds/symbol_kind.h"
#include "ui/controls/theme/theme_attributes.h"
#include "ui/controls/themed/themed_control.h"
#include "ui/html/color/css_color.h"
#include "ui/resources/settings/settings.h"
#include "ui/resources/settings_loader/notification_target.h"
#include "ui/resources/settings_loader/settings_loader.h"
#include "ui/resources/shipped/shipped_packages_fixture.h"
#include "ui/resources/shipped/shipped_theme_contrast.h"
#include "ui/resources/support/resource_fixture.h"
#include "ui/resources/support/settings_recording.h"
#include "ui/resources/theme/load/load_theme.h"
#include "ui/resources/theme/theme_palette.h"
#include "ui/resources/url/resource_protocol.h"
#include "ui/resources/url/url_registry.h"
#include "ui/widgets/filter/faux_filter_label_control.h"
#include "ui/widgets/filter/filter_label_control.h"
#include "ui/widgets/filter/filter_line_control.h"
#include "ui/widgets/labels/label_control.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace resources_test {
namespace {

using shipped_theme_contrast_test = shipped_packages_fixture;

// The background a row of the list shows: the list's own fill unless the row's band is drawn.
rgba8 row_background(compiled_theme& theme, const char* row_class, uint64_t attributes) {
    SP<themed_control> list(new themed_control);
    list->set_class("quick_panel");
    SP<themed_control> row(new themed_control);
    row->set_class(row_class);
    row->set_attribute_mask(attributes, false);
    list->add_child(row.get());
    list->set_theme(&theme);
    EXPECT_EQ(list->layer(0).opacity(), 1.0f) << row_class;
    const texture_box& band = row->layer(0);
    return band.opacity() > 0 ? band.tint() : list->layer(0).tint();
}

// One colour of text as a row draws it, and the background below it.
struct drawn_text {
    std::string what;
    rgba8 ink;
    rgba8 ground;
};

TEST_F(shipped_theme_contrast_test, search_list_text_reads_on_marked_and_unmarked_rows) {
    const test_fonts fonts;
    for (const char* theme_file : {"Corvane.velvane-theme", "Corvane Dark.velvane-theme"}) {
        const SP<compiled_theme> theme = compile(theme_file);
        ASSERT_TRUE(theme->load_errors.empty()) << theme_file;
        for (const char* row_class : {"quick_panel_row", "mini_quick_panel_row"}) {
            const rgba8 plain = row_background(*theme, row_class, 0);
            const rgba8 hovered = row_background(*theme, row_class, theme_attribute::hover);
            const rgba8 marked = row_background(*theme, row_class, theme_attribute::selected);
            std::vector<drawn_text> drawn;
            // The entry's title and its path: matched letters in a colour of their own.
            for (const char* label_class : {"quick_panel_label", "quick_panel_path_label"}) {
                SP<filter_label_control> label(new filter_label_control(false, false));
                label->set_class(label_class);
                label->set_theme(theme.get());
                const std::string name = label_class;
                // The label is told the background it is drawn on; it must be the row's.
                EXPECT_EQ(hex(label->bg()), hex(plain)) << theme_file << " " << name;
                EXPECT_EQ(hex(label->selected_bg()), hex(marked)) << theme_file << " " << name;
                drawn.push_back({name + " matched, unmarked row", label->match_fg(), plain});
                drawn.push_back({name + " matched, hovered row", label->match_fg(), hovered});
                drawn.push_back({name + " matched, marked row", label->selected_match_fg(), marked});
                drawn.push_back({name + " plain, unmarked row", label->fg(), plain});
                drawn.push_back({name + " plain, hovered row", label->fg(), hovered});
                drawn.push_back({name + " plain, marked row", label->selected_fg(), marked});
            }
            // The command palette's key bindings and hints beside the title.
            for (const char* side_class : {"quick_panel_path_label quick_panel_label key_binding",
                                           "quick_panel_path_label quick_panel_label hint"}) {
                SP<faux_filter_label_control> side(new faux_filter_label_control("ctrl+k"));
                side->set_class(side_class);
                side->set_theme(theme.get());
                const std::string name = side_class;
                EXPECT_EQ(side->opacity(), 1.0f) << theme_file << " " << name;
                drawn.push_back({name + ", unmarked row", side->own_fg(), plain});
                drawn.push_back({name + ", hovered row", side->own_fg(), hovered});
                drawn.push_back({name + ", marked row", side->selected_fg(), marked});
            }
            for (const drawn_text& text : drawn) {
                const std::string where = std::string(theme_file) + ", " + row_class + ", " + text.what;
                // Opaque on opaque: the ratio below takes no blending into account.
                EXPECT_EQ(text.ink.alpha(), 255u) << where;
                EXPECT_EQ(text.ground.alpha(), 255u) << where;
                EXPECT_GE(contrast_ratio(text.ink, text.ground), wcag_text_contrast)
                    << where << ": " << hex(text.ink) << " on " << hex(text.ground);
            }
        }
    }
}

// A colour of a colour scheme's globals or variables, following var() through its variables.
bool scheme_colour(const settings& scheme, const std::string& name, rgba8& out) {
    const value* globals = scheme.get("globals");
    const value* variables = scheme.get("variables");
    const value* at = nullptr;
    if (globals && globals->is_object() && globals->members().count(name))
        at = &globals->members().at(name);
    else if (variables && variables->is_object() && variables->members().count(name))
        at = &variables->members().at(name);
    for (int depth = 0; at && at->is_string() && depth < 8; ++depth) {
        const std::string& text = at->string_value();
        if (!text.starts_with("var(") || !text.ends_with(")")) {
            color parsed;
            if (!parse_color_text(substring(text), parsed))
                return false;
            out = parsed.to_rgba8();
            return true;
        }
        const std::string variable = text.substr(4, text.size() - 5);
        const auto found = variables->members().find(variable);
        at = found == variables->members().end() ? nullptr : &found->second;
    }
    return false;
}

// The colours of the scheme a theme's companion settings file names ("Commit Message - Corvane
// Dark.velvane-settings" chooses the commit message's).
struct scheme_colours {
    rgba8 foreground{0};
    rgba8 background{0};
    theme_palette palette{};
};

scheme_colours read_scheme(settings_loader& files, const std::string& companion) {
    scheme_colours colours;
    std::string name;
    EXPECT_TRUE(files.load(companion)->get_string("color_scheme", name)) << companion;
    const SP<settings> scheme = files.load(name);
    EXPECT_TRUE(scheme_colour(*scheme, "foreground", colours.foreground)) << name;
    EXPECT_TRUE(scheme_colour(*scheme, "background", colours.background)) << name;
    for (int32_t entry = 1; entry <= palette_entry_count; ++entry) {
        // The palette's hues are the scheme's "--" variables where its globals do not name them.
        const std::string key = palette_entry_name(entry);
        if (!scheme_colour(*scheme, key, colours.palette[size_t(entry - 1)]))
            scheme_colour(*scheme, "--" + key, colours.palette[size_t(entry - 1)]);
    }
    return colours;
}

// c as it shows when drawn over an opaque ground.
rgba8 shown_over(rgba8 ground, rgba8 c, float opacity = 1) {
    color top = color::from_rgba8(c);
    top.a *= opacity;
    return color_blend_over(color::from_rgba8(ground), top).to_rgba8();
}

// The ground after the control's layers are drawn over it.
rgba8 after_layers(rgba8 ground, themed_control& c) {
    for (int i = 0; i < themed_control::layer_count; ++i)
        if (c.layer(i).opacity() > 0)
            ground = shown_over(ground, c.layer(i).drawn_color(), c.layer(i).opacity());
    return ground;
}

TEST_F(shipped_theme_contrast_test, completion_list_text_reads_on_marked_and_unmarked_rows) {
    const test_fonts fonts;
    for (const char* theme_name : {"Corvane", "Corvane Dark"}) {
        const std::string theme_file = std::string(theme_name) + ".velvane-theme";
        const scheme_colours diffs =
            read_scheme(settings_files, std::string("Diff - ") + theme_name + ".velvane-settings");
        // The list of the commit message, whose rows begin in its text colour over its ground.
        const scheme_colours editor =
            read_scheme(settings_files, std::string("Commit Message - ") + theme_name + ".velvane-settings");
        ASSERT_EQ(editor.background.alpha(), 255u) << theme_file;
        const SP<compiled_theme> theme = compile(theme_file, diffs.palette);
        ASSERT_TRUE(theme->load_errors.empty()) << theme_file;
        std::vector<drawn_text> drawn;
        for (const auto& [state, attributes] :
             {std::pair{"unmarked", uint64_t{0}}, std::pair{"hovered", theme_attribute::hover},
              std::pair{"marked", theme_attribute::selected}}) {
            // A row as the list makes it: a kind box, the trigger with its matched letters and an
            // annotation, in a row of the list the popup holds.
            SP<label_control> kind(new label_control(""));
            kind->set_class("kind_label");
            SP<filter_label_control> trigger(new filter_label_control(false, false));
            trigger->set_class("auto_complete_label");
            trigger->set_fg(editor.foreground);
            SP<faux_filter_label_control> hint(new faux_filter_label_control("annotation"));
            hint->set_class("auto_complete_label auto_complete_hint");
            hint->set_own_fg(editor.foreground);
            SP<filter_line_control> line(
                new filter_line_control(symbol_kind_theme_class(symbol_kind::ambiguous), kind.get(),
                                        "trigger_container", trigger.get(), nullptr, hint.get(), {}));
            trigger->row = line.get();
            SP<themed_control> popup(new themed_control);
            popup->set_class("popup_control auto_complete_popup");
            SP<themed_control> list(new themed_control);
            list->set_class("auto_complete");
            SP<themed_control> row(new themed_control);
            row->set_class("auto_complete_row");
            row->add_child(line.get());
            list->add_child(row.get());
            popup->add_child(list.get());
            // The list takes the text's ground as its tint, as it does once it is shown.
            list->set_tint_color(editor.background);
            popup->set_theme(theme.get());
            row->set_attribute_mask(attributes, false);
            // The pointer over a row is over its text as well.
            auto* text_box = static_cast<themed_control*>(trigger->parent());
            text_box->set_attribute_mask(attributes & theme_attribute::hover, false);
            const bool marked = attributes == theme_attribute::selected;
            // The popup opens over the text: its ground shows wherever the popup, the list, the row
            // and the row's text box draw nothing.
            const rgba8 ground = after_layers(
                after_layers(after_layers(after_layers(editor.background, *popup), *list), *row), *text_box);
            const std::string name = std::string(state) + " row";
            drawn.push_back({"matched, " + name,
                             shown_over(ground, marked ? trigger->selected_match_fg() : trigger->match_fg()),
                             ground});
            drawn.push_back({"plain, " + name,
                             shown_over(ground, marked ? trigger->selected_fg() : trigger->fg()), ground});
            // The annotation's row is never set, so it keeps one colour on every row.
            drawn.push_back(
                {"annotation, " + name, shown_over(ground, hint->own_fg(), hint->opacity()), ground});
            // A word of the text has no kind: its box draws nothing over the row, and a kind letter
            // given without a known kind reads on the row.
            auto* kind_box = static_cast<themed_control*>(kind->parent());
            EXPECT_EQ(after_layers(ground, *kind_box), ground)
                << theme_file << ", the empty kind box on the " << name << ": "
                << hex(after_layers(ground, *kind_box)) << " on " << hex(ground);
            drawn.push_back({"kind letter without a kind, " + name, shown_over(ground, kind->fg()), ground});
        }
        for (const drawn_text& text : drawn) {
            const std::string where = theme_file + ", completion list, " + text.what;
            EXPECT_GE(contrast_ratio(text.ink, text.ground), wcag_text_contrast)
                << where << ": " << hex(text.ink) << " on " << hex(text.ground);
        }
    }
}

} // namespace
} // namespace resources_test
