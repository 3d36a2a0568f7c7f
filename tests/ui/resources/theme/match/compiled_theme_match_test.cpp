/*
 * Compiles small themes from JSON text and checks which values they give to real controls. The
 * first tests call match() directly and compare its entries as text, covering class words,
 * ancestors, attributes, palette variables and the log lines for unknown properties. The later
 * ones set the theme on a control and look at its layers and running animations instead.
 * Attributes changed between two matches on the same control show that the result follows its
 * current state.
 */
#include "ui/resources/theme/compiled_theme.h"

#include "core/json/json_reader.h"
#include "core/text/inline_buffer.h"
#include "render/texture/texture_cache.h"
#include "support/log_capture.h"
#include "ui/controls/theme/theme_attributes.h"
#include "ui/controls/themed/themed_control.h"
#include "ui/resources/settings/settings.h"
#include "ui/resources/support/theme_dump.h"
#include "ui/resources/theme/compile/theme_compiler.h"
#include "ui/widgets/buttons/button_control.h"
#include "ui/widgets/labels/label_control.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Builds a theme with one level holding one file, under empty settings. The compile's share is
// added before the compile, as pending work has to be counted before it can finish. Any load error
// fails the calling test.
SP<compiled_theme> compile(const char* text) {
    json_parse_result parsed = parse_json(substring(text));
    EXPECT_TRUE(parsed.ok()) << text;
    std::vector<theme_level> levels{{{"t.velvane-theme", std::move(parsed.document)}}};
    SP<compiled_theme> theme = make_sp<compiled_theme>();
    std::vector<load_error> errors;
    theme->add_pending();
    load_from_values(*theme, levels, *make_sp<settings>(), errors);
    EXPECT_EQ(test_support::dump_errors(errors), "");
    return theme;
}

// "name = value" per entry of what the theme gives the control, in entry order.
std::vector<std::string> matched(const compiled_theme& theme, const control& target) {
    theme_match_result result;
    theme.match(target, result);
    std::vector<std::string> out;
    for (const theme_match_entry& e : result.entries()) {
        inline_buffer text;
        e.setting.write_json(text);
        out.push_back(e.target->property_name().to_string() + " = " + text.str());
    }
    return out;
}

using strings = std::vector<std::string>;

TEST(compiled_theme_match, class_words_must_all_occur_in_order_and_the_last_matching_rule_wins) {
    const SP<compiled_theme> theme = compile(R"([
        {"class": "kind_container", "hit_test_level": 1},
        {"class": "kind_function kind_container", "hit_test_level": 2},
        {"class": "kind_container kind_function", "blur": true},
        {"class": "themed_control", "layer0.opacity": 0.3},
        {"class": "themed_control", "attributes": ["!hover"], "layer0.opacity": 1.0, "hit_test_level": 0.5},
        {"class": "themed_control", "attributes": ["hover"], "layer0.opacity": 0.7}
    ])");
    const SP<themed_control> kinds(new themed_control);
    // The double space does not matter. Rule 1 gives 1, rule 2 wants the words the other way round
    // and fails, and rule 3 adds blur.
    kinds->set_class("kind_container  kind_function");
    EXPECT_EQ(matched(*theme, *kinds), (strings{"hit_test_level = 1", "blur = true"}));

    // A one-word class goes through the index: the later rule replaces the earlier one's value in place.
    const SP<themed_control> plain(new themed_control);
    EXPECT_EQ(matched(*theme, *plain), (strings{"layer0.opacity = 1.0", "hit_test_level = 0.5"}));
    // With hover set, the rule asking for "!hover" drops out and takes hit_test_level with it. The
    // last rule then replaces 0.3 with 0.7.
    plain->set_attribute_mask(theme_attribute::hover, false);
    EXPECT_EQ(matched(*theme, *plain), (strings{"layer0.opacity = 0.7"}));
}

TEST(compiled_theme_match, parent_selectors_are_met_by_ancestors_at_any_depth_in_order) {
    // Parents are listed from the outermost inwards, which is why the second rule fails and the
    // third holds for the tree below.
    const SP<compiled_theme> theme = compile(R"([
        {"class": "label_control", "parents": [{"class": "button_control", "attributes": ["disabled"]}], "opacity": 0.7},
        {"class": "label_control", "parents": [{"class": "button_control"}, {"class": "outer"}], "faded": true},
        {"class": "label_control", "parents": [{"class": "outer"}, {"class": "button_control"}], "fg": "#102030"}
    ])");
    const SP<themed_control> outer(new themed_control);
    outer->set_class("outer");
    const SP<button_control> button(new button_control);
    const SP<themed_control> middle(new themed_control);
    const SP<label_control> label(new label_control("x"));
    outer->add_child(button.get());
    button->add_child(middle.get());
    middle->add_child(label.get());

    // outer > button > middle > label: "outer" above "button_control" holds, the reverse does not.
    EXPECT_EQ(matched(*theme, *label), (strings{"fg = [16, 32, 48, 255]"}));
    // Only the ancestor changes, yet the label gains an entry, so a control has to be matched
    // again when the state of a control above it changes.
    button->add_attributes(theme_attribute::disabled, false);
    EXPECT_EQ(matched(*theme, *label), (strings{"opacity = 0.7", "fg = [16, 32, 48, 255]"}));
}

TEST(compiled_theme_match, a_value_for_a_property_the_class_lacks_is_logged_unless_it_moves) {
    const SP<compiled_theme> theme = compile(R"([
        {"class": "label_control", "layer0.opacity": 0.5, "opacity": 0.4,
         "layer1.opacity": {"target": 1.0, "speed": 2.0}, "layer2.opacity": {"keyframes": [0.1, 0.2]}}
    ])");
    const SP<label_control> label(new label_control("x"));
    test_support::log_capture log;
    EXPECT_EQ(matched(*theme, *label), strings{"opacity = 0.4"});
    // A label has no layers. The plain layer0 value is logged, while the target and keyframe
    // values are passed over without a line.
    EXPECT_EQ(log.lines(),
              strings{"no such prop layer0.opacity when matching label_control against label_control"});
}

// Rows and buttons are matched again on every hover and selection change: a rule that gives their
// class a property it lacks is reported once per class and property, not once per match.
TEST(compiled_theme_match, an_unknown_property_is_reported_once_per_class_and_property) {
    const SP<compiled_theme> theme = compile(R"([
        {"class": "entry", "layer0.opacity": 0.5, "spacing": 2},
        {"class": "entry", "attributes": ["hover"], "layer0.opacity": 0.9}
    ])");
    const SP<label_control> first(new label_control("a"));
    first->set_class("entry");
    const SP<label_control> second(new label_control("b"));
    second->set_class("entry");
    const SP<button_control> button(new button_control);
    button->set_class("entry");
    test_support::log_capture log;
    for (int i = 0; i < 50; ++i) {
        matched(*theme, *first);
        // Hover is switched on and off so that both rules naming layer0.opacity take part. With
        // 100 matches over two labels of the same class, one line per property remains.
        first->set_attribute_mask(i % 2 ? theme_attribute::hover : 0, false);
        matched(*theme, *second);
    }
    EXPECT_EQ(log.lines(), (strings{"no such prop layer0.opacity when matching entry against entry",
                                    "no such prop spacing when matching entry against entry"}));
    // Another control class lacking the same property is a fault of its own, reported once too.
    matched(*theme, *button);
    // The button lacks spacing too, which makes a second line for that property. It does have
    // layer0.opacity, so that count stays at 1.
    matched(*theme, *button);
    EXPECT_EQ(log.count_starting_with("no such prop spacing"), 2);
    EXPECT_EQ(log.count_starting_with("no such prop layer0.opacity"), 1);
}

TEST(compiled_theme_match, palette_colours_are_read_when_matched) {
    const SP<compiled_theme> theme =
        compile(R"theme([{"class": "themed_control", "layer0.tint": "var(--accent)"}])theme");
    theme_palette palette{};
    palette[2] = rgba8{0xFFCC6633};
    // The palette is set after the compile, so the colour can only come from a lookup during the
    // match. Index 2 is entry 3, --accent, and 0x33, 0x66, 0xCC come out as 51, 102, 204.
    theme->set_palette(palette);
    const SP<themed_control> c(new themed_control);
    EXPECT_EQ(matched(*theme, *c), strings{"layer0.tint = [51, 102, 204, 255]"});
    // Matching also records the entry as read, so changing it later makes the theme stale.
    EXPECT_EQ(theme->palette_used()[2].value, 0xFFCC6633u);
}

class compiled_theme_apply : public testing::Test {
protected:
    // The hover rule targets 0.6 for layer 0, the value it already has at rest, while layer 1 has
    // no resting value and starts at 0. The two keyframe rules differ in "loop", which the first
    // leaves out.
    const SP<compiled_theme> theme = compile(R"([
        {"class": "themed_control", "layer0.opacity": 0.6},
        {"class": "themed_control", "attributes": ["hover"],
         "layer0.opacity": {"target": 0.6, "speed": 5.0, "interpolation": "smoothstep"},
         "layer1.opacity": {"target": 1.0, "speed": 5.0}},
        {"class": "looping", "layer2.opacity": {"keyframes": [0.1, 0.2, 0.3], "frame_time": 0.08}},
        {"class": "once", "layer2.opacity": {"keyframes": [0.1, 0.2, 0.3], "loop": false}}
    ])");
};

TEST_F(compiled_theme_apply, animated_values_move_only_when_asked_and_not_when_already_there) {
    const SP<themed_control> c(new themed_control);
    c->set_theme(theme.get());
    EXPECT_FLOAT_EQ(c->layer(0).opacity(), 0.6f);

    // The second argument asks for animation. Layer 0 is already at its target and gets none;
    // layer 1 gets one but has not moved yet, so it still reads 0.
    c->add_attributes(theme_attribute::hover, true);
    EXPECT_EQ(c->find_animation("layer0.opacity"), nullptr);
    EXPECT_NE(c->find_animation("layer1.opacity"), nullptr);
    EXPECT_FLOAT_EQ(c->layer(1).opacity(), 0.0f);

    const SP<themed_control> jumps(new themed_control);
    jumps->set_theme(theme.get());
    // Without animation the target is written at once, so layer 1 reads 1.0 and nothing is left
    // running.
    jumps->add_attributes(theme_attribute::hover, false);
    EXPECT_EQ(jumps->find_animation("layer1.opacity"), nullptr);
    EXPECT_FLOAT_EQ(jumps->layer(1).opacity(), 1.0f);
}

TEST_F(compiled_theme_apply, looping_keyframes_run_from_the_first_theming_and_others_show_their_last_frame) {
    const SP<themed_control> looping(new themed_control);
    looping->set_class("looping");
    looping->set_theme(theme.get());
    // Setting the theme is enough to start the loop, and leaving out "loop" means that it repeats.
    EXPECT_NE(looping->find_animation("layer2.opacity"), nullptr);

    const SP<themed_control> once(new themed_control);
    once->set_class("once");
    once->set_theme(theme.get());
    // Frames that do not loop are not played when the theme is first set; the layer goes straight
    // to the last of them, 0.3.
    EXPECT_EQ(once->find_animation("layer2.opacity"), nullptr);
    EXPECT_FLOAT_EQ(once->layer(2).opacity(), 0.3f);
}

} // namespace
