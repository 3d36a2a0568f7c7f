// The working-directory sections: when a section turns into its summary, what its whole-section
// buttons post, the menu rewrite and the Working Directory section's focus.
#include <gtest/gtest.h>

#include "core/memory/memory_arena.h"
#include "corvane/diff/file/file_diff_builder.h"
#include "corvane/diff/file/file_diff_header.h"
#include "corvane/views/commit_dialog/commit_dialog_section.h"
#include "corvane/views/commit_dialog/working_sections.h"
#include "ostrel/diff/tree_diff.h"
#include "ostrel/index/index.h"
#include "ostrel/status/working_changes.h"
#include "platform/menu/menu_item.h"
#include "ui/builders/containers/linear_container_builder.h"
#include "ui/builders/controls/button_builders.h"
#include "ui/builders/controls/label_builders.h"
#include "ui/builders/lists/list_builder.h"

#include <string>
#include <tuple>
#include <vector>

namespace working_sections_test {
namespace {

// Keeps the messages sent through its callback in the order they were posted. The callback holds a
// pointer to the recorder, so the recorder must stay in place and outlive whatever received the
// callback.
struct recorder {
    std::vector<browse_page_message> messages;
    browse_page_post post() {
        return [this](browse_page_message&& m) { messages.push_back(std::move(m)); };
    }
    std::vector<size_t> kinds() const {
        std::vector<size_t> out;
        for (const auto& m : messages)
            out.push_back(m.kind());
        return out;
    }
};

// Makes n entries named f0, f1 and so on, which carry an old id and the exists mark. Zero gives an
// empty list, which the focus test uses for a part that is not listed.
std::vector<ostrel::working_diff_entry> modified_files(size_t n) {
    std::vector<ostrel::working_diff_entry> files(n);
    const std::string ones(40, '1');
    for (size_t i = 0; i < n; ++i) {
        files[i].path = "f" + std::to_string(i);
        files[i].old_id = ostrel::object_id_from_hex(ones.data(), ones.data() + ones.size());
        files[i].exists = true;
    }
    return files;
}

std::vector<ostrel::working_diff_entry> untracked_files(size_t n) {
    std::vector<ostrel::working_diff_entry> files(n);
    for (size_t i = 0; i < n; ++i)
        files[i].path = "u" + std::to_string(i);
    return files;
}

// Finds the header in either form a section can take: a full section holds it one level down,
// inside its own header builder, while a summary is a file_diff_builder that holds it directly.
// The last cast is unchecked, so passing another kind of builder is undefined behaviour.
file_diff_header_builder& header_of(control_builder& b) {
    if (auto* s = dynamic_cast<commit_dialog_section_builder*>(&b))
        return static_cast<file_diff_header_builder&>(*s->header->header);
    return static_cast<file_diff_header_builder&>(*static_cast<file_diff_builder&>(b).header);
}

// A null builder, a builder that is no button and a button without a callback all fail the
// assertion before the call. The assertion leaves only this helper, so the calling test goes on to
// its own checks.
void click(control_builder* b) {
    auto* button = dynamic_cast<button_builder*>(b);
    ASSERT_TRUE(button && button->on_click);
    button->on_click(0, click_source::mouse);
}

TEST(working_sections, a_section_of_more_than_1000_files_is_a_summary) {
    working_rows_context context;
    // The two sizes sit on either side of the limit: 1000 files still give rows, 1001 give the
    // summary. The casts below are compared with that flag, so one loop body checks both outcomes.
    for (size_t n : {size_t(1000), size_t(1001)}) {
        SCOPED_TRACE(n);
        const bool summary = n > 1000;
        auto modified =
            render_modified_files_section(modified_files(n), disclosure_button_style::toggle, {}, context);
        EXPECT_EQ(dynamic_cast<commit_dialog_section_builder*>(modified.get()) == nullptr, summary);
        std::vector<ostrel::unmerged_file> unmerged(n);
        auto conflicts =
            render_unmerged_files_section(unmerged, disclosure_button_style::toggle, {}, context);
        EXPECT_EQ(dynamic_cast<commit_dialog_section_builder*>(conflicts.get()) == nullptr, summary);
        auto untracked = render_untracked_files_section(untracked_files(n), {}, nullptr, context);
        // The untracked group stays a section at both sizes, so its type tells nothing; the
        // difference is in the body, which becomes a noop control above the limit. A wrong type
        // would make this reference cast throw and end the test.
        auto& section_untracked = dynamic_cast<commit_dialog_section_builder&>(*untracked);
        EXPECT_EQ(dynamic_cast<noop_control_builder*>(section_untracked.body.get()) != nullptr, summary)
            << "the untracked summary section has no rows";
        if (summary) {
            auto& show = dynamic_cast<button_builder&>(*header_of(*modified).right_action);
            EXPECT_EQ(show.text, "Show Files");
            EXPECT_TRUE(header_of(*modified).second_right_action) << "More Commands…";
        }
    }
    // Three entries are far below the limit, so the summary can come only from the true argument
    // passed to the call.
    std::vector<ostrel::diff_summary_entry> staged(3);
    EXPECT_FALSE(dynamic_cast<commit_dialog_section_builder*>(
        render_staged_files_section(staged, disclosure_button_style::toggle, {}, true, nullptr, context)
            .get()))
        << "the staged section follows the caller's too-many flag";
}

TEST(working_sections, a_file_list_reports_its_rows_in_view_for_its_section) {
    recorder out;
    working_rows_context context;
    context.post = out.post();
    auto modified =
        render_modified_files_body(modified_files(3), disclosure_button_style::toggle, {}, context);
    auto untracked = render_untracked_files_body(untracked_files(4), disclosure_button_style::toggle, {},
                                                 nullptr, context);
    // The callbacks are called by hand, so no layout or scrolling is needed. The second range
    // starts and ends at 4, the number of untracked files, and must be posted unchanged rather
    // than dropped or clamped.
    dynamic_cast<list_builder&>(*modified).on_visible_rows(1, 3);
    dynamic_cast<list_builder&>(*untracked).on_visible_rows(4, 4);
    ASSERT_EQ(out.messages.size(), 2u);
    const auto* first = std::get_if<browse_messages::set_visible_file_rows>(&out.messages[0].payload);
    const auto* second = std::get_if<browse_messages::set_visible_file_rows>(&out.messages[1].payload);
    ASSERT_TRUE(first && second);
    EXPECT_EQ(std::tuple(first->section, first->first, first->end), std::tuple(section_modified, 1, 3));
    EXPECT_EQ(std::tuple(second->section, second->first, second->end), std::tuple(section_untracked, 4, 4));
}

TEST(working_sections, whole_section_buttons_post_their_commands) {
    recorder out;
    working_rows_context context;
    context.post = out.post();

    // The twelve files have to show up twice: as the count in the confirmation text and as the
    // number of paths in the stage command.
    auto untracked = render_untracked_files_section(untracked_files(12), {}, nullptr, context);
    // Deleting takes two steps: the click posts only a confirmation, and the clean command travels
    // inside it. The size check proves that no command is posted to run at once.
    click(header_of(*untracked).second_right_action.get());
    ASSERT_EQ(out.messages.size(), 1u);
    const auto& confirm = std::get<browse_messages::confirm_git_command>(out.messages[0].payload);
    EXPECT_EQ(confirm.message,
              "This will delete all untracked files (12) in the working directory.\n\nAre you sure "
              "you want to continue?");
    EXPECT_EQ(confirm.title, "Confirm Delete");
    EXPECT_EQ(confirm.button_caption, "Delete");
    EXPECT_EQ(confirm.command.kind(), git_command_kind::clean_working_dir);

    out.messages.clear();
    click(header_of(*untracked).right_action.get());
    // Unlike the index operator, at throws on an empty vector, so a button that posted nothing
    // fails the test instead of reading past the end.
    const auto& stage = std::get<browse_messages::run_git_command>(out.messages.at(0).payload);
    EXPECT_EQ(stage.command.kind(), git_command_kind::stage_files);
    EXPECT_EQ(stage.command.get<stage_files_payload>().paths.size(), 12u);

    // The section's toggle posts 59 with the section and its default, whatever its argument.
    out.messages.clear();
    auto modified =
        render_modified_files_section(modified_files(2), disclosure_button_style::toggle, {}, context);
    auto& section = dynamic_cast<commit_dialog_section_builder&>(*modified);
    EXPECT_EQ(static_cast<label_builder&>(*header_of(*modified).title).text, "Collapse All");
    section.on_toggle(true);
    const auto& toggle = std::get<browse_messages::toggle_section_files>(out.messages.at(0).payload);
    EXPECT_EQ(toggle.section, 2);
    EXPECT_FALSE(toggle.flag);

    // Show Files of the untracked section: the table of contents, then the section's first row.
    out.messages.clear();
    click(render_show_files_button(section_untracked, context.post).get());
    EXPECT_EQ(out.kinds(), (std::vector<size_t>{browse_page_kind<browse_messages::show_table_of_contents>,
                                                browse_page_kind<browse_messages::set_details_view>}));
    const auto& view = std::get<browse_messages::set_details_view>(out.messages[1].payload);
    EXPECT_EQ(view.target, (file_selection_target{section_untracked, 0}));

    // The placeholder never posts.
    out.messages.clear();
    std::vector<ostrel::unmerged_file> unmerged(1);
    auto conflicts = render_unmerged_files_section(unmerged, disclosure_button_style::toggle, {}, context);
    auto* blank = dynamic_cast<button_builder*>(header_of(*conflicts).right_action.get());
    ASSERT_TRUE(blank);
    EXPECT_EQ(blank->visibility, visibility_hidden);
    EXPECT_FALSE(blank->on_click);
}

TEST(working_sections, summary_menus_act_on_every_file) {
    // Declared before the menu, so it is destroyed after it: the rewrite is given this arena,
    // while the items hold plain character pointers.
    memory_arena arena(1024, 65536);
    menu_item_t menu;
    menu.children.resize(3);
    // The three commands cover the flag with another argument behind it that must survive, a
    // command without the flag that must stay as it is, and the flag given twice, of which the
    // nested one keeps its true.
    menu.children[0].command = "stage_files {\"filtered\": true, \"prompt\": false}";
    menu.children[1].command = "discard_files {\"prompt\": true}";
    menu.children[2].command = "x {\"filtered\": true, \"other\": {\"filtered\": true}}";
    rewrite_filtered_arguments(menu, arena);
    EXPECT_STREQ(menu.children[0].command, "stage_files {\"filtered\": false, \"prompt\": false}");
    EXPECT_STREQ(menu.children[1].command, "discard_files {\"prompt\": true}");
    EXPECT_STREQ(menu.children[2].command, "x {\"filtered\": false, \"other\": {\"filtered\": true}}")
        << "only the first occurrence";
}

TEST(working_sections, the_working_directory_section_focuses_its_first_listed_part) {
    working_rows_context context;
    std::vector<ostrel::unmerged_file> unmerged(1);
    struct row {
        size_t unmerged, modified, untracked;
        // Slot of the part that gets the focus, counted over unmerged, modified and untracked even
        // when an earlier one is empty. So 0, 0, 2 files focus slot 2 and not 0, and with nothing
        // listed the value is -1.
        int32_t focus;
    } rows[] = {{1, 1, 1, 0}, {0, 1, 1, 1}, {0, 0, 2, 2}, {0, 0, 0, -1}};
    for (const row& r : rows) {
        auto built = render_working_directory_section(
            modified_files(r.modified), untracked_files(r.untracked),
            std::vector<ostrel::unmerged_file>(r.unmerged), disclosure_button_style::toggle, {}, false, false,
            nullptr, context);
        auto& section = dynamic_cast<commit_dialog_section_builder&>(*built);
        EXPECT_EQ(static_cast<linear_container_builder&>(*section.body).focus_index, r.focus);
    }
    // One modified file is enough here: the second of the two flags, false in the loop above,
    // makes the renderer return the column without a section around it.
    auto bare = render_working_directory_section(modified_files(1), {}, {}, disclosure_button_style::toggle,
                                                 {}, false, true, nullptr, context);
    EXPECT_TRUE(dynamic_cast<linear_container_builder*>(bare.get())) << "too many: the bare column";
}

} // namespace
} // namespace working_sections_test
