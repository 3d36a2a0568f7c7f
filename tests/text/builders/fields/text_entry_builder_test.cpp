// Framed text entries: the frame, its scroll area and field are made once and updated in place; a
// field its builder cannot update is replaced and the frame follows the new one.
#include "text/buffer/view/text_buffer_view.h"
#include "text/builders/fields/text_entry_builder.h"
#include "text/view/control/text_line_control.h"
#include "text/view/environment/text_control_environment.h"
#include "ui/resources/settings_loader/settings_loader.h"
#include "ui/resources/support/resource_fixture.h"
#include "ui/widgets/scroll/scroll_area_control.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace resources_test {
namespace {

// A field builder that never updates an existing field, so the entry must make a new one.
class fresh_field_builder final : public text_builder {
public:
    using text_builder::text_builder;

protected:
    bool accepts(control*) override { return false; }
};

// The members rely on their declaration order: settings_files is built from the base fixture's
// loader, and environment is given the address of settings_files. Keeping environment last means
// it is built after what it points to and destroyed before it.
class text_entry_builder_test : public resource_fixture {
protected:
    void SetUp() override { mount({{"Packages/", dir / "p", {}}}); }
    template <class B = text_builder>
    wrap_with_text_entry_builder entry(const std::string& text) {
        // sync_text is set before the move, since the local pointer is empty once the wrapping
        // builder owns the field builder. B decides whether that field builder accepts an existing
        // field.
        auto field = std::make_unique<B>(&environment, text);
        field->sync_text = true;
        return wrap_with_text_entry_builder(std::move(field));
    }
    // The casts here and in field_of are unchecked. They hold only while the scroll area is the
    // frame's first child and the field is that area's content, so pass only a frame made by the
    // wrapping builder.
    static scroll_area_control& area_of(control& frame) {
        return static_cast<scroll_area_control&>(*frame.first_child());
    }
    static skyline_text_control& field_of(control& frame) {
        return static_cast<skyline_text_control&>(*area_of(frame).content());
    }
    settings_loader settings_files{loader, nullptr};
    text_control_environment environment{&loader, &settings_files, nullptr, nullptr, false};
};

TEST_F(text_entry_builder_test, the_frame_holds_a_focused_scroll_area_that_keeps_its_field) {
    wrap_with_text_entry_builder first = entry("first");
    const SP<control> made = first.create();
    auto* frame = dynamic_cast<text_line_control*>(made.get());
    ASSERT_NE(frame, nullptr);
    scroll_area_control& area = area_of(*frame);
    EXPECT_EQ(frame->focused_child(), &area);
    EXPECT_EQ(&frame->text_control(), &field_of(*frame));
    EXPECT_FALSE(area.keep_top);
    EXPECT_TRUE(area.keep_bottom);
    EXPECT_EQ(field_of(*frame).text(), "first");

    wrap_with_text_entry_builder second = entry("second");
    ASSERT_TRUE(second.can_update(frame));
    // Taken before the update, so the comparisons below can tell an update in place from a new
    // field with the same text.
    skyline_text_control* field = &field_of(*frame);
    second.update(*frame);
    EXPECT_EQ(&area_of(*frame), &area);
    EXPECT_EQ(&field_of(*frame), field);
    EXPECT_EQ(field->text(), "second");

    // This frame has the right class and holds the same field, so a check of the class alone would
    // accept it; can_update must also look at what the frame contains.
    SP<control> bare = make_sp<text_line_control>(SP<skyline_text_control>(field));
    EXPECT_FALSE(second.can_update(bare.get())) << "a frame without its scroll area";
    EXPECT_FALSE(second.can_update(field));
}

TEST_F(text_entry_builder_test, a_replaced_field_is_followed_by_the_frame_and_the_old_one_let_go) {
    wrap_with_text_entry_builder first = entry("old");
    const SP<control> made = first.create();
    auto& frame = static_cast<text_line_control&>(*made);
    // The tint is written directly instead of coming from a theme, so the notice that properties
    // were applied is sent by hand.
    frame.tint.value = 0x800000FF;
    frame.on_theme_properties_applied();
    // This reference keeps the old field alive through the replacement. Its settings can still be
    // read, its address cannot be reused by the new field, and the count of one at the end is this
    // reference.
    SP<skyline_text_control> old(&field_of(frame));
    const color untinted = color{1, 1, 1, 1};
    // Without this check, the later one for an untinted old field would also pass if the tint had
    // never arrived. Only green is compared, with 1 as its untinted value.
    ASSERT_NE(old->view().settings_record.globals.background.g, untinted.g) << "the old field is tinted";

    wrap_with_text_entry_builder second = entry<fresh_field_builder>("new");
    second.update(frame);
    skyline_text_control& replacement = field_of(frame);
    EXPECT_NE(&replacement, old.get());
    EXPECT_EQ(replacement.text(), "new");
    EXPECT_EQ(&frame.text_control(), &replacement) << "the frame follows the new field";
    EXPECT_EQ(frame.focused_child(), &area_of(frame));
    EXPECT_EQ(old->view().settings_record.globals.background.g, untinted.g) << "the old field untinted";
    EXPECT_NE(replacement.view().settings_record.globals.background.g, untinted.g) << "the new one tinted";
    EXPECT_EQ(old->ref_count(), 1) << "only the test still holds the old field";
}

} // namespace
} // namespace resources_test
