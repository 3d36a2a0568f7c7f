// Font descriptors against the real font records: defaults, rem sizes over a base, the lock, the
// theme's option word, the property table themes set through, and the uses a descriptor holds.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "platform/font/font_lookup.h"
#include "platform/font/font_measure.h"
#include "ui/controls/fonts/font_descriptor.h"
#include "ui/controls/registry/control_class_info.h"

namespace {

class font_descriptor_test : public testing::Test {
protected:
    // The DejaVu test faces, before the first fontconfig call of the process.
    static void SetUpTestSuite() {
        // The last argument overwrites a value already in the environment, so the faces do not
        // depend on the machine. The suite set-up runs once, before the first test of this suite.
        // The path is joined at compile time from adjacent string literals.
        setenv("FONTCONFIG_FILE", CORVANE_SOURCE_DIR "/tests/platform/fonts/fonts.conf", 1);
    }
};

// The context must point to a float that is still alive whenever a size is resolved, as the value
// is read on each call and not stored here.
float fixed_base(const void* context) {
    return *static_cast<const float*>(context);
}

TEST_F(font_descriptor_test, an_unset_descriptor_resolves_to_the_system_face_at_eleven_points) {
    font_descriptor d;
    EXPECT_FALSE(d.changed());
    EXPECT_EQ(d.effective_face(), "system");
    EXPECT_EQ(d.resolved_size(), 11);
    px_font* font = d.font();
    EXPECT_EQ(font->name, "system");
    EXPECT_EQ(font->flags, font_option::directwrite) << "the shaping kind unless gdi is asked for";
    EXPECT_TRUE(d.matches_font(font));
    EXPECT_FALSE(d.matches_font(nullptr));
    // Face and flags are the same, so the size alone, 12 against 11, has to make the match fail.
    EXPECT_FALSE(d.matches_font(px_get_font("system", 12, font_option::directwrite)));
}

TEST_F(font_descriptor_test, the_monospace_default_face_is_kept_as_written_and_resolves_to_a_monospace_font) {
    font_descriptor d;
    d.set_face("Consolas");
    EXPECT_EQ(d.effective_face(), "Consolas");
    // Checks a trait of the resolved font rather than its name, so another monospace face may
    // stand in for the one asked for.
    EXPECT_TRUE(font_is_monospace(*d.font()));
}

TEST_F(font_descriptor_test, a_rem_size_multiplies_the_base_and_a_new_base_drops_the_font) {
    float base = 12;
    font_descriptor d;
    d.set_rem_base({fixed_base, &base});
    d.set_size({1.5f, true});
    EXPECT_EQ(resolve_font_size(d), 18);
    EXPECT_EQ(d.resolved_size(), 18);
    px_font* at_18 = d.font();
    // Read after font(), so the count includes the descriptor's own use. That use is the one given
    // back below, as soon as the base changes and before a new font is asked for.
    const int32_t uses = at_18->use_count;

    d.clear_changed();
    float other_base = 10;
    // The function is the same and just the context differs, which is enough to count as a new
    // base. The size then resolves to 1.5 * 10 = 15.
    d.set_rem_base({fixed_base, &other_base});
    EXPECT_TRUE(d.changed());
    EXPECT_EQ(at_18->use_count, uses - 1) << "the use of the old font is given back";
    EXPECT_EQ(d.resolved_size(), 15);
}

TEST_F(font_descriptor_test, zero_points_over_zero_rem_changes_nothing) {
    font_descriptor d;
    px_font* font = d.font();
    // Both sizes have the value 0, so a different unit alone is not a change, and the font already
    // resolved is kept.
    d.set_size({0, true});
    EXPECT_FALSE(d.changed());
    EXPECT_EQ(d.font(), font);
    EXPECT_FALSE(d.size().rem) << "the stored size stays as it was";
}

TEST_F(font_descriptor_test, a_locked_descriptor_keeps_face_style_and_points_but_takes_rem_sizes) {
    font_descriptor d;
    d.set_face("DejaVu Sans");
    d.set_size({10, false});
    d.set_locked(true);
    // Setting face, size and lock may raise the flag, so it is cleared to show that the four calls
    // below, which the lock turns away, leave it alone.
    d.clear_changed();

    d.set_face("DejaVu Serif");
    d.set_bold(true);
    d.set_italic(true);
    d.set_size({14, false});
    EXPECT_EQ(d.face(), "DejaVu Sans");
    EXPECT_EQ(d.flags(), 0u);
    EXPECT_EQ(d.size(), (font_size_t{10, false}));
    EXPECT_FALSE(d.changed());

    d.set_size({2, true});
    // The rem size replaces the 10 points that were locked in; the lock refuses new point sizes
    // but does not hold on to the old one.
    EXPECT_EQ(d.size(), (font_size_t{2, true}));
    EXPECT_TRUE(d.changed());

    EXPECT_TRUE(d.set_style(font_option::gray_antialias)) << "the option word ignores the lock";
}

TEST_F(font_descriptor_test, the_option_word_reports_a_change_once_and_keeps_bold_and_italic) {
    font_descriptor d;
    d.set_bold(true);
    const theme_font_options options = font_option::gray_antialias | font_option::stylistic_set(2);
    d.clear_changed();
    EXPECT_TRUE(d.set_style(options));
    EXPECT_TRUE(d.changed());
    // The word replaces the other option bits as a whole, while bold is kept beside it. That is
    // why a word of 0 further down removes the antialiasing and the stylistic set but leaves bold.
    EXPECT_EQ(d.flags(), options | font_option::bold);

    d.clear_changed();
    EXPECT_FALSE(d.set_style(options));
    EXPECT_FALSE(d.changed());

    EXPECT_TRUE(d.set_style(0));
    EXPECT_EQ(d.flags(), font_option::bold) << "the word cannot clear bold";
}

TEST_F(font_descriptor_test, a_copy_resolves_its_own_use_and_leaves_the_first_ones_font_alone) {
    font_descriptor first;
    first.set_face("DejaVu Sans");
    first.set_size({13, false});
    px_font* font = first.font();
    const int32_t uses = font->use_count;
    {
        font_descriptor copy(first);
        EXPECT_EQ(font->use_count, uses) << "the resolved font is not copied";
        EXPECT_EQ(copy.face(), "DejaVu Sans");
        EXPECT_EQ(copy.font(), font) << "the same request shares the record";
        EXPECT_EQ(font->use_count, uses + 1);

        // This descriptor resolves a font of its own before the assignment. Assigning must
        // therefore let go of that font, or font() would go on returning the old one.
        font_descriptor assigned;
        assigned.font();
        assigned = first;
        EXPECT_EQ(assigned.font(), font);
        EXPECT_EQ(font->use_count, uses + 2);
    }
    // Both copies gave back their uses at the end of the block. Asking the first descriptor again
    // takes no further use, since it still holds its font.
    EXPECT_EQ(font->use_count, uses);
    EXPECT_EQ(first.font(), font);
    EXPECT_EQ(font->use_count, uses);
}

TEST_F(font_descriptor_test, themes_set_the_four_properties_by_name_and_bad_sizes_change_nothing) {
    const control_class_info& record = font_descriptor::class_record();
    EXPECT_EQ(record.name(), "font_descriptor");
    const char* names[] = {"face", "size", "bold", "italic"};
    for (uint32_t i = 0; i < 4; ++i) {
        const property* p = find_property(record, names[i]);
        ASSERT_NE(p, nullptr) << names[i];
        // The index is fixed by position, face 0 to italic 3, so reordering the properties would
        // fail here. The null check before it ends the test early, which lets the lookups below go
        // without one.
        EXPECT_EQ(p->index, i) << names[i];
    }

    font_descriptor d;
    const property& size = *find_property(record, "size");
    EXPECT_TRUE(size.is_default(d));
    size.set_value(d, value(std::string("1.25rem")));
    EXPECT_EQ(d.size(), (font_size_t{1.25f, true}));
    EXPECT_EQ(size.get_value(d).string_value(), "1.250000rem");
    // A size with the unit pt is not accepted, and the earlier 1.25rem stays instead of being
    // reset to the default.
    size.set_value(d, value(std::string("12pt")));
    EXPECT_EQ(d.size(), (font_size_t{1.25f, true}));

    find_property(record, "italic")->set_value(d, value(true));
    find_property(record, "face")->set_value(d, value(std::string("DejaVu Serif")));
    EXPECT_EQ(d.flags(), font_option::italic);
    EXPECT_EQ(d.face(), "DejaVu Serif");
}

} // namespace
