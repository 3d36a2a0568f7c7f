// Text fields made and updated by builders: the page's text reaches the buffer when the field is
// made, and afterwards only by a sync that keeps the user's caret and is not reported back.
#include "text/buffer/buffer/text_buffer.h"
#include "text/buffer/buffer/text_buffer_selection.h"
#include "text/buffer/view/text_buffer_view.h"
#include "text/builders/fields/text_builder.h"
#include "text/view/environment/text_control_environment.h"
#include "ui/resources/settings_loader/settings_loader.h"
#include "ui/resources/support/resource_fixture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace resources_test {
namespace {

// Makes text fields through text_builder, updates them with later builders as repeated renderings
// would, and records what the callbacks report. The first builder's text fills the buffer; a later
// one changes it only when sync_text is set. User edits arrive in the told list, while the initial
// text and synced text must not. Selection changes are reported separately, as a status string.
class text_builder_test : public resource_fixture {
protected:
    void SetUp() override { mount({{"Packages/", dir / "p", {}}}); }
    settings_loader settings_files{loader, nullptr};
    text_control_environment environment{&loader, &settings_files, nullptr, nullptr, false};
    std::vector<std::string> told;

    // The builder is gone when this returns, but the callback captures the fixture, so it can
    // still record edits made later.
    SP<skyline_text_control> make(const std::string& text) {
        text_builder builder(&environment, text);
        builder.on_modified = [this](const std::string& t) { told.push_back(t); };
        SP<control> made = builder.create();
        return SP<skyline_text_control>(static_cast<skyline_text_control*>(made.get()));
    }
    void render(skyline_text_control& field, const std::string& text, bool sync) {
        text_builder builder(&environment, text);
        builder.sync_text = sync;
        builder.on_modified = [this](const std::string& t) { told.push_back(t); };
        ASSERT_TRUE(builder.can_update(&field));
        builder.update(field);
    }
};

TEST_F(text_builder_test, the_page_text_reaches_the_buffer_when_made_then_only_by_sync) {
    SP<skyline_text_control> field = make("a\nb\nc");
    EXPECT_EQ(field->text(), "a\nb\nc");
    EXPECT_TRUE(told.empty()) << "the first text is not a user edit";

    TextBuffer& buffer = field->view().buffer();
    // Offset 5 is the end of "a\nb\nc", so the mark follows the "c".
    buffer.insertCharacters(5, u32_range(std::u32string(U"!")), true, true);
    EXPECT_EQ(told, (std::vector<std::string>{"a\nb\nc!"})) << "user edits are reported";
    told.clear();
    render(*field, "a\nb\nc", false);
    EXPECT_EQ(field->text(), "a\nb\nc!") << "without sync the user's text stays";

    // The caret sits between "c" and "!". The sync turns "b" into "XY", one character longer and
    // on an earlier line, so the caret moves from 5 to 6.
    field->view().selection()->regions().regions = {{5, 5, -1.0}};
    // Counted just before the sync, because the edit above may have left a group of its own.
    const size_t groups = buffer.undo_history().size();
    render(*field, "a\nXY\nc!", true);
    EXPECT_EQ(field->text(), "a\nXY\nc!");
    EXPECT_EQ(field->view().selection()->regions().regions[0].b, 6) << "the caret stays on its line";
    EXPECT_EQ(buffer.undo_history().size(), groups + 1) << "one undoable edit";
    EXPECT_TRUE(told.empty()) << "a sync is not reported";
}

// A text first given by a later rendering must not slip in because the field is still empty; that
// needs a sync as well.
TEST_F(text_builder_test, an_empty_field_stays_empty_without_sync) {
    SP<skyline_text_control> field = make("");
    render(*field, "later", false);
    EXPECT_EQ(field->text(), "");
    render(*field, "later", true);
    EXPECT_EQ(field->text(), "later");
}

TEST_F(text_builder_test, selection_changes_reach_the_page_as_status_text) {
    SP<skyline_text_control> field = make("one\ntwo\nthree");
    std::vector<std::string> statuses;
    text_builder builder(&environment, "");
    builder.on_selection_changed = [&](const std::string& s) { statuses.push_back(s); };
    // This builder's empty text is not synced, so the field keeps the three lines that the offsets
    // below depend on.
    builder.update(*field);
    TextBuffer& buffer = field->view().buffer();
    // Breaks count as characters and the direction of a region does not matter. From 2 to 9 are
    // "e", a break, "two", a break and "t": 7 characters on 3 lines. From 0 to 4 ends at the start
    // of the second line, so no lines are mentioned. With several regions the lengths are added, 1
    // + 3 = 4.
    const struct {
        std::vector<text_region> regions;
        const char* status;
    } rows[] = {
        {{{1, 1}}, ""},
        {{{0, 1}}, "1 character selected"},
        {{{2, 0}}, "2 characters selected"},
        {{{0, 4}}, "4 characters selected"},
        {{{2, 9}}, "3 lines, 7 characters selected"},
        {{{8, 0}}, "2 lines, 8 characters selected"}, // the line it ends at the start of is not counted
        {{{0, 1}, {4, 7}}, "4 characters selected in 2 regions"},
    };
    for (const auto& r : rows) {
        // Emptied per row, so the last status cannot be left over from the row before.
        statuses.clear();
        // The regions are assigned directly, so the change is wrapped in an edit, whose end makes
        // the field report its selection.
        buffer.begin_edit("select");
        field->view().selection()->regions().regions = r.regions;
        buffer.end_edit(&field->view(), false, false);
        // An ASSERT, because back() on an empty vector is undefined.
        ASSERT_FALSE(statuses.empty()) << r.status;
        EXPECT_EQ(statuses.back(), r.status);
    }
}

} // namespace
} // namespace resources_test
