// Widget text controls and the text line frame: the widget settings layers, single-line inserts,
// the theme's tints of the view's colours and the theme's font in the view's settings. The focus
// mark needs a focused window: the Xvfb test of typed fields checks it.
#include "core/json/json_reader.h"
#include "render/color_math.h"
#include "render/support/text_font_support.h"
#include "support/temp_dir.h"
#include "text/buffer/view/text_buffer_view.h"
#include "text/view/control/text_line_control.h"
#include "text/view/environment/skyline_widget_control.h"
#include "text/view/environment/text_control_environment.h"
#include "ui/controls/theme/theme_attributes.h"
#include "ui/resources/settings/settings.h"
#include "ui/resources/settings_loader/settings_loader.h"
#include "ui/resources/support/resource_fixture.h"
#include "ui/widgets/scroll/scroll_area_control.h"

#include <gtest/gtest.h>

#include <string>

namespace resources_test {
namespace {

using test_support::write_file;

// The files form a chain: theme, widget, preferences, base. "k" is in all of them, and "t", "w",
// "p" and "b" are in one each, so every layer can be seen by itself. The font is in the base file
// only, which lets the font test recognise the inherited value.
class widget_text_fixture : public resource_fixture {
protected:
    void SetUp() override {
        write_file(dir / "p/Default/Base File.velvane-settings",
                   R"({"k": "base", "b": "base", "font_face": "DejaVu Sans Mono", "font_size": 10})");
        write_file(dir / "p/Default/Preferences.velvane-settings", R"({"k": "prefs", "p": "prefs"})");
        write_file(dir / "p/Default/Widget.velvane-settings", R"({"k": "widget", "w": "widget"})");
        write_file(dir / "p/Default/Widget - Theme.velvane-settings", R"({"k": "theme", "t": "theme"})");
        mount({{"Packages/", dir / "p", {}}});
    }
    SP<skyline_widget_control> make_widget(int32_t multi_line, SP<settings> values = nullptr,
                                           bool widget_layers = true) {
        return make_sp<skyline_widget_control>(environment, multi_line, std::move(values), widget_layers);
    }
    static std::string answer(const SP<settings>& values, const char* key) {
        std::string out = "<none>";
        values->get_string(key, out);
        return out;
    }
    settings_loader settings_files{loader, nullptr};
    // The environment is given the addresses of the loader and the settings files, so it is
    // declared after them and destroyed before them.
    text_control_environment environment{&loader, &settings_files, nullptr, nullptr, false};
};

TEST_F(widget_text_fixture, own_values_then_the_widget_files_then_the_general_files) {
    SP<settings> own = make_sp<settings>();
    // These values are set before the control is made, so they also show that adding the layers
    // does not overwrite what the object already holds.
    own->set("o", value("own"));
    own->set("k", value("own"));
    SP<skyline_widget_control> with_own = make_widget(0, own);
    SP<skyline_widget_control> without = make_widget(0);
    SP<skyline_widget_control> plain = make_widget(0, nullptr, false);
    EXPECT_EQ(with_own->widget_settings(), own) << "the given object is the one read";
    EXPECT_EQ(with_own->view().attached_settings(), own);
    EXPECT_TRUE(without->widget_settings()) << "an empty object is made when none is given";

    // "k" shows the whole order: the own value wins, without one the theme's file answers, and
    // without the widget layers the preferences do. "o" is found only in the object that was
    // passed in, so own values do not reach other controls.
    const struct {
        const char* key;
        const char* with_own;
        const char* without;
        const char* plain;
    } rows[] = {
        {"k", "own", "theme", "prefs"},    {"o", "own", "<none>", "<none>"},
        {"t", "theme", "theme", "<none>"}, {"w", "widget", "widget", "<none>"},
        {"p", "prefs", "prefs", "prefs"},  {"b", "base", "base", "base"},
    };
    for (const auto& r : rows) {
        EXPECT_EQ(answer(with_own->widget_settings(), r.key), r.with_own) << r.key;
        EXPECT_EQ(answer(without->widget_settings(), r.key), r.without) << r.key;
        EXPECT_EQ(answer(plain->widget_settings(), r.key), r.plain) << r.key;
    }
    EXPECT_STREQ(without->class_name(), "text_area_control");
}

TEST_F(widget_text_fixture, a_single_line_control_keeps_the_first_line_of_inserted_text) {
    // In the raw string the \n is still a JSON escape. parse_json turns it into the newline that
    // the insert has to cut at.
    const json_parse_result args = parse_json(R"({"characters": "one\ntwo"})");
    ASSERT_TRUE(args);
    const struct {
        int32_t multi_line;
        const char* text;
    } rows[] = {{0, "one"}, {1, "one\ntwo"}, {0x100, "one"}, {0x101, "one\ntwo"}};
    // Bit 0 of multi_line decides: 0x100 behaves like 0 and 0x101 like 1, so the higher bit does
    // not let a second line in.
    for (const auto& r : rows) {
        SP<skyline_widget_control> field = make_widget(r.multi_line);
        EXPECT_TRUE(field->run_command("insert", args.document, {}));
        EXPECT_EQ(field->text(), r.text) << "multi_line " << r.multi_line;
    }
}

// Packed colours, red in the lowest byte.
constexpr uint32_t packed(uint32_t r, uint32_t g, uint32_t b, uint32_t a) {
    // packed(255, 0, 0, 128) is 0x800000FF.
    return r | g << 8 | b << 16 | a << 24;
}

// Blended channels are floats, so they are compared with a small tolerance; alpha is compared too.
bool near(color x, color y) {
    return std::abs(x.r - y.r) < 1e-5 && std::abs(x.g - y.g) < 1e-5 && std::abs(x.b - y.b) < 1e-5 &&
           std::abs(x.a - y.a) < 1e-5;
}

// The colours are set after the frame is built and before a test tints it, so they are the
// untinted state that a test expects to get back. They go straight into the view's record without
// a notification.
class text_line_fixture : public widget_text_fixture {
protected:
    void SetUp() override {
        widget_text_fixture::SetUp();
        field = make_widget(0);
        frame = new_text_line_control(field);
        globals().background = white;
        globals().selection_style.background = light_grey;
        globals().inactive_selection_style.background = light_grey;
    }
    scheme_globals& globals() { return field->view().settings_record.globals; }
    // Stands in for applying a theme: both tints are stored first, and the hook then works out the
    // colours from the two together.
    void restyle(uint32_t tint, uint32_t tint_2) {
        frame->tint.value = tint;
        frame->tint_2.value = tint_2;
        frame->on_theme_properties_applied();
    }

    const color white{1, 1, 1, 1};
    const color light_grey{0.9f, 0.9f, 0.9f, 1};
    SP<skyline_widget_control> field;
    SP<text_line_control> frame;
};

TEST_F(text_line_fixture, the_frame_holds_the_control_in_a_scroll_area) {
    auto* area = dynamic_cast<scroll_area_control*>(frame->first_child());
    ASSERT_NE(area, nullptr);
    EXPECT_EQ(area->content(), field.get());
    EXPECT_FALSE(area->keep_top);
    EXPECT_FALSE(area->keep_bottom);
    EXPECT_EQ(&frame->text_control(), field.get());
}

// c with the packed tint blended over it; a zero tint leaves it as it is.
color over(color c, uint32_t tint) {
    // Zero means the whole packed value, not just its alpha. Red with alpha 0 is 255, so it does
    // go through the blend and comes out unchanged.
    return tint ? color_blend_over(c, color::from_rgba8({tint})) : c;
}

// The selection follows the tint only if it is close in lightness to the tinted background. The
// blue tint has an alpha of 64/255, about 0.25, which takes white's red and green to about 0.75,
// near the 0.7 of the pale blue selection.
TEST_F(text_line_fixture, tints_blend_in_order_and_reach_the_selection_only_when_it_is_close) {
    const uint32_t red = packed(255, 0, 0, 128), blue = packed(0, 0, 255, 64);
    const color pale_blue{0.7f, 0.7f, 1, 1};
    const struct {
        const char* name;
        uint32_t tint;
        uint32_t tint_2;
        color selection;
        bool selection_tinted;
    } rows[] = {
        {"alpha 0 changes nothing", packed(255, 0, 0, 0), 0, light_grey, false},
        {"a selection far in lightness keeps its colour", red, 0, light_grey, false},
        {"a close selection follows the tint", 0, blue, pale_blue, true},
        {"the first tint is the base of the second", red, blue, light_grey, false},
    };
    for (const auto& r : rows) {
        // The frame is untinted at this point, because each row ends with restyle(0, 0). That is
        // why these values count as the original colours, which have to come back at the end of
        // the row.
        globals().selection_style.background = r.selection;
        globals().inactive_selection_style.background = r.selection;
        restyle(r.tint, r.tint_2);
        // This holds for the row with alpha 0 as well: it says that a tint is set, not that a
        // colour changed.
        EXPECT_TRUE(frame->tint_applied()) << r.name;
        EXPECT_TRUE(near(globals().background, over(over(white, r.tint), r.tint_2))) << r.name;
        const color selection = r.selection_tinted ? over(over(r.selection, r.tint), r.tint_2) : r.selection;
        EXPECT_TRUE(near(globals().selection_style.background, selection)) << r.name;
        EXPECT_TRUE(near(globals().inactive_selection_style.background, selection)) << r.name;
        restyle(0, 0);
        EXPECT_FALSE(frame->tint_applied()) << r.name;
        EXPECT_TRUE(near(globals().background, white)) << r.name << ": the untinted colours come back";
        EXPECT_TRUE(near(globals().selection_style.background, r.selection)) << r.name;
    }
}

TEST_F(text_line_fixture, a_scheme_switched_while_tinted_keeps_its_new_colours) {
    const uint32_t tint = packed(255, 0, 0, 128);
    // From here the frame has to remember the white background, which goes out of date when the
    // scheme changes below.
    restyle(tint, 0);
    const color dark{0.1f, 0.1f, 0.1f, 1};
    // What applying another scheme does to the view's record, then its change notification.
    field->view().settings_record.layout.color_scheme_name = "Other.velvane-color-scheme";
    globals().background = dark;
    // Both the scheme's name and its background have to be in the record before the callbacks run,
    // since the frame works from the record when it is notified.
    field->view().run_refresh_callbacks();
    EXPECT_TRUE(near(globals().background, over(dark, tint)))
        << "the new scheme is tinted, not given the old scheme's saved background";
    // Removing the tint has to give the new scheme's dark background, not the white one remembered
    // from before the switch.
    restyle(0, 0);
    EXPECT_TRUE(near(globals().background, dark));

    // The same scheme notified again with its colours untouched gets the tint once, not twice.
    restyle(tint, 0);
    // The record already holds the tinted dark colour here. Taking it for a fresh scheme colour
    // would blend the tint over it a second time.
    field->view().run_refresh_callbacks();
    EXPECT_TRUE(near(globals().background, over(dark, tint)));
}

TEST_F(text_line_fixture, the_frame_takes_the_views_background_as_its_backdrop) {
    // A black tint with full alpha covers the white background completely, so the frame's colour
    // is exactly black and its attributes turn to dark.
    restyle(packed(0, 0, 0, 255), 0);
    EXPECT_EQ(frame->tint_color(), rgba8{packed(0, 0, 0, 255)});
    EXPECT_NE(frame->attributes() & theme_attribute::file_dark, 0u);
    restyle(0, 0);
    EXPECT_EQ(frame->tint_color(), rgba8{packed(255, 255, 255, 255)});
    EXPECT_NE(frame->attributes() & theme_attribute::file_light, 0u);
}

TEST_F(text_line_fixture, the_themes_font_goes_into_the_views_own_settings_and_out_again) {
    // The view opens the faces it is given.
    test_support::use_test_fonts();
    const SP<settings>& values = field->widget_settings();
    int notices = 0;
    // The callback is registered under this object and counts into a local variable, so it has to
    // be cleared before the test ends.
    values->add_on_change(this, [&] { ++notices; });
    frame->on_theme_properties_applied();
    EXPECT_EQ(notices, 0) << "nothing to change";

    frame->font().set_face("DejaVu Sans");
    frame->font().set_size({14, false});
    // Face and size both change here, yet listeners hear of it once. A notice for each value would
    // make them react to a half-changed font.
    frame->on_theme_properties_applied();
    EXPECT_EQ(answer(values, "font_face"), "DejaVu Sans");
    float size = 0;
    EXPECT_TRUE(values->get_float("font_size", size));
    EXPECT_EQ(size, 14);
    EXPECT_EQ(notices, 1) << "one notice for both";
    frame->on_theme_properties_applied();
    EXPECT_EQ(notices, 1) << "the same font again changes nothing";

    // The true flag marks the size as relative: 2 * 11 = 22. The face is unchanged, and the new
    // size alone is enough for one more notice.
    frame->font().set_size({2, true});
    frame->on_theme_properties_applied();
    EXPECT_TRUE(values->get_float("font_size", size));
    EXPECT_EQ(size, 22) << "rem sizes multiply the base of a frame without theme, 11";
    EXPECT_EQ(notices, 2);

    // An empty face and a default size mean that the theme names no font. The frame then removes
    // its values from the view's settings instead of storing empty ones, so the base file's face
    // and its size of 10 are read again.
    frame->font().set_face("");
    frame->font().set_size({});
    frame->on_theme_properties_applied();
    EXPECT_EQ(answer(values, "font_face"), "DejaVu Sans Mono") << "the settings files' face shows again";
    EXPECT_TRUE(values->get_float("font_size", size));
    EXPECT_EQ(size, 10);
    // erase() answers false when the object itself holds no such key, although a lookup still
    // finds the inherited one. These two calls change nothing, so the count stays at 3.
    EXPECT_FALSE(values->erase("font_face")) << "no own value is left";
    EXPECT_FALSE(values->erase("font_size"));
    EXPECT_EQ(notices, 3);
    values->clear_on_change(this);
}

} // namespace
} // namespace resources_test
