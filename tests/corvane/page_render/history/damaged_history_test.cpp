// A history with a commit whose loose object is cut short, loaded by the real commit-graph loader
// and read by the real repository source: the damaged commit's row, its details and its child's
// changed files show the read error, and the user is told once in an error box.
#include "corvane/browse/model/browse_page.h"
#include "corvane/client/messages/repo_client_context.h"
#include "corvane/page_render/history/history_row_texts.h"
#include "corvane/page_render/history/history_table.h"
#include "corvane/page_render/root/browse_page_render.h"
#include "corvane/page_render/support/control_dump.h"
#include "corvane/page_render/support/loaded_page.h"
#include "corvane/page_render/support/table_parts.h"
#include "corvane/views/history/commit_summary_row.h"
#include "ui/builders/support/manual_timers.h"
#include "ui/widgets/labels/label_with_indent_control.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace {

// main: A, B, C, D; B's loose object keeps only its first half, so git fsck calls it corrupt.
struct damaged_page : page_test::loaded_page {
    damaged_page() {
        context.timers = &timers.timers;
        commit_at("A", 1);
        commit_at("B", 2);
        commit_at("C", 3);
        commit_at("D", 4);
        damaged = id("main~2");
        child = id("main~1");
        const std::string hex = ostrel::to_hex(damaged);
        const std::filesystem::path file =
            repo.path() + "/.git/objects/" + hex.substr(0, 2) + "/" + hex.substr(2);
        std::filesystem::permissions(file, std::filesystem::perms::owner_write,
                                     std::filesystem::perm_options::add);
        std::filesystem::resize_file(file, std::filesystem::file_size(file) / 2);
        load_history();
    }

    // What the repository source answers for the commit, as the service hands it on: the commit
    // read, or the read's error.
    commit_read_failure read_failure(const ostrel::object_id& commit, commit_handle* read = nullptr) {
        std::optional<std::string> error;
        source->source->load_commit(commit, [&](const operation_result& r, const ::commit& c) {
            error = r.success ? std::string() : r.message;
            if (read && r.success)
                *read = std::make_shared<const ::commit>(c);
        });
        EXPECT_TRUE(test_support::pump_until(source->runner, [&] { return error.has_value(); }));
        return {commit, error.value_or("")};
    }
    tree_diff_delivery comparison(const ostrel::object_id& base, const ostrel::object_id& top) {
        tree_diff_delivery delivered{{base, top}, {}, {}};
        bool done = false;
        source->source->load_diff(
            base, top, [&](const operation_result& r, std::vector<ostrel::diff_summary_entry>&& entries) {
                delivered.entries =
                    std::make_shared<const std::vector<ostrel::diff_summary_entry>>(std::move(entries));
                delivered.error = r.success ? std::string() : r.message;
                done = true;
            });
        EXPECT_TRUE(test_support::pump_until(source->runner, [&] { return done; }));
        return delivered;
    }

    std::vector<std::string> error_boxes() const {
        std::vector<std::string> texts;
        for (const app_effect& e : effects)
            if (auto* d = std::get_if<dialog_effect>(&e.payload))
                if (auto* error = std::get_if<dialog_error>(&d->payload))
                    texts.push_back(error->text);
        return texts;
    }

    commit_summary* node_of(const ostrel::object_id& commit) { return page.lock_graph().find_commit(commit); }

    SP<commit_summary_control> row_of_commit(const ostrel::object_id& commit) {
        std::unique_ptr<control_builder> built =
            render_history_table(page, context, changes, [](browse_page_message&&) {});
        const int32_t row = page.history.index_of(node_of(commit));
        EXPECT_GE(row, 0);
        const SP<control> made = page_test::table_of(*built).row_function(uint64_t(row) + 1, false)->create();
        return SP<commit_summary_control>(dynamic_cast<commit_summary_control*>(made.get()));
    }

    // The texts of every label the whole page shows with the commit's row selected.
    std::vector<page_test::dumped_control> details_of(const ostrel::object_id& commit) {
        const int32_t row = page.history.index_of(node_of(commit));
        page.history_selection = index_set({{row, row + 1}});
        made = render_browse_page(page, context, changes, [](browse_page_message&&) {})->create();
        timers.advance(1000);
        std::vector<page_test::dumped_control> labels;
        for (const page_test::dumped_control& line : page_test::dump(*made))
            if (!line.text.empty())
                labels.push_back(line);
        return labels;
    }

    manual_timers timers;
    ostrel::object_id damaged;
    ostrel::object_id child;
    SP<control> made;
};

bool damaged_details_show(const std::vector<page_test::dumped_control>& labels, const std::string& text,
                          const std::string& theme_class = {}) {
    for (const page_test::dumped_control& label : labels)
        if (label.text == text && (theme_class.empty() || label.theme_class == theme_class))
            return true;
    return false;
}

bool damaged_details_show_part(const std::vector<page_test::dumped_control>& labels,
                               const std::string& part) {
    for (const page_test::dumped_control& label : labels)
        if (label.text.find(part) != std::string::npos)
            return true;
    return false;
}

TEST(damaged_history, the_damaged_commit_shows_its_error_in_its_row_its_details_and_one_box) {
    damaged_page p;
    EXPECT_NE(test_support::git_with_environment(p.repo.path(), {"fsck"}, {}).exit_code, 0)
        << "git sees the damage";

    // Before any read answers, the loader's failed node is no blank commit.
    SP<commit_summary_control> row = p.row_of_commit(p.damaged);
    ASSERT_TRUE(row);
    EXPECT_EQ(row->message_label().text(), unreadable_commit_text);
    EXPECT_STREQ(row->message_label().class_name(), "message_label failed_label");
    EXPECT_EQ(row->author_label().text(), "");

    const commit_read_failure failure = p.read_failure(p.damaged);
    ASSERT_NE(failure.error, "") << "the engine reads the cut object as a failure";
    commit_handle child;
    ASSERT_EQ(p.read_failure(p.child, &child).error, "");
    ASSERT_TRUE(child);
    p.update(browse_messages::deliver_commits{{child}, {failure}});
    p.update(browse_messages::deliver_tree_diffs{{p.comparison(p.damaged, p.child)}});

    const std::vector<std::string> boxes = p.error_boxes();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_NE(boxes[0].find(ostrel::to_hex(p.damaged).substr(0, 12)), std::string::npos) << boxes[0];
    EXPECT_NE(boxes[0].find(failure.error), std::string::npos) << boxes[0];

    row = p.row_of_commit(p.damaged);
    EXPECT_EQ(row->message_label().text(), failure.error);
    EXPECT_STREQ(row->message_label().class_name(), "message_label failed_label");
    // The same row control reused for a readable commit loses the error's look.
    SP<commit_summary_control> readable = p.row_of_commit(p.child);
    EXPECT_EQ(readable->message_label().text(), "C");
    EXPECT_STREQ(readable->message_label().class_name(), "message_label");

    const std::vector<page_test::dumped_control> damaged_details = p.details_of(p.damaged);
    EXPECT_TRUE(damaged_details_show(damaged_details, "This commit cannot be read"));
    EXPECT_TRUE(damaged_details_show(damaged_details, failure.error, "label_control failed_label"));

    // The child reads, but its changes cannot be listed against a parent that does not.
    const std::vector<page_test::dumped_control> child_details = p.details_of(p.child);
    EXPECT_TRUE(damaged_details_show_part(child_details, "Unable to load commit"))
        << "the comparison's error is shown";
    EXPECT_FALSE(damaged_details_show_part(child_details, "files changed"));
    EXPECT_FALSE(damaged_details_show_part(child_details, "file changed"));
    EXPECT_EQ(p.node_of(p.child)->file_count, -1) << "a failed comparison counts no files";

    // After a rescan the service reads the commit again and it fails again: nobody is told twice.
    p.update(browse_messages::deliver_commits{p.page.commits, {}});
    p.update(browse_messages::deliver_commits{p.page.commits, {failure}});
    EXPECT_EQ(p.error_boxes().size(), 1u);
}

TEST(damaged_history, several_new_failures_share_one_box) {
    damaged_page p;
    ostrel::object_id other = p.id("main");
    other.bytes[0] ^= 0xff; // an id no object has
    const commit_read_failure missing = p.read_failure(other);
    ASSERT_NE(missing.error, "");
    p.update(browse_messages::deliver_commits{{}, {p.read_failure(p.damaged), missing}});
    const std::vector<std::string> boxes = p.error_boxes();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].rfind("2 commits cannot be read.", 0), 0u) << boxes[0];
    EXPECT_NE(boxes[0].find(ostrel::to_hex(other).substr(0, 12) + ": " + missing.error), std::string::npos);
}

} // namespace
